// The window and the register: Save records what it writes, the "Issued"
// tab lists the register with its filter, its window of expiration and the
// count in its caption, and renews records into the licence window.
#include "pages/IssuedPage.h"

#include "app/PellamWindowFixture.h"
#include "form/StoredForm.h"
#include "register/RegisterTestSupport.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using Kind = CFakeDialogs::Kind;

class IssuedPageTest : public CPellamWindowTest {
protected:
    CIssuedPage* Page() const { return Find<CIssuedPage>(m_sheet.get(), "issuedPage"); }

    // Waits until the page has read the register.
    void WaitForRead()
    {
        CIssuedPage* page = Page();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([page] { return !page->IsReading(); }, 10000));
    }

    // Shows the Issued tab and waits for its reading of the register.
    void ShowIssuedTab()
    {
        ClickTab(3);
        WaitForRead();
    }

    QTableView* Table() const { return W<QTableView>("issuedTable"); }

    // The text of `column` in each row the table shows, in its order.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        const QAbstractItemModel* model = Table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(model->index(row, column).data().toString().toStdString());
        return texts;
    }

    void Show(const char* choice)
    {
        auto* combo = W<QComboBox>("showCombo");
        const int index = combo->findText(QString::fromLatin1(choice));
        ASSERT_GE(index, 0) << choice;
        combo->setCurrentIndex(index);
    }

    QString TabCaption(int index) const { return W<QTabBar>("tabBar")->tabText(index); }

    std::vector<IssuedRecord> Records()
    {
        std::unique_ptr<IRegister> reg = OpenForTest(RegisterPath(), RegisterAccess::kRead);
        return reg ? AllRecords(*reg) : std::vector<IssuedRecord> {};
    }

    // Records `text` as written to the file `name` in the test's folder.
    void Issue(const std::string& name, const std::string& customer, const std::string& text)
    {
        std::unique_ptr<IRegister> reg = OpenForTest(RegisterPath());
        ASSERT_NE(reg, nullptr);
        RecordText(*reg, m_dir / name, customer, text);
    }

    static sys_days Day(int y, unsigned m, unsigned d)
    {
        return sys_days(year(y) / month(m) / day(d));
    }
};

TEST_F(IssuedPageTest, SaveRecordsTheWindowOnceAndTheIssuedTabListsIt)
{
    Open();
    const std::string path = m_dir / "globex.lic";
    Type("licenseFileEdit", path.c_str());
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    Click("saveButton");
    EXPECT_TRUE(m_dialogs.TakeShown().empty());
    EXPECT_EQ(ReadBytes(path), kDemoFeature);

    std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].lines, kDemoFeature);
    EXPECT_EQ(records[0].file, std::filesystem::absolute(path).string());
    EXPECT_EQ(records[0].customer, "globex");
    EXPECT_EQ(records[0].state, RecordState::kIssued);
    EXPECT_EQ(FieldOf(records[0].fields, EntryField::kFeature), "draw");
    EXPECT_FALSE(records[0].user.empty());
    EXPECT_FALSE(records[0].host.empty());

    // The same window saved again to the same file is the same record.
    m_dialogs.answers = { true };
    Click("saveButton");
    EXPECT_EQ(m_dialogs.TakeShown().size(), 1u);
    EXPECT_EQ(Records().size(), 1u);

    ShowIssuedTab();
    EXPECT_EQ(
        Column(CIssuedTableModel::kId), std::vector<std::string> { std::to_string(records[0].id) });
    EXPECT_EQ(Column(CIssuedTableModel::kCustomer), std::vector<std::string> { "globex" });
    EXPECT_EQ(Column(CIssuedTableModel::kFeature), std::vector<std::string> { "draw" });

    // A record made meanwhile by another program appears after the next Save.
    Issue("initech.lic", "initech", "FEATURE cut acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    ClickTab(0);
    Type("featureNameEdit", "paint");
    Click("makeLicenseButton");
    m_dialogs.answers = { true };
    Click("saveButton");
    EXPECT_EQ(m_dialogs.TakeShown().size(), 1u);
    WaitForRead();
    ClickTab(3);
    WaitForRead();
    EXPECT_EQ(Column(CIssuedTableModel::kCustomer),
        (std::vector<std::string> { "globex", "initech", "globex" }));
}

TEST_F(IssuedPageTest, AFileOpenedInTheWindowIsRecordedWithoutDoublingWhatTheRegisterKnows)
{
    const std::string path = m_dir / "umbrella.lic";
    std::ofstream(path, std::ios::binary) << kThreeEntries;
    // Two of its three entries were recorded when the file was written.
    std::string firstTwo = kThreeEntries;
    firstTwo.resize(firstTwo.find("FEATURE cut"));
    Issue("umbrella.lic", "umbrella", firstTwo);
    ASSERT_EQ(Records().size(), 2u);

    Open("acme", path);
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    m_dialogs.answers = { true };
    Click("saveButton");
    ASSERT_EQ(m_dialogs.TakeShown().size(), 1u);

    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].lines,
        "FEATURE cut acme 1.000 5-mar-2027 0 0 HOSTID=0a0b0c0d VENDOR_STRING=\"Example Ltd\" \r\n");
    EXPECT_EQ(records[3].lines, kDemoFeature);
    EXPECT_EQ(records[3].customer, "umbrella");
}

TEST_F(IssuedPageTest, TheSaveOfferedOnQuitRecordsToo)
{
    Open();
    const std::string path = m_dir / "quit.lic";
    Type("licenseFileEdit", path.c_str());
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    m_dialogs.answers = { true };
    Click("quitButton");
    EXPECT_EQ(m_dialogs.TakeShown().size(), 1u);
    EXPECT_EQ(ReadBytes(path), kDemoFeature);
    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].customer, "quit");
    EXPECT_EQ(records[0].state, RecordState::kIssued);
}

// A register that cannot be written: the user is asked, Cancel writes
// nothing, "Save without recording" writes the file all the same.
TEST_F(IssuedPageTest, ARegisterThatCannotBeWrittenLeavesTheChoiceToTheUser)
{
    const std::string registerDir = m_dir / "not a register";
    std::filesystem::create_directory(registerDir);
    ::setenv("PELLAM_REGISTER", registerDir.c_str(), 1);
    Open();
    const std::string path = m_dir / "acme.lic";
    Type("licenseFileEdit", path.c_str());
    FillEntry("demoRadio");
    Click("makeLicenseButton");

    m_dialogs.answers = { false };
    Click("saveButton");
    std::vector<CFakeDialogs::Shown> shown = m_dialogs.TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Kind::kProceedOrCancel);
    EXPECT_EQ(shown[0].defaultExtension, "Save without recording");
    EXPECT_NE(shown[0].text.find("cannot be recorded"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find(registerDir), std::string::npos) << shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(path));

    m_dialogs.answers = { true };
    Click("saveButton");
    ASSERT_EQ(m_dialogs.TakeShown().size(), 1u);
    EXPECT_EQ(ReadBytes(path), kDemoFeature);
    EXPECT_TRUE(std::filesystem::is_directory(registerDir));
    EXPECT_TRUE(std::filesystem::is_empty(registerDir));

    // Saved: quitting asks nothing.
    Click("quitButton");
    EXPECT_TRUE(m_dialogs.TakeShown().empty());
}

TEST_F(IssuedPageTest, TheFilterAndTheWindowOfExpirationChooseTheRowsAndTheCaptionCounts)
{
    Issue("globex.lic", "globex",
        "FEATURE soon acme 1.000 15-mar-2027 0 0 HOSTID=DEMO \r\n"
        "FEATURE late acme 1.000 31-dec-2027 0 0 HOSTID=DEMO \r\n"
        "FEATURE forever acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    Issue("initech.lic", "initech",
        "FEATURE gone acme 1.000 1-feb-2027 0 0 HOSTID=DEMO \r\n"
        "FEATURE edge acme 1.000 31-mar-2027 0 0 HOSTID=0a0b0c0d \r\n");
    m_today = [] { return Day(2027, 3, 1); };
    Open();
    WaitForRead();
    // Counted before the tab is ever shown: 15-mar and 31-mar (the 30th day).
    EXPECT_EQ(TabCaption(3), QStringLiteral("Issued (2)"));

    ShowIssuedTab();
    EXPECT_EQ(TabCaption(3), QStringLiteral("Issued (2)"));
    EXPECT_EQ(Column(CIssuedTableModel::kFeature),
        (std::vector<std::string> { "soon", "late", "forever", "gone", "edge" }));

    struct Case {
        const char* show;
        const char* filter;
        std::vector<std::string> features;
    };
    const Case cases[] = {
        { "Expiring within 30 days", "", { "soon", "edge" } },
        { "Expired", "", { "gone" } },
        { "All", "GLOBEX", { "soon", "late", "forever" } },
        { "All", "0a0b", { "edge" } },
        { "All", "ever", { "forever" } },
        { "Expiring within 30 days", "initech", { "edge" } },
        { "Expired", "globex", {} },
        { "All", "", { "soon", "late", "forever", "gone", "edge" } },
    };
    for (const Case& c : cases) {
        Show(c.show);
        Type("filterEdit", c.filter);
        EXPECT_EQ(Column(CIssuedTableModel::kFeature), c.features) << c.show << " / " << c.filter;
    }

    // Those expiring soon say so in words, not only in colour.
    Show("Expiring within 30 days");
    for (const std::string& note : Column(CIssuedTableModel::kNote))
        EXPECT_NE(note.find("expires within 30 days"), std::string::npos) << note;
    Show("Expired");
    EXPECT_NE(Column(CIssuedTableModel::kNote).at(0).find("expired"), std::string::npos);

    // Sorting by a column: the expirations in their order, not as texts.
    Show("All");
    Table()->sortByColumn(CIssuedTableModel::kExpires, Qt::AscendingOrder);
    // Permanent licences come after every date.
    EXPECT_EQ(Column(CIssuedTableModel::kFeature),
        (std::vector<std::string> { "gone", "soon", "edge", "late", "forever" }));
    EXPECT_EQ(Column(CIssuedTableModel::kDaysLeft),
        (std::vector<std::string> { "-28", "14", "30", "305", "" }));
}

TEST_F(IssuedPageTest, RenewAppendsTheRenewedEntryAndSaveRecordsItsLink)
{
    Issue("hooli.lic", "hooli", "FEATURE cut acme 1.000 5-mar-2027 0 0 HOSTID=0a0b0c0d \r\n");
    const std::int64_t renewed = Records().at(0).id;
    m_today = [] { return Day(2027, 3, 1); };
    Open();
    ShowIssuedTab();
    Table()->selectRow(0);

    m_dialogs.texts = { "90" };
    Click("renewButton");
    ASSERT_EQ(m_dialogs.TakeShown().size(), 1u);
    EXPECT_EQ(W<QTabBar>("tabBar")->currentIndex(), 0);
    EXPECT_EQ(WindowText(), "FEATURE cut acme 1.000 30-may-2027 0 0 HOSTID=0a0b0c0d \r\n");

    const std::string path = m_dir / "hooli renewed.lic";
    Type("licenseFileEdit", path.c_str());
    Click("saveButton");
    EXPECT_TRUE(m_dialogs.TakeShown().empty());
    EXPECT_EQ(ReadBytes(path), "FEATURE cut acme 1.000 30-may-2027 0 0 HOSTID=0a0b0c0d \r\n");

    const std::vector<IssuedRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].renews, renewed);
    EXPECT_EQ(records[0].renewedBy, std::vector<std::int64_t> { records[1].id });
    EXPECT_EQ(records[1].customer, "hooli renewed");

    // A date that cannot be read is refused and the window keeps its text.
    ShowIssuedTab();
    Table()->selectRow(0);
    m_dialogs.answers = { true }; // renew again what was renewed already
    m_dialogs.texts = { "next spring" };
    Click("renewButton");
    const std::vector<CFakeDialogs::Shown> shown = m_dialogs.TakeShown();
    ASSERT_EQ(shown.size(), 3u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].kind, Kind::kYesNo);
    EXPECT_NE(
        shown[0].text.find("renewed by record " + std::to_string(records[1].id)), std::string::npos)
        << shown[0].text;
    EXPECT_EQ(shown[2].kind, Kind::kOk);
    EXPECT_NE(shown[2].text.find("next spring"), std::string::npos) << shown[2].text;
    EXPECT_EQ(W<QTabBar>("tabBar")->currentIndex(), 3);
    ClickTab(0);
    EXPECT_EQ(WindowText(), "FEATURE cut acme 1.000 30-may-2027 0 0 HOSTID=0a0b0c0d \r\n");
}

// A floating record renews with its own server lines, every field but the
// expiration as issued; into a window whose floating entries share another
// server it is refused, and the window stays as it was.
TEST_F(IssuedPageTest, AFloatingRecordRenewsWithItsServerOrNotAtAll)
{
    Issue("umbrella.lic", "umbrella", kThreeEntries);
    m_today = [] { return Day(2027, 3, 1); };
    Open();

    // The window's floating entries are served by another server.
    FillFloating();
    Type("serverNameEdit", "lic9");
    Click("makeLicenseButton");
    const std::string before = WindowText();
    ShowIssuedTab();
    Table()->selectRow(0);
    m_dialogs.texts = { "2028-01-31" };
    Click("renewButton");
    std::vector<CFakeDialogs::Shown> shown = m_dialogs.TakeShown();
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[1].kind, Kind::kOk);
    EXPECT_NE(shown[1].text.find("Save or clear the license window first"), std::string::npos)
        << shown[1].text;
    ClickTab(0);
    EXPECT_EQ(WindowText(), before);

    m_dialogs.answers = { true };
    Click("clearButton");
    ASSERT_EQ(m_dialogs.TakeShown().size(), 1u);
    ShowIssuedTab();
    Table()->selectRow(0);
    m_dialogs.texts = { "2028-01-31" };
    Click("renewButton");
    ASSERT_EQ(m_dialogs.TakeShown().size(), 1u);
    EXPECT_EQ(WindowText(),
        "SERVER lic1 80a1b2c3 27000\r\n"
        "DAEMON acme /opt/acmed\r\n"
        // Composed by the builder: a floating line ends in two blanks.
        "FEATURE draw acme 1.000 31-jan-2028 10 0 DUP_GROUP=UH  \r\n");
}

TEST_F(IssuedPageTest, VerifyAFileGivesTheVerdictOfEachEntry)
{
    Issue("hooli.lic", "hooli", "FEATURE cut acme 1.000 5-mar-2027 7 0 \r\n");
    const std::string returned = m_dir / "returned.lic";
    std::ofstream(returned, std::ios::binary)
        << "FEATURE cut acme 1.000 5-mar-2027 7 0 \n"
           "# a comment the customer added\n"
           "FEATURE cut acme 1.000 5-mar-2027 70 0 \n"
           "FEATURE other acme 1.000 1-jan-0 0 0 HOSTID=ANY \n";
    Open();
    ShowIssuedTab();
    m_dialogs.fileNames = { returned };
    Click("verifyButton");
    const std::vector<CFakeDialogs::Shown> shown = m_dialogs.TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, Kind::kInformation);
    const std::string& report = shown[1].text;
    EXPECT_NE(report.find("3 entries: 1 issued, 1 changed, 1 never issued"), std::string::npos)
        << report;
    EXPECT_NE(report.find("count 7 \u2192 70"), std::string::npos) << report;
}

TEST_F(IssuedPageTest, TheRegistersAddressIsStoredAndOneWithAPasswordIsRefused)
{
    Open();
    ShowIssuedTab();
    Type("registerEdit", "postgresql://desk:secret@db.example/pellam");
    Click("registerUseButton");
    const std::string refused = W<QLabel>("issuedStatusLabel")->text().toStdString();
    EXPECT_NE(refused.find("~/.pgpass"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("secret"), std::string::npos) << refused;
    Result<std::vector<StoredValue>> stored = ListStoredValues(*m_registry);
    ASSERT_TRUE(stored);
    for (const StoredValue& value : *stored)
        EXPECT_NE(value.name, "Register");

    Type("registerEdit", "postgresql://desk@db.example/pellam?sslmode=require");
    Click("registerUseButton");
    WaitForRead();
    stored = ListStoredValues(*m_registry);
    ASSERT_TRUE(stored);
    bool found = false;
    for (const StoredValue& value : *stored) {
        if (value.name == "Register") {
            found = true;
            EXPECT_EQ(value.text, "postgresql://desk@db.example/pellam?sslmode=require");
        }
    }
    EXPECT_TRUE(found);
}

// An address written into the settings file by hand with a password in it
// is shown with the password masked, as the settings listing shows it.
TEST_F(IssuedPageTest, AStoredPasswordIsNeverShown)
{
    ASSERT_TRUE(SetStoredValues(
        *m_registry, { { "Register", "postgresql://desk:s3cret@db.example/pellam" } }));
    Open();
    ShowIssuedTab();
    const std::string shown = W<QLineEdit>("registerEdit")->text().toStdString();
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("postgresql://desk:"), std::string::npos) << shown;
}

} // namespace
