// The "Issued" page.
#include "pages/IssuedPage.h"

#include "check/LicenseChecker.h"
#include "pages/IssuedFilterModel.h"
#include "pages/OffThread.h"
#include "pages/PellamBasic.h"
#include "pages/RegisterAddress.h"
#include "pages/RenewalInput.h"
#include "pages/VerifyReport.h"
#include "register/RegisterLocation.h"
#include "text/Printable.h"
#include "ui/Dialogs.h"
#include "ui/FormLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdlib>
#include <utility>

namespace {

// Two choices, each a caption and its patterns separated by '|', the list ended by "||"; ';' joins
// the two patterns of the first choice.
constexpr char kLicenseFilter[] = "License files (*.lic *.dat)|*.lic;*.dat|All Files (*.*)|*.*||";

// At most this many verdicts are shown; the rest are counted.
constexpr std::size_t kVerdictsShown = 20;

// The choices of "Show", in their order.
constexpr std::pair<IssuedQuery::Window, const char*> kShowChoices[] = {
    { IssuedQuery::Window::kAll, "All" },
    { IssuedQuery::Window::kExpiringWithin, "Expiring within 30 days" },
    { IssuedQuery::Window::kExpired, "Expired" },
};

// The bytes are read as UTF-8.
QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// A failure of the register as the page shows it: the register named as
// the failure names it, or by its location, never with a password.
std::string RegisterFailureText(Failure failure, const std::string& location)
{
    // When the failure names no file, the location that was read stands in for it, so the message
    // still says which register failed.
    failure.file = RegisterDisplayName(failure.file.empty() ? location : failure.file);
    return FailureText(failure);
}

std::string Licences(std::size_t count)
{
    // For example, 1 gives "1 license" and 0 or 2 give "0 licenses" and "2 licenses".
    return std::to_string(count) + (count == 1 ? " license" : " licenses");
}

// The records `ids` as the register at `where` holds them now, with their
// lines; one that is no longer there fails them all.
Result<std::vector<IssuedRecord>> FindRecords(
    const std::string& where, const std::vector<std::int64_t>& ids)
{
    // The register is opened for reading only. The ids are looked up in the order given, and the
    // first failed lookup or missing record ends the search, so the caller gets every record or
    // none; with ids {4, 9} and 9 gone, the failure reads "record 9 is no longer in the register".
    Result<std::unique_ptr<IRegister>> opened = OpenRegister(where, RegisterAccess::kRead);
    if (!opened)
        return opened.failure();
    std::vector<IssuedRecord> records;
    for (std::int64_t id : ids) {
        Result<std::optional<IssuedRecord>> record = (*opened)->Find(id);
        if (!record)
            return record.failure();
        if (!*record)
            return Fail("record " + std::to_string(id) + " is no longer in the register");
        records.push_back(std::move(**record));
    }
    return records;
}

// A line for each record that was renewed already, naming its latest
// renewal; empty when none was.
std::string RenewedAlready(const std::vector<IssuedRecord>& records)
{
    std::string text;
    for (const IssuedRecord& record : records) {
        if (record.renewedBy.empty())
            continue;
        // Each line begins with its own newline so the text can follow a heading; a record renewed
        // as 12 and then 15 gives "\nRecord 4 was renewed by record 15.".
        text += "\nRecord " + std::to_string(record.id) + " was renewed by record "
            + std::to_string(record.renewedBy.back()) + ".";
    }
    return text;
}

} // namespace

// What one reading of the register brought back.
struct CIssuedPage::ReadOutcome {
    // Stays empty when the location itself could not be found.
    std::string location;
    std::optional<Failure> failure;
    std::vector<IssuedRow> rows;
    // The day the reading was started for, so the rows are judged on the same day however long the
    // reading takes.
    std::chrono::sys_days today {};
};

// Both models are children of the page and go with it; the proxy reads the table model, and the
// view reads only the proxy.
CIssuedPage::CIssuedPage(IDialogs& dialogs, IRegistry& registry, CPellamBasic& basicPage,
    RegisterLocator locate, TodayFunction today)
    : CPropertyPage(QStringLiteral("Issued"))
    , m_dialogs(dialogs)
    , m_registry(registry)
    , m_basicPage(basicPage)
    , m_locate(std::move(locate))
    , m_today(today ? std::move(today) : TodayFunction(&LocalToday))
    , m_model(new CIssuedTableModel(this))
    , m_filter(new CIssuedFilterModel(this))
{
    setObjectName(QStringLiteral("issuedPage"));
    m_filter->setSourceModel(m_model);
    // The watcher's finished signal is how a reading's result comes back to the page.
    connect(&m_reader, &QFutureWatcher<std::shared_ptr<ReadOutcome>>::finished, this,
        &CIssuedPage::OnRead);
    // When no address can be loaded, m_storedAddress stays empty.
    if (Result<std::string> stored = LoadRegisterAddress(m_registry))
        m_storedAddress = *stored;
}

CIssuedPage::~CIssuedPage()
{
    // A reading under way uses nothing of the page, but it must not outlive
    // the window.
    m_reader.waitForFinished();
}

void CIssuedPage::CreateControls()
{
    // Every caption and button has a shortcut letter of its own on the page.
    QGridLayout* top = CreateRegisterAndFilter();
    CreateTable();
    QHBoxLayout* buttonRow = CreateStatusAndButtons();

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(m_table, 1);
    page->addWidget(m_statusLabel);
    page->addLayout(buttonRow);

    // Each control is chained to the next, so Tab walks them in this order; the loop stops one
    // short so that order[i + 1] stays inside the array.
    QWidget* order[] = { m_registerEdit, m_useButton, m_filterEdit, m_showCombo, m_table,
        m_renewButton, m_verifyButton, m_refreshButton };
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // This runs once the status label exists; SetStatus shows nothing before that.
    ShowCounts();
}

// The register's address with its Use button, the filter and the choice of
// records to show.
QGridLayout* CIssuedPage::CreateRegisterAndFilter()
{
    auto* top = new QGridLayout;
    m_registerEdit = AddLabelledEdit(this, top, 0, "Re&gister", "register");
    m_registerEdit->setPlaceholderText(
        QStringLiteral("empty: this desk's register file; or postgresql://user@host/database"));
    m_registerEdit->setToolTip(QStringLiteral(
        "A team's register on a PostgreSQL server, as a postgresql:// URI without a password "
        "(keep that in ~/.pgpass or PGPASSWORD). Empty: the register file of this desk. "
        "PELLAM_REGISTER, when set, names the register instead."));
    // An address written into the settings file by hand may hold a
    // password: it is shown masked, as the settings listing shows it.
    m_registerEdit->setText(FromUtf8(ShownStoredText(kRegisterValueName, m_storedAddress)));
    m_useButton = MakeButton(this, "&Use", "registerUseButton");
    top->addWidget(m_useButton, 0, 2, Qt::AlignLeft);
    connect(m_useButton, &QPushButton::clicked, this, &CIssuedPage::OnUseRegister);
    connect(m_registerEdit, &QLineEdit::returnPressed, this, &CIssuedPage::OnUseRegister);

    m_filterEdit = AddLabelledEdit(this, top, 1, "Fi&lter", "filter");
    m_filterEdit->setPlaceholderText(QStringLiteral("customer, feature or host id"));
    m_filterEdit->setClearButtonEnabled(true);
    // Each change of the text filters the rows again at once.
    connect(m_filterEdit, &QLineEdit::textChanged, m_filter, &CIssuedFilterModel::SetText);

    QLabel* showLabel = MakeLabel(this, "S&how", "showLabel");
    m_showCombo = new QComboBox(this);
    m_showCombo->setObjectName(QStringLiteral("showCombo"));
    // The items are added in kShowChoices order, so a combo index is also an index into that array
    // in OnShowChanged.
    for (const auto& [window, caption] : kShowChoices)
        m_showCombo->addItem(QString::fromLatin1(caption));
    SetCaption(showLabel, m_showCombo);
    auto* showRow = new QHBoxLayout;
    showRow->addWidget(showLabel);
    showRow->addWidget(m_showCombo);
    top->addLayout(showRow, 1, 2);
    // Only the column of the edits grows with the window.
    top->setColumnStretch(1, 1);
    connect(m_showCombo, &QComboBox::currentIndexChanged, this, &CIssuedPage::OnShowChanged);
    return top;
}

void CIssuedPage::CreateTable()
{
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("issuedTable"));
    m_table->setAccessibleName(QStringLiteral("Issued licenses"));
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(true);
    // Rows start sorted by id, smallest first.
    m_table->sortByColumn(CIssuedTableModel::kId, Qt::AscendingOrder);
    m_table->setWordWrap(false);
    // Tab leaves the table for the next control; the arrow keys move in it.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionsClickable(true);
    // The note says in words which rows expire soon or have expired: it
    // stands next to the id, where it is seen without scrolling the table.
    m_table->horizontalHeader()->moveSection(CIssuedTableModel::kNote, 1);
}

// The status line and the row of buttons under the table.
QHBoxLayout* CIssuedPage::CreateStatusAndButtons()
{
    m_statusLabel = MakeStatusLabel(this, "issuedStatusLabel");
    m_statusLabel->setAccessibleName(QStringLiteral("Register status"));
    m_statusLabel->setWordWrap(true);
    m_renewButton = MakeButton(this, "&Renew...", "renewButton");
    m_verifyButton = MakeButton(this, "&Verify a File...", "verifyButton");
    m_refreshButton = MakeButton(this, "Re&fresh", "refreshButton");
    connect(m_renewButton, &QPushButton::clicked, this, &CIssuedPage::OnRenew);
    connect(m_verifyButton, &QPushButton::clicked, this, &CIssuedPage::OnVerify);
    connect(m_refreshButton, &QPushButton::clicked, this, &CIssuedPage::Refresh);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_renewButton);
    buttonRow->addWidget(m_verifyButton);
    buttonRow->addWidget(m_refreshButton);
    buttonRow->addStretch();
    return buttonRow;
}

bool CIssuedPage::OnSetActive()
{
    m_note.clear();
    // Records that pellam-cli made meanwhile appear when the tab is shown.
    Refresh();
    return CPropertyPage::OnSetActive();
}

void CIssuedPage::Refresh()
{
    // A Refresh during a reading is not run now: it marks that one more reading follows, so
    // several requests made meanwhile cost a single extra reading.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    // The location and day are taken here, on the window's thread, and copied into the job, which
    // holds no reference to the page.
    const Result<std::string> location = m_locate ? m_locate() : RegisterLocation();
    const std::chrono::sys_days today = m_today();
    std::function<ReadOutcome()> read = [location, today]() {
        ReadOutcome outcome;
        outcome.today = today;
        if (!location) {
            outcome.failure = location.failure();
            return outcome;
        }
        outcome.location = *location;
        Result<std::unique_ptr<IRegister>> opened = OpenRegister(*location, RegisterAccess::kRead);
        if (!opened) {
            outcome.failure = opened.failure();
            return outcome;
        }
        // Each record becomes a row as it arrives; on a failure part way through, the rows
        // gathered so far are set aside by OnRead.
        const Result<void> listed
            = (*opened)->Query(IssuedQuery {}, [&outcome](const IssuedRecord& record) {
                  outcome.rows.push_back(IssuedRowOf(record));
              });
        if (!listed)
            outcome.failure = listed.failure();
        return outcome;
    };
    m_reader.setFuture(StartOffUiThread<ReadOutcome>(std::move(read)));
}

void CIssuedPage::OnRead()
{
    // Cleared first, so the Refresh below, or one started by a receiver of registerRead, runs
    // instead of being put off.
    m_reading = false;
    const std::shared_ptr<ReadOutcome> outcome = m_reader.result();
    if (outcome->failure) {
        // The rows shown before stay: they are still what was last known.
        m_readStatus = FromUtf8(RegisterFailureText(*outcome->failure, outcome->location));
    } else {
        // The rows are moved out of the result, since the watcher hands back a shared pointer to a
        // non-const outcome.
        m_model->SetRows(std::move(outcome->rows), outcome->today);
        m_readStatus.clear();
        // The table is null until CreateControls has run.
        if (m_table)
            m_table->resizeColumnsToContents();
    }
    if (!outcome->failure)
        m_readStatus = QStringLiteral("Register: ")
            + FromUtf8(Quote(RegisterDisplayName(outcome->location)));
    ShowCounts();
    // registerRead is emitted only once no further reading is pending, so its receivers see the
    // last reading.
    if (m_readAgain)
        Refresh();
    else
        emit registerRead();
}

void CIssuedPage::ShowCounts()
{
    // With 3 rows expiring the tab reads "Issued (3)" with a tooltip like "3 expire within ...
    // days"; with none it reads just "Issued".
    const int expiring = m_model->ExpiringCount();
    const QString soon
        = QStringLiteral("%1 %2 within %3 days")
              .arg(expiring)
              .arg(expiring == 1 ? QStringLiteral("expires") : QStringLiteral("expire"))
              .arg(kExpiringDays);
    SetTabCaption(
        expiring > 0 ? QStringLiteral("Issued (%1)").arg(expiring) : QStringLiteral("Issued"),
        expiring > 0 ? soon : QString());
    // The count comes from the table model, not the proxy, so it counts every licence read,
    // whatever the filter hides. The status reads the reading's line first, then the counts, then
    // any note.
    QString text = FromUtf8(Licences(std::size_t(m_model->rowCount()))) + QStringLiteral(", ")
        + soon + QLatin1Char('.');
    if (!m_readStatus.isEmpty())
        text = m_readStatus + QLatin1Char('\n') + text;
    if (!m_note.isEmpty())
        text += QLatin1Char('\n') + m_note;
    SetStatus(text);
}

void CIssuedPage::SetStatus(const QString& text)
{
    // Called before CreateControls, there is no label yet and nothing is shown.
    if (!m_statusLabel)
        return;
    m_statusLabel->setText(text);
    m_statusLabel->setAccessibleDescription(text);
}

void CIssuedPage::OnShowChanged(int index)
{
    // An index outside the choices, such as -1 for an emptied combo, changes nothing.
    if (index >= 0 && index < int(std::size(kShowChoices)))
        m_filter->SetWindow(kShowChoices[index].first);
}

std::vector<std::int64_t> CIssuedPage::SelectedIds() const
{
    std::vector<std::int64_t> ids;
    if (!m_table)
        return ids;
    // The selected indexes belong to the proxy and come in the order they were chosen; sorting
    // them by row gives the ids in the table's shown order, and each index is mapped to the table
    // model before its row is read.
    QModelIndexList selected = m_table->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected)
        ids.push_back(m_model->Row(m_filter->mapToSource(index).row()).id);
    return ids;
}

void CIssuedPage::OnRenew()
{
    const std::vector<std::int64_t> ids = SelectedIds();
    if (ids.empty()) {
        m_dialogs.Tell("Select the licenses to renew in the table first.");
        return;
    }
    // The records as the register holds them now, with their lines.
    using Found = Result<std::vector<IssuedRecord>>;
    // The register is found the same way Refresh finds it.
    const Result<std::string> location = m_locate ? m_locate() : RegisterLocation();
    // The records are fetched fresh from the register instead of taken from the table, which may
    // be older; without a location the failure is carried forward unchanged.
    Found found = location
        ? WaitOffUiThread<Found>([where = *location, ids] { return FindRecords(where, ids); })
        : Found(location.failure());
    if (!found) {
        m_dialogs.Tell(RegisterFailureText(found.failure(), location ? *location : std::string()));
        return;
    }

    const std::string renewedAlready = RenewedAlready(*found);
    // The question is asked only when some record has a renewal; answering No stops before
    // anything is appended.
    if (!renewedAlready.empty()
        && !m_dialogs.AskYesNo("Some of these licenses were renewed already:" + renewedAlready
            + "\n\nDo you wish to renew them again?"))
        return;

    // Cancelling the question appends nothing.
    const std::optional<std::string> answer = m_dialogs.AskText(RenewalPrompt(found->size()), "");
    if (!answer)
        return;
    // The answer is read against today; an answer that cannot be read is told to the user and
    // nothing is appended.
    const Result<std::optional<std::string>> expiration = ReadRenewalExpiration(*answer, m_today());
    if (!expiration) {
        m_dialogs.Tell(expiration.reason());
        return;
    }
    // renewalsAppended is emitted only when the basic page took the renewed entries.
    if (Result<void> appended = m_basicPage.AppendRenewals(*found, *expiration); !appended) {
        m_dialogs.Tell(appended.reason());
        return;
    }
    emit renewalsAppended();
}

void CIssuedPage::OnVerify()
{
    const std::optional<std::string> path = m_dialogs.AskOpenFileName(kLicenseFilter);
    if (!path)
        return;
    const Result<std::string> location = m_locate ? m_locate() : RegisterLocation();
    const std::chrono::sys_days today = m_today();
    using Report = Result<std::string>;
    // The register is opened inside the job and used only there, so the report is built without
    // blocking on the window's thread for the opening.
    Report report = location
        ? WaitOffUiThread<Report>([where = *location, file = *path, today]() -> Report {
              Result<std::unique_ptr<IRegister>> opened
                  = OpenRegister(where, RegisterAccess::kRead);
              if (!opened)
                  return opened.failure();
              return VerifyFileReport(**opened, file, today, kVerdictsShown);
          })
        : Report(location.failure());
    if (!report) {
        // A file that cannot be read names itself; the register is named
        // as the failure names it.
        const Failure& failure = report.failure();
        // A failure naming the chosen file is shown as it is; any other failure is taken to be the
        // register's.
        m_dialogs.Tell(failure.file == *path
                ? FailureText(failure)
                : RegisterFailureText(failure, location ? *location : std::string()));
        return;
    }
    m_dialogs.Inform(*report);
}

void CIssuedPage::OnUseRegister()
{
    const std::string address = m_registerEdit->text().toStdString();
    // On a failed save the stored address stays as it was and the register is not read again.
    if (Result<void> saved = SaveRegisterAddress(m_registry, address); !saved) {
        m_note = QStringLiteral("The register's address could not be saved: ")
            + FromUtf8(saved.reason());
        ShowCounts();
        return;
    }
    m_storedAddress = address;
    m_note = QStringLiteral("The register's address has been saved.");
    // A set, non-empty PELLAM_REGISTER still decides which register is read, so the note says so.
    const char* named = std::getenv("PELLAM_REGISTER");
    if (named != nullptr && named[0] != '\0')
        m_note += QStringLiteral(" PELLAM_REGISTER names the register while it is set.");
    ShowCounts();
    // The register that is named now is read right away.
    Refresh();
}
