// The "Basic" page.
#include "pages/PellamBasic.h"

#include "check/LicenseChecker.h"
#include "form/StoredForm.h"
#include "io/FileRead.h"
#include "license/DateText.h"
#include "pages/PellamAdvanced.h"
#include "pages/ServerInfo.h"
#include "text/Printable.h"
#include "ui/DataExchange.h"
#include "ui/Dialogs.h"
#include "ui/FormLayout.h"
#include "ui/GroupFrame.h"
#include "ui/Logo.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char kSaveQuestion[]
    = "The licenses window has not been saved.  Do you wish to save it now?";

// A longer date is cut, so that the message still fits on the screen.
constexpr qsizetype kLongestDateShown = 400;

// The licence window's tab stops fall every eight average character widths,
// as a text terminal sets them.
constexpr int kTabStopChars = 8;

// The findings line shows this many lines; more findings are counted in the
// last one.
constexpr std::size_t kFindingLinesShown = 3;

// The date as the message shows it: cut when long, and with any control
// character written as an escape, so that the message reads as typed.
std::string DateForMessage(const std::string& date)
{
    QString text = QString::fromStdString(date);
    if (text.size() > kLongestDateShown) {
        qsizetype cut = kLongestDateShown;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut) + QStringLiteral("...");
    }
    return Printable(text.toStdString());
}

// One finding as a line of the findings line: where it is in the licence
// window, how grave, and what is wrong.
std::string FindingLine(const Finding& finding)
{
    std::string line = "line " + std::to_string(finding.line);
    if (finding.column != 0)
        line += ", column " + std::to_string(finding.column);
    line += IsError(finding) ? ": error: " : ": warning: ";
    line += finding.text;
    return line;
}

std::string FindingLines(const std::vector<Finding>& findings)
{
    std::string text;
    const std::size_t shown
        = findings.size() <= kFindingLinesShown ? findings.size() : kFindingLinesShown - 1;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += '\n';
        text += FindingLine(findings[i]);
    }
    if (shown < findings.size()) {
        text += "\nand " + std::to_string(findings.size() - shown)
            + " more (pellam-cli check lists them all)";
    }
    return text;
}

// The line of an entry that holds `field`: the SERVER line for the server's
// fields, the DAEMON line for the daemon's path (when the entry brings those
// lines), the FEATURE line for everything else.
std::size_t LineOfField(EntryField field, const EntryLines& lines)
{
    if (lines.first == lines.feature)
        return lines.feature;
    switch (field) {
    case EntryField::kServerName:
    case EntryField::kServerHostId:
    case EntryField::kSpxAddress:
    case EntryField::kPort:
        return lines.first;
    case EntryField::kDaemonPath:
        return lines.first + 1;
    default:
        return lines.feature;
    }
}

} // namespace

CPellamBasic::CPellamBasic(IDialogs& dialogs, std::string vendorName)
    : CPropertyPage(QStringLiteral("Basic"))
    , m_dialogs(dialogs)
    , m_builder(dialogs)
    , m_saveRecorder(dialogs, m_builder, m_windowEntries)
    , m_vendorName(std::move(vendorName))
{
    setObjectName(QStringLiteral("basicPage"));
    m_builder.SetSaveRecording(&m_saveRecorder);
    m_saveRecorder.SetOnWritten([this] { emit licenseSaved(); });
    if (m_vendorName.empty())
        m_vendorName = kDefaultVendorName;
}

CPellamBasic::~CPellamBasic()
{
    m_builder.SetSaveRecording(nullptr);
}

void CPellamBasic::SetRegisterLocator(RegisterLocator locate)
{
    m_saveRecorder.SetLocator(std::move(locate));
}

void CPellamBasic::SetOtherPages(CPellamAdvanced* advancedPage, CServerInfo* optionalPage)
{
    m_pAdvancedPage = advancedPage;
    m_pOptionalPage = optionalPage;
}

void CPellamBasic::CreateControls()
{
    // Controls are made in their Tab order, which is also the focus chain.
    // Every caption and button has a shortcut letter of its own on the page.
    QGridLayout* top = CreateTopRows();
    QGroupBox* typeGroup = CreateTypeGroup();
    auto* fileRow = new QGridLayout;
    m_licenseFileEdit = AddLabelledEdit(this, fileRow, 0, "Li&cense File", "licenseFile");

    QPushButton* makeLicense = MakeButton(this, "&Make License", "makeLicenseButton");
    QPushButton* save = MakeButton(this, "&Save", "saveButton");
    QPushButton* clear = MakeButton(this, "Cl&ear", "clearButton");
    QPushButton* quit = MakeButton(this, "&Quit", "quitButton");
    connect(makeLicense, &QPushButton::clicked, this, &CPellamBasic::OnMakeLicense);
    connect(save, &QPushButton::clicked, this, &CPellamBasic::OnSaveLicenses);
    connect(clear, &QPushButton::clicked, this, &CPellamBasic::OnClearWindow);
    connect(quit, &QPushButton::clicked, this, &CPellamBasic::OnQuit);
    CreateLicenseWindow();

    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : { makeLicense, save, clear, quit })
        buttonRow->addWidget(button);
    buttonRow->addStretch();

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(typeGroup);
    page->addLayout(fileRow);
    page->addWidget(m_licenseWindow, 1);
    page->addWidget(m_findingsLabel);
    page->addLayout(buttonRow);

    QWidget* order[] = { m_featureNameEdit, m_expirationDateEdit, m_permanentCheck,
        m_typeRadios[kFloating], m_typeRadios[kDemo], m_typeRadios[kNodeLocked],
        m_typeRadios[kRunAnywhere], m_countEdit, m_serverNameEdit, m_serverHostIdCombo,
        m_hostIdCombo, m_licenseFileEdit, makeLicense, save, clear, quit, m_licenseWindow };
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

QGridLayout* CPellamBasic::CreateTopRows()
{
    auto* top = new QGridLayout;
    m_featureNameEdit = AddLabelledEdit(this, top, 0, "&Feature Name", "featureName");
    m_expirationDateEdit = AddLabelledEdit(this, top, 1, "E&xpiration Date", "expirationDate");
    m_expirationDateLabel = findChild<QLabel*>(QStringLiteral("expirationDateLabel"));
    m_expirationDateEdit->installEventFilter(this);
    m_permanentCheck = new QCheckBox(QStringLiteral("&Permanent"), this);
    m_permanentCheck->setObjectName(QStringLiteral("permanentCheck"));
    // Every change of the tick, however it came about, runs the handler.
    connect(m_permanentCheck, &QCheckBox::toggled, this, &CPellamBasic::OnPermanent);
    top->addWidget(m_permanentCheck, 1, 2);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setPixmap(LogoPixmap(56, devicePixelRatioF()));
    logo->setAccessibleName(QStringLiteral("Logo"));
    top->addWidget(logo, 0, 3, 2, 1, Qt::AlignRight | Qt::AlignTop);
    top->setColumnStretch(1, 1);
    top->setColumnMinimumWidth(2, 24);
    return top;
}

QGroupBox* CPellamBasic::CreateTypeGroup()
{
    auto* typeGroup = new QGroupBox(QStringLiteral("License &Type"), this);
    typeGroup->setObjectName(QStringLiteral("licenseTypeGroup"));
    // The first window shows without reading any picture.
    DrawFrameInCode(typeGroup);
    // Its shortcut leads to the ticked type, see eventFilter.
    typeGroup->installEventFilter(this);
    m_typeGroup = typeGroup;

    auto* typeGrid = new QGridLayout;
    typeGrid->addLayout(CreateTypeRadios(), 0, 0, 1, 4);
    m_countEdit = AddLabelledEdit(typeGroup, typeGrid, 1, "N&umber of Licenses", "count");
    m_countLabel = typeGroup->findChild<QLabel*>(QStringLiteral("countLabel"));
    m_serverNameEdit = AddLabelledEdit(typeGroup, typeGrid, 2, "Server N&ame", "serverName");
    m_serverNameLabel = typeGroup->findChild<QLabel*>(QStringLiteral("serverNameLabel"));
    typeGrid->removeWidget(m_serverNameEdit);
    typeGrid->addWidget(m_serverNameEdit, 2, 1, 1, 3);

    m_serverHostIdLabel = MakeLabel(typeGroup, "Server &Host ID", "serverHostIdLabel");
    m_serverHostIdCombo = new CSortedComboBox(typeGroup);
    m_serverHostIdCombo->setObjectName(QStringLiteral("serverHostIdCombo"));
    SetCaption(m_serverHostIdLabel, m_serverHostIdCombo);
    typeGrid->addWidget(m_serverHostIdLabel, 3, 0);
    typeGrid->addWidget(m_serverHostIdCombo, 3, 1, 1, 3);

    m_hostIdLabel = MakeLabel(typeGroup, "Node Locked Host &ID", "hostIdLabel");
    m_hostIdCombo = new CSortedComboBox(typeGroup);
    m_hostIdCombo->setObjectName(QStringLiteral("hostIdCombo"));
    SetCaption(m_hostIdLabel, m_hostIdCombo);
    typeGrid->addWidget(m_hostIdLabel, 1, 2, Qt::AlignRight);
    typeGrid->addWidget(m_hostIdCombo, 1, 3);
    typeGrid->setColumnStretch(1, 1);
    typeGrid->setColumnStretch(3, 1);
    typeGroup->setLayout(typeGrid);
    return typeGroup;
}

QHBoxLayout* CPellamBasic::CreateTypeRadios()
{
    auto* radioRow = new QHBoxLayout;
    // Left to right as the captions read; indexed by the type each one sets.
    const std::pair<LicenseType, const char*> radios[] = {
        { kFloating, "F&Loating" },
        { kDemo, "&Demo" },
        { kNodeLocked, "&Node Locked" },
        { kRunAnywhere, "&Run Anywhere" },
    };
    const char* const radioNames[4]
        = { "demoRadio", "floatingRadio", "nodeLockedRadio", "runAnywhereRadio" };
    for (const auto& [type, caption] : radios) {
        auto* radio = new QRadioButton(QString::fromLatin1(caption), m_typeGroup);
        radio->setObjectName(QString::fromLatin1(radioNames[type]));
        radioRow->addWidget(radio);
        m_typeRadios[type] = radio;
    }
    radioRow->addStretch();
    // One Tab stop for the four, the ticked one; a keyboard user moves the
    // tick with the arrow keys.
    const QList<QAbstractButton*> typeOrder = { m_typeRadios[kFloating], m_typeRadios[kDemo],
        m_typeRadios[kNodeLocked], m_typeRadios[kRunAnywhere] };
    MakeOneTabStop(typeOrder);
    // A type is chosen whenever its button becomes ticked, whether by the
    // mouse, the keyboard, a screen reader or the page itself; the button that
    // loses its tick has nothing to do.
    void (CPellamBasic::*const typeHandlers[4])() = { &CPellamBasic::OnDemo,
        &CPellamBasic::OnFloating, &CPellamBasic::OnNodeLocked, &CPellamBasic::OnRunAnywhere };
    for (int type = kDemo; type <= kRunAnywhere; ++type) {
        connect(m_typeRadios[type], &QRadioButton::toggled, this,
            [this, handler = typeHandlers[type]](bool ticked) {
                if (ticked)
                    (this->*handler)();
            });
    }
    return radioRow;
}

void CPellamBasic::CreateLicenseWindow()
{
    // The licence window has no caption of its own; a screen reader names it.
    m_licenseWindow = new QPlainTextEdit(this);
    m_licenseWindow->setObjectName(QStringLiteral("licenseWindow"));
    m_licenseWindow->setAccessibleName(QStringLiteral("License window"));
    m_licenseWindow->setReadOnly(true);
    m_licenseWindow->setTextInteractionFlags(
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_licenseWindow->setFocusPolicy(Qt::StrongFocus);
    m_licenseWindow->setUndoRedoEnabled(false);
    m_licenseWindow->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_licenseWindow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_licenseWindow->setMinimumSize(
        fontMetrics().averageCharWidth() * 90, fontMetrics().lineSpacing() * 10);

    // What the checker says of the last entry, without stopping the user: a
    // line of text that a screen reader announces when it changes. It keeps
    // its height, so that the fixed window never has to grow.
    m_findingsLabel = new QLabel(this);
    m_findingsLabel->setObjectName(QStringLiteral("findingsLabel"));
    m_findingsLabel->setTextFormat(Qt::PlainText);
    m_findingsLabel->setWordWrap(true);
    m_findingsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_findingsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_findingsLabel->setAccessibleName(QStringLiteral("Findings"));
    m_findingsLabel->setFixedHeight(fontMetrics().lineSpacing() * int(kFindingLinesShown) + 2);
    m_findingsLabel->setMinimumWidth(m_licenseWindow->minimumWidth());
}

void CPellamBasic::DoDataExchange(CDataExchange& dx)
{
    ExchangeText(dx, m_expirationDateEdit, m_expiration);
    ExchangeText(dx, m_featureNameEdit, m_feature);
    ExchangeText(dx, m_licenseFileEdit, m_licenseFile);
    ExchangeComboText(dx, m_hostIdCombo, m_hostId);
    ExchangeText(dx, m_countEdit, m_count);
    ExchangeComboText(dx, m_serverHostIdCombo, m_serverHostId);
    ExchangeText(dx, m_serverNameEdit, m_serverName);
    // Last: a changed tick runs OnPermanent, which takes every value out of
    // the controls, so they must all hold theirs by then.
    ExchangeCheck(dx, m_permanentCheck, m_permanent);
    if (!dx.m_saveAndValidate)
        ShowWindowText();
}

bool CPellamBasic::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_serverHostIdCombo->AddSortedEntry(QStringLiteral("Any"));
    m_hostIdCombo->AddSortedEntry(QStringLiteral("Any"));
    m_licenseWindow->setTabStopDistance(
        m_licenseWindow->fontMetrics().averageCharWidth() * kTabStopChars);
    ShowFindings();
    return true;
}

void CPellamBasic::OnShowWindow(bool shown)
{
    CPropertyPage::OnShowWindow(shown);
    if (!shown)
        return;
    ShowType();
    ApplyEnablingRules();
}

bool CPellamBasic::OnQueryClose()
{
    if (m_builder.IsSaved())
        return true;
    // Escape or the box's close button keeps the window and its text; only
    // an explicit No throws the text away.
    const IDialogs::Answer answer = m_dialogs.AskYesNoOrCancel(kSaveQuestion);
    if (answer == IDialogs::Answer::kCancel)
        return false;
    if (answer == IDialogs::Answer::kNo)
        return true;
    // The path is the one last taken out of the field. When the text could
    // not be written after all, the window stays open so nothing is lost.
    return m_builder.Save(m_licenseFile) == 1;
}

bool CPellamBasic::eventFilter(QObject* watched, QEvent* event)
{
    // The group's shortcut goes to the ticked type rather than to whichever
    // of its controls last had the focus.
    if (watched == m_typeGroup && event->type() == QEvent::Shortcut) {
        m_typeRadios[m_type]->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (watched == m_expirationDateEdit && event->type() == QEvent::FocusOut) {
        // Leaving for a menu or another window is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // The test runs once the focus change is complete, so its message
            // box does not interrupt the click or key that moved the focus.
            QMetaObject::invokeMethod(
                this, &CPellamBasic::OnExpirationKillFocus, Qt::QueuedConnection);
        }
    }
    return CPropertyPage::eventFilter(watched, event);
}

void CPellamBasic::ApplyEnablingRules()
{
    const bool floating = m_type == kFloating;
    const bool serverLocked = floating && m_builder.HasServerLines();
    if (serverLocked)
        m_builder.GetServer(m_serverName, m_serverHostId);
    if (!HasWindow())
        return;
    const bool serverOpen = floating && !serverLocked;
    const bool nodeLocked = m_type == kNodeLocked;
    m_countLabel->setEnabled(floating);
    m_countEdit->setEnabled(floating);
    m_serverNameLabel->setEnabled(serverOpen);
    m_serverNameEdit->setEnabled(serverOpen);
    m_serverHostIdLabel->setEnabled(serverOpen);
    m_serverHostIdCombo->setEnabled(serverOpen);
    m_hostIdLabel->setEnabled(nodeLocked);
    m_hostIdCombo->setEnabled(nodeLocked);
}

void CPellamBasic::OnMakeLicense()
{
    UpdateData(true);
    SetFindings({});

    LicenseFields fields;
    fields.feature = m_feature;
    fields.count = m_count;
    fields.serverName = m_serverName;
    fields.serverHostId = m_serverHostId;
    fields.type = m_type;
    fields.hostId = m_hostId;
    if (m_pAdvancedPage) {
        fields.version = m_pAdvancedPage->m_version;
        fields.startDate = m_pAdvancedPage->m_startDate;
        m_pAdvancedPage->MakeSharingText(&m_sharing);
        fields.sharing = m_sharing;
        fields.vendorInfo = m_pAdvancedPage->m_vendorInfo;
    }
    if (m_pOptionalPage) {
        fields.port = m_pOptionalPage->m_port;
        fields.spxAddress = m_pOptionalPage->m_spxAddress;
        fields.daemonPath = m_pOptionalPage->m_daemonPath;
    }
    fields.vendorName = m_vendorName;
    if (!m_permanent)
        fields.expiration = m_expiration;

    std::string message;
    if (!m_builder.AddEntry(fields, message)) {
        m_dialogs.Tell(message);
        return;
    }
    m_windowEntries.Added(m_builder, fields);
    // Before the enabling rules, which may change the members `fields` reads.
    ShowEntryFindings(fields);
    ApplyEnablingRules();
    UpdateData(false);
    // Added only now, so that putting the values in has just matched what was
    // typed against the lists as they stood ("an" shows as "Any").
    RememberHostIds();
}

void CPellamBasic::OnSaveLicenses()
{
    UpdateData(true);
    m_builder.Save(m_licenseFile);
    UpdateData(false);
}

void CPellamBasic::OnClearWindow()
{
    UpdateData(true);
    m_builder.Clear();
    if (m_builder.GetText().empty())
        SetFindings({});
    ApplyEnablingRules();
    UpdateData(false);
}

void CPellamBasic::OnQuit()
{
    window()->close();
}

void CPellamBasic::OnPermanent()
{
    UpdateData(true);
    if (m_permanent) {
        m_expiration.clear();
        UpdateData(false);
    }
    m_expirationDateLabel->setEnabled(!m_permanent);
    m_expirationDateEdit->setEnabled(!m_permanent);
}

void CPellamBasic::OnDemo()
{
    m_type = kDemo;
    ApplyEnablingRules();
}

void CPellamBasic::OnFloating()
{
    m_type = kFloating;
    ApplyEnablingRules();
}

void CPellamBasic::OnNodeLocked()
{
    m_type = kNodeLocked;
    ApplyEnablingRules();
}

void CPellamBasic::OnRunAnywhere()
{
    m_type = kRunAnywhere;
    ApplyEnablingRules();
}

void CPellamBasic::OnExpirationKillFocus()
{
    UpdateData(true);
    if (m_expiration.empty() || IsValidDate(m_expiration))
        return;
    m_dialogs.Tell(BadDateMessage(DateForMessage(m_expiration)));
    m_expirationDateEdit->setFocus(Qt::OtherFocusReason);
}

void CPellamBasic::ShowType()
{
    for (int type = kDemo; type <= kRunAnywhere; ++type)
        m_typeRadios[type]->setChecked(type == m_type);
}

void CPellamBasic::ShowWindowText()
{
    const std::string& text = m_builder.GetText();
    const std::uint64_t generation = m_builder.GetTextGeneration();
    const bool sameWindow = m_windowFilled && generation == m_shownGeneration;
    if (sameWindow && text.size() == m_shownLength)
        return;

    // An entry only ever extends the text of its window, so only the new part
    // is handed to the control; "Make License" then costs the same however
    // long the window has grown. A CR LF pair cut in two would read as two
    // line breaks, so that rare case is drawn afresh.
    const bool extends = sameWindow && text.size() > m_shownLength
        && (m_shownLength == 0 || text[m_shownLength - 1] != '\r');
    if (extends) {
        QTextCursor cursor(m_licenseWindow->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(
            QString::fromUtf8(text.data() + m_shownLength, qsizetype(text.size() - m_shownLength)));
    } else {
        m_licenseWindow->setPlainText(QString::fromStdString(text));
    }
    m_windowFilled = true;
    m_shownGeneration = generation;
    m_shownLength = text.size();

    // The window shows its text from the first line.
    m_licenseWindow->moveCursor(QTextCursor::Start);
    m_licenseWindow->verticalScrollBar()->setValue(0);
    m_licenseWindow->horizontalScrollBar()->setValue(0);
}

void CPellamBasic::RememberHostIds()
{
    // The lists offer the host ids of this run's entries besides "Any".
    if (m_type == kFloating && !m_serverHostId.empty())
        m_serverHostIdCombo->AddSortedEntry(QString::fromStdString(m_serverHostId));
    if (m_type == kNodeLocked && !m_hostId.empty())
        m_hostIdCombo->AddSortedEntry(QString::fromStdString(m_hostId));
}

void CPellamBasic::OpenLicenseFile(std::string path)
{
    const Result<std::optional<std::string>> read = ReadFileIfPresent(path);
    if (!read) {
        // The file is there but its entries cannot be shown. Were its path
        // kept in "License File", the next Save would offer to overwrite a
        // file whose entries the user never saw; the field stays empty, so
        // that Save asks for a name.
        SetFindings(Quote(path) + " could not be read: " + read.reason());
        std::string message = "The file " + Quote(path) + " could not be opened: " + read.reason()
            + ".\n\nThe license window starts empty, and \"Save\" asks for a file name.";
        // Told once the main window is up, so that the box stands over it.
        QTimer::singleShot(
            0, this, [this, message = std::move(message)] { m_dialogs.Tell(message); });
        return;
    }
    m_licenseFile = std::move(path);
    if (!read->has_value())
        return; // a new file: the window starts empty
    const std::string& text = **read;

    // The server of the file's floating entries is the window's, as if the
    // window had made them.
    std::optional<WindowServer> server;
    std::vector<Finding> findings;
    CheckLicenseText(text, LocalToday(), findings, [&server](const LicenseEntry& entry) {
        if (!server && entry.server)
            server = WindowServer { std::string(entry.server->name.text),
                std::string(entry.server->hostId.text) };
    });
    m_builder.LoadFile(std::move(**read), std::move(server));
    m_windowEntries.Loaded(m_builder);
    // The server fields show the file's server, as after making its entries.
    m_builder.GetServer(m_serverName, m_serverHostId);
    SetFindings(FindingLines(findings));
}

void CPellamBasic::ShowEntryFindings(const LicenseFields& fields)
{
    SetFindings(FindingLines(EntryFindings(fields)));
}

std::vector<Finding> CPellamBasic::EntryFindings(const LicenseFields& fields)
{
    const EntryLines lines = m_builder.GetLastEntryLines();
    const auto subject = [&fields](EntryField field) {
        std::string named(FieldDescription(field));
        const std::optional<std::string_view> text = FieldText(fields, LicenseFieldRowOf(field));
        if (text && !text->empty())
            named += ' ' + Quote(*text);
        return named;
    };
    std::vector<Finding> findings;
    CheckEntryFields(fields, lines.first != lines.feature, LocalToday(), subject, findings);
    for (Finding& finding : findings)
        finding.line = finding.field ? LineOfField(*finding.field, lines) : lines.feature;
    return findings;
}

Result<void> CPellamBasic::AppendRenewals(
    const std::vector<IssuedRecord>& records, const std::optional<std::string>& expiration)
{
    UpdateData(true);
    // Every entry is checked before the first is added, so that a refusal
    // leaves the licence window as it was.
    std::vector<COwnedFields> renewed;
    std::optional<WindowServer> server;
    if (m_builder.HasServerLines() && !m_builder.StartsFreshWindow()) {
        server.emplace();
        m_builder.GetServer(server->name, server->hostId);
    }
    for (const IssuedRecord& record : records) {
        COwnedFields fields = COwnedFields::OfRecord(record.fields, record.lines);
        fields.SetExpiration(expiration);
        const std::string which = "Record " + std::to_string(record.id) + " cannot be renewed";
        const std::vector<EntryField> missing = MissingFields(fields.View());
        if (!missing.empty()) {
            std::string captions;
            for (EntryField field : missing) {
                captions += captions.empty() ? "" : ", ";
                captions += LicenseFieldRowOf(field).caption;
            }
            return Fail(which + ": its entry has no " + captions + ".");
        }
        if (fields.Type() == kFloating) {
            if (server
                && (server->name != fields.ServerName()
                    || server->hostId != fields.ServerHostId())) {
                return Fail(which + " here: it is served by " + Quote(fields.ServerName()) + " ("
                    + Quote(fields.ServerHostId())
                    + "), and the floating entries of the license "
                      "window by "
                    + Quote(server->name) + " (" + Quote(server->hostId)
                    + "). Save or clear the license window first.");
            }
            server = WindowServer { fields.ServerName(), fields.ServerHostId() };
        }
        renewed.push_back(std::move(fields));
    }

    SetFindings({});
    std::vector<Finding> findings;
    for (std::size_t i = 0; i < renewed.size(); ++i) {
        const LicenseFields fields = renewed[i].View();
        std::string message;
        if (!m_builder.AddEntry(fields, message))
            return Fail(
                "Record " + std::to_string(records[i].id) + " cannot be renewed: " + message);
        m_windowEntries.Added(
            m_builder, fields, RenewalLink { records[i].id, records[i].renewedBy });
        for (Finding& finding : EntryFindings(fields))
            findings.push_back(std::move(finding));
    }
    SetFindings(FindingLines(findings));
    ApplyEnablingRules();
    UpdateData(false);
    return {};
}

void CPellamBasic::SetFindings(std::string text)
{
    if (text == m_findings)
        return;
    m_findings = std::move(text);
    ShowFindings();
}

void CPellamBasic::ShowFindings()
{
    if (!m_findingsLabel)
        return;
    const QString text = QString::fromStdString(m_findings);
    m_findingsLabel->setText(text);
    // The description carries the text; its change is what a screen reader
    // announces, whichever control has the focus.
    m_findingsLabel->setAccessibleDescription(text);
    QAccessibleEvent changed(m_findingsLabel, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}
