// The values a record keeps of an entry: its expiration day, its sharing
// caption and its type word.
#include "register/IssuedRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono;

struct DayCase {
    std::string text;
    std::optional<sys_days> day;
};

class ExpirationDayOfText : public ::testing::TestWithParam<DayCase> { };

TEST_P(ExpirationDayOfText, IsARealDayWithAFourDigitYearOnly)
{
    EXPECT_EQ(ExpirationDay(GetParam().text), GetParam().day) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, ExpirationDayOfText,
    ::testing::Values(DayCase { "31-dec-2027", sys_days(2027y / December / 31) },
        DayCase { "5-Jan-2027", sys_days(2027y / January / 5) },
        DayCase { "05-JAN-2027", sys_days(2027y / January / 5) },
        DayCase { "29-feb-2028", sys_days(2028y / February / 29) },
        DayCase { "1-jan-0001", sys_days(1y / January / 1) },
        DayCase { "31-dec-9999", sys_days(9999y / December / 31) },
        // The permanent marker, short and zero years, days no month has.
        DayCase { "1-jan-0", std::nullopt }, DayCase { "1-jan-0000", std::nullopt },
        DayCase { "1-jan-27", std::nullopt }, DayCase { "1-jan-027", std::nullopt },
        DayCase { "29-feb-2027", std::nullopt }, DayCase { "29-feb-2100", std::nullopt },
        DayCase { "31-apr-2027", std::nullopt }, DayCase { "0-jan-2027", std::nullopt },
        DayCase { "32-jan-2027", std::nullopt },
        // Not the form at all.
        DayCase { "1-xyz-2027", std::nullopt }, DayCase { "1-january-2027", std::nullopt },
        DayCase { "1-jan-20271", std::nullopt }, DayCase { "123-jan-2027", std::nullopt },
        DayCase { " 1-jan-2027", std::nullopt }, DayCase { "1-jan-2027 ", std::nullopt },
        DayCase { "1-jan-2O27", std::nullopt }, DayCase { "2027-01-01", std::nullopt },
        DayCase { "", std::nullopt }));

struct SharingCase {
    std::string sharing;
    std::string caption;
};

class SharingCaptionOfText : public ::testing::TestWithParam<SharingCase> { };

// A floating entry keeps the caption of its rule; a text that names no rule
// is kept as it stands after DUP_GROUP=.
TEST_P(SharingCaptionOfText, IsTheRulesCaptionOrTheTextItself)
{
    LicenseFields fields;
    fields.type = kFloating;
    fields.sharing = GetParam().sharing;
    EXPECT_EQ(FieldOf(RecordFieldsOf(fields), EntryField::kSharing), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Texts, SharingCaptionOfText,
    ::testing::Values(SharingCase { "", "None" }, SharingCase { "DUP_GROUP=U", "User" },
        SharingCase { "DUP_GROUP=H", "Host" }, SharingCase { "DUP_GROUP=UH", "User and Host" },
        SharingCase { "DUP_GROUP=SITE", "Site" }, SharingCase { "SITE", "Site" },
        SharingCase { "DUP_GROUP=uh", "uh" }, SharingCase { "DUP_GROUP=V", "V" },
        SharingCase { "DUP_GROUP=", "" }));

TEST(RecordFieldsOfEntry, KeepTheTypeAsItsWordAndTheHostItIsTiedTo)
{
    LicenseFields fields;
    fields.hostId = "0a0b0c0d";
    fields.serverHostId = "80a1b2c3";
    const struct {
        LicenseType type;
        std::string_view word;
        std::optional<std::string> host;
    } cases[] = { { kDemo, "demo", std::nullopt }, { kFloating, "floating", "80a1b2c3" },
        { kNodeLocked, "node-locked", "0a0b0c0d" }, { kRunAnywhere, "run-anywhere", std::nullopt },
        // A number that is no type is written as a demo entry.
        { LicenseType(7), "demo", std::nullopt } };
    for (const auto& c : cases) {
        fields.type = c.type;
        const RecordFields record = RecordFieldsOf(fields);
        EXPECT_EQ(FieldOf(record, EntryField::kType), c.word) << c.word;
        EXPECT_EQ(HostKeyOf(record), c.host) << c.word;
    }
}

} // namespace
