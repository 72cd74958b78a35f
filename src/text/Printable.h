// How a text from outside the program (a file's words, a key of an input, a
// file name, a stored value) is shown in a message: whatever it holds, it
// can neither move the cursor, retitle or clear the terminal, nor pass for a
// second line of the message.
#pragma once

#include <string>
#include <string_view>

// Appends `text` with every control character written as an escape (`\t`,
// `\n`, `\r`, or `\x1b` for the others, DEL and the C1 controls U+0080 to
// U+009F included) and every byte that is not part of well-formed UTF-8 as
// `\xHH`. Everything else, other scripts included, stands as it is.
void AppendPrintable(std::string& out, std::string_view text);

// The same as a new text.
std::string Printable(std::string_view text);

// `text` made printable, in double quotes: how messages name a value.
std::string Quote(std::string_view text);
