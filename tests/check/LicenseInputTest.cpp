// Checking a licence file as it is read in blocks: the same findings and
// entries as for the text read whole, wherever the blocks end, and a bounded
// number of findings passed on.
#include "check/LicenseInput.h"

#include "check/LicenseChecker.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

constexpr sys_days kToday = 2027y / June / 15d;

struct Checked {
    std::vector<Finding> findings;
    std::vector<std::string> entries; // each entry's fields, joined
    FindingCounts counts;
};

std::string Joined(const LicenseFields& f)
{
    return std::string(f.feature) + '|' + std::string(f.expiration.value_or("-")) + '|'
        + std::string(f.count) + '|' + std::string(f.serverName) + '|' + std::string(f.serverHostId)
        + '|' + std::to_string(f.type) + '|' + std::string(f.hostId) + '|' + std::string(f.version)
        + '|' + std::string(f.startDate) + '|' + std::string(f.sharing) + '|' + std::string(f.port)
        + '|' + std::string(f.spxAddress) + '|' + std::string(f.vendorName) + '|'
        + std::string(f.daemonPath) + '|' + std::string(f.vendorInfo);
}

Checked CheckWhole(const std::string& text)
{
    Checked checked;
    CheckLicenseText(text, kToday, checked.findings, [&](const LicenseEntry& entry) {
        checked.entries.push_back(Joined(FieldsOfEntry(entry)));
    });
    return checked;
}

// Reads `input` (opened with `twice`) through the block reader, once or, with
// `again`, a second time after Restart.
Checked CheckInBlocks(CLicenseInput& input, std::size_t keep = std::size_t(-1))
{
    Checked checked;
    CLicenseChecker checker(
        kToday, [&](const Finding& finding) { checked.findings.push_back(finding); },
        [&](const LicenseEntry& entry) { checked.entries.push_back(Joined(FieldsOfEntry(entry))); },
        keep);
    const Result<void> read
        = input.ReadLines([&](std::string_view text, LineEnd ending, bool plain) {
              checker.ReadLine(text, ending, plain);
          });
    EXPECT_TRUE(read.ok()) << read.reason();
    checker.Finish();
    checked.counts = checker.Counts();
    return checked;
}

bool SameFindings(const std::vector<Finding>& a, const std::vector<Finding>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].severity != b[i].severity || a[i].line != b[i].line || a[i].column != b[i].column
            || a[i].field != b[i].field || a[i].text != b[i].text
            || a[i].lostByRead != b[i].lostByRead)
            return false;
    }
    return true;
}

// A file of many entries with faults spread through it: lines that cross
// every block end, one line longer than a block, a CR LF whose halves may
// fall into two blocks, server lines whose findings wait for the next entry
// line, and bytes that need the slow path.
std::string MixedFile()
{
    std::string text
        = "SERVER lic1 80a1 \r\n# the server's comment \xe9\r\nDAEMON acme /opt/acmed\r\n"
          "FEATURE first acme 1.0 1-jan-2030 5 0  \r\n";
    for (int i = 0; i < 12000; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 7) {
        case 0:
            text += "FEATURE f" + n
                + " acme 2.1 31-dec-2030 10 start:1-jan-2028 DUP_GROUP=UH  "
                  "VENDOR_STRING=\"seat "
                + n + "\" \r\n";
            break;
        case 1:
            text += "FEATURE d" + n + " acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
            break;
        case 2:
            text += "FEATURE n" + n + " acme 1.0 31-feb-2030 0 0 HOSTID=0a1b \r\n";
            break;
        case 3:
            text += "# comment " + n + "\n";
            break;
        case 4:
            text += "FEATURE e" + n + " acme 1.0 1-jan-2030 0 0 HOSTID=D\x1bMO \r\n";
            break;
        case 5:
            text += "FEATURE two words" + n + " acme 1.0 1-jan-2030 5 0  \r\n";
            break;
        default:
            text += "\r\n";
            break;
        }
        if (i == 6000)
            text += "# " + std::string(600 * 1024, 'x') + "\r\n";
    }
    return text + "FEATURE last acme 1.0 1-jan-2030 0 0 HOSTID=ANY ";
}

TEST(LicenseInput, BlocksGiveWhatTheWholeTextGives)
{
    const std::string text = MixedFile();
    const Checked whole = CheckWhole(text);
    ASSERT_GT(whole.findings.size(), 5000u);
    ASSERT_GT(whole.entries.size(), 5000u);

    CTempDir temp;
    WriteBytes(temp / "big.lic", text);
    std::istringstream none;
    Result<CLicenseInput> file = CLicenseInput::Open(temp / "big.lic", none, true);
    ASSERT_TRUE(file.ok()) << file.reason();
    const Checked blocks = CheckInBlocks(*file);
    EXPECT_TRUE(SameFindings(blocks.findings, whole.findings));
    EXPECT_EQ(blocks.entries, whole.entries);

    // Again from the start, and from standard input, which is kept aside for
    // a second reading.
    ASSERT_TRUE(file->Restart().ok());
    EXPECT_EQ(CheckInBlocks(*file).entries, whole.entries);
    std::istringstream in(text);
    Result<CLicenseInput> piped = CLicenseInput::Open("-", in, true);
    ASSERT_TRUE(piped.ok()) << piped.reason();
    EXPECT_TRUE(SameFindings(CheckInBlocks(*piped).findings, whole.findings));
    ASSERT_TRUE(piped->Restart().ok());
    EXPECT_EQ(CheckInBlocks(*piped).entries, whole.entries);
}

// Past the kept number of each severity, findings are only counted; those
// passed on are the first ones, in the order of the lines.
TEST(LicenseInput, FindingsPastTheKeptNumberAreCounted)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "FEATURE draw acme 1.0 1-jan-2001 0 0 HOSTID=DEMO \n"; // a warning
    for (int i = 0; i < 20; ++i)
        text += "FEATURE draw acme 1.0 1-jan-2030 x 0 HOSTID=DEMO \n"; // an error
    std::istringstream in(text);
    Result<CLicenseInput> input = CLicenseInput::Open("-", in);
    ASSERT_TRUE(input.ok());
    const Checked checked = CheckInBlocks(*input, 25);
    EXPECT_EQ(checked.counts.warnings, 30u);
    EXPECT_EQ(checked.counts.warningsLeftOut, 5u);
    EXPECT_EQ(checked.counts.errors, 20u);
    EXPECT_EQ(checked.counts.errorsLeftOut, 0u);
    ASSERT_EQ(checked.findings.size(), 45u);
    EXPECT_EQ(checked.findings[24].line, 25u);
    EXPECT_EQ(checked.findings[25].line, 31u);
}

TEST(LicenseInput, DirectoriesAndMissingFilesAreRefused)
{
    CTempDir temp;
    std::istringstream none;
    const Result<CLicenseInput> directory = CLicenseInput::Open(temp.Path(), none);
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.reason(), "Is a directory");
    const Result<CLicenseInput> missing = CLicenseInput::Open(temp / "missing.lic", none);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.reason(), "No such file or directory");
}

} // namespace
