// The licence file reader: splits the text into lines and each line into the
// fields the builder wrote, saying where a line departs from that syntax.
#include "check/LicenseReader.h"

#include "check/FieldRules.h"

#include "form/DateText.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

std::string_view TrimTrailingBlanks(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlankChar(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// 0x80 in each byte of `block` that is a blank or a tab, 0 in the others.
std::uint64_t BlankBytes(std::uint64_t block)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // 0x80 exactly in the zero bytes of `v`, with no carries between bytes.
    const auto zeroBytes = [](std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
    return zeroBytes(block ^ (kOnes * ' ')) | zeroBytes(block ^ (kOnes * '\t'));
}

// Splits at every blank: two blanks in a row give an empty word between them.
// `body` must start within `line`.
void SplitWords(std::string_view body, std::string_view line, std::vector<LineWord>& words)
{
    words.clear();
    if (body.empty())
        return;
    const std::size_t column = std::size_t(body.data() - line.data()) + 1;
    std::size_t start = 0;
    const auto endWord = [&](std::size_t end) {
        words.push_back({ body.substr(start, end - start), column + start });
        start = end + 1;
    };
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time, the blanks among them in their order.
        for (; i + 8 <= body.size(); i += 8) {
            std::uint64_t block;
            std::memcpy(&block, body.data() + i, 8);
            for (std::uint64_t blanks = BlankBytes(block); blanks != 0; blanks &= blanks - 1)
                endWord(i + std::size_t(std::countr_zero(blanks) / 8));
        }
    }
    for (; i < body.size(); ++i) {
        if (IsBlankChar(body[i]))
            endWord(i);
    }
    words.push_back({ body.substr(start), column + start });
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The same for a literal prefix, whose length the compiler knows.
template <std::size_t N> bool StartsWith(std::string_view text, const char (&prefix)[N])
{
    return text.size() >= N - 1 && std::memcmp(text.data(), prefix, N - 1) == 0;
}

std::size_t ColumnOf(std::string_view part, std::string_view line)
{
    return std::size_t(part.data() - line.data()) + 1;
}

// The text from the first word's start to the last word's end, blanks and all.
std::string_view Span(const LineWord& first, const LineWord& last)
{
    return std::string_view(
        first.text.data(), std::size_t(last.text.data() + last.text.size() - first.text.data()));
}

bool LooksLikeVersion(std::string_view text)
{
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.')
            return false;
    }
    return digit;
}

// The nonempty words of `words`, and where the first empty one stood.
struct Words {
    std::array<const LineWord*, 8> nonEmpty {};
    std::size_t count = 0; // may exceed nonEmpty.size(); only that many are kept
    std::size_t firstEmpty = std::string_view::npos; // index among all words
};

Words SortWords(const std::vector<LineWord>& words, std::size_t end)
{
    Words sorted;
    for (std::size_t i = 0; i < end; ++i) {
        if (words[i].text.empty()) {
            if (sorted.firstEmpty == std::string_view::npos)
                sorted.firstEmpty = i;
            continue;
        }
        if (sorted.count < sorted.nonEmpty.size())
            sorted.nonEmpty[sorted.count] = &words[i];
        ++sorted.count;
    }
    return sorted;
}

void AddError(std::vector<Finding>& findings, const LicenseLine& line, std::size_t column,
    std::optional<EntryField> field, std::string text)
{
    findings.push_back({ Severity::kError, line.number, column, field, std::move(text) });
}

// The error for a line that ends (or reaches its options) before `field`:
// either an empty field written as a word, or a missing one.
void AddMissing(std::vector<Finding>& findings, LicenseLine& line,
    const std::vector<LineWord>& words, std::size_t end, const Words& sorted,
    const EntryField* order, std::size_t orderSize, std::size_t endColumn)
{
    line.readable = false;
    if (sorted.firstEmpty != std::string_view::npos && sorted.firstEmpty < orderSize) {
        const EntryField field = order[sorted.firstEmpty];
        std::string_view next;
        for (std::size_t i = sorted.firstEmpty + 1; i < end; ++i) {
            if (!words[i].text.empty()) {
                next = words[i].text;
                break;
            }
        }
        AddError(findings, line, words[sorted.firstEmpty].column, field,
            std::string(FieldDescription(field)) + ' ' + EmptyFinding(field, next));
        return;
    }
    const EntryField field = order[sorted.count];
    AddError(findings, line, endColumn, field,
        "expected " + std::string(FieldDescription(field)) + " here");
}

} // namespace

CLicenseReader::CLicenseReader(std::string_view text)
    : m_text(text)
{
    m_words.reserve(16);
}

bool CLicenseReader::Next(LicenseLine& line, std::vector<Finding>& findings)
{
    if (m_position >= m_text.size())
        return false;
    const char* begin = m_text.data() + m_position;
    const std::size_t left = m_text.size() - m_position;
    const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', left));
    std::size_t length = newline ? std::size_t(newline - begin) : left;
    m_position += newline ? length + 1 : length;
    std::string_view ending;
    if (newline) {
        ending = "\n";
        if (length > 0 && begin[length - 1] == '\r') {
            --length;
            ending = "\r\n";
        }
    }

    // Only the part of the kind read is cleared, in its Read function.
    line.kind = LineKind::kBlank;
    line.readable = true;
    line.number = ++m_lineNumber;
    line.text = std::string_view(begin, length);

    if (const std::size_t bad = FindInvalidUtf8(line.text); bad != std::string_view::npos) {
        findings.push_back(
            { Severity::kWarning, line.number, bad + 1, std::nullopt, "a byte that is not UTF-8" });
    }
    CheckLineEnd(ending, line, findings);
    // The builder refuses both inside a field: a licence server may end the
    // line at either.
    if (const void* nul = std::memchr(begin, '\0', length)) {
        AddError(findings, line, std::size_t(static_cast<const char*>(nul) - begin) + 1,
            std::nullopt, "a NUL byte; a licence server may read the line only up to it");
    }
    if (const void* cr = std::memchr(begin, '\r', length)) {
        AddError(findings, line, std::size_t(static_cast<const char*>(cr) - begin) + 1,
            std::nullopt, "a CR that ends no line; a licence server may read it as a line end");
    }

    std::size_t first = 0;
    while (first < length && IsBlankChar(line.text[first]))
        ++first;
    if (first == length) {
        line.kind = LineKind::kBlank;
        return true;
    }
    if (line.text[first] == '#') {
        line.kind = LineKind::kComment;
        return true;
    }
    std::size_t wordEnd = first;
    while (wordEnd < length && !IsBlankChar(line.text[wordEnd]))
        ++wordEnd;
    const std::string_view word = line.text.substr(first, wordEnd - first);
    if (word == "FEATURE") {
        line.kind = LineKind::kFeature;
        ReadFeature(line, findings);
    } else if (word == "SERVER") {
        line.kind = LineKind::kServer;
        ReadServer(line, findings);
    } else if (word == "DAEMON") {
        line.kind = LineKind::kDaemon;
        ReadDaemon(line, findings);
    } else {
        // Read as a comment, so that the checker passes over it.
        line.kind = LineKind::kComment;
        line.readable = false;
        AddError(findings, line, first + 1, std::nullopt,
            "unknown line word " + Quote(word) + "; expected SERVER, DAEMON or FEATURE");
    }
    return true;
}

void CLicenseReader::CheckLineEnd(
    std::string_view ending, LicenseLine& line, std::vector<Finding>& findings)
{
    if (ending.empty()) {
        findings.push_back({ Severity::kWarning, line.number, line.text.size() + 1, std::nullopt,
            "no line end at the end of the file" });
        return;
    }
    if (m_firstEnding.empty()) {
        m_firstEnding = ending;
        m_firstEndingLine = line.number;
        return;
    }
    if (ending != m_firstEnding && !m_reportedMixedEndings) {
        m_reportedMixedEndings = true;
        auto name = [](std::string_view e) { return e == "\n" ? "LF" : "CR LF"; };
        findings.push_back({ Severity::kWarning, line.number, line.text.size() + 1, std::nullopt,
            std::string("mixed line ends: this line ends in ") + name(ending) + ", line "
                + std::to_string(m_firstEndingLine) + " in " + name(m_firstEnding) });
    }
}

// The part of a line after its line word and one blank.
static std::string_view BodyAfter(std::string_view text, std::string_view word)
{
    const std::size_t at = text.find(word) + word.size();
    return at < text.size() ? text.substr(at + 1) : text.substr(at);
}

void CLicenseReader::ReadServer(LicenseLine& line, std::vector<Finding>& findings)
{
    line.server = ServerLine();
    static constexpr EntryField kOrder[] = { EntryField::kServerName, EntryField::kServerHostId };
    const std::string_view body = TrimTrailingBlanks(BodyAfter(line.text, "SERVER"));
    SplitWords(body, line.text, m_words);
    const Words words = SortWords(m_words, m_words.size());
    const std::size_t endColumn = ColumnOf(body, line.text) + body.size();
    if (words.count < 2 || words.firstEmpty == 0) {
        Words sorted = words;
        if (words.firstEmpty == 0)
            sorted.count = 0;
        AddMissing(findings, line, m_words, m_words.size(), sorted, kOrder, 2, endColumn);
        return;
    }
    ServerLine& server = line.server;
    server.name = *words.nonEmpty[0];
    server.hostId = *words.nonEmpty[1];
    std::size_t expected = 2;
    if (words.count >= 3) {
        const LineWord& third = *words.nonEmpty[2];
        if (StartsWith(third.text, "SPX:")) {
            server.hasSpx = true;
            server.spxAddress = { third.text.substr(4), third.column + 4 };
            expected = 4;
            if (words.count < 4 || !StartsWith(words.nonEmpty[3]->text, "TCP:")) {
                line.readable = false;
                const std::size_t column = words.count < 4 ? endColumn : words.nonEmpty[3]->column;
                AddError(findings, line, column, EntryField::kPort,
                    "expected TCP: and the port after the SPX address");
                return;
            }
            const LineWord& fourth = *words.nonEmpty[3];
            server.port = { fourth.text.substr(4), fourth.column + 4 };
        } else {
            server.port = third;
            expected = 3;
        }
    } else {
        server.port = { std::string_view(), endColumn };
    }
    if (words.count > expected) {
        line.readable = false;
        AddError(findings, line, words.nonEmpty[1]->column, std::nullopt,
            "the server name or host id holds a blank: the SERVER line has "
                + std::to_string(words.count) + " words where " + std::to_string(expected)
                + " are expected");
    }
}

void CLicenseReader::ReadDaemon(LicenseLine& line, std::vector<Finding>& findings)
{
    line.daemon = DaemonLine();
    static constexpr EntryField kOrder[] = { EntryField::kVendorName };
    const std::string_view after = BodyAfter(line.text, "DAEMON");
    const std::string_view body = TrimTrailingBlanks(after);
    SplitWords(body, line.text, m_words);
    const Words words = SortWords(m_words, m_words.size());
    const std::size_t endColumn = ColumnOf(body, line.text) + body.size();
    if (words.count == 0 || words.firstEmpty == 0) {
        Words sorted = words;
        sorted.count = 0;
        AddMissing(findings, line, m_words, m_words.size(), sorted, kOrder, 1, endColumn);
        return;
    }
    line.daemon.vendor = *words.nonEmpty[0];
    if (words.count >= 2)
        line.daemon.path = *words.nonEmpty[1];
    else
        line.daemon.path = { std::string_view(), endColumn };
    if (words.count > 2) {
        line.readable = false;
        AddError(findings, line, words.nonEmpty[1]->column, std::nullopt,
            "the vendor name or daemon path holds a blank: the DAEMON line has "
                + std::to_string(words.count) + " words where 2 are expected");
    }
    SetDaemonVendor(body);
}

void CLicenseReader::ReadFeature(LicenseLine& line, std::vector<Finding>& findings)
{
    line.feature = FeatureLine();
    static constexpr EntryField kOrder[] = { EntryField::kFeature, EntryField::kVendorName,
        EntryField::kVersion, EntryField::kExpiration, EntryField::kCount, EntryField::kStartDate };
    FeatureLine& feature = line.feature;
    std::string_view body = BodyAfter(line.text, "FEATURE");

    // The vendor string comes last and may hold blanks: take it off first. It
    // runs to the last double quote on the line.
    std::size_t at = body.find("VENDOR_STRING=");
    while (at != std::string_view::npos && at > 0 && !IsBlankChar(body[at - 1]))
        at = body.find("VENDOR_STRING=", at + 1);
    if (at != std::string_view::npos) {
        const std::string_view after = body.substr(at + 14);
        const std::size_t close = after.rfind('"');
        if (after.empty() || after[0] != '"') {
            line.readable = false;
            AddError(findings, line, ColumnOf(after, line.text), EntryField::kVendorInfo,
                "expected a double quote after VENDOR_STRING=");
        } else if (close == 0) {
            line.readable = false;
            AddError(findings, line, ColumnOf(after, line.text) + after.size(),
                EntryField::kVendorInfo, "the vendor string has no closing double quote");
        } else {
            feature.hasVendorInfo = true;
            feature.vendorInfo = { after.substr(1, close - 1), ColumnOf(after, line.text) + 1 };
            const std::string_view rest = after.substr(close + 1);
            if (!TrimTrailingBlanks(rest).empty()) {
                line.readable = false;
                AddError(findings, line, ColumnOf(rest, line.text), std::nullopt,
                    "expected the end of the line after the vendor string");
            }
            if (const std::size_t quote = feature.vendorInfo.text.find('"');
                quote != std::string_view::npos) {
                AddError(findings, line, feature.vendorInfo.column + quote, EntryField::kVendorInfo,
                    "the vendor string holds a double quote; a licence server would end it "
                    "there");
            }
        }
        body = body.substr(0, at);
    }
    body = TrimTrailingBlanks(body);
    SplitWords(body, line.text, m_words);
    const std::size_t endColumn = ColumnOf(body, line.text) + body.size();

    // The six fields in their places come first, then the options.
    std::size_t optionsStart = 0;
    while (optionsStart < m_words.size() && !StartsWith(m_words[optionsStart].text, "DUP_GROUP=")
        && !StartsWith(m_words[optionsStart].text, "HOSTID="))
        ++optionsStart;
    Words words = SortWords(m_words, optionsStart);
    if (words.firstEmpty == 0)
        words.count = 0;
    if (words.count < 6) {
        const std::size_t column
            = optionsStart < m_words.size() ? m_words[optionsStart].column : endColumn;
        AddMissing(findings, line, m_words, optionsStart, words, kOrder, 6, column);
        return;
    }
    if (words.count > 6) {
        line.readable = false;
        FindBlankInFeature(line, optionsStart, words.count, findings);
        return;
    }

    feature.feature = *words.nonEmpty[0];
    feature.vendor = *words.nonEmpty[1];
    feature.version = *words.nonEmpty[2];
    feature.expiration = *words.nonEmpty[3];
    feature.count = *words.nonEmpty[4];
    const LineWord& start = *words.nonEmpty[5];
    if (StartsWith(start.text, "start:")) {
        feature.hasStart = true;
        feature.start = { start.text.substr(6), start.column + 6 };
    } else if (start.text != "0") {
        line.readable = false;
        AddError(findings, line, start.column, EntryField::kStartDate,
            "expected 0 or start: and a date, not " + Quote(start.text));
    }

    // Options: DUP_GROUP= and HOSTID=, each at most once.
    for (std::size_t i = optionsStart; i < m_words.size(); ++i) {
        const LineWord& option = m_words[i];
        if (option.text.empty())
            continue;
        const bool sharing = StartsWith(option.text, "DUP_GROUP=");
        const bool hostId = !sharing && StartsWith(option.text, "HOSTID=");
        if (sharing || hostId) {
            bool& has = sharing ? feature.hasSharing : feature.hasHostId;
            const std::size_t prefix = sharing ? 10 : 7;
            if (has) {
                line.readable = false;
                AddError(findings, line, option.column, std::nullopt,
                    std::string("a second ") + (sharing ? "DUP_GROUP=" : "HOSTID=")
                        + " on the line");
                continue;
            }
            has = true;
            LineWord& value = sharing ? feature.sharing : feature.hostId;
            value.text = option.text.substr(prefix);
            value.column = option.column + prefix;
            continue;
        }
        // A word that is no option: the host id before it held a blank, or
        // the line holds something the builder never writes.
        line.readable = false;
        std::size_t last = i;
        while (last + 1 < m_words.size() && !StartsWith(m_words[last + 1].text, "DUP_GROUP=")
            && !StartsWith(m_words[last + 1].text, "HOSTID="))
            ++last;
        if (i > optionsStart && StartsWith(m_words[i - 1].text, "HOSTID=")) {
            const std::string_view text = Span(m_words[i - 1], m_words[last]).substr(7);
            AddError(findings, line, m_words[i - 1].column + 7, EntryField::kHostId,
                "the host id " + Quote(text) + ' ' + BlankFinding(EntryField::kHostId, text));
        } else {
            AddError(findings, line, option.column, std::nullopt,
                "unexpected " + Quote(option.text)
                    + "; expected DUP_GROUP=, HOSTID= or VENDOR_STRING= here");
        }
        i = last;
    }
}

void CLicenseReader::FindBlankInFeature(
    LicenseLine& line, std::size_t optionsStart, std::size_t count, std::vector<Finding>& findings)
{
    std::vector<const LineWord*> words;
    for (std::size_t i = 0; i < optionsStart; ++i) {
        if (!m_words[i].text.empty())
            words.push_back(&m_words[i]);
    }
    const std::size_t extra = count - 6;
    const std::size_t leading = count - 3; // the words of feature, vendor and version
    const LineWord& start = *words[count - 1];
    const bool rightHolds = IsValidDate(words[count - 3]->text)
        && (start.text == "0" || StartsWith(start.text, "start:"));
    if (!rightHolds) {
        AddError(findings, line, words[6]->column, std::nullopt,
            "a field holds a blank: the FEATURE line has " + std::to_string(count)
                + " words before its options where 6 are expected");
        return;
    }

    // The date and what follows it stand where they belong, so one of the
    // first three fields holds the blank. The DAEMON line's vendor name and
    // the usual form of a version tell which one most likely does.
    static constexpr EntryField kFields[]
        = { EntryField::kFeature, EntryField::kVendorName, EntryField::kVersion };
    int best = -1;
    int bestScore = -1;
    std::string_view bestText;
    std::size_t bestColumn = 0;
    for (int candidate = 0; candidate < 3; ++candidate) {
        // The first word of each field when `candidate` holds the extra words.
        std::size_t firsts[4] = { 0, 1, 2, leading };
        for (int k = candidate + 1; k < 3; ++k)
            firsts[k] += extra;
        const auto span = [&](int k) { return Span(*words[firsts[k]], *words[firsts[k + 1] - 1]); };
        int score = 0;
        const std::string_view vendor = span(1);
        if (!m_daemonVendor.empty()
            && (m_daemonVendor == vendor
                || (StartsWith(m_daemonVendor, vendor)
                    && IsBlankChar(m_daemonVendor[vendor.size()]))))
            score += 2;
        if (LooksLikeVersion(span(2)))
            score += 1;
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
            bestText = span(candidate);
            bestColumn = words[firsts[candidate]]->column;
        }
    }
    const EntryField field = kFields[best];
    AddError(findings, line, bestColumn, field,
        std::string(FieldDescription(field)) + ' ' + Quote(bestText) + ' '
            + BlankFinding(field, bestText));
}
