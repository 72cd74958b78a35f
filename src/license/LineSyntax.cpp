// Reading the words of the licence-file line syntax.
#include "license/LineSyntax.h"

#include "text/AsciiCase.h"

std::optional<LicenseType> FindLicenseTypeWord(std::string_view word)
{
    for (std::size_t i = 0; i < kLicenseTypeWords.size(); ++i) {
        if (EqualsIgnoringCase(word, kLicenseTypeWords[i]))
            return LicenseType(i);
    }
    return std::nullopt;
}
