// The text of a failure with its place.
#include "io/Result.h"

#include "text/Printable.h"

std::string FailureText(const Failure& failure)
{
    std::string text;
    // With a file, the compiler form: each part ends in a colon, and a column is shown only after
    // a line, such as "a.lic:3:7: reason".
    if (!failure.file.empty()) {
        AppendPrintable(text, failure.file);
        text += ':';
        if (failure.line) {
            text += std::to_string(failure.line) + ':';
            if (failure.column)
                text += std::to_string(failure.column) + ':';
        }
        text += ' ';
    } else if (failure.line) {
        text += "line " + std::to_string(failure.line);
        if (failure.column)
            text += ", column " + std::to_string(failure.column);
        text += ": ";
    }
    text += failure.reason;
    return text;
}
