// A licence save that fails in the window: the failure is shown, the window
// keeps its text and stays unsaved, and the old file is whole.
#include "app/PellamWindowFixture.h"
#include "io/Limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Kind = CFakeDialogs::Kind;
using Shown = CFakeDialogs::Shown;

// Lowers this process's file-size limit for as long as it lives. The signal
// the limit raises is ignored, as the program itself does from its start.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        IgnoreFileSizeSignal();
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit lowered { bytes, m_old.rlim_max };
        m_set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~CFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    bool IsSet() const { return m_set; }

private:
    rlimit m_old {};
    bool m_set = false;
};

class FailedSaveTest : public CPellamWindowTest {
protected:
    void SetUp() override
    {
        CPellamWindowTest::SetUp();
        Open();
    }
};

TEST_F(FailedSaveTest, ASavePastTheFileSizeLimitIsShownAndTheWindowKeepsItsText)
{
    const std::string path = m_dir / "acme.lic";
    std::ofstream(path, std::ios::binary) << "old licence\r\n";
    Type("licenseFileEdit", path.c_str());
    FillEntry("demoRadio");
    Click("makeLicenseButton");
    const std::string text = WindowText();
    ASSERT_GT(text.size(), 16u);

    // The limit stops the register's write as well: the user chooses to
    // save without recording, and the file's write then fails in turn.
    m_dialogs.answers = { true, true };
    {
        CFileSizeLimit limit(16);
        ASSERT_TRUE(limit.IsSet());
        Click("saveButton");
    }
    std::vector<Shown> shown = m_dialogs.TakeShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].kind, Kind::kProceedOrCancel);
    EXPECT_NE(shown[1].text.find(RegisterPath()), std::string::npos) << shown[1].text;
    EXPECT_EQ(shown[1].defaultExtension, "Save without recording");
    shown.erase(shown.begin() + 1);
    EXPECT_EQ(shown,
        (std::vector<Shown> {
            { Kind::kYesNo,
                "The file \"" + path + "\" already exists.\n\nDo you wish to overwrite it?", {} },
            { Kind::kOk, "Sorry, could not create the file \"" + path + "\".\nFile too large",
                {} } }));
    EXPECT_EQ(WindowText(), text);
    EXPECT_EQ(ReadBytes(path), "old licence\r\n");

    // Still unsaved: quitting asks, and No leaves the old file as it was.
    m_dialogs.answers = { false };
    Click("quitButton");
    EXPECT_EQ(m_dialogs.TakeShown().size(), 1u);
    EXPECT_EQ(ReadBytes(path), "old licence\r\n");
}

} // namespace
