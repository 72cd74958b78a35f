// The licence sharing rules of the Advanced page and the text each one adds
// to a Floating entry.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct SharingRow {
    int choice;
    std::string_view caption;
};

// In the order the captions are looked up; "None" comes last.
inline constexpr std::array<SharingRow, 5> kSharingTable = { {
    { 1, "User" },
    { 2, "Host" },
    { 3, "User and Host" },
    { 4, "Site" },
    { 0, "None" },
} };

// The captions in the order of the radio buttons, left to right, by choice.
inline constexpr std::array<std::string_view, 5> kSharingCaptions
    = { "None", "User", "Host", "User and Host", "Site" };

// The choice of the first row whose caption equals `caption` in any letter
// case, or -1 when no row matches.
int FindSharingChoice(std::string_view caption);

// "DUP_GROUP=" followed by U, H, UH or SITE for choices 1 to 4; the empty text
// for any other choice. Returns 0 when no text is given, 1 otherwise.
int MakeSharingText(int choice, std::string* text);
