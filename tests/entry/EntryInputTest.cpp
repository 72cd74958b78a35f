// Dates typed in ISO form, and the keys suggested for a misspelt one.
#include "entry/EntryInput.h"

#include "entry/EntryFields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct IsoCase {
    const char* text;
    std::optional<std::string> date; // none when the text is no ISO date
    std::string refusal = {}; // the reason, when the text is refused
};

class IsoDate : public ::testing::TestWithParam<IsoCase> { };

TEST_P(IsoDate, IsWrittenInTheLicencesFormOrRefused)
{
    const Result<std::optional<std::string>> converted = LicenseDateFromIso(GetParam().text);
    if (!GetParam().refusal.empty()) {
        ASSERT_FALSE(converted) << GetParam().text;
        EXPECT_EQ(converted.reason(), GetParam().refusal);
        return;
    }
    ASSERT_TRUE(converted) << converted.reason();
    EXPECT_EQ(*converted, GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(Texts, IsoDate,
    ::testing::Values(IsoCase { "2028-12-31", "31-dec-2028" },
        IsoCase { "2027-01-05", "5-jan-2027" }, IsoCase { "2028-02-29", "29-feb-2028" },
        IsoCase { "2000-02-29", "29-feb-2000" }, IsoCase { "0001-06-10", "10-jun-1" },
        IsoCase { "9999-12-31", "31-dec-9999" },
        // Not ISO dates: they stand as they are, for the licence's own checks.
        IsoCase { "31-dec-2028", std::nullopt }, IsoCase { "1-jan-0", std::nullopt },
        IsoCase { "", std::nullopt }, IsoCase { "20281231", std::nullopt },
        IsoCase { "202-12-31", std::nullopt }, IsoCase { "today", std::nullopt },
        // Texts that start as ISO dates do but are none.
        IsoCase { "2028-02-30", {}, "\"2028-02-30\" is no date: February 2028 has 29 days" },
        IsoCase { "1900-02-29", {}, "\"1900-02-29\" is no date: February 1900 has 28 days" },
        IsoCase { "2028-04-31", {}, "\"2028-04-31\" is no date: April 2028 has 30 days" },
        IsoCase { "2028-01-00", {}, "\"2028-01-00\" is no date: January 2028 has 31 days" },
        IsoCase { "2028-13-01", {}, "\"2028-13-01\" is no date: there is no month 13" },
        IsoCase { "2028-00-10", {}, "\"2028-00-10\" is no date: there is no month 0" },
        // The year 0 would become the permanent licence's "1-jan-0".
        IsoCase { "0000-01-01", {}, "\"0000-01-01\" is no date: there is no year 0" },
        IsoCase { "2028-1-5", {},
            "\"2028-1-5\" is not a date of the form yyyy-mm-dd, such as 2028-12-31" },
        IsoCase { "2028-12-31 ", {},
            "\"2028-12-31 \" is not a date of the form yyyy-mm-dd, such as 2028-12-31" },
        IsoCase { "2028-12-31T00:00", {},
            "\"2028-12-31T00:00\" is not a date of the form yyyy-mm-dd, such as 2028-12-31" },
        IsoCase { "2028-\x1b[2J", {},
            "\"2028-\\x1b[2J\" is not a date of the form yyyy-mm-dd, such as 2028-12-31" }));

TEST(ResolveEntry, TakesIsoDatesForTheExpirationAndTheStartDate)
{
    FormDefaults defaults;
    defaults.startDate = "1-jan-2027";
    const std::chrono::sys_days today = std::chrono::year(2027) / 1 / 1;
    ResolvedTexts texts;
    LicenseFields fields;
    EntryInput entry;
    entry.feature = "draw";
    entry.expiration = "2028-12-31";
    entry.startDate = "2028-01-01";
    ASSERT_TRUE(ResolveEntry(entry, defaults, true, today, texts, fields));
    EXPECT_EQ(fields.expiration, "31-dec-2028");
    EXPECT_EQ(fields.startDate, "1-jan-2028");

    // Other texts are the entry's own; the stored start date stays as stored.
    entry.expiration = "31-dec-2028";
    entry.startDate.reset();
    ASSERT_TRUE(ResolveEntry(entry, defaults, true, today, texts, fields));
    EXPECT_EQ(fields.expiration, "31-dec-2028");
    EXPECT_EQ(fields.startDate, "1-jan-2027");

    entry.startDate = "2028-02-30";
    const Result<void> refused = ResolveEntry(entry, defaults, true, today, texts, fields);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.reason(), "the start date \"2028-02-30\" is no date: February 2028 has 29 days");
}

struct NearCase {
    const char* name;
    KeyNames names;
    std::optional<std::string_view> nearest;
};

class NearestKey : public ::testing::TestWithParam<NearCase> { };

TEST_P(NearestKey, SuggestsOnlyWhatWasLikelyMeant)
{
    EXPECT_EQ(NearestEntryKey(GetParam().name, GetParam().names), GetParam().nearest)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, NearestKey,
    ::testing::Values(NearCase { "expiry", KeyNames::kKeys, "expiration" },
        NearCase { "Feature", KeyNames::kKeys, "feature" },
        NearCase { "serverhostid", KeyNames::kKeys, "serverHostId" },
        NearCase { "hostid", KeyNames::kKeys, "hostId" },
        NearCase { "daemon", KeyNames::kKeys, "daemonPath" },
        NearCase { "colour", KeyNames::kKeys, std::nullopt },
        NearCase { "x", KeyNames::kKeys, std::nullopt },
        NearCase { "", KeyNames::kKeys, std::nullopt },
        NearCase { "Number of Licences", KeyNames::kKeys, std::nullopt },
        NearCase { "Number of Licences", KeyNames::kKeysAndCaptions, "Number of Licenses" },
        NearCase { "feature nmae", KeyNames::kKeysAndCaptions, "Feature Name" },
        NearCase { "TCP/IP Port", KeyNames::kKeysAndCaptions, "TCP Port" },
        NearCase { "expirationexpirationexpirationexpirationexpirationexpirationexpiration",
            KeyNames::kKeysAndCaptions, std::nullopt }));

TEST(UnknownKeyReason, QuotesTheNamesItGives)
{
    EXPECT_EQ(UnknownKeyReason("expiry", KeyNames::kKeys),
        "unknown key \"expiry\"; did you mean \"expiration\"?");
    EXPECT_EQ(UnknownKeyReason("a\r\x1b", KeyNames::kKeys), "unknown key \"a\\r\\x1b\"");
}

// A key is looked up by its length and its first and last letters: names
// that share those with a key, or differ from one by a letter anywhere, must
// not be taken for it.
TEST(FindEntryKey, FindsEachKeyExactly)
{
    for (const EntryFieldRow& row : kEntryFieldTable) {
        const std::string key(row.key);
        EXPECT_EQ(FindEntryKey(key), &row) << key;
        for (std::size_t at = 0; at < key.size(); ++at) {
            std::string changed = key;
            changed[at] = changed[at] == 'x' ? 'y' : 'x';
            EXPECT_EQ(FindEntryKey(changed), nullptr) << changed;
        }
        EXPECT_EQ(FindEntryKey(key + key.back()), nullptr) << key;
        EXPECT_EQ(FindEntryKey(key.substr(1)), nullptr) << key;
        EXPECT_EQ(FindEntryKey(key.front() + key), nullptr) << key;
    }
    EXPECT_EQ(FindEntryKey(""), nullptr);
    EXPECT_EQ(FindEntryKey("f"), nullptr);
    EXPECT_EQ(FindEntryKey("vendorNameAndSomeMoreLetters"), nullptr);
}

TEST(FindEntryHeader, TakesKeysAndCaptionsInAnyCase)
{
    EXPECT_EQ(FindEntryHeader("FEATURE"), FindEntryKey("feature"));
    EXPECT_EQ(FindEntryHeader("number of licenses"), FindEntryKey("count"));
    EXPECT_EQ(FindEntryHeader("Node Locked Host ID"), FindEntryKey("hostId"));
    EXPECT_EQ(FindEntryHeader("DAYS"), FindEntryKey("days"));
    EXPECT_EQ(FindEntryHeader("Feature Name "), nullptr);
    EXPECT_EQ(FindEntryHeader(""), nullptr);
    // JSON Lines keys stay exact.
    EXPECT_EQ(FindEntryKey("Feature"), nullptr);
}

} // namespace
