// Sharing rules: caption lookup in any letter case and the entry's sharing text.
#include "entry/SharingRule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SharingRule, CaptionsAreFoundInAnyLetterCase)
{
    EXPECT_EQ(FindSharingChoice("None"), 0);
    EXPECT_EQ(FindSharingChoice("user"), 1);
    EXPECT_EQ(FindSharingChoice("HOST"), 2);
    EXPECT_EQ(FindSharingChoice("user AND host"), 3);
    EXPECT_EQ(FindSharingChoice("site"), 4);
    EXPECT_EQ(FindSharingChoice("User and  Host"), -1);
    EXPECT_EQ(FindSharingChoice(""), -1);
}

TEST(SharingRule, TextPerChoice)
{
    const char* expected[]
        = { "", "DUP_GROUP=U", "DUP_GROUP=H", "DUP_GROUP=UH", "DUP_GROUP=SITE", "" };
    for (int choice = 0; choice <= 5; ++choice) {
        std::string text = "old";
        EXPECT_EQ(MakeSharingText(choice, &text), 1);
        EXPECT_EQ(text, expected[choice]) << choice;
    }
    EXPECT_EQ(MakeSharingText(1, nullptr), 0);
}

} // namespace
