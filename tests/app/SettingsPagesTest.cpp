// The Advanced and Optional pages, driven through their widgets: the values
// they load, what their "Save" buttons store and report, "Browse...", and how
// their values reach the entries whether or not their tabs were opened.
#include "app/PellamWindowFixture.h"
#include "form/StoredForm.h"
#include "support/FileWatch.h"
#include "ui/PropertyPage.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using Kind = CFakeDialogs::Kind;
using Shown = CFakeDialogs::Shown;

constexpr char kAdvancedSaved[] = "Your settings have been saved to the registry.";
constexpr char kOptionalSaved[] = "Your settings have been saved in the registry.";

class SettingsPagesTest : public CPellamWindowTest {
protected:
    // What the hive holds, name to text.
    std::map<std::string, std::string> Stored()
    {
        const Result<std::vector<StoredValue>> listed = ListStoredValues(*m_registry);
        EXPECT_TRUE(listed) << FailureText(listed.failure());
        const std::vector<StoredValue> values = listed ? *listed : std::vector<StoredValue>();
        std::map<std::string, std::string> stored;
        for (const StoredValue& v : values)
            stored[v.name] = v.text;
        return stored;
    }

    void Store(const char* name, const char* text)
    {
        const Result<void> stored = SetStoredValues(*m_registry, { { name, text } });
        ASSERT_TRUE(stored) << FailureText(stored.failure());
    }

    std::string Status(const char* name) { return W<QLabel>(name)->text().toStdString(); }

    // Makes one Floating entry on the Basic page and returns its text.
    std::string MakeFloatingEntry()
    {
        ClickTab(0);
        FillFloating();
        Click("makeLicenseButton");
        return WindowText();
    }

    void CloseDiscarding()
    {
        m_dialogs.answers = { false };
        m_sheet->close();
        EXPECT_FALSE(m_sheet->isVisible());
    }
};

TEST_F(SettingsPagesTest, FirstRunShowsTheDefaultsAndAFloatingEntryHasNoSharing)
{
    Open();
    ClickTab(1);
    EXPECT_EQ(Text("versionEdit"), "1.000");
    EXPECT_EQ(Text("startDateEdit"), "");
    EXPECT_EQ(Text("vendorInfoEdit"), "");
    EXPECT_TRUE(Checked("sharingNoneRadio"));
    EXPECT_EQ(Status("advancedStatusLabel"), "");
    ClickTab(2);
    for (const char* edit : { "portEdit", "spxAddressEdit", "daemonPathEdit" })
        EXPECT_EQ(Text(edit), "") << edit;
    EXPECT_EQ(MakeFloatingEntry(), std::string(kFloatingServer) + kFloatingFeature);
    CloseDiscarding();
}

TEST_F(SettingsPagesTest, StoredValuesShapeEntriesBeforeTheirTabsAreOpened)
{
    Store("Version", "2.0");
    Store("Start Date", "1-jan-2024");
    Store("Vendor Data", "say \"hi\"");
    Store("License Sharing", "User and Host");
    Store("TCP/IP Port", "27000");
    Store("SPX Address", "0a0b");
    Store("Vendor Daemon", "/opt/acme/acmed");
    Open();
    EXPECT_EQ(MakeFloatingEntry(),
        "SERVER lic1 80a1b2c3 SPX:0a0b TCP:27000\r\nDAEMON acme /opt/acme/acmed\r\n"
        "FEATURE draw acme 2.0 1-jan-0 10 start:1-jan-2024 DUP_GROUP=UH  "
        "VENDOR_STRING=\"say \"hi\"\" \r\n");
    EXPECT_FALSE(W<CPropertyPage>("advancedPage")->HasWindow());
    EXPECT_FALSE(W<CPropertyPage>("optionalPage")->HasWindow());
    CloseDiscarding();
}

struct LoadCase {
    const char* storedSharing;
    const char* checkedRadio;
    const char* storedStart;
    const char* shownStart;
};

class AdvancedLoadTest : public SettingsPagesTest,
                         public ::testing::WithParamInterface<LoadCase> { };

TEST_P(AdvancedLoadTest, LoadsTheSharingRuleAndOnlyWellFormedStartDates)
{
    Store("License Sharing", GetParam().storedSharing);
    Store("Start Date", GetParam().storedStart);
    Open();
    ClickTab(1);
    EXPECT_TRUE(Checked(GetParam().checkedRadio));
    EXPECT_EQ(Text("startDateEdit"), GetParam().shownStart);
}

INSTANTIATE_TEST_SUITE_P(Stored, AdvancedLoadTest,
    ::testing::Values(LoadCase { "site", "sharingSiteRadio", "1-jan-1999", "1-jan-1999" },
        LoadCase { "USER", "sharingUserRadio", "31-Dec-99", "31-Dec-99" },
        LoadCase { "Host", "sharingHostRadio", "32-jan-1999", "" },
        LoadCase { "everyone", "sharingNoneRadio", "today", "" },
        LoadCase { "", "sharingNoneRadio", "1/1/99", "" }));

TEST_F(SettingsPagesTest, AdvancedValuesTypedReachTheEntriesOnceTheTabIsLeft)
{
    Open();
    ClickTab(1);
    Type("versionEdit", "");
    Type("startDateEdit", "TODAY");
    Click("sharingSiteRadio");
    Type("vendorInfoEdit", "eval");
    EXPECT_EQ(MakeFloatingEntry(),
        std::string(kFloatingServer)
            + "FEATURE draw acme  1-jan-0 10 0 DUP_GROUP=SITE  VENDOR_STRING=\"eval\" \r\n");
    CloseDiscarding();
}

// An emptied field removes its stored value, so the next start shows the
// default; a field the user never touched keeps its stored value, even one
// the page could not show (a start date without the date form).
TEST_F(SettingsPagesTest, AdvancedSaveStoresValuesAndRemovesTheEmptiedOnes)
{
    Store("Version", "3.1");
    Store("Vendor Data", "old info");
    Store("Start Date", "32-jan-1999");
    Open();
    ClickTab(1);
    EXPECT_EQ(Text("startDateEdit"), "");
    Type("versionEdit", "");
    Type("vendorInfoEdit", "");
    Click("advancedSaveButton");
    EXPECT_EQ(Status("advancedStatusLabel"), kAdvancedSaved);
    EXPECT_EQ(Stored(),
        (std::map<std::string, std::string> {
            { "Start Date", "32-jan-1999" }, { "License Sharing", "None" } }));
    // Leaving the tab and coming back empties the status line.
    ClickTab(2);
    ClickTab(1);
    EXPECT_EQ(Status("advancedStatusLabel"), "");

    Type("vendorInfoEdit", "eval");
    Click("sharingUserRadio");
    Click("advancedSaveButton");
    EXPECT_EQ(Stored().at("License Sharing"), "User");
    EXPECT_EQ(Stored().at("Vendor Data"), "eval");
    m_sheet->close();

    // The next start shows the default of the removed value.
    Open();
    ClickTab(1);
    EXPECT_EQ(Text("versionEdit"), "1.000");
    EXPECT_EQ(Text("vendorInfoEdit"), "eval");
    EXPECT_TRUE(Checked("sharingUserRadio"));
    m_sheet->close();
}

TEST_F(SettingsPagesTest, OptionalSaveRemovesTheEmptiedValuesOnly)
{
    Store("TCP/IP Port", "1700");
    Store("SPX Address", "old-spx");
    Store("Vendor Daemon", "/old/daemon");
    Open();
    ClickTab(2);
    // Loaded at start-up.
    EXPECT_EQ(Text("spxAddressEdit"), "old-spx");
    Type("portEdit", "");
    Type("daemonPathEdit", "/new/daemon");
    Click("optionalSaveButton");
    EXPECT_EQ(Status("optionalStatusLabel"), kOptionalSaved);
    EXPECT_EQ(Stored(),
        (std::map<std::string, std::string> {
            { "SPX Address", "old-spx" }, { "Vendor Daemon", "/new/daemon" } }));
    ClickTab(0);
    ClickTab(2);
    EXPECT_EQ(Status("optionalStatusLabel"), "");
    m_sheet->close();

    Open();
    ClickTab(2);
    EXPECT_EQ(Text("portEdit"), "");
    EXPECT_EQ(Text("spxAddressEdit"), "old-spx");
    m_sheet->close();
}

// Start-up parses the hive once for both pages; each page's Save is one
// change of the file with all of its values, so a crash leaves all or none.
TEST_F(SettingsPagesTest, StartUpReadsTheHiveOnceAndEachSaveReplacesItOnce)
{
    ASSERT_TRUE(SetStoredValues(*m_registry,
        { { "Version", "2.0" }, { "Start Date", "1-jan-2024" }, { "Vendor Data", "info" },
            { "License Sharing", "Host" }, { "TCP/IP Port", "27000" }, { "SPX Address", "0a0b" },
            { "Vendor Daemon", "/opt/vd" } }));
    m_registry = std::make_unique<CHiveRegistry>(m_dir / "system.reg");
    CFileWatch watch(m_dir.Path(), "system.reg");
    Open();
    EXPECT_EQ(watch.Opens(), 1);

    ClickTab(1);
    Type("versionEdit", "3.0");
    Type("startDateEdit", "2-feb-2025");
    Type("vendorInfoEdit", "");
    Click("sharingSiteRadio");
    Click("advancedSaveButton");
    EXPECT_EQ(watch.Replacements(), 1);

    ClickTab(2);
    Type("portEdit", "27001");
    Type("spxAddressEdit", "");
    Type("daemonPathEdit", "/opt/vd2");
    Click("optionalSaveButton");
    EXPECT_EQ(watch.Replacements(), 1);
    // Nothing changed the file between the saves: neither read it again.
    EXPECT_EQ(watch.Opens(), 0);

    EXPECT_EQ(Stored(),
        (std::map<std::string, std::string> { { "Version", "3.0" }, { "Start Date", "2-feb-2025" },
            { "License Sharing", "Site" }, { "TCP/IP Port", "27001" },
            { "Vendor Daemon", "/opt/vd2" } }));
    m_sheet->close();
}

TEST_F(SettingsPagesTest, BrowseReplacesTheDaemonPathOnlyWhenAFileIsChosen)
{
    Open("Acme Corp");
    ClickTab(2);
    auto* vendor = W<QLineEdit>("vendorNameEdit");
    EXPECT_EQ(vendor->text(), QStringLiteral("Acme Corp"));
    EXPECT_TRUE(vendor->isReadOnly());

    Type("portEdit", "1700");
    Type("daemonPathEdit", "typed");
    m_dialogs.fileNames = { std::nullopt, std::string("/mnt/other/acmed") };
    Click("browseButton");
    EXPECT_EQ(Text("daemonPathEdit"), "typed");
    Click("browseButton");
    EXPECT_EQ(Text("daemonPathEdit"), "/mnt/other/acmed");
    EXPECT_EQ(Text("portEdit"), "1700");
    const Shown browse { Kind::kOpenFile,
        "License files (*.dat)|*.dat|License files (*.lic)|*.lic|All files "
        "(*.*)|*.*||",
        {} };
    EXPECT_EQ(m_dialogs.TakeShown(), (std::vector<Shown> { browse, browse }));

    ClickTab(0);
    FillFloating();
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(),
        "SERVER lic1 80a1b2c3 1700\r\nDAEMON Acme Corp /mnt/other/acmed\r\n"
        "FEATURE draw Acme Corp 1.000 1-jan-0 10 0  \r\n");
    CloseDiscarding();
}

TEST_F(SettingsPagesTest, TheVendorNameLooksReadOnlyAndSaysHowToChangeIt)
{
    Open("Acme Corp");
    ClickTab(2);
    auto* vendor = W<QLineEdit>("vendorNameEdit");
    EXPECT_TRUE(vendor->isReadOnly());
    // Drawn in the page's colour, unlike the editable fields beside it.
    EXPECT_EQ(vendor->palette().color(QPalette::Base), vendor->palette().color(QPalette::Window));
    EXPECT_NE(W<QLineEdit>("portEdit")->palette().color(QPalette::Base),
        vendor->palette().color(QPalette::Base));
    EXPECT_TRUE(
        vendor->toolTip().contains(QStringLiteral("pellam-cli settings set \"Vendor Name\"")))
        << vendor->toolTip().toStdString();
    m_sheet->close();
}

TEST_F(SettingsPagesTest, ASaveThatCouldNotStoreTheValuesSaysWhy)
{
    // The hive would have to live below a plain file: nothing can be stored.
    std::ofstream(m_dir / "plain") << "x";
    m_registry = std::make_unique<CHiveRegistry>(m_dir / "plain/system.reg");
    Open();
    const std::pair<int, const char*> pages[] = { { 1, "advanced" }, { 2, "optional" } };
    for (const auto& [tab, page] : pages) {
        ClickTab(tab);
        const std::string button = std::string(page) + "SaveButton";
        const std::string status = std::string(page) + "StatusLabel";
        Click(button.c_str());
        const std::string shown = Status(status.c_str());
        EXPECT_EQ(shown.rfind("Your settings could not be saved: ", 0), 0u) << shown;
        EXPECT_GT(shown.size(), std::string("Your settings could not be saved: ").size());
    }
    m_sheet->close();
}

} // namespace
