// The checker's rules on one entry before `make` composes it.
#include "check/FieldRules.h"
#include "check/LicenseChecker.h"

#include "support/SampleFields.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

constexpr sys_days kToday = 2027y / June / 15d;

// A floating entry that writes its server lines and checks clean.
LicenseFields FloatingEntry()
{
    LicenseFields f = SampleFields(kFloating);
    f.port = "27000";
    f.daemonPath = "/opt/acmed";
    return f;
}

std::vector<Finding> CheckEntry(const LicenseFields& fields, bool writesServerLines = true)
{
    std::vector<Finding> findings;
    CheckEntryFields(
        fields, writesServerLines, kToday,
        [](EntryField field) { return std::string("<") + std::string(FieldKey(field)) + ">"; },
        findings);
    return findings;
}

// One field of FloatingEntry() set to `text`, and the one finding it gives.
struct EntryCase {
    const char* name;
    EntryField field;
    const char* text;
    Severity severity;
    const char* finding;
};

class EntryFindings : public ::testing::TestWithParam<EntryCase> { };

TEST_P(EntryFindings, NameTheField)
{
    const EntryCase& c = GetParam();
    LicenseFields fields = FloatingEntry();
    if (c.field == EntryField::kExpiration)
        fields.expiration = c.text;
    else
        fields.*LicenseFieldRowOf(c.field).text = c.text;
    const std::vector<Finding> findings = CheckEntry(fields);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, c.severity);
    EXPECT_EQ(findings[0].field, c.field);
    EXPECT_EQ(findings[0].text, c.finding);
}

constexpr auto E = Severity::kError;
constexpr auto W = Severity::kWarning;
using F = EntryField;

INSTANTIATE_TEST_SUITE_P(Checker, EntryFindings,
    ::testing::Values(
        EntryCase { "FeatureWithABlank", F::kFeature, "two words", E,
            "<feature> holds a blank; a licence server would read \"words\" as the vendor "
            "name" },
        EntryCase { "VendorWithABlank", F::kVendorName, "Acme Ltd", E,
            "<vendorName> holds a blank; a licence server would read \"Ltd\" as the version" },
        EntryCase { "ServerHostIdWithABlank", F::kServerHostId, "80 a1", E,
            "<serverHostId> holds a blank; a licence server would read \"a1\" as the port" },
        EntryCase { "DaemonPathWithATab", F::kDaemonPath, "/opt/a\tb", E,
            "<daemonPath> holds a blank; a licence server would read only \"/opt/a\" as the "
            "daemon path" },
        EntryCase { "EmptyVersion", F::kVersion, "", E,
            "<version> is empty, so the line has two blanks in a row; a licence server would "
            "read \"31-dec-2027\" as the version" },
        EntryCase { "VersionOfBlanksAlone", F::kVersion, "  ", E,
            "<version> is empty, so the line has two blanks in a row; a licence server would "
            "read \"31-dec-2027\" as the version" },
        EntryCase { "HostNameOfBlanksAlone", F::kServerName, " ", E,
            "<serverName> holds only blanks; a licence server would not read it as a field" },
        EntryCase { "QuoteInVendorInfo", F::kVendorInfo, "say \"hi\"", E,
            "<vendorInfo> holds a double quote; a licence server would end the vendor string "
            "there" },
        EntryCase { "IsoDate", F::kExpiration, "2026-12-31", E,
            "<expiration> is not a date of the form dd-mmm-yyyy, such as 31-dec-2027" },
        EntryCase { "StartDateFailsTheTest", F::kStartDate, "tomorrow", E,
            "<startDate> is not a date of the form dd-mmm-yyyy, such as 31-dec-2027" },
        EntryCase { "CountIsNoNumber", F::kCount, "abc", E,
            "<count> is not a whole number above 0" },
        EntryCase { "PortIsNoNumber", F::kPort, "notaport", E,
            "<port> is not a number from 1 to 65535" },
        EntryCase { "EmptyPort", F::kPort, "", W, "<port> is empty" },
        EntryCase { "PastExpiration", F::kExpiration, "1-jan-2027", W,
            "<expiration> is already past" },
        EntryCase { "NoSuchDay", F::kExpiration, "31-apr-2030", W,
            "<expiration> is no date: that month has 30 days" }),
    [](const auto& info) { return std::string(info.param.name); });

// The server lines' fields count only in the entry that writes them, and
// the count only in a floating entry.
TEST(EntryCheck, FieldsThatAreNotWrittenAreNotChecked)
{
    LicenseFields later = FloatingEntry();
    later.port = "notaport";
    later.serverName = "two words";
    later.daemonPath = "";
    EXPECT_TRUE(CheckEntry(later, false).empty());

    // Blanks around one word collapse into the blanks between the fields.
    LicenseFields padded = FloatingEntry();
    padded.feature = " draw ";
    EXPECT_TRUE(CheckEntry(padded).empty());

    LicenseFields demo = FloatingEntry();
    demo.type = kDemo;
    demo.count = "abc";
    demo.startDate = "TODAY";
    demo.expiration.reset();
    EXPECT_TRUE(CheckEntry(demo).empty());
}

} // namespace
