// Opening a command's input and saying why it cannot be read.
#include "cli/CommandInput.h"

#include "text/Printable.h"

#include <ostream>

std::string InputName(std::string_view name)
{
    return name == "-" ? "standard input" : std::string(name);
}

std::optional<CInputText> OpenCommandInput(
    const std::string& name, std::istream& in, std::ostream& err)
{
    Result<CInputText> opened = OpenInput(name, in);
    if (opened)
        return std::move(*opened);
    err << "pellam-cli: cannot read " << (name == "-" ? InputName(name) : Quote(name)) << ": "
        << opened.reason() << '\n';
    return std::nullopt;
}
