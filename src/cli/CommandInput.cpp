// Opening a command's input and saying why it cannot be read.
#include "cli/CommandInput.h"

#include <ostream>

std::optional<CInputText> OpenCommandInput(
    const std::string& name, std::istream& in, std::ostream& err)
{
    Result<CInputText> opened = OpenInput(name, in);
    if (opened)
        return std::move(*opened);
    err << "pellam-cli: cannot read ";
    if (name == "-")
        err << "standard input";
    else
        err << '"' << name << '"';
    err << ": " << opened.reason() << '\n';
    return std::nullopt;
}
