// The "Optional" page.
#include "pages/ServerInfo.h"

#include "form/StoredForm.h"
#include "text/Printable.h"
#include "ui/Dialogs.h"
#include "ui/FormLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <utility>

namespace {

// Shown in the status line after a save succeeds.
constexpr char kSavedMessage[] = "Your settings have been saved in the registry.";
// OnSave appends the failure's reason to this text.
constexpr char kNotSavedMessage[] = "Your settings could not be saved: ";
// Description and pattern pairs separated by "|" and ended by "||", handed to the open-file
// dialog.
constexpr char kDaemonFilter[]
    = "License files (*.dat)|*.dat|License files (*.lic)|*.lic|All files (*.*)|*.*||";

// The tooltip of the read-only vendor name box.
constexpr char kVendorNameTip[] = "The vendor name goes into every entry. To change it, run\n"
                                  "    pellam-cli settings set \"Vendor Name\" NAME\n"
                                  "and start the program again.";

} // namespace

CServerInfo::CServerInfo(IDialogs& dialogs, IRegistry& registry, std::string vendorName)
    : CPropertyPage(QStringLiteral("Optional"))
    , m_dialogs(dialogs)
    , m_registry(registry)
    , m_vendorName(std::move(vendorName))
{
    setObjectName(QStringLiteral("optionalPage"));
    // The members are filled before any control exists, and m_storedValues stays as the baseline
    // that SaveSettings compares against.
    m_storedValues = LoadOptionalSettings(m_registry);
    const OptionalSettings& stored = m_storedValues;
    m_port = stored.port;
    m_spxAddress = stored.spxAddress;
    m_daemonPath = stored.daemonPath;
}

Result<void> CServerInfo::SaveSettings()
{
    OptionalSettings values;
    values.port = m_port;
    values.spxAddress = m_spxAddress;
    values.daemonPath = m_daemonPath;
    // Both the new and the stored values are passed, so the store can tell a field the user
    // emptied from one that never held text.
    if (const Result<void> saved = SaveOptionalSettings(m_registry, values, m_storedValues); !saved)
        return Fail(FailureText(saved.failure()));
    // The baseline moves only after a successful save, so a failed save leaves the next attempt
    // comparing against the same old values.
    m_storedValues = values;
    return {};
}

void CServerInfo::SetStatus(const char* text)
{
    // The label is null until CreateControls has run; a null text empties it.
    if (m_statusLabel)
        m_statusLabel->setText(text ? QString::fromUtf8(text) : QString());
}

void CServerInfo::CreateControls()
{
    auto* grid = new QGridLayout;
    // Every caption and button has a shortcut letter of its own on the page.
    m_portEdit = AddLabelledEdit(this, grid, 0, "&TCP Port", "port");
    m_spxAddressEdit = AddLabelledEdit(this, grid, 1, "S&PX Address", "spxAddress");
    m_vendorNameEdit = AddLabelledEdit(this, grid, 2, "Vendor &Name", "vendorName");
    // The page never writes this box: it shows the vendor name of the program,
    // which is stored outside the window. It looks read-only (the page's colour
    // instead of an edit's white) and says where the name is changed.
    m_vendorNameEdit->setReadOnly(true);
    // The base colour is set to the window colour so the box looks read-only.
    QPalette palette = m_vendorNameEdit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    m_vendorNameEdit->setPalette(palette);
    m_vendorNameEdit->setToolTip(QString::fromLatin1(kVendorNameTip));
    m_vendorNameEdit->setText(QString::fromStdString(m_vendorName));
    m_daemonPathEdit = AddLabelledEdit(this, grid, 3, "Vendor &Daemon Path", "daemonPath");
    m_browseButton = MakeButton(this, "B&rowse...", "browseButton");
    // The button shares row 3 with the daemon path; stretching column 1 gives the extra width to
    // the edits.
    grid->addWidget(m_browseButton, 3, 2);
    grid->setColumnStretch(1, 1);
    connect(m_browseButton, &QPushButton::clicked, this, &CServerInfo::OnBrowse);

    m_statusLabel = MakeStatusLabel(this, "optionalStatusLabel");
    m_saveButton = MakeButton(this, "&Save", "optionalSaveButton");
    connect(m_saveButton, &QPushButton::clicked, this, &CServerInfo::OnSave);

    LayOutSettingsPage(this, grid, m_statusLabel, m_saveButton);
}

void CServerInfo::DoDataExchange(CDataExchange& dx)
{
    // The vendor name is not exchanged: its box is filled once and never read back.
    ExchangeText(dx, m_portEdit, m_port);
    ExchangeText(dx, m_spxAddressEdit, m_spxAddress);
    ExchangeText(dx, m_daemonPathEdit, m_daemonPath);
}

bool CServerInfo::OnSetActive()
{
    // A message from an earlier visit is cleared on returning to the page.
    SetStatus(nullptr);
    return CPropertyPage::OnSetActive();
}

bool CServerInfo::OnKillActive()
{
    // The edits are copied into the public members here, so the Basic page reads what was typed
    // even without a save.
    UpdateData(true);
    return CPropertyPage::OnKillActive();
}

void CServerInfo::OnBrowse()
{
    const std::optional<std::string> path = m_dialogs.AskOpenFileName(kDaemonFilter);
    if (!path)
        return;
    // The edits are pulled first because UpdateData(false) writes all three members back, and a
    // port or address typed since would otherwise be lost.
    UpdateData(true);
    m_daemonPath = *path;
    UpdateData(false);
}

void CServerInfo::OnSave()
{
    // SaveSettings reads the members, so the edits are pulled first.
    UpdateData(true);
    if (const Result<void> saved = SaveSettings(); saved)
        SetStatus(kSavedMessage);
    else
        SetStatus((kNotSavedMessage + Printable(saved.reason())).c_str());
}
