// The profile rules: names without regard to case, the first match wins, defaults for what
// is missing, integers read as the profile functions read them, changes that keep the rest.

#include <gtest/gtest.h>

#include <string>

#include "profile/ProfileText.h"

using platform::profile::ProfileText;

namespace {

// Odd case, blanks, duplicate sections and keys, comments, quotes, CR LF line ends.
const char* const kOddFile =
    "; a comment = not a key\r\n"
    "orphan=before any section\r\n"
    "[Columns]\r\n"
    "  SIZE =  3  \r\n"
    "size=99\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Bare\r\n"
    "Empty=\r\n"
    "[ columns ]\r\n"
    "Size=77\r\n"
    "Later=only in the second section\r\n"
    "[Numbers]\n"
    "neg=-12\n"
    "lead=42abc\n"
    "none=abc\n"
    "blank=   \n"
    "huge=99999999999\n"
    "plus=+7\n";

}  // namespace

TEST(ProfileText, ReadsByTheProfileRules)
{
    const ProfileText text(kOddFile);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;  // null: missing
    };
    const Case cases[] = {
        {"columns", "size", "3"},            // names ignore case; the first key wins
        {"COLUMNS", "Size", "3"},
        {"Columns", "quoted", "  padded  "}, // quotes go, blanks inside stay
        {"Columns", "single", "x"},
        {"Columns", "half", "\"open"},
        {"Columns", "bare", ""},
        {"Columns", "empty", ""},
        {"Columns", "later", nullptr},       // only the first section of a name is read
        {"Columns", "orphan", nullptr},
        {"Columns", "; a comment", nullptr},
        {"Missing", "size", nullptr},
        {"Numbers", "missing", nullptr},
    };
    for (const Case& c : cases) {
        const auto value = text.value(c.section, c.key);
        if (c.expected) {
            ASSERT_TRUE(value.has_value()) << c.section << "/" << c.key;
            EXPECT_EQ(*value, c.expected) << c.section << "/" << c.key;
        } else {
            EXPECT_FALSE(value.has_value()) << c.section << "/" << c.key << " = " << *value;
        }
    }
    EXPECT_EQ(text.getString("Columns", "missing", "fallback"), "fallback");
    EXPECT_EQ(text.getString("Columns", "quoted", "", 4), "  pa");
    EXPECT_TRUE(text.hasSection("NUMBERS"));
    EXPECT_FALSE(text.hasSection("Nothing"));
    // Every header in file order, trimmed, duplicates too.
    EXPECT_EQ(text.sectionNames(), (std::vector<std::string>{"Columns", "columns", "Numbers"}));
}

TEST(ProfileText, ReadsIntegersAsTheProfileFunctionsDo)
{
    const ProfileText text(kOddFile);
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"neg", -12}, {"lead", 42}, {"none", 0}, {"blank", 5}, {"huge", 2147483647}, {"plus", 7}, {"missing", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.getInt("numbers", c.key, 5), c.expected) << c.key;
    EXPECT_EQ(text.getInt("Columns", "size", 0), 3);
}

TEST(ProfileText, ChangesKeepEveryOtherLine)
{
    ProfileText text("; head\n[One]\nA=1\n\n[two]\nb=2\n");
    EXPECT_TRUE(text.set("ONE", "a", "10"));    // the stored spelling stays
    EXPECT_TRUE(text.set("one", "C", "3"));     // after the section's last key, before the blank
    EXPECT_TRUE(text.set("Three", "d", "4"));   // a new section at the end
    EXPECT_EQ(text.text(), "; head\n[One]\nA=10\nC=3\n\n[two]\nb=2\n\n[Three]\nd=4\n");

    EXPECT_TRUE(text.removeKey("one", "a"));
    EXPECT_FALSE(text.removeKey("one", "a"));
    EXPECT_TRUE(text.removeSection("TWO"));
    EXPECT_FALSE(text.removeSection("two"));
    EXPECT_EQ(text.text(), "; head\n[One]\nC=3\n\n[Three]\nd=4\n");

    // What a line cannot hold is refused and changes nothing.
    const std::string before = text.text();
    EXPECT_FALSE(text.set("One", "k=ey", "v"));
    EXPECT_FALSE(text.set("One", "key", "two\nlines"));
    EXPECT_FALSE(text.set("One", "key", "cr\r"));
    EXPECT_FALSE(text.set("Sec]tion", "key", "v"));
    EXPECT_FALSE(text.set("", "key", "v"));
    EXPECT_FALSE(text.set("One", "", "v"));
    EXPECT_FALSE(text.set("One", ";key", "v"));
    EXPECT_EQ(text.text(), before);

    // Values keep '~', '=' and blanks inside.
    EXPECT_TRUE(text.set("One", "0", "1~Path~0~1~0~0~0"));
    EXPECT_TRUE(text.set("One", "eq", "a=b c"));
    EXPECT_EQ(text.value("one", "0"), "1~Path~0~1~0~0~0");
    EXPECT_EQ(text.value("one", "EQ"), "a=b c");
}
