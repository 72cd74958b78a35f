// The "Advanced" page.
#include "pages/PellamAdvanced.h"

#include "entry/SharingRule.h"
#include "form/StoredForm.h"
#include "text/Printable.h"
#include "ui/FormLayout.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The reason of the failure follows this text, passed through Printable.
constexpr char kSavedMessage[] = "Your settings have been saved to the registry.";
constexpr char kNotSavedMessage[] = "Your settings could not be saved: ";

// The sharing rules' captions with their shortcut letters; read without the
// '&' they are the captions the settings store keeps.
const char* const kSharingButtonCaptions[5]
    = { "&None", "&User", "&Host", "User &and Host", "Si&te" };

// The object names in choice order, the same order as the captions and m_sharingRadios.
const char* const kSharingRadioNames[5] = { "sharingNoneRadio", "sharingUserRadio",
    "sharingHostRadio", "sharingUserAndHostRadio", "sharingSiteRadio" };

} // namespace

CPellamAdvanced::CPellamAdvanced(IRegistry& registry)
    : CPropertyPage(QStringLiteral("Advanced"))
    , m_registry(registry)
{
    setObjectName(QStringLiteral("advancedPage"));
    // This runs before any control exists, so the loaded values live only in the members until the
    // page is shown.
    LoadSettings();
}

void CPellamAdvanced::LoadSettings()
{
    // Kept as the baseline against which SaveSettings tells an emptied field from one that was
    // never set.
    m_storedValues = LoadAdvancedSettings(m_registry);
    const AdvancedSettings& stored = m_storedValues;
    m_startDate = stored.startDate;
    m_vendorInfo = stored.vendorInfo;
    m_version = stored.version;
    m_sharingCaption = stored.sharingCaption;
    m_sharingChoice = stored.sharingChoice;
}

Result<void> CPellamAdvanced::SaveSettings()
{
    AdvancedSettings values;
    values.startDate = m_startDate;
    values.vendorInfo = m_vendorInfo;
    values.version = m_version;
    values.sharingCaption = m_sharingCaption;
    values.sharingChoice = m_sharingChoice;
    // The baseline moves on only after a successful store, so a failed save leaves the old values
    // to compare against next time.
    if (const Result<void> saved = SaveAdvancedSettings(m_registry, values, m_storedValues); !saved)
        return Fail(FailureText(saved.failure()));
    m_storedValues = values;
    return {};
}

void CPellamAdvanced::ExchangeSharing(bool fromControls)
{
    // Before CreateControls the radio pointers are null, so the exchange waits for the window.
    if (!HasWindow())
        return;
    if (fromControls) {
        // If no button is ticked, the choice falls back to 0, "None".
        int choice = 0;
        for (int i = 0; i < 5; ++i) {
            if (m_sharingRadios[i]->isChecked()) {
                choice = i;
                break;
            }
        }
        m_sharingChoice = choice;
        // The stored caption is taken from kSharingCaptions by choice, the form without the '&' of
        // the button captions.
        m_sharingCaption = std::string(kSharingCaptions[std::size_t(choice)]);
        return;
    }
    const int found = FindSharingChoice(m_sharingCaption);
    // For an unknown caption m_sharingChoice stays as it was loaded, so MakeSharingText still
    // writes the stored rule.
    if (found >= 0) {
        m_sharingRadios[found]->setChecked(true);
        m_sharingChoice = found;
    } else {
        // An unknown stored caption checks "None" but keeps the rule in force.
        m_sharingRadios[0]->setChecked(true);
    }
}

int CPellamAdvanced::MakeSharingText(std::string* text) const
{
    // Uses m_sharingChoice, so the text reflects the last exchange from the controls or the last
    // load.
    return ::MakeSharingText(m_sharingChoice, text);
}

void CPellamAdvanced::SetStatus(const char* text)
{
    // Before the controls exist this does nothing; a null text empties the line.
    if (m_statusLabel)
        m_statusLabel->setText(text ? QString::fromUtf8(text) : QString());
}

void CPellamAdvanced::CreateControls()
{
    auto* grid = new QGridLayout;
    // Every caption and button has a shortcut letter of its own on the page.
    m_versionEdit = AddLabelledEdit(this, grid, 0, "V&ersion", "version");
    m_startDateEdit = AddLabelledEdit(this, grid, 1, "Start &Date", "startDate");

    auto* sharingLabel = MakeLabel(this, "&License Sharing", "sharingLabel");
    auto* sharingRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kSharingButtonCaptions[i]), this);
        radio->setObjectName(QString::fromLatin1(kSharingRadioNames[i]));
        // The group id of each button equals its choice index.
        group->addButton(radio, i);
        sharingRow->addWidget(radio);
        m_sharingRadios[i] = radio;
    }
    sharingRow->addStretch();
    // One Tab stop for the five, the ticked one, and the caption's shortcut
    // leads there too (a caption's shortcut also presses its buddy, which
    // leaves a ticked button as it is). The caption names the group of
    // buttons for a screen reader.
    const QList<QAbstractButton*> buttons = group->buttons();
    MakeOneTabStop(buttons);
    sharingLabel->setBuddy(m_sharingRadios[0]);
    for (QRadioButton* radio : m_sharingRadios) {
        connect(radio, &QRadioButton::toggled, sharingLabel, [sharingLabel, radio](bool ticked) {
            if (ticked)
                sharingLabel->setBuddy(radio);
        });
    }
    grid->addWidget(sharingLabel, 2, 0);
    grid->addLayout(sharingRow, 2, 1);

    m_vendorInfoEdit = AddLabelledEdit(this, grid, 3, "Vendor &Info (optional)", "vendorInfo");
    grid->setColumnStretch(1, 1);

    m_statusLabel = MakeStatusLabel(this, "advancedStatusLabel");
    m_saveButton = MakeButton(this, "&Save", "advancedSaveButton");
    connect(m_saveButton, &QPushButton::clicked, this, &CPellamAdvanced::OnSave);

    LayOutSettingsPage(this, grid, m_statusLabel, m_saveButton);
}

void CPellamAdvanced::DoDataExchange(CDataExchange& dx)
{
    ExchangeText(dx, m_versionEdit, m_version);
    ExchangeText(dx, m_startDateEdit, m_startDate);
    ExchangeText(dx, m_vendorInfoEdit, m_vendorInfo);
}

bool CPellamAdvanced::OnKillActive()
{
    // The text fields first, then the sharing rule, so the Basic page reads current values once
    // this page is left.
    UpdateData(true);
    ExchangeSharing(true);
    return CPropertyPage::OnKillActive();
}

void CPellamAdvanced::OnShowWindow(bool shown)
{
    CPropertyPage::OnShowWindow(shown);
    SetStatus(nullptr);
    // The sharing rule goes into the buttons before UpdateData(false) fills the text fields.
    ExchangeSharing(false);
    UpdateData(false);
}

void CPellamAdvanced::OnSave()
{
    // The values are taken from the controls first, so the store receives what is on screen.
    UpdateData(true);
    ExchangeSharing(true);
    if (const Result<void> saved = SaveSettings(); saved)
        SetStatus(kSavedMessage);
    else
        SetStatus((kNotSavedMessage + Printable(saved.reason())).c_str());
}
