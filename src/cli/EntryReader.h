// A source of licence entries for `make`: a JSON Lines or a CSV input.
#pragma once

#include "entry/EntryInput.h"
#include "io/Result.h"
#include "text/Printable.h"

#include <cstddef>
#include <string>
#include <string_view>

class IEntryReader {
public:
    virtual ~IEntryReader() = default;

    // Reads the next entry into `entry`: true when one was read, false at the
    // end of the input, or a failure that names its place (the input's name,
    // line and column). An input that cannot be read as its kind fails as
    // bad input; a value that no entry can have fails as a refusal. The
    // texts of `entry` live until the next call.
    virtual Result<bool> Next(EntryInput& entry) = 0;

    // Where the entry last read starts, for messages about it:
    // "customers.csv:3", or "line 3" for an input without a name.
    virtual std::string Where() const = 0;
};

// How a reader names its place in messages: "NAME:LINE" with the name made
// printable, or "line LINE" when the input has no name.
inline std::string InputPlaceText(std::string_view name, std::size_t line)
{
    if (name.empty())
        return "line " + std::to_string(line);
    std::string text;
    AppendPrintable(text, name);
    text += ':';
    text += std::to_string(line);
    return text;
}

// `failure` placed at `line` and `column` (0 when none) of the input `name`.
inline Failure AtInputPlace(
    Failure failure, std::string_view name, std::size_t line, std::size_t column)
{
    failure.file = name;
    failure.line = line;
    failure.column = column;
    return failure;
}
