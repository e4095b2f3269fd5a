/*
 * Checks how link values are found in the raw text of a tag: the position of the equals sign, the
 * value in plain and decoded form, its offsets, and the link on an image map line. The parsers
 * look for the same "=" first, so text with two words before it fails in each of them. Errors are
 * returned in a CError record, while the span and map functions signal a missing value by
 * returning 0.
 */
#include <gtest/gtest.h>

#include "Error.h"
#include "LinkAttribute.h"

#include <string>

namespace {

constexpr std::size_t kNone = std::string::npos;

TEST(LinkTextAttribute, FindAttributeEqualsAllowsOneWordBeforeIt)
{
    // Offsets count bytes, not characters: the accented letter takes two, so with the "t" after it
    // the "=" stands at 3.
    const struct {
        const char* text;
        std::size_t expected;
    } rows[] = {
        {"href=x", 4},
        {"href = 'x'", 5},
        {"  href=x", 6},
        {"\xC3\xA9t=1", 3},       // bytes from 128 on belong to words
        {"class x href=y", kNone},  // an "=" of a later attribute
        {"a\tb=c", kNone},         // a tab separates words as a blank does
        {"href", kNone},
        {"", kNone},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FindAttributeEquals(row.text), row.expected) << row.text;
    }
}

TEST(LinkTextAttribute, ParsePrimaryLinkTakesQuotedAndUnquotedValues)
{
    // A quoted value runs to the matching quote, so the other kind of quote may stand inside it;
    // an unquoted one ends at a blank or ">". Outer blanks are trimmed from the value but stay in
    // the text. A line break before the value also stays, as only those inside it are deleted.
    const struct {
        const char* text;
        const char* value;
        const char* textAfter;  // control characters of the value are deleted from the text
    } rows[] = {
        {"href = 'a b.htm'", "a b.htm", "href = 'a b.htm'"},
        {"href=a.htm title=x", "a.htm", "href=a.htm title=x"},
        {"href=\"a.htm\">", "a.htm", "href=\"a.htm\">"},
        {"href=a.htm>rest", "a.htm", "href=a.htm>rest"},
        {"href=\" a.htm \"", "a.htm", "href=\" a.htm \""},
        {"href=\"a\tb\r\n.htm\" x", "ab.htm", "href=\"ab.htm\" x"},
        {"href=\"it's.htm\"", "it's.htm", "href=\"it's.htm\""},
        {"href='unclosed", "unclosed", "href='unclosed"},
        {"href=\n  x.htm", "x.htm", "href=\n  x.htm"},
    };
    for (const auto& row : rows) {
        // The parser edits the text it is given, so every row works on a copy.
        std::string text = row.text;
        std::string value = "previous";
        CError error;
        parse_primary_link(value, text, error);
        EXPECT_TRUE(error.is_ok()) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_EQ(text, row.textAfter) << row.text;
    }
}

TEST(LinkTextAttribute, ParsePrimaryLinkReportsMalformedAttributes)
{
    // The record keeps the code and the detail; which report it was shows in the value:
    // untouched without an "=", emptied without an opening character.
    const struct {
        const char* text;
        const char* valueAfter;
    } rows[] = {
        {"class x href=y", "previous"},
        {"href", "previous"},
        {"href=  >", ""},
        {"href=", ""},
    };
    for (const auto& row : rows) {
        std::string text = row.text;
        std::string value = "previous";
        CError error;
        parse_primary_link(value, text, error);
        EXPECT_EQ(error.code_of(), CError::HTML_SYNTAX_ERROR) << row.text;
        EXPECT_EQ(error.text4_of(), "UNKNOWN");
        EXPECT_EQ(value, row.valueAfter) << row.text;

        // The decoded form empties its value in all four rows, unlike the plain form, which leaves
        // the old value when there is no "=".
        std::string decoded = "previous";
        CError decodedError;
        ParsePrimaryLinkDecoded(decoded, row.text, decodedError);
        EXPECT_EQ(decodedError.code_of(), CError::HTML_SYNTAX_ERROR) << row.text;
        EXPECT_EQ(decoded, "") << row.text;
    }
}

TEST(LinkTextAttribute, ParsePrimaryLinkDecodedRunsToAQuoteAndDecodes)
{
    // Without an opening quote the value does not stop at blanks or ">", so "a b.htm>" is taken
    // whole. Entities and percent codes are both decoded, except "&#0;", which stays as written
    // and so puts no zero byte into the value.
    const struct {
        const char* text;
        const char* value;
    } rows[] = {
        {"href=a b.htm>", "a b.htm>"},
        {"href='a&amp;b%20c.htm'", "a&b c.htm"},
        {"href=\"a\tb.htm\" title='x'", "ab.htm"},
        {"href = \" x.htm \"", "x.htm"},
        {"href=\"&#65;&#0;\"", "A&#0;"},
    };
    for (const auto& row : rows) {
        std::string value;
        CError error;
        ParsePrimaryLinkDecoded(value, row.text, error);
        EXPECT_TRUE(error.is_ok()) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
}

TEST(LinkTextAttribute, AttributeValueSpanGivesOffsetsFromTheEquals)
{
    // Both offsets count from the "=", which is 0. In the first row the opening quote is at 1,
    // "a.htm" fills 2 to 6 and the closing quote is at 7. In the second the blank takes 1, so the
    // value covers 2 to 6.
    const struct {
        const char* text;
        int opening;  // -1: not stored
        int last;
    } rows[] = {
        {"href=\"a.htm\" x", 1, 7},  // the closing quote
        {"href = a.htm x", 2, 6},    // the last character before the blank
        {"href=a.htm", 1, 5},        // the text's last character
        {"href='abc", 1, 4},         // not closed: the text's last character
        {"href=a>b c", 1, 3},        // ">" does not end it, a blank does
        {"href", -1, 0},
        {"href=  ", -1, 0},
        {"class x href=y", -1, 0},
    };
    for (const auto& row : rows) {
        // The start value survives when no value is found, which tells "not stored" apart from a
        // real offset.
        int opening = -1;
        EXPECT_EQ(AttributeValueSpan(row.text, &opening), row.last) << row.text;
        EXPECT_EQ(opening, row.opening) << row.text;
        // The pointer for the opening offset may be left out without changing the result.
        EXPECT_EQ(AttributeValueSpan(row.text), row.last) << row.text;
    }
}

TEST(LinkTextAttribute, ParseMapLinkFindsTheLinkAfterTheCoordinates)
{
    // The offset is where the link starts in the raw line: "rect " takes 5 bytes and each "(1,2) "
    // group 6, so the link begins at 5 + 6 + 6 = 17. Text after the link is ignored.
    const struct {
        const char* line;
        const char* link;
        int offset;
    } rows[] = {
        {"default http://h/x.htm", "http://h/x.htm", 8},
        {"rect (1,2) (3,4) a%20b.htm extra", "a b.htm", 17},
        {"poly\t1,2\tb.htm", "b.htm", 9},
        {"rect 1,2,3,4a.htm", "", 0},  // the link must follow a blank
        {"rect 1,2,3,4", "", 0},       // the line ends first
        {"default", "", 0},
        {"", "", 0},
    };
    for (const auto& row : rows) {
        std::string link = "previous";
        CError error;
        // A line without a link is no error: it returns 0 and empties the link. As a link has to
        // follow a shape word, 0 cannot be a real offset.
        EXPECT_EQ(parse_map_link(link, row.line, error), row.offset) << row.line;
        EXPECT_EQ(link, row.link) << row.line;
        EXPECT_TRUE(error.is_ok());
    }
}

}  // namespace
