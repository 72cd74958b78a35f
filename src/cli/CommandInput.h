// The input file a command reads: named on its command line, or "-" for
// standard input.
#pragma once

#include "io/FileRead.h"

#include <iosfwd>
#include <optional>
#include <string>

// Opens `name` as OpenInput does, with `in` standing for "-". When it cannot
// be read, says why on `err` ("pellam-cli: cannot read "NAME": reason") and
// gives no input.
std::optional<CInputText> OpenCommandInput(
    const std::string& name, std::istream& in, std::ostream& err);
