// The window opened on a licence file (`pellam FILE.lic`): the file's text in
// the licence window, saved until changed, its findings in the findings line,
// its server shared by the next floating entry, and Save writing back what it
// held with what was added.
#include "app/PellamWindowFixture.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Kind = CFakeDialogs::Kind;
using Shown = CFakeDialogs::Shown;

// A customer's file: a floating entry with its server, and a node-locked one.
constexpr char kCustomerFile[] = "SERVER lic9 0f0f0f0f 27000\r\n"
                                 "DAEMON acme /opt/acme/acmed\r\n"
                                 "FEATURE old acme 1.000 1-jan-0 3 0  \r\n"
                                 "FEATURE kept acme 1.000 1-jan-0 0 0 HOSTID=0a0b0c0d \r\n";

class OpenFileTest : public CPellamWindowTest {
protected:
    std::string Findings() const { return W<QLabel>("findingsLabel")->text().toStdString(); }
};

TEST_F(OpenFileTest, TheFilesEntriesAreShownAndSaveKeepsThemWithTheNewOne)
{
    const std::string path = m_dir / "customer.lic";
    WriteBytes(path, kCustomerFile);
    Open("acme", path);
    EXPECT_EQ(Text("licenseFileEdit"), path);
    EXPECT_EQ(WindowText(), kCustomerFile);
    EXPECT_EQ(Findings(), "");

    // The next floating entry shares the file's server, which the server
    // fields show, locked.
    FillFloating("draw");
    EXPECT_FALSE(Enabled("serverNameEdit"));
    EXPECT_EQ(Text("serverNameEdit"), "lic9");
    EXPECT_EQ(Text("serverHostIdCombo"), "0f0f0f0f");
    Click("makeLicenseButton");
    const std::string expected = std::string(kCustomerFile) + kFloatingFeature;
    EXPECT_EQ(WindowText(), expected);

    m_dialogs.answers = { true };
    Click("saveButton");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kYesNo,
            "The file \"" + path + "\" already exists.\n\nDo you wish to overwrite it?", {} } }));
    EXPECT_EQ(ReadBytes(path), expected);
    Click("quitButton");
    EXPECT_FALSE(m_sheet->isVisible());
}

TEST_F(OpenFileTest, AnUnchangedFileClosesWithoutAQuestion)
{
    const std::string path = m_dir / "customer.lic";
    WriteBytes(path, kCustomerFile);
    Open("acme", path);
    Click("quitButton");
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_TRUE(m_dialogs.shown.empty());
    EXPECT_EQ(ReadBytes(path), kCustomerFile);
}

TEST_F(OpenFileTest, AFileWithErrorsIsLoadedAsItStandsWithItsFindings)
{
    const std::string path = m_dir / "returned.lic";
    const std::string text = "FEATURE two words acme 1.000 1-jan-0 0 0 HOSTID=ANY \r\n"
                             "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=ANY ";
    WriteBytes(path, text);
    Open("acme", path);
    EXPECT_EQ(WindowText(), text);
    EXPECT_TRUE(Findings().starts_with("line 1, column ")) << Findings();
    EXPECT_NE(Findings().find(": error: "), std::string::npos) << Findings();

    // A new entry starts a line of its own after the file's last line.
    FillEntry("demoRadio", "paint");
    Click("makeLicenseButton");
    EXPECT_EQ(WindowText(), text + "\r\nFEATURE paint acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(Findings(), "");
}

TEST_F(OpenFileTest, AMissingFileStartsAnEmptyWindowWithItsPath)
{
    const std::string path = m_dir / "new.lic";
    Open("acme", path);
    EXPECT_EQ(Text("licenseFileEdit"), path);
    EXPECT_EQ(WindowText(), "");
    EXPECT_EQ(Findings(), "");
}

TEST_F(OpenFileTest, AFileThatCannotBeReadIsToldAndNotOfferedToSave)
{
    // A folder, whose name holds an escape that must not reach the screen.
    const std::string path = m_dir / "odd\x1b[2Jname";
    std::filesystem::create_directory(path);
    Open("acme", path);
    EXPECT_EQ(WindowText(), "");
    const std::string shownPath = m_dir / "odd\\x1b[2Jname";
    EXPECT_EQ(Findings(), "\"" + shownPath + "\" could not be read: Is a directory");
    EXPECT_EQ(m_dialogs.TakeShown(),
        (std::vector<Shown> { { Kind::kOk,
            "The file \"" + shownPath
                + "\" could not be opened: Is a directory.\n\nThe license window starts empty, "
                  "and \"Save\" asks for a file name.",
            {} } }));

    // The path is not kept for Save, which would offer to replace a file
    // whose entries were never shown: Save asks for a name instead.
    EXPECT_EQ(Text("licenseFileEdit"), "");
    FillEntry("demoRadio", "paint");
    Click("makeLicenseButton");
    m_dialogs.fileNames = { std::nullopt };
    Click("saveButton");
    const std::vector<Shown> shown = m_dialogs.TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Kind::kSaveFile);
    m_dialogs.answers = { false };
    Click("quitButton");
    EXPECT_FALSE(m_sheet->isVisible());
}

} // namespace
