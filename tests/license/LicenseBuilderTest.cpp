// The licence builder: required fields, entry composition byte for byte, and
// the window text with its saved state and remembered server.
#include "license/LicenseBuilder.h"

#include "support/FakePrompt.h"
#include "support/SampleFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets a fresh prompt and builder, so the window starts empty, counts as saved and has
// no server lines.
class LicenseBuilderTest : public ::testing::Test {
protected:
    // Adds an entry that must be accepted.
    void Add(const LicenseFields& fields)
    {
        // The message goes to AddEntry so that a refusal prints the builder's own reason. An
        // ASSERT in a helper returns only from the helper, so the test goes on but is already
        // marked failed.
        std::string message;
        ASSERT_EQ(builder.AddEntry(fields, message), 1) << message;
    }

    // The prompt is declared before the builder, so it is constructed first and is ready when the
    // builder is given it. `shown` records each question and `answers` scripts the replies.
    CFakePrompt prompt;
    CLicenseBuilder builder { prompt };
};

// `name` becomes the test's suffix. `text` is the exact window text expected after adding `fields`
// to an empty builder.
struct EntryCase {
    const char* name;
    LicenseFields fields;
    const char* text;
};

// There is no shared fixture here; each case builds its own prompt and builder inside the test.
class EntryComposition : public ::testing::TestWithParam<EntryCase> { };

TEST_P(EntryComposition, ComposesTheWholeEntryByteForByte)
{
    CFakePrompt prompt;
    CLicenseBuilder builder(prompt);
    std::string message;
    // Only one entry is added, so GetText is that entry alone, with the SERVER and DAEMON lines of
    // a Floating entry in front of its FEATURE line.
    ASSERT_EQ(builder.AddEntry(GetParam().fields, message), 1) << message;
    EXPECT_EQ(builder.GetText(), GetParam().text);
    // Composing an entry never asks the user anything.
    EXPECT_TRUE(prompt.shown.empty());
}

// Captureless lambdas convert to this plain function pointer, so each case states only the one
// change it makes to the type's sample fields.
LicenseFields With(LicenseType type, void (*change)(LicenseFields&))
{
    LicenseFields f = SampleFields(type);
    change(f);
    return f;
}

// The cases give the FEATURE line's layout: feature, vendor, version, expiration, count, start,
// host part, optional VENDOR_STRING, a space and CRLF. Count is 5 only for Floating and 0
// otherwise. Start is 0 unless a start date is given, and "today" in any letter case also gives 0.
// A Floating entry's host part is empty, which leaves two spaces before CRLF. A reset expiration
// is written as 1-jan-0, and sharing text appears only in a Floating line.
const EntryCase kEntryCases[] = {
    { "Demo", SampleFields(kDemo), "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=DEMO \r\n" },
    { "NodeLocked", SampleFields(kNodeLocked),
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=0a0b0c0d \r\n" },
    { "RunAnywhere", SampleFields(kRunAnywhere),
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=ANY \r\n" },
    { "Floating", SampleFields(kFloating),
        "SERVER lic1 80a1b2c3 \r\n"
        "DAEMON acme \r\n"
        "FEATURE draw acme 1.000 31-dec-2027 5 0  \r\n" },
    { "FloatingWithEverything",
        With(kFloating,
            [](LicenseFields& f) {
                // A port alone is appended bare to the SERVER line. Together with an SPX address
                // the line gets "SPX:address TCP:port", and "TCP:" stays even with no port. The
                // daemon path follows the vendor name on the DAEMON line.
                f.port = "27000";
                f.spxAddress = "0001:0002";
                f.daemonPath = "/opt/acme/acmed";
                f.sharing = "DUP_GROUP=UH";
                f.startDate = "1-jan-2027";
                // Quotes inside the vendor info are not escaped, so the line carries
                // VENDOR_STRING="say "hi"".
                f.vendorInfo = "say \"hi\"";
            }),
        "SERVER lic1 80a1b2c3 SPX:0001:0002 TCP:27000\r\n"
        "DAEMON acme /opt/acme/acmed\r\n"
        "FEATURE draw acme 1.000 31-dec-2027 5 start:1-jan-2027 DUP_GROUP=UH  "
        "VENDOR_STRING=\"say \"hi\"\" \r\n" },
    { "FloatingWithPortOnly", With(kFloating, [](LicenseFields& f) { f.port = "1700"; }),
        "SERVER lic1 80a1b2c3 1700\r\n"
        "DAEMON acme \r\n"
        "FEATURE draw acme 1.000 31-dec-2027 5 0  \r\n" },
    { "FloatingWithSpxAndNoPort", With(kFloating, [](LicenseFields& f) { f.spxAddress = "x"; }),
        "SERVER lic1 80a1b2c3 SPX:x TCP:\r\n"
        "DAEMON acme \r\n"
        "FEATURE draw acme 1.000 31-dec-2027 5 0  \r\n" },
    { "PermanentDemo", With(kDemo, [](LicenseFields& f) { f.expiration.reset(); }),
        "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n" },
    { "EmptyVersionLeavesTwoBlanks", With(kDemo, [](LicenseFields& f) { f.version = ""; }),
        "FEATURE draw acme  31-dec-2027 0 0 HOSTID=DEMO \r\n" },
    { "CountAndSharingOnlyInFloating",
        With(kRunAnywhere, [](LicenseFields& f) { f.sharing = "DUP_GROUP=SITE"; }),
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=ANY \r\n" },
    { "StartDateToday", With(kDemo, [](LicenseFields& f) { f.startDate = "ToDaY"; }),
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=DEMO \r\n" },
    { "StartDateAsTyped", With(kDemo, [](LicenseFields& f) { f.startDate = "todays"; }),
        "FEATURE draw acme 1.000 31-dec-2027 0 start:todays HOSTID=DEMO \r\n" },
    { "VendorInfo", With(kNodeLocked, [](LicenseFields& f) { f.vendorInfo = "seat 7"; }),
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=0a0b0c0d VENDOR_STRING=\"seat 7\" \r\n" },
    { "TextsCopiedAsTheyStand",
        With(kDemo,
            [](LicenseFields& f) {
                // Texts are not trimmed or checked: the surrounding spaces give a double space in
                // the line, and a non-ASCII vendor name and an expiration that is no date are
                // written as given.
                f.feature = " Zeichnen ";
                f.vendorName = "Müller";
                f.expiration = "not a date";
            }),
        "FEATURE  Zeichnen  Müller 1.000 not a date 0 0 HOSTID=DEMO \r\n" },
};

// The generator turns each case's name into the test name, so names must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllTypes, EntryComposition, ::testing::ValuesIn(kEntryCases),
    [](const auto& test) { return std::string(test.param.name); });

// `message` is the exact text AddEntry must leave in its out parameter.
struct RefusalCase {
    const char* name;
    LicenseFields fields;
    const char* message;
};

// This combines the builder fixture with parameters, so each refusal is tried on a builder that
// already holds an entry.
class EntryRefusal : public LicenseBuilderTest,
                     public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(EntryRefusal, RefusesAndChangesNothing)
{
    // The earlier Floating entry makes the window unsaved and gives it server lines, so the test
    // can show that a refusal changes neither.
    Add(SampleFields(kFloating));
    const std::string before = builder.GetText();

    // The pre-filled text shows that a refusal replaces the message instead of appending to it.
    std::string message = "left over";
    EXPECT_EQ(builder.AddEntry(GetParam().fields, message), 0);
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(builder.GetText(), before);
    EXPECT_EQ(builder.IsSaved(), 0);
    EXPECT_EQ(builder.HasServerLines(), 1);
    // A refusal is reported only through the message; no question is shown.
    EXPECT_TRUE(prompt.shown.empty());
}

// Every missing required field gives this one message, whichever field it is.
constexpr const char* kFillIn = "Please fill in all the fields in the form.";

// Empty required fields give kFillIn. A CR, LF or NUL byte in any text field gives a message
// naming the field by its form label. An empty expiration string counts as missing, unlike a reset
// one, which means permanent.
const RefusalCase kRefusalCases[] = {
    { "NoFeature", With(kDemo, [](LicenseFields& f) { f.feature = ""; }), kFillIn },
    { "FloatingNoServerName", With(kFloating, [](LicenseFields& f) { f.serverName = ""; }),
        kFillIn },
    { "FloatingNoServerHostId", With(kFloating, [](LicenseFields& f) { f.serverHostId = ""; }),
        kFillIn },
    { "FloatingNoCount", With(kFloating, [](LicenseFields& f) { f.count = ""; }), kFillIn },
    { "EmptyExpiration", With(kDemo, [](LicenseFields& f) { f.expiration = ""; }), kFillIn },
    { "NodeLockedNoHostId", With(kNodeLocked, [](LicenseFields& f) { f.hostId = ""; }), kFillIn },
    { "LineFeedInFeature", With(kDemo, [](LicenseFields& f) { f.feature = "a\nFEATURE x"; }),
        "The field \"Feature Name\" must not contain a line break." },
    { "CarriageReturnInVendorInfo", With(kDemo, [](LicenseFields& f) { f.vendorInfo = "a\rb"; }),
        "The field \"Vendor Info (optional)\" must not contain a line break." },
    { "NulInVendorName",
        With(kDemo, [](LicenseFields& f) { f.vendorName = std::string_view("ac\0me", 5); }),
        "The field \"Vendor Name\" must not contain a line break." },
    { "LineFeedInExpiration", With(kDemo, [](LicenseFields& f) { f.expiration = "1-jan-99\n"; }),
        "The field \"Expiration Date\" must not contain a line break." },
    { "LineFeedInDaemonPath", With(kFloating, [](LicenseFields& f) { f.daemonPath = "/a\n/b"; }),
        "The field \"Vendor Daemon Path\" must not contain a line break." },
    // Long fields are scanned eight bytes at a time, then byte by byte.
    { "LineFeedDeepInALongField",
        With(kDemo, [](LicenseFields& f) { f.vendorInfo = "0123456789abc\ndefghijklmn"; }),
        "The field \"Vendor Info (optional)\" must not contain a line break." },
    { "NulOpeningALongField",
        With(kDemo,
            [](LicenseFields& f) {
                // The explicit length keeps the leading NUL and the 15 bytes after it; built from
                // a plain pointer, the view would stop at the NUL. With the LF at byte 13 and the
                // CR at byte 11 in the other long cases, the scan is checked at the start of the
                // first eight-byte block and inside the second.
                f.version = std::string_view("\0"
                                             "123456789abcdef",
                    16);
            }),
        "The field \"Version\" must not contain a line break." },
    { "CarriageReturnInALongField",
        With(kDemo, [](LicenseFields& f) { f.feature = "0123456789a\rbcdefghi"; }),
        "The field \"Feature Name\" must not contain a line break." },
};

// The same name generator as the composition cases, so each refusal shows under its own name.
INSTANTIATE_TEST_SUITE_P(Cases, EntryRefusal, ::testing::ValuesIn(kRefusalCases),
    [](const auto& test) { return std::string(test.param.name); });

// Only CR, LF and NUL are line breaks: the control bytes around them and
// bytes above ASCII are copied into the entry as they stand.
TEST_F(LicenseBuilderTest, KeepsEveryByteThatIsNotALineBreak)
{
    // This builds 253 bytes: every value from 1 to 255 except CR and LF. NUL is left out by
    // starting the loop at 1.
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            bytes += static_cast<char>(byte);
    }
    LicenseFields demo = SampleFields(kDemo);
    demo.vendorInfo = bytes;
    Add(demo);
    // Each of these bytes, the double quote included, appears unchanged between the VENDOR_STRING
    // quotes.
    EXPECT_EQ(builder.GetText(),
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=DEMO VENDOR_STRING=\"" + bytes + "\" \r\n");
}

TEST_F(LicenseBuilderTest, FieldsNotNeededByTheTypeMayBeEmpty)
{
    LicenseFields demo = SampleFields(kDemo);
    // A Demo entry needs only feature and expiration. The empty count and host id are not used,
    // since Demo always writes 0 and HOSTID=DEMO.
    demo.count = demo.serverName = demo.serverHostId = demo.hostId = "";
    demo.version = demo.port = demo.vendorName = demo.vendorInfo = "";
    Add(demo);
    // The empty vendor and version leave three spaces between "draw" and the date.
    EXPECT_EQ(builder.GetText(), "FEATURE draw   31-dec-2027 0 0 HOSTID=DEMO \r\n");
}

TEST_F(LicenseBuilderTest, FloatingEntriesOfOneWindowShareOneServer)
{
    // The Demo entry stays above, because server lines are written at the window's first Floating
    // entry, not at the top of the window.
    Add(SampleFields(kDemo));
    Add(SampleFields(kFloating));
    LicenseFields other = SampleFields(kFloating);
    other.serverName = "elsewhere";
    other.serverHostId = "ffff";
    other.feature = "paint";
    // The second Floating entry names another server, but the window keeps the first one: its own
    // server fields are dropped and no second SERVER line is written.
    Add(other);

    EXPECT_EQ(builder.GetText(),
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=DEMO \r\n"
        "SERVER lic1 80a1b2c3 \r\n"
        "DAEMON acme \r\n"
        "FEATURE draw acme 1.000 31-dec-2027 5 0  \r\n"
        "FEATURE paint acme 1.000 31-dec-2027 5 0  \r\n");
    // GetServer reports the server the window wrote, which is the first Floating entry's.
    std::string name, hostId;
    EXPECT_EQ(builder.GetServer(name, hostId), 1);
    EXPECT_EQ(name, "lic1");
    EXPECT_EQ(hostId, "80a1b2c3");
}

TEST_F(LicenseBuilderTest, GetServerEmptiesItsStringsWithoutServerLines)
{
    Add(SampleFields(kDemo));
    // The pre-filled strings show that GetServer empties its outputs when it returns 0.
    std::string name = "stale", hostId = "stale";
    EXPECT_EQ(builder.HasServerLines(), 0);
    EXPECT_EQ(builder.GetServer(name, hostId), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(hostId, "");
}

TEST_F(LicenseBuilderTest, EmptyWindowCountsAsSaved)
{
    EXPECT_EQ(builder.IsSaved(), 1);
    Add(SampleFields(kDemo));
    EXPECT_EQ(builder.IsSaved(), 0);
    // Clear asks because the window is unsaved; the scripted yes lets it go on.
    prompt.answers = { true };
    builder.Clear();
    EXPECT_EQ(builder.IsSaved(), 1);
}

TEST_F(LicenseBuilderTest, ClearAsksAboutUnsavedTextAndNoKeepsEverything)
{
    Add(SampleFields(kFloating));
    const std::string before = builder.GetText();

    // On no, Clear keeps both the text and the server lines.
    prompt.answers = { false };
    builder.Clear();
    // Exactly one question is asked, with this exact text.
    EXPECT_EQ(prompt.Texts(),
        std::vector<std::string> { "WARNING: The license window has not been saved!\n\n"
                                   "Do you really want to clear the window?" });
    EXPECT_EQ(builder.GetText(), before);
    EXPECT_EQ(builder.HasServerLines(), 1);

    // On yes, Clear empties the text and forgets the server.
    prompt.answers = { true };
    builder.Clear();
    EXPECT_EQ(builder.GetText(), "");
    EXPECT_EQ(builder.HasServerLines(), 0);

    // The next Floating entry sets the window up for its own server again.
    LicenseFields other = SampleFields(kFloating);
    // The next Floating entry writes its own server, lic2, because the old one was forgotten.
    other.serverName = "lic2";
    Add(other);
    EXPECT_TRUE(builder.GetText().starts_with("SERVER lic2 80a1b2c3 \r\nDAEMON acme \r\n"));
}

TEST_F(LicenseBuilderTest, ClearOfAnEmptyWindowAsksNothing)
{
    // An empty window counts as saved, so Clear asks nothing and no answer needs to be scripted.
    builder.Clear();
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(LicenseBuilderTest, GenerationChangesOnlyWhenTheWindowStartsAfresh)
{
    // The generation is only compared for equality. Adding entries keeps it, and starting afresh
    // changes it.
    const auto first = builder.GetTextGeneration();
    Add(SampleFields(kDemo));
    Add(SampleFields(kFloating));
    EXPECT_EQ(builder.GetTextGeneration(), first);
    prompt.answers = { true };
    builder.Clear();
    EXPECT_NE(builder.GetTextGeneration(), first);
}

// A long run taken out in pieces gives the text of the whole window, and the
// window goes on after each piece as if nothing had been taken.
TEST_F(LicenseBuilderTest, TextTakenInPiecesContinuesTheSameWindow)
{
    // A second builder receives the same entries without any taking, and its text is the
    // reference.
    CFakePrompt wholePrompt;
    CLicenseBuilder whole(wholePrompt);
    std::string taken, piece;
    // This order puts more Floating entries after the first, so later pieces must not repeat the
    // SERVER and DAEMON lines.
    for (const LicenseType type : { kFloating, kDemo, kFloating, kNodeLocked, kFloating }) {
        Add(SampleFields(type));
        std::string message;
        ASSERT_EQ(whole.AddEntry(SampleFields(type), message), 1) << message;
        const auto generation = builder.GetTextGeneration();
        builder.TakeText(piece);
        taken += piece;
        EXPECT_EQ(builder.GetText(), "");
        EXPECT_NE(builder.GetTextGeneration(), generation) << "a view must start afresh";
    }
    // Joined in order, the pieces equal the untouched builder's text byte for byte.
    EXPECT_EQ(taken, whole.GetText());
    EXPECT_EQ(builder.HasServerLines(), 1);
    EXPECT_TRUE(prompt.shown.empty());
}

// `missing` lists the fields in the order MissingFields reports them.
struct MissingCase {
    const char* name;
    LicenseFields fields;
    std::vector<EntryField> missing;
};

class RequiredFields : public ::testing::TestWithParam<MissingCase> { };

// The rule's tests run in order and the first that fails names all of its
// fields, which is what the command line reports; the builder refuses exactly
// the entries that miss any.
TEST_P(RequiredFields, NameTheFieldsOfTheFirstTestThatFails)
{
    // The free function and the builder must agree: AddEntry accepts exactly when MissingFields
    // returns an empty list.
    EXPECT_EQ(MissingFields(GetParam().fields), GetParam().missing);
    CFakePrompt prompt;
    CLicenseBuilder builder(prompt);
    std::string message;
    EXPECT_EQ(builder.AddEntry(GetParam().fields, message), GetParam().missing.empty() ? 1 : 0);
}

// From these cases the tests run in this order: feature, then the Floating server fields (server
// name before count), then expiration, then the node-locked host id. Only the first failing test
// is reported.
INSTANTIATE_TEST_SUITE_P(Rule, RequiredFields,
    ::testing::Values(MissingCase { "Complete", SampleFields(kFloating), {} },
        MissingCase { "FeatureBeforeEverythingElse",
            With(kFloating,
                [](LicenseFields& f) {
                    // All three are empty, yet only the feature is reported, because it is tested
                    // first and alone.
                    f.feature = "";
                    f.serverName = "";
                    f.expiration = "";
                }),
            { EntryField::kFeature } },
        MissingCase { "EveryMissingServerFieldInOrder",
            With(kFloating,
                [](LicenseFields& f) {
                    // Server name and count belong to one test and are both reported. The empty
                    // expiration belongs to a later test and is not.
                    f.count = "";
                    f.serverName = "";
                    f.expiration = "";
                }),
            { EntryField::kServerName, EntryField::kCount } },
        MissingCase { "ServerFieldsOfADemoEntryAreNotNeeded",
            With(kDemo,
                [](LicenseFields& f) {
                    // For a Demo entry the server test does not apply, so these empty fields are
                    // accepted.
                    f.count = "";
                    f.serverName = "";
                    f.serverHostId = "";
                }),
            {} },
        MissingCase { "EmptyExpirationBeforeHostId",
            With(kNodeLocked,
                [](LicenseFields& f) {
                    // The expiration is reported and the host id is not, because the expiration
                    // test comes first.
                    f.expiration = "";
                    f.hostId = "";
                }),
            { EntryField::kExpiration } },
        MissingCase { "PermanentNeedsNoDate",
            With(kDemo, [](LicenseFields& f) { f.expiration = std::nullopt; }), {} },
        MissingCase { "NodeLockedHostId",
            With(kNodeLocked, [](LicenseFields& f) { f.hostId = ""; }), { EntryField::kHostId } }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LicenseBuilderTest, ManyEntriesAccumulateInOrder)
{
    std::string expected;
    // A thousand entries, f0 to f999, check that each is appended in order and that none is lost
    // or reordered.
    for (int i = 0; i < 1000; ++i) {
        const std::string feature = "f" + std::to_string(i);
        LicenseFields f = SampleFields(kRunAnywhere);
        f.feature = feature;
        Add(f);
        expected += "FEATURE " + feature + " acme 1.000 31-dec-2027 0 0 HOSTID=ANY \r\n";
    }
    EXPECT_EQ(builder.GetText(), expected);
}

// A licence file as a customer might send it back: a floating entry with its
// server, and a node-locked one.
constexpr const char* kDemoLine()
{
    // A permanent Demo line (expiration 1-jan-0), used as a one-line file with no server.
    return "FEATURE kept acme 1.000 1-jan-0 0 0 HOSTID=DEMO \r\n";
}

// Four lines: a SERVER line for lic9 at port 27000, a DAEMON line with a path, and two FEATURE
// lines. The tests give LoadFile the same server separately.
constexpr char kLoadedFile[] = "SERVER lic9 0f0f0f0f 27000\r\n"
                               "DAEMON acme /opt/acmed\r\n"
                               "FEATURE old acme 1.000 1-jan-0 3 0  \r\n"
                               "FEATURE kept acme 1.000 1-jan-0 0 0 HOSTID=ANY \r\n";

TEST_F(LicenseBuilderTest, ALoadedFileIsSavedAndItsEntriesStayWhenEntriesAreAdded)
{
    // LoadFile is given the file's text and, separately, the server it holds. The window takes
    // that server as its own.
    builder.LoadFile(kLoadedFile, WindowServer { "lic9", "0f0f0f0f" });
    EXPECT_EQ(builder.GetText(), kLoadedFile);
    EXPECT_EQ(builder.IsSaved(), 1);

    // A floating entry shares the file's server: no second SERVER line.
    Add(SampleFields(kFloating, "new"));
    const std::string withNew
        = std::string(kLoadedFile) + "FEATURE new acme 1.000 31-dec-2027 5 0  \r\n";
    EXPECT_EQ(builder.GetText(), withNew);
    EXPECT_EQ(builder.IsSaved(), 0);
    EXPECT_EQ(builder.GetLastEntryLines().first, 5u);
    EXPECT_EQ(builder.GetLastEntryLines().feature, 5u);
    std::string name, hostId;
    EXPECT_EQ(builder.GetServer(name, hostId), 1);
    EXPECT_EQ(name + " " + hostId, "lic9 0f0f0f0f");
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(LicenseBuilderTest, AWindowWithoutAServerWritesOneForItsFirstFloatingEntry)
{
    // Loaded without a server, as are a file of node-locked entries and
    // an empty one; the entry's lines are counted after the file's.
    for (const std::string& file : { std::string(), std::string(kDemoLine()) }) {
        CFakePrompt localPrompt;
        CLicenseBuilder local(localPrompt);
        local.LoadFile(file, std::nullopt);
        EXPECT_EQ(local.IsSaved(), 1);
        std::string message;
        ASSERT_EQ(local.AddEntry(SampleFields(kFloating), message), 1) << message;
        EXPECT_EQ(local.GetText(),
            file
                + "SERVER lic1 80a1b2c3 \r\nDAEMON acme \r\n"
                  "FEATURE draw acme 1.000 31-dec-2027 5 0  \r\n");
        const std::size_t before = file.empty() ? 0 : 1;
        EXPECT_EQ(local.GetLastEntryLines().first, before + 1);
        EXPECT_EQ(local.GetLastEntryLines().feature, before + 3);
        EXPECT_EQ(local.HasServerLines(), 1);
    }
}

TEST_F(LicenseBuilderTest, AnEntryAfterAFileWithoutALastLineEndStartsALineOfItsOwn)
{
    builder.LoadFile("FEATURE kept acme 1.000 1-jan-0 0 0 HOSTID=ANY ", std::nullopt);
    Add(SampleFields(kDemo));
    EXPECT_EQ(builder.GetText(),
        "FEATURE kept acme 1.000 1-jan-0 0 0 HOSTID=ANY \r\n"
        "FEATURE draw acme 1.000 31-dec-2027 0 0 HOSTID=DEMO \r\n");
    EXPECT_EQ(builder.GetLastEntryLines().feature, 2u);
}

TEST_F(LicenseBuilderTest, ClearEndsTheLoadedFileAndTheUsualWindowRulesHoldAgain)
{
    // A loaded file counts as saved, so the Clear below asks nothing.
    builder.LoadFile(kLoadedFile, WindowServer { "lic9", "0f0f0f0f" });
    // Saved as loaded: cleared without a question.
    builder.Clear();
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(builder.GetText(), "");
    EXPECT_EQ(builder.HasServerLines(), 0);
    Add(SampleFields(kFloating));
    // After Clear the loaded file's server is forgotten, and a Floating entry writes its own.
    EXPECT_TRUE(builder.GetText().starts_with("SERVER lic1 80a1b2c3 \r\n"));
}

} // namespace
