// The input file a command reads: named on its command line, or "-" for
// standard input.
#pragma once

#include "io/FileRead.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// How messages name the input `name`: "standard input" for "-", the name as
// given otherwise.
std::string InputName(std::string_view name);

// Opens `name` as OpenInput does, with `in` standing for "-". When it cannot
// be read, says why on `err` ("pellam-cli: cannot read "NAME": reason") and
// gives no input.
std::optional<CInputText> OpenCommandInput(
    const std::string& name, std::istream& in, std::ostream& err);
