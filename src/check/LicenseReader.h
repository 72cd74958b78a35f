// The reader of licence files in the line syntax the builder writes: SERVER,
// DAEMON and FEATURE lines, blank lines and `#` comment lines. It reads the
// text in one pass, in place, and never changes it.
#pragma once

#include "check/Finding.h"

#include <cstddef>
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

class CLicenseReader {
public:
    // `text` must stay alive and unchanged while the reader is used.
    explicit CLicenseReader(std::string_view text);

    // Reads the next line into `line`, appending what is wrong with its form
    // to `findings`. Returns false at the end of the text.
    bool Next(LicenseLine& line, std::vector<Finding>& findings);

    // Tells the reader which vendor the file's DAEMON line names, so that it
    // can say which field of a FEATURE line most likely holds a blank.
    void SetDaemonVendor(std::string_view vendorText) { m_daemonVendor = vendorText; }

private:
    void ReadServer(LicenseLine& line, std::vector<Finding>& findings);
    void ReadDaemon(LicenseLine& line, std::vector<Finding>& findings);
    void ReadFeature(LicenseLine& line, std::vector<Finding>& findings);
    void FindBlankInFeature(LicenseLine& line, std::size_t optionsStart, std::size_t count,
        std::vector<Finding>& findings);
    void CheckLineEnd(std::string_view ending, LicenseLine& line, std::vector<Finding>& findings);

    std::string_view m_text;
    std::size_t m_position = 0;
    std::size_t m_lineNumber = 0;
    std::string_view m_firstEnding; // the line end of the first line that has one
    std::size_t m_firstEndingLine = 0;
    bool m_reportedMixedEndings = false;
    std::string_view m_daemonVendor; // everything after "DAEMON " on the DAEMON line
    std::vector<LineWord> m_words; // reused from line to line
};
