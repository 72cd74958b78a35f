// The checker's rules on one entry before `make` composes it.
#include "check/FieldRules.h"
#include "check/LicenseChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

constexpr sys_days kToday = 2027y / June / 15d;

LicenseFields FloatingEntry()
{
    LicenseFields f;
    f.feature = "draw";
    f.expiration = "31-dec-2030";
    f.count = "10";
    f.serverName = "lic1";
    f.serverHostId = "80a1";
    f.type = kFloating;
    f.version = "1.000";
    f.port = "27000";
    f.vendorName = "acme";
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

struct EntryCase {
    const char* name;
    void (*change)(LicenseFields&);
    Severity severity;
    EntryField field;
    const char* text;
};

class EntryFindings : public ::testing::TestWithParam<EntryCase> { };

TEST_P(EntryFindings, NameTheField)
{
    LicenseFields fields = FloatingEntry();
    GetParam().change(fields);
    const std::vector<Finding> findings = CheckEntry(fields);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, GetParam().severity);
    EXPECT_EQ(findings[0].field, GetParam().field);
    EXPECT_EQ(findings[0].text, GetParam().text);
}

constexpr auto E = Severity::kError;
constexpr auto W = Severity::kWarning;
using F = EntryField;

INSTANTIATE_TEST_SUITE_P(Checker, EntryFindings,
    ::testing::Values(
        EntryCase { "FeatureWithABlank", [](LicenseFields& f) { f.feature = "two words"; }, E,
            F::kFeature,
            "<feature> holds a blank; a licence server would read \"words\" as the vendor "
            "name" },
        EntryCase { "VendorWithABlank", [](LicenseFields& f) { f.vendorName = "Acme Ltd"; }, E,
            F::kVendorName,
            "<vendorName> holds a blank; a licence server would read \"Ltd\" as the version" },
        EntryCase { "ServerHostIdWithABlank", [](LicenseFields& f) { f.serverHostId = "80 a1"; }, E,
            F::kServerHostId,
            "<serverHostId> holds a blank; a licence server would read \"a1\" as the port" },
        EntryCase { "DaemonPathWithATab", [](LicenseFields& f) { f.daemonPath = "/opt/a\tb"; }, E,
            F::kDaemonPath,
            "<daemonPath> holds a blank; a licence server would read only \"/opt/a\" as the "
            "daemon path" },
        EntryCase { "EmptyVersion", [](LicenseFields& f) { f.version = ""; }, E, F::kVersion,
            "<version> is empty, so the line has two blanks in a row; a licence server would "
            "read \"31-dec-2030\" as the version" },
        EntryCase { "VersionOfBlanksAlone", [](LicenseFields& f) { f.version = "  "; }, E,
            F::kVersion,
            "<version> is empty, so the line has two blanks in a row; a licence server would "
            "read \"31-dec-2030\" as the version" },
        EntryCase { "HostNameOfBlanksAlone", [](LicenseFields& f) { f.serverName = " "; }, E,
            F::kServerName,
            "<serverName> holds only blanks; a licence server would not read it "
            "as a field" },
        EntryCase { "QuoteInVendorInfo", [](LicenseFields& f) { f.vendorInfo = "say \"hi\""; }, E,
            F::kVendorInfo,
            "<vendorInfo> holds a double quote; a licence server would end the vendor string "
            "there" },
        EntryCase { "IsoDate", [](LicenseFields& f) { f.expiration = "2026-12-31"; }, E,
            F::kExpiration,
            "<expiration> is not a date of the form dd-mmm-yyyy, such as 31-dec-2027" },
        EntryCase { "StartDateFailsTheTest", [](LicenseFields& f) { f.startDate = "tomorrow"; }, E,
            F::kStartDate,
            "<startDate> is not a date of the form dd-mmm-yyyy, such as 31-dec-2027" },
        EntryCase { "CountIsNoNumber", [](LicenseFields& f) { f.count = "abc"; }, E, F::kCount,
            "<count> is not a whole number above 0" },
        EntryCase { "PortIsNoNumber", [](LicenseFields& f) { f.port = "notaport"; }, E, F::kPort,
            "<port> is not a number from 1 to 65535" },
        EntryCase {
            "EmptyPort", [](LicenseFields& f) { f.port = ""; }, W, F::kPort, "<port> is empty" },
        EntryCase { "PastExpiration", [](LicenseFields& f) { f.expiration = "1-jan-2027"; }, W,
            F::kExpiration, "<expiration> is already past" },
        EntryCase { "NoSuchDay", [](LicenseFields& f) { f.expiration = "31-apr-2030"; }, W,
            F::kExpiration, "<expiration> is no date: that month has 30 days" }),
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

// The UTF-8 scan reads whole blocks at a time; on a buffer that ends exactly
// where a block does it must stop at the end, not read the byte after it.
// Each text lives in a heap buffer of its own size, so that AddressSanitizer
// sees any read past it.
TEST(EntryCheck, Utf8ScanStaysInsideTheText)
{
    for (std::size_t size = 0; size <= 72; ++size) {
        std::vector<char> ascii(size, 'a');
        EXPECT_EQ(
            FindInvalidUtf8(std::string_view(ascii.data(), ascii.size())), std::string_view::npos)
            << size << " bytes";
        if (size == 0)
            continue;
        std::vector<char> badLast(size, 'a');
        badLast.back() = char(0xFF);
        EXPECT_EQ(FindInvalidUtf8(std::string_view(badLast.data(), badLast.size())), size - 1)
            << size << " bytes";
        std::vector<char> cutShort(size, 'a');
        cutShort.back() = char(0xC3); // the first byte of a two-byte form, and no second
        EXPECT_EQ(FindInvalidUtf8(std::string_view(cutShort.data(), cutShort.size())), size - 1)
            << size << " bytes";
    }
}
