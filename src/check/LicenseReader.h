// The reader of licence files in the line syntax the builder writes: SERVER,
// DAEMON and FEATURE lines, blank lines and `#` comment lines. It reads one
// line at a time, in place, and never changes it, so that a file can be read
// in blocks of any size.
#pragma once

#include "license/Finding.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One word of a line and the byte column it starts at, counting from 1.
struct LineWord {
    std::string_view text;
    std::size_t column = 0;
};

enum class LineKind { kBlank, kComment, kServer, kDaemon, kFeature };

// SERVER name hostid [port | SPX:address TCP:port]
struct ServerLine {
    LineWord name, hostId, spxAddress, port;
    bool hasSpx = false;
};

// DAEMON vendor [path]
struct DaemonLine {
    LineWord vendor, path;
};

// FEATURE feature vendor version expiration count start [DUP_GROUP=sharing]
//     [HOSTID=hostid] [VENDOR_STRING="info"]
struct FeatureLine {
    LineWord feature, vendor, version, expiration, count;
    LineWord start; // the date after start:; empty for the word 0
    LineWord sharing; // the text after DUP_GROUP=
    LineWord hostId; // the text after HOSTID=
    LineWord vendorInfo; // between the quotes of VENDOR_STRING=
    bool hasStart = false, hasSharing = false, hasHostId = false, hasVendorInfo = false;
};

struct LicenseLine {
    LineKind kind = LineKind::kBlank;
    std::size_t number = 0; // counting from 1
    std::string_view text; // without its line end
    // False when the line's words could not be told apart: a field holds a
    // blank, one is missing, or the line word is unknown. Its fields are then
    // not to be trusted.
    bool readable = true;
    // The fields of the line's kind; those of the other kinds are left as an
    // earlier line had them and are not to be read.
    ServerLine server;
    DaemonLine daemon;
    FeatureLine feature;
};

// The words of a line, reused from line to line: room for them is made once
// for the longest line, so that splitting a line costs no check per word.
class CWordList {
public:
    std::size_t size() const { return m_size; }
    const LineWord& operator[](std::size_t i) const { return m_words[i]; }

    // Empties the list and makes room for `count` words, to be written at
    // the pointer returned; SetSize then says how many were.
    LineWord* Reset(std::size_t count)
    {
        if (count > m_capacity) {
            m_capacity = std::max(count, 2 * m_capacity);
            m_words = std::make_unique<LineWord[]>(m_capacity);
        }
        m_size = 0;
        return m_words.get();
    }
    void SetSize(std::size_t size) { m_size = size; }

private:
    std::unique_ptr<LineWord[]> m_words;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// How a line of a file ends.
enum class LineEnd { kNone, kLf, kCrLf };

// Whether `text` holds only bytes that need no test of their own: printable
// ASCII and blanks, with CR only as part of a CR LF and LF anywhere. A text
// that passes may still hold lines that fail; one that does not may be sound.
bool HoldsOnlyPlainBytes(std::string_view text);

// Calls `onLine(text, ending)` for each line of `text`, the line without its
// line end. A last line without a line end is a line too; an empty text has
// no lines.
template <class OnLine> void ForEachLine(std::string_view text, const OnLine& onLine);

class CLicenseReader {
public:
    CLicenseReader();

    // Reads the next line of the file into `line`, appending what is wrong
    // with its form to `findings`. `text` is the line without its line end
    // and must stay alive while `line` is used. `plain` says that the caller
    // has found the line to hold only plain bytes (HoldsOnlyPlainBytes), so
    // that they need no test here.
    void Read(std::string_view text, LineEnd ending, bool plain, LicenseLine& line,
        std::vector<Finding>& findings);

    // Tells the reader which vendor the file's DAEMON line names, so that it
    // can say which field of a FEATURE line most likely holds a blank.
    void SetDaemonVendor(std::string_view vendorText) { m_daemonVendor = vendorText; }

private:
    void CheckBytes(const LicenseLine& line, bool entryLine, std::vector<Finding>& findings) const;
    void CheckLineEnd(LineEnd ending, const LicenseLine& line, std::vector<Finding>& findings);
    void ReadServer(LicenseLine& line, std::size_t bodyStart, std::vector<Finding>& findings);
    void ReadDaemon(LicenseLine& line, std::size_t bodyStart, std::vector<Finding>& findings);
    void ReadFeature(LicenseLine& line, std::size_t bodyStart, std::vector<Finding>& findings);
    std::string_view TakeVendorString(
        LicenseLine& line, std::string_view body, std::vector<Finding>& findings);
    void ReadFeatureFields(LicenseLine& line, const LineWord& featureName, const LineWord& vendor,
        const LineWord& version, const LineWord& expiration, const LineWord& count,
        const LineWord& start, std::vector<Finding>& findings);
    void ReadFeatureOptions(
        LicenseLine& line, std::size_t optionsStart, std::vector<Finding>& findings);
    void ReadOption(LicenseLine& line, const LineWord& option, std::vector<Finding>& findings);
    std::size_t ReportStrayWords(LicenseLine& line, std::size_t optionsStart, std::size_t first,
        std::vector<Finding>& findings);
    void FindBlankInFeature(LicenseLine& line, std::size_t optionsStart, std::size_t count,
        std::vector<Finding>& findings);

    std::size_t m_lineNumber = 0;
    LineEnd m_firstEnding = LineEnd::kNone; // the line end of the first line that has one
    std::size_t m_firstEndingLine = 0;
    bool m_reportedMixedEndings = false;
    std::string m_daemonVendor; // everything after "DAEMON " on the DAEMON line
    CWordList m_words;
};

template <class OnLine> void ForEachLine(std::string_view text, const OnLine& onLine)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const auto* newline
            = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        if (newline == nullptr) {
            onLine(std::string_view(at, std::size_t(end - at)), LineEnd::kNone);
            return;
        }
        std::size_t length = std::size_t(newline - at);
        LineEnd ending = LineEnd::kLf;
        if (length > 0 && at[length - 1] == '\r') {
            --length;
            ending = LineEnd::kCrLf;
        }
        onLine(std::string_view(at, length), ending);
        at = newline + 1;
    }
}
