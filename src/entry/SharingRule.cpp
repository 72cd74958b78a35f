// Sharing rules: caption lookup and the sharing text of an entry.
#include "entry/SharingRule.h"

#include "license/LineSyntax.h"
#include "text/AsciiCase.h"

int FindSharingChoice(std::string_view caption)
{
    for (const SharingRow& row : kSharingTable) {
        if (EqualsIgnoringCase(row.caption, caption))
            return row.choice;
    }
    // -1 rather than 0, because 0 is the choice of the "None" row.
    return -1;
}

int MakeSharingText(int choice, std::string* text)
{
    if (text == nullptr)
        return 0;
    *text = kSharingPrefix;
    switch (choice) {
    case 1:
        *text += "U";
        break;
    case 2:
        *text += "H";
        break;
    case 3:
        *text += "UH";
        break;
    case 4:
        *text += "SITE";
        break;
    default:
        // Drops the prefix written above, so None (0) or an unknown choice gives the empty text;
        // the call still returns 1.
        text->clear();
        break;
    }
    return 1;
}
