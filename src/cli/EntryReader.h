// A source of licence entries for `make`: a JSON Lines or a CSV input.
#pragma once

#include "form/EntryInput.h"
#include "io/Result.h"

#include <string>

class IEntryReader {
public:
    virtual ~IEntryReader() = default;

    // Reads the next entry into `entry`: true when one was read, false at the
    // end of the input, or a failure saying what is wrong with the input. The
    // texts of `entry` live until the next call.
    virtual Result<bool> Next(EntryInput& entry) = 0;

    // Where the entry last read stands, for messages: "line 3".
    virtual std::string Where() const = 0;
};
