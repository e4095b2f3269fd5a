/*
 * Checks the functions that decode and encode character references, percent escapes and quotes in
 * link text. The table tests copy each input into a string, since the functions change their
 * argument in place, and compare the whole result. Where a function has a Std variant, the same
 * rows go through both, so the two have to agree. The mapped decoder is checked for its offsets as
 * well as for its text.
 */
#include <gtest/gtest.h>

#include "LinkTextCoding.h"

#include <string>
#include <vector>

namespace {

struct Conversion {
    const char* input;
    const char* expected;
};

TEST(LinkTextCoding, UnescapeLinkTextDecodesEntitiesEscapesAndQuotes)
{
    // Decoded output is not decoded again: in "&#38;#65;" the reference gives "&", and the "&#65;"
    // that now stands there is left alone. For "%4z" the value is 4 * 16 + 0 = 64, which is "@".
    const Conversion rows[] = {
        {"&#65;&#066;&amp;&lt;", "AB&&lt;"},     // only the two reference lengths, amp and quot
        {"a%2Fb%zz", "a/b%zz"},                 // "%" not followed by a digit stays
        {"%A0", "%A0"},
        {"%4z", "@"},                           // a non-hexadecimal second character counts as 0
        {"%4", "%4"},                           // too short to be an escape
        {"\"quoted\"", "quoted"},
        {"\"", "\""},
        {"&quot;x&quot;", "x"},                 // quotes that entities produced are stripped too
        {"&amp;amp;", "&amp;"},                 // each entity decoded once
        {"&#38;#65;", "&#65;"},
        {"a&b&c;", "a&b&c;"},
        {"&#9;", "&#9;"},                       // one digit is no reference here
        {"&#233;", "\xC3\xA9"},                 // from 128 on in UTF-8
        {"plain/path.htm", "plain/path.htm"},
    };
    for (const Conversion& row : rows) {
        std::string text = row.input;
        UnescapeLinkText(text);
        EXPECT_EQ(text, row.expected) << row.input;
        std::string standard = row.input;
        UnescapeLinkTextStd(standard);
        EXPECT_EQ(standard, row.expected) << row.input;
    }
}

TEST(LinkTextCoding, UnescapeLinkTextNeverProducesNulBytes)
{
    // Zero and non-decimal references and zero escapes stay as they are.
    for (const char* input : {"%00", "a%0zb", "&#0;", "&#00;", "&#000;", "&#x41;", "&#x4;", "&#-1;", "&# 9;"}) {
        std::string text = input;
        UnescapeLinkText(text);
        EXPECT_EQ(text, input);
        EXPECT_EQ(text.find('\0'), std::string::npos) << input;
    }
}

TEST(LinkTextCoding, MappedUnescapeTellsWhereEachCharacterCameFrom)
{
    std::string decoded;
    std::vector<std::size_t> offsets;
    UnescapeLinkTextMapped("a&amp;b%20c", decoded, offsets);
    EXPECT_EQ(decoded, "a&b c");
    // Entry i is where character i begins in the input, and one more entry marks the end, so
    // character i came from offsets[i] up to offsets[i + 1]. The "&" spans 1 to 6, the blank spans
    // 7 to 10, and 11 is the input length.
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 6, 7, 10, 11}));

    // Stripped outer quotes: the span of the text between them.
    UnescapeLinkTextMapped("\"x&#65;\"", decoded, offsets);
    EXPECT_EQ(decoded, "xA");
    // The last entry is 7, the position of the closing quote, not the input length 8.
    EXPECT_EQ(offsets, (std::vector<std::size_t>{1, 2, 7}));

    UnescapeLinkTextMapped("", decoded, offsets);
    EXPECT_EQ(decoded, "");
    // Empty input still yields the end entry; the results of the previous call must be gone from
    // both outputs.
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0}));
}

TEST(LinkTextCoding, HexValueCountsOtherCharactersAsZero)
{
    EXPECT_EQ(HexValue("ff"), 255u);
    EXPECT_EQ(HexValue("A0"), 160u);
    // 1 * 16 + 0 for the "g": the bad digit still takes up a place.
    EXPECT_EQ(HexValue("1g"), 16u);
    EXPECT_EQ(HexValue("7FFFFFFF"), 0x7FFFFFFFu);
    EXPECT_EQ(HexValue(""), 0u);
}

TEST(LinkTextCoding, PercentEncodingOfSingleCharacters)
{
    struct Row {
        const char* input;
        char character;
        int wholeText;
        const char* expected;
    };
    // With wholeText 0 the encoding stops at the first "?", so a query keeps its blanks; with 1 it
    // runs to the end. The \xE9 row needs the byte taken as unsigned, as it is negative where char
    // is signed.
    const Row rows[] = {
        {"a b?c d", ' ', 0, "a%20b?c d"},
        {"a b?c d", ' ', 1, "a%20b?c%20d"},
        {"say \"hi\"", '"', 1, "say %22hi%22"},
        {"x\xE9y", '\xE9', 0, "x%e9y"},
        {"?only query", ' ', 0, "?only query"},
        {"", ' ', 1, ""},
    };
    for (const Row& row : rows) {
        std::string text = row.input;
        PercentEncodeChar(text, row.character, row.wholeText);
        EXPECT_EQ(text, row.expected) << row.input;
        std::string standard = row.input;
        PercentEncodeCharStd(standard, row.character, row.wholeText);
        EXPECT_EQ(standard, text);
    }

    std::string tag = "it's a&b?x y&z";
    PercentEncodeTagChars(tag);
    // The apostrophe, blank and "&" before the "?" are encoded; the same characters after it stay.
    EXPECT_EQ(tag, "it%27s%20a%26b?x y&z");
}

TEST(LinkTextCoding, PercentDecodeCharUndoesOnlyItsOwnCode)
{
    const struct {
        const char* input;
        char character;
        const char* expected;
    } rows[] = {
        {"a%20b%20", ' ', "a b "},
        {"a%2fb", '/', "a/b"},
        {"a%2Fb", '/', "a%2Fb"},  // upper-case digits are not what PercentEncodeChar writes
        {"%2520", ' ', "%2520"},
        {"%00", '\0', "%00"},
    };
    for (const auto& row : rows) {
        std::string text = row.input;
        PercentDecodeChar(text, row.character);
        EXPECT_EQ(text, row.expected) << row.input;
    }
}

TEST(LinkTextCoding, PercentEncodeSpecialsAndPlusToSpace)
{
    // The "%" of the input becomes %25 once, while the percent signs written for the other
    // characters must not be encoded in turn.
    const Conversion rows[] = {
        {"100% & more", "100%25%20%26%20more"},
        {"a+b#c'd\"", "a%2Bb%23c%27d%22"},
        {"plain", "plain"},
    };
    for (const Conversion& row : rows) {
        std::string text = row.input;
        PercentEncodeSpecials(text);
        EXPECT_EQ(text, row.expected) << row.input;
    }

    std::string text = "a+b++c";
    PlusToSpace(text);
    EXPECT_EQ(text, "a b  c");
}

}  // namespace
