// JSON Lines input of the command line, on simdjson's on-demand parser. Each
// line is parsed in place inside the whole input, whose following bytes serve
// as the parser's padding; only the last line needs a padded copy.
#include "cli/JsonLinesReader.h"

#include "form/SharingRule.h"

#include <simdjson.h>

#include <new>
#include <string>

namespace {

namespace od = simdjson::ondemand;

// The keys of an entry, named as the fields of the builder's field block.
enum class Key {
    kFeature,
    kExpiration,
    kCount,
    kServerName,
    kServerHostId,
    kType,
    kHostId,
    kVersion,
    kStartDate,
    kSharing,
    kPort,
    kSpxAddress,
    kVendorName,
    kDaemonPath,
    kVendorInfo,
    kUnknown,
};

Key FindKey(std::string_view name)
{
    static constexpr std::pair<std::string_view, Key> kKeys[] = {
        { "feature", Key::kFeature },
        { "expiration", Key::kExpiration },
        { "count", Key::kCount },
        { "serverName", Key::kServerName },
        { "serverHostId", Key::kServerHostId },
        { "type", Key::kType },
        { "hostId", Key::kHostId },
        { "version", Key::kVersion },
        { "startDate", Key::kStartDate },
        { "sharing", Key::kSharing },
        { "port", Key::kPort },
        { "spxAddress", Key::kSpxAddress },
        { "vendorName", Key::kVendorName },
        { "daemonPath", Key::kDaemonPath },
        { "vendorInfo", Key::kVendorInfo },
    };
    for (const auto& [keyName, key] : kKeys) {
        if (keyName == name)
            return key;
    }
    return Key::kUnknown;
}

std::optional<std::string_view>* TextMember(EntryInput& entry, Key key)
{
    switch (key) {
    case Key::kFeature:
        return &entry.feature;
    case Key::kCount:
        return &entry.count;
    case Key::kServerName:
        return &entry.serverName;
    case Key::kServerHostId:
        return &entry.serverHostId;
    case Key::kHostId:
        return &entry.hostId;
    case Key::kVersion:
        return &entry.version;
    case Key::kStartDate:
        return &entry.startDate;
    case Key::kPort:
        return &entry.port;
    case Key::kSpxAddress:
        return &entry.spxAddress;
    case Key::kVendorName:
        return &entry.vendorName;
    case Key::kDaemonPath:
        return &entry.daemonPath;
    case Key::kVendorInfo:
        return &entry.vendorInfo;
    default:
        return nullptr;
    }
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

struct CJsonLinesReader::Parser {
    od::parser parser;
    simdjson::padded_string lastLine; // the input's last line, which has no bytes after it
};

CJsonLinesReader::CJsonLinesReader(std::string_view input)
    : m_parser(std::make_unique<Parser>())
    , m_input(input)
{
}

CJsonLinesReader::~CJsonLinesReader() = default;

CJsonLinesReader::Result CJsonLinesReader::Next(EntryInput& entry, std::string& error)
{
    while (m_position < m_input.size()) {
        std::size_t end = m_input.find('\n', m_position);
        if (end == std::string_view::npos)
            end = m_input.size();
        const std::string_view line = m_input.substr(m_position, end - m_position);
        m_position = end + 1;
        ++m_lineNumber;
        if (!IsBlank(line))
            return ParseLine(line, entry, error);
    }
    return kEnd;
}

CJsonLinesReader::Result CJsonLinesReader::ParseLine(
    std::string_view line, EntryInput& entry, std::string& error)
{
    entry = EntryInput();

    // The parser reads a little past the end of the text; inside the input the
    // bytes of the next lines are there to be read.
    const std::size_t available = m_input.size() - std::size_t(line.data() - m_input.data());
    simdjson::padded_string_view text;
    if (available - line.size() >= simdjson::SIMDJSON_PADDING) {
        text = simdjson::padded_string_view(line.data(), line.size(), available);
    } else {
        m_parser->lastLine = simdjson::padded_string(line);
        text = m_parser->lastLine;
    }

    od::document document;
    od::json_type documentType;
    od::object object;
    if (auto failure = m_parser->parser.iterate(text).get(document)) {
        // The parser cannot have the memory for a very long line: that is no
        // fault of the line, and ends the run as running out of memory does.
        if (failure == simdjson::MEMALLOC)
            throw std::bad_alloc();
        error = std::string("malformed JSON: ") + simdjson::error_message(failure);
        return kError;
    }
    if (auto failure = document.type().get(documentType)) {
        error = std::string("malformed JSON: ") + simdjson::error_message(failure);
        return kError;
    }
    if (documentType != od::json_type::object || document.get_object().get(object)) {
        error = "malformed JSON: expected one object on the line";
        return kError;
    }

    std::uint32_t seen = 0;
    for (auto field : object) {
        std::string_view name;
        od::value value;
        if (auto failure = field.unescaped_key().get(name)) {
            error = std::string("malformed JSON: ") + simdjson::error_message(failure);
            return kError;
        }
        if (auto failure = field.value().get(value)) {
            error
                = "malformed JSON at key " + Quoted(name) + ": " + simdjson::error_message(failure);
            return kError;
        }
        const Key key = FindKey(name);
        if (key == Key::kUnknown) {
            error = "unknown key " + Quoted(name);
            return kError;
        }
        if (seen & (1u << unsigned(key))) {
            error = "key " + Quoted(name) + " given twice";
            return kError;
        }
        seen |= 1u << unsigned(key);

        od::json_type type;
        if (auto failure = value.type().get(type)) {
            error
                = "malformed JSON at key " + Quoted(name) + ": " + simdjson::error_message(failure);
            return kError;
        }

        if (key == Key::kType) {
            if (type == od::json_type::number) {
                std::int64_t number = -1;
                if (value.get_int64().get(number) || number < 0 || number > 3) {
                    error = "key \"type\": a number must be 0, 1, 2 or 3";
                    return kError;
                }
                entry.type = LicenseType(number);
                continue;
            }
            std::string_view word;
            if (type != od::json_type::string || value.get_string().get(word)) {
                error = "key \"type\": expected a string or a number";
                return kError;
            }
            entry.type = ParseLicenseType(word);
            if (!entry.type) {
                error = "key \"type\": unknown licence type " + Quoted(word)
                    + " (expected demo, floating, node-locked, run-anywhere or 0 to 3)";
                return kError;
            }
            continue;
        }

        if (key == Key::kExpiration && type == od::json_type::null) {
            if (value.is_null().error()) {
                error = "malformed JSON at key \"expiration\"";
                return kError;
            }
            entry.permanent = true;
            continue;
        }

        std::string_view string;
        if (type != od::json_type::string || value.get_string().get(string)) {
            error = "key " + Quoted(name) + ": expected a string"
                + (key == Key::kExpiration ? std::string(" or null") : std::string());
            return kError;
        }

        if (key == Key::kSharing) {
            const int choice = FindSharingChoice(string);
            if (choice < 0) {
                error = "key \"sharing\": unknown sharing rule " + Quoted(string)
                    + " (expected None, User, Host, User and Host or Site)";
                return kError;
            }
            entry.sharingChoice = choice;
        } else if (key == Key::kExpiration) {
            entry.expiration = string;
        } else {
            *TextMember(entry, key) = string;
        }
    }

    // Anything after the object makes the line malformed: the document then
    // still has a place to read from.
    if (!document.current_location().error()) {
        error = "malformed JSON: more after the object";
        return kError;
    }
    return kEntry;
}
