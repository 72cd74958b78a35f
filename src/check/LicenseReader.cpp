// The licence file reader: splits each line into the fields the builder
// wrote, saying where a line departs from that syntax.
#include "check/LicenseReader.h"

#include "license/DateText.h"
#include "license/FieldRules.h"
#include "license/LineSyntax.h"
#include "text/Utf8.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
void SplitWords(std::string_view body, std::string_view line, CWordList& list)
{
    // A line of n bytes has at most n + 1 words.
    LineWord* const words = list.Reset(body.size() + 1);
    if (body.empty())
        return;
    const char* const data = body.data();
    const std::size_t column = std::size_t(data - line.data()) + 1;
    std::size_t count = 0;
    std::size_t start = 0;
    const auto endWord = [&](std::size_t end) {
        words[count++] = { std::string_view(data + start, end - start), column + start };
        start = end + 1;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, the blanks among them in their order.
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= body.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        auto blanks = unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, blank), _mm_cmpeq_epi8(block, tab))));
        for (; blanks != 0; blanks &= blanks - 1)
            endWord(i + std::size_t(std::countr_zero(blanks)));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time, the blanks among them in their order.
        for (; i + 8 <= body.size(); i += 8) {
            std::uint64_t block;
            std::memcpy(&block, data + i, 8);
            for (std::uint64_t blanks = BlankBytes(block); blanks != 0; blanks &= blanks - 1)
                endWord(i + std::size_t(std::countr_zero(blanks) / 8));
        }
    }
    for (; i < body.size(); ++i) {
        if (IsBlankChar(data[i]))
            endWord(i);
    }
    endWord(body.size());
    list.SetSize(count);
}

// Whether `text` starts with the literal `prefix`.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool IsOptionWord(std::string_view text)
{
    // The first letter tells most words apart at once.
    if (text.empty() || (text[0] != 'D' && text[0] != 'H'))
        return false;
    return StartsWith(text, kSharingPrefix) || StartsWith(text, kHostIdPrefix);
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
    std::size_t countBeforeEmpty = 0; // nonempty words before the first empty one
};

Words SortWords(const CWordList& words, std::size_t end)
{
    Words sorted;
    for (std::size_t i = 0; i < end; ++i) {
        if (words[i].text.empty()) {
            if (sorted.firstEmpty == std::string_view::npos) {
                sorted.firstEmpty = i;
                sorted.countBeforeEmpty = sorted.count;
            }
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
void AddMissing(std::vector<Finding>& findings, LicenseLine& line, const CWordList& words,
    std::size_t end, const Words& sorted, const EntryField* order, std::size_t orderSize,
    std::size_t endColumn)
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

// The error for two blanks in a row between the fields of a line that
// otherwise reads as it should: the builder writes one blank between fields,
// so one of them begins or ends with a blank.
void AddDoubleBlank(std::vector<Finding>& findings, const LicenseLine& line, const CWordList& words,
    const Words& sorted, const EntryField* order, std::size_t orderSize)
{
    std::string text = "two blanks in a row";
    if (sorted.countBeforeEmpty >= 1 && sorted.countBeforeEmpty <= orderSize) {
        text += " after ";
        text += FieldDescription(order[sorted.countBeforeEmpty - 1]);
    }
    text += "; a field begins or ends with a blank there, and a licence server may read an empty "
            "field";
    AddError(findings, line, words[sorted.firstEmpty].column, std::nullopt, std::move(text));
}

// The first control character of `text` that has no finding of its own (NUL
// and CR have), or npos.
std::size_t FindOtherControl(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\0' && c != '\r') || c == 0x7F)
            return i;
    }
    return std::string_view::npos;
}

// The first word of a line, empty for a line of blanks.
std::string_view FirstWord(std::string_view text)
{
    // Most lines are FEATURE lines that start at once.
    const std::size_t featureEnd = kFeatureWord.size();
    if (StartsWith(text, kFeatureWord) && text.size() > featureEnd && IsBlankChar(text[featureEnd]))
        return text.substr(0, featureEnd);
    std::size_t first = 0;
    while (first < text.size() && IsBlankChar(text[first]))
        ++first;
    std::size_t end = first;
    while (end < text.size() && !IsBlankChar(text[end]))
        ++end;
    return text.substr(first, end - first);
}

// The kind of a line by its first word; kBlank for a word that is no line
// word, which the reader then reports.
LineKind KindOfWord(std::string_view word)
{
    if (word.empty())
        return LineKind::kBlank;
    if (word[0] == '#')
        return LineKind::kComment;
    if (word == kFeatureWord)
        return LineKind::kFeature;
    if (word == kServerWord)
        return LineKind::kServer;
    if (word == kDaemonWord)
        return LineKind::kDaemon;
    return LineKind::kBlank;
}

} // namespace

bool HoldsOnlyPlainBytes(std::string_view text)
{
    const char* p = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte below 0x20 or from 0x7F on (compared as
    // signed, bytes from 0x80 on are below 0x20 too) that is not a blank, a
    // tab or an LF, or a CR that no LF follows.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // The last byte is left to the loop below, so that the byte after each
    // CR can be loaded.
    for (; i + 17 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i control
            = _mm_or_si128(_mm_cmplt_epi8(block, space), _mm_cmpeq_epi8(block, del));
        // Most blocks hold no line end at all.
        if (_mm_movemask_epi8(control) == 0)
            continue;
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i allowed
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, tab), _mm_cmpeq_epi8(block, lf)),
                _mm_and_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(next, lf)));
        if (_mm_movemask_epi8(_mm_andnot_si128(allowed, control)) != 0)
            return false;
    }
#endif
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c < 0x7F)
            continue;
        if (c == '\t' || c == '\n')
            continue;
        if (c == '\r' && i + 1 < size && p[i + 1] == '\n')
            continue;
        return false;
    }
    return true;
}

CLicenseReader::CLicenseReader()
{
    m_words.Reset(64);
}

void CLicenseReader::Read(std::string_view text, LineEnd ending, bool plain, LicenseLine& line,
    std::vector<Finding>& findings)
{
    // Only the part of the kind read is cleared, in its Read function.
    line.readable = true;
    line.number = ++m_lineNumber;
    line.text = text;

    const std::string_view word = FirstWord(text);
    const std::size_t first = std::size_t(word.data() - text.data());
    const std::size_t wordEnd = first + word.size();
    line.kind = KindOfWord(word);

    if (!plain)
        CheckBytes(line, !word.empty() && word[0] != '#', findings);
    CheckLineEnd(ending, line, findings);

    const std::size_t bodyStart = std::min(wordEnd + 1, text.size());
    switch (line.kind) {
    case LineKind::kFeature:
        ReadFeature(line, bodyStart, findings);
        break;
    case LineKind::kServer:
        ReadServer(line, bodyStart, findings);
        break;
    case LineKind::kDaemon:
        ReadDaemon(line, bodyStart, findings);
        break;
    case LineKind::kComment:
        break;
    default:
        if (word.empty())
            break;
        // Read as a comment, so that the checker passes over it.
        line.kind = LineKind::kComment;
        line.readable = false;
        AddError(findings, line, first + 1, std::nullopt,
            "unknown line word " + Quote(word) + "; expected SERVER, DAEMON or FEATURE");
        break;
    }
}

// A comment is for people: a licence server passes over it, so only what
// ends or cuts its line there is an error.
void CLicenseReader::CheckBytes(
    const LicenseLine& line, bool entryLine, std::vector<Finding>& findings) const
{
    const std::string_view text = line.text;
    if (const std::size_t bad = FindInvalidUtf8(text); bad != std::string_view::npos) {
        findings.push_back({ entryLine ? Severity::kError : Severity::kWarning, line.number,
            bad + 1, std::nullopt, "a byte that is not UTF-8" });
    }
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        AddError(findings, line, std::size_t(static_cast<const char*>(nul) - text.data()) + 1,
            std::nullopt, "a NUL byte; a licence server may read the line only up to it");
    }
    if (const void* cr = std::memchr(text.data(), '\r', text.size())) {
        AddError(findings, line, std::size_t(static_cast<const char*>(cr) - text.data()) + 1,
            std::nullopt, "a CR that ends no line; a licence server may read it as a line end");
    }
    if (!entryLine)
        return;
    if (const std::size_t control = FindOtherControl(text); control != std::string_view::npos) {
        AddError(findings, line, control + 1, std::nullopt,
            "the control character " + Printable(text.substr(control, 1))
                + ", which a licence server may read as the end of the line or of a field");
    }
}

void CLicenseReader::CheckLineEnd(
    LineEnd ending, const LicenseLine& line, std::vector<Finding>& findings)
{
    if (ending == LineEnd::kNone) {
        findings.push_back({ Severity::kWarning, line.number, line.text.size() + 1, std::nullopt,
            "no line end at the end of the file" });
        return;
    }
    if (m_firstEnding == LineEnd::kNone) {
        m_firstEnding = ending;
        m_firstEndingLine = line.number;
        return;
    }
    if (ending != m_firstEnding && !m_reportedMixedEndings) {
        m_reportedMixedEndings = true;
        auto name = [](LineEnd e) { return e == LineEnd::kLf ? "LF" : "CR LF"; };
        findings.push_back({ Severity::kWarning, line.number, line.text.size() + 1, std::nullopt,
            std::string("mixed line ends: this line ends in ") + name(ending) + ", line "
                + std::to_string(m_firstEndingLine) + " in " + name(m_firstEnding) });
    }
}

void CLicenseReader::ReadServer(
    LicenseLine& line, std::size_t bodyStart, std::vector<Finding>& findings)
{
    line.server = ServerLine();
    static constexpr EntryField kOrder[] = { EntryField::kServerName, EntryField::kServerHostId };
    const std::string_view body = TrimTrailingBlanks(line.text.substr(bodyStart));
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
        if (StartsWith(third.text, kSpxPrefix)) {
            server.hasSpx = true;
            server.spxAddress
                = { third.text.substr(kSpxPrefix.size()), third.column + kSpxPrefix.size() };
            expected = 4;
            if (words.count < 4 || !StartsWith(words.nonEmpty[3]->text, kTcpPrefix)) {
                line.readable = false;
                const std::size_t column = words.count < 4 ? endColumn : words.nonEmpty[3]->column;
                AddError(findings, line, column, EntryField::kPort,
                    "expected TCP: and the port after the SPX address");
                return;
            }
            const LineWord& fourth = *words.nonEmpty[3];
            server.port
                = { fourth.text.substr(kTcpPrefix.size()), fourth.column + kTcpPrefix.size() };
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
        return;
    }
    if (words.firstEmpty != std::string_view::npos)
        AddDoubleBlank(findings, line, m_words, words, kOrder, 2);
}

void CLicenseReader::ReadDaemon(
    LicenseLine& line, std::size_t bodyStart, std::vector<Finding>& findings)
{
    line.daemon = DaemonLine();
    static constexpr EntryField kOrder[] = { EntryField::kVendorName };
    const std::string_view body = TrimTrailingBlanks(line.text.substr(bodyStart));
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
    } else if (words.firstEmpty != std::string_view::npos) {
        AddDoubleBlank(findings, line, m_words, words, kOrder, 1);
    }
    SetDaemonVendor(body);
}

// The vendor string comes last and may hold blanks: it is taken off the body
// first, from the first word that starts with VENDOR_STRING= to the last
// double quote on the line. Returns the body without it.
std::string_view CLicenseReader::TakeVendorString(
    LicenseLine& line, std::string_view body, std::vector<Finding>& findings)
{
    std::size_t at = body.find(kVendorStringPrefix);
    while (at != std::string_view::npos && at > 0 && !IsBlankChar(body[at - 1]))
        at = body.find(kVendorStringPrefix, at + 1);
    if (at == std::string_view::npos)
        return body;
    FeatureLine& feature = line.feature;
    const std::string_view after = body.substr(at + kVendorStringPrefix.size());
    const std::size_t close = after.rfind('"');
    if (after.empty() || after[0] != '"') {
        line.readable = false;
        AddError(findings, line, ColumnOf(after, line.text), EntryField::kVendorInfo,
            "expected a double quote after VENDOR_STRING=");
    } else if (close == 0) {
        line.readable = false;
        AddError(findings, line, ColumnOf(after, line.text) + after.size(), EntryField::kVendorInfo,
            "the vendor string has no closing double quote");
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
                "the vendor string holds a double quote; a licence server would end it there");
        }
    }
    return body.substr(0, at);
}

void CLicenseReader::ReadFeature(
    LicenseLine& line, std::size_t bodyStart, std::vector<Finding>& findings)
{
    line.feature = FeatureLine();
    static constexpr EntryField kOrder[] = { EntryField::kFeature, EntryField::kVendorName,
        EntryField::kVersion, EntryField::kExpiration, EntryField::kCount, EntryField::kStartDate };
    const std::string_view body
        = TrimTrailingBlanks(TakeVendorString(line, line.text.substr(bodyStart), findings));
    SplitWords(body, line.text, m_words);
    const std::size_t endColumn = ColumnOf(body, line.text) + body.size();

    // The six fields in their places come first, then the options.
    std::size_t optionsStart = 0;
    bool anyEmpty = false;
    while (optionsStart < m_words.size() && !IsOptionWord(m_words[optionsStart].text)) {
        anyEmpty = anyEmpty || m_words[optionsStart].text.empty();
        ++optionsStart;
    }
    if (optionsStart == 6 && !anyEmpty) {
        // The line as the builder writes it: one blank between the fields.
        ReadFeatureFields(
            line, m_words[0], m_words[1], m_words[2], m_words[3], m_words[4], m_words[5], findings);
        ReadFeatureOptions(line, optionsStart, findings);
        return;
    }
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
    if (words.firstEmpty != std::string_view::npos)
        AddDoubleBlank(findings, line, m_words, words, kOrder, 6);

    ReadFeatureFields(line, *words.nonEmpty[0], *words.nonEmpty[1], *words.nonEmpty[2],
        *words.nonEmpty[3], *words.nonEmpty[4], *words.nonEmpty[5], findings);
    ReadFeatureOptions(line, optionsStart, findings);
}

// The six fields of a FEATURE line that stand in their places.
void CLicenseReader::ReadFeatureFields(LicenseLine& line, const LineWord& featureName,
    const LineWord& vendor, const LineWord& version, const LineWord& expiration,
    const LineWord& count, const LineWord& start, std::vector<Finding>& findings)
{
    FeatureLine& feature = line.feature;
    feature.feature = featureName;
    feature.vendor = vendor;
    feature.version = version;
    feature.expiration = expiration;
    feature.count = count;
    if (StartsWith(start.text, kStartPrefix)) {
        feature.hasStart = true;
        feature.start
            = { start.text.substr(kStartPrefix.size()), start.column + kStartPrefix.size() };
    } else if (start.text != "0") {
        line.readable = false;
        AddError(findings, line, start.column, EntryField::kStartDate,
            "expected 0 or start: and a date, not " + Quote(start.text));
    }
}

// Options: DUP_GROUP= and HOSTID=, each at most once.
void CLicenseReader::ReadFeatureOptions(
    LicenseLine& line, std::size_t optionsStart, std::vector<Finding>& findings)
{
    for (std::size_t i = optionsStart; i < m_words.size(); ++i) {
        const LineWord& option = m_words[i];
        if (option.text.empty())
            continue;
        if (StartsWith(option.text, kSharingPrefix) || StartsWith(option.text, kHostIdPrefix))
            ReadOption(line, option, findings);
        else
            i = ReportStrayWords(line, optionsStart, i, findings);
    }
}

// One DUP_GROUP= or HOSTID= word: its value, unless the line had one.
void CLicenseReader::ReadOption(
    LicenseLine& line, const LineWord& option, std::vector<Finding>& findings)
{
    FeatureLine& feature = line.feature;
    const bool sharing = StartsWith(option.text, kSharingPrefix);
    bool& has = sharing ? feature.hasSharing : feature.hasHostId;
    const std::string_view prefix = sharing ? kSharingPrefix : kHostIdPrefix;
    if (has) {
        line.readable = false;
        AddError(findings, line, option.column, std::nullopt,
            "a second " + std::string(prefix) + " on the line");
        return;
    }
    has = true;
    LineWord& value = sharing ? feature.sharing : feature.hostId;
    value.text = option.text.substr(prefix.size());
    value.column = option.column + prefix.size();
}

// A word at `first` that is no option: the host id before it held a blank,
// or the line holds something the builder never writes. One finding for the
// words up to the next option; returns the index of the last of them.
std::size_t CLicenseReader::ReportStrayWords(
    LicenseLine& line, std::size_t optionsStart, std::size_t first, std::vector<Finding>& findings)
{
    line.readable = false;
    std::size_t last = first;
    while (last + 1 < m_words.size() && !IsOptionWord(m_words[last + 1].text))
        ++last;
    if (first > optionsStart && StartsWith(m_words[first - 1].text, kHostIdPrefix)) {
        const LineWord& hostId = m_words[first - 1];
        const std::string_view text = Span(hostId, m_words[last]).substr(kHostIdPrefix.size());
        AddError(findings, line, hostId.column + kHostIdPrefix.size(), EntryField::kHostId,
            "the host id " + Quote(text) + ' ' + BlankFinding(EntryField::kHostId, text));
    } else {
        AddError(findings, line, m_words[first].column, std::nullopt,
            "unexpected " + Quote(m_words[first].text)
                + "; expected DUP_GROUP=, HOSTID= or VENDOR_STRING= here");
    }
    return last;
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
        && (start.text == "0" || StartsWith(start.text, kStartPrefix));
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
    const std::string_view daemonVendor = m_daemonVendor;
    for (int candidate = 0; candidate < 3; ++candidate) {
        // The first word of each field when `candidate` holds the extra words.
        std::size_t firsts[4] = { 0, 1, 2, leading };
        for (int k = candidate + 1; k < 3; ++k)
            firsts[k] += extra;
        const auto span = [&](int k) { return Span(*words[firsts[k]], *words[firsts[k + 1] - 1]); };
        int score = 0;
        const std::string_view vendor = span(1);
        if (!daemonVendor.empty()
            && (daemonVendor == vendor
                || (StartsWith(daemonVendor, vendor) && IsBlankChar(daemonVendor[vendor.size()]))))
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
