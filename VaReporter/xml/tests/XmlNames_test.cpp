// Column titles as element names and texts made safe for XML.

#include "XmlCheck.h"
#include "XmlNames.h"

#include "ColumnInfoArray.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportXmlName, FollowsTheNamingRuleAndAlwaysGivesAValidName)
{
    // Each character that is not allowed becomes one underscore, so two in a row give two. A
    // character that is allowed but cannot come first is kept behind an added underscore: "404
    // Errors" becomes "_404_Errors". " lead" needs no extra one, since its replaced space is
    // already a valid start.
    const std::pair<std::string, std::string> cases[] = {
        {"Content Type", "Content_Type"},
        {"File.Size", "File_Size"},
        {"404 Errors", "_404_Errors"},
        {"1.5", "_1_5"},
        {"Title", "Title"},
        {"og:title", "og_title"},
        {"a&b<c>\"d'", "a_b_c__d_"},
        {"-dash", "_-dash"},
        {"tab\there", "tab_here"},
        {"", "_"},
        {" lead", "_lead"},
        {"Größe", "Größe"},
        {std::string("bad\xff" "byte"), "bad_byte"},
        {"\xCC\x81" "x", "_\xCC\x81" "x"},  // a combining mark cannot start a name
    };
    for (const auto& [title, name] : cases) {
        EXPECT_EQ(ReportXmlName(title), name) << title;
        // Using the name as an empty element lets xmllint confirm it independently of the expected
        // strings.
        EXPECT_EQ(reportxml_test::XmllintErrors("<" + name + "/>"), "") << title;
    }
}

TEST(ReportCellNames, NamesTheSelectedColumnsInDisplayOrder)
{
    // The last argument sets the order: 0, 2, 3 and 1 put "2nd.level" before "Content Type". The
    // column whose second argument is false is left out.
    ColumnInfoArray columns;
    columns.add(ColumnInfo("URL", true, 0, true, false, 0, 0));
    columns.add(ColumnInfo("Content Type", true, 5, false, false, 0, 2));
    columns.add(ColumnInfo("Hidden one", false, 6, false, true, 0, 3));
    columns.add(ColumnInfo("2nd.level", true, 7, false, false, 0, 1));
    EXPECT_EQ(ReportCellNames(columns), (std::vector<std::string> {"URL", "_2nd_level", "Content_Type"}));
    EXPECT_TRUE(ReportCellNames(ColumnInfoArray()).empty());
}

TEST(XmlSafeText, ReplacesWhatXmlForbidsAndKeepsTheRest)
{
    // Malformed UTF-8 gives one U+FFFD (EF BF BD) per byte, so the three surrogate bytes give
    // three, while the well-formed but forbidden U+FFFE gives one. Markup characters pass
    // unchanged, so escaping them is not done here. The explicit length 5 keeps the text after the
    // embedded zero.
    const std::pair<std::string, std::string> cases[] = {
        {"plain <text> & more", "plain <text> & more"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
        {"bell\x07", "bell\xEF\xBF\xBD"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},                    // Latin-1 byte, no UTF-8
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // an overlong "/"
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},                  // U+FFFE
        {"日本語 😀", "日本語 😀"},
        {"cut \xE6\x97", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [text, safe] : cases)
        EXPECT_EQ(XmlSafeText(text), safe) << text;
}

}  // namespace
