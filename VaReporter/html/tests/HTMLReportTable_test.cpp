// Report tables of the template reports: templates and report data to their expected HTML,
// the header, the path column and its display text, alignments, escaping and line breaks.

#include "HTMLReportTable.h"

#include "Error.h"
#include "FixedReportRows.h"
#include "TemplateText.h"

#include <gtest/gtest.h>

namespace {

using Column = CFixedReportRows::Column;
using Rows = std::vector<std::vector<std::string>>;

// A table template of the usual shape, between text before and after it.
const std::string kTable = "<REPORT_TABLE><table><tr><TABLE_HEAD><th align=<ALIGN>><CAPTION></th></TABLE_HEAD>"
                           "<STARTROW><tr></STARTROW><REPEAT><td align=<ALIGN>><CAPTION></td></REPEAT>"
                           "<ENDROW></tr>\r\n</ENDROW></table></REPORT_TABLE>";

// Runs one FillTable on a copy of the section and returns the result. Reporter and table are new
// for each call, so no path column carries over from one case to the next. The row count comes
// from the rows themselves, so an empty list takes the path that writes the message.
std::string Filled(std::string section, const std::vector<Column>& columns, const Rows& rows,
                   const std::string& site = "http://site/")
{
    CFixedReportRows reporter(columns, rows);
    CHTMLReportTable table(reporter, site);
    CError status;
    // The status starts with an error entry, so the check after FillTable shows that the call
    // reset it and did not merely leave it alone.
    status.set(80, "UNKNOWN", "UNKNOWN", "UNKNOWN");
    table.FillTable(section, status, "No rows.", static_cast<int>(rows.size()));
    EXPECT_TRUE(status.is_ok());
    return section;
}

// Repeats a whole piece, where the string constructor can repeat only a single byte; the
// multi-byte cases need this.
std::string Repeat(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(HTMLReportTable, TemplatesAndDataGiveTheirTables)
{
    // One character of two bytes in UTF-8, so a wrap that counted bytes would give other results
    // than one that counts characters.
    const std::string e = "\xC3\xA9";
    const std::vector<Column> name = {{"Name", 0, 0}};
    // The caption URL Path makes the first column the path column, and its required value of 1
    // adds the asterisk expected in the header.
    const std::vector<Column> pathAndSize = {{"URL Path", 0, 1}, {"Size", 1, 0}};
    struct Case {
        const char* what;
        std::string section;
        std::vector<Column> columns;
        Rows rows;
        std::string result;
    };
    // Three rows exceed the reporter's batch limit of 2, so the case with a, b and c also proves
    // that reading goes on after the first batch. In the wrap case 54 letters and one two-byte
    // character fill the 55 places before the break. In the long path cell the dots and slash take
    // 4 places, leaving 51 of the 60 characters for the first line, while the link target stays
    // unbroken. Those two templates have no header block, so no header text appears, yet the path
    // column is still recognised.
    const Case cases[] = {
        {"table at the start of the section", kTable + "after", name, {{"a"}},
         "<table><tr><th align=\"left\">Name</th></tr>\r\n<tr><td align=\"left\">a</td></tr>\r\n</table>after"},
        {"table at the end of the section", "before" + kTable, name, {{"a"}, {"b"}, {"c"}},
         "before<table><tr><th align=\"left\">Name</th></tr>\r\n<tr><td align=\"left\">a</td></tr>\r\n"
         "<tr><td align=\"left\">b</td></tr>\r\n<tr><td align=\"left\">c</td></tr>\r\n</table>"},
        // The row blocks nest inside the table block; a cell template repeats its tags.
        {"nested blocks, repeated cell tags",
         "<REPORT_TABLE><TABLE_HEAD>[<CAPTION>|<CAPTION>]</TABLE_HEAD><STARTROW>{</STARTROW>"
         "<REPEAT>(<ALIGN><CAPTION><CAPTION>)</REPEAT><ENDROW>}</ENDROW></REPORT_TABLE>",
         {{"A", 2, 0}, {"B", 1, 0}}, {{"x", "y"}},
         "[A|A][B|B]</tr>\r\n{(\"center\"xx)(\"right\"yy)}"},
        {"no rows", "<td bgcolor=#000000>" + kTable + "</td>#000000", name, {},
         "<td bgcolor=#FFFFFF><strong>No rows.</strong></td>#000000"},
        {"section without a table", "<p>text</p>", name, {{"a"}}, "<p>text</p>"},
        {"missing row blocks", "<REPORT_TABLE><TABLE_HEAD><CAPTION>;</TABLE_HEAD><REPEAT><CAPTION>,</REPEAT></REPORT_TABLE>",
         name, {{"a"}, {"b"}}, "Name;</tr>\r\na,b,"},
        // Cell texts of the site: escaped, and a cell text that holds a tag is no tag.
        {"cells holding tags and markup", kTable, {{"<CAPTION>", 0, 0}}, {{"<ALIGN><script>&"}},
         "<table><tr><th align=\"left\">&#60;CAPTION&#62;</th></tr>\r\n"
         "<tr><td align=\"left\">&#60;ALIGN&#62;&#60;script&#62;&#38;</td></tr>\r\n</table>"},
        {"path column: link and display text", kTable, pathAndSize, {{"http://site/a b.htm", "10"}},
         "<table><tr><th align=\"left\">URL Path*</th><th align=\"right\">Size</th></tr>\r\n"
         "<tr><td align=\"left\"><a href = \"http://site/a%20b.htm\">.../a b.htm</a></td>"
         "<td align=\"right\">10</td></tr>\r\n</table>"},
        // Multi-byte text at the 55-character boundary: the break follows the whole character.
        {"multi-byte text at the wrap width", "<REPORT_TABLE><REPEAT><CAPTION></REPEAT></REPORT_TABLE>", name,
         {{std::string(54, 'a') + e + e + "'"}}, std::string(54, 'a') + e + "<br>" + e + "&#39;"},
        {"long path cell", "<REPORT_TABLE><REPEAT><CAPTION></REPEAT></REPORT_TABLE>", {{"Path", 0, 0}},
         {{"http://site/" + Repeat(e, 60)}},
         "<a href = \"http://site/" + Repeat(e, 60) + "\">.../" + Repeat(e, 51) + "<br>" + Repeat(e, 9) + "</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filled(c.section, c.columns, c.rows), c.result) << c.what;
}

TEST(HTMLReportTable, HeaderSetsAlignmentsAndTheLastPathColumn)
{
    // Page path and PATH both count as path columns, whatever their case, and the later one wins,
    // hence the expected index 2. Alignment 7 is no known code and falls back to left.
    CFixedReportRows reporter({{"Page path", 1, 0}, {"Title", 2, 1}, {"PATH", 7, 0}}, {});
    CHTMLReportTable table(reporter, "http://site/");
    EXPECT_EQ(table.PathColumn(), CHTMLReportTable::kNoPathColumn);
    EXPECT_EQ(table.CreateTableHeader("<th align=<ALIGN>><CAPTION></th>"),
              "<th align=\"right\">Page path</th><th align=\"center\">Title*</th><th align=\"left\">PATH</th></tr>\r\n");
    EXPECT_EQ(table.PathColumn(), 2);

    // Columns that cannot be read: no header, left-aligned cells, the path column kept.
    reporter.fieldsResult = E_FAIL;
    EXPECT_EQ(table.CreateTableHeader("<th><CAPTION></th>"), "");
    // The failed read must not reset the index, since it is kept from one table to the next.
    EXPECT_EQ(table.PathColumn(), 2);
}

TEST(HTMLReportTable, FailingColumnsStillWriteTheRows)
{
    // The row has two cells for one column, and both are expected in the output: the cells written
    // follow the row, not the column list.
    CFixedReportRows reporter({{"Name", 1, 0}}, {{"a", "b"}});
    reporter.fieldsResult = E_FAIL;
    CHTMLReportTable table(reporter, "http://site/");
    std::string section = kTable;
    CError status;
    table.FillTable(section, status, "none", 1);
    // The header text is empty, including its closing row tag, so the template's own opening row
    // tag stands directly before that of the first row. The column's right alignment was never
    // read, so both cells are left-aligned.
    EXPECT_EQ(section, "<table><tr><tr><td align=\"left\">a</td><td align=\"left\">b</td></tr>\r\n</table>");
}

TEST(HTMLReportTable, DisplayTextOfPageAddresses)
{
    // Display texts depend on the site string and the address alone, so a reporter without data is
    // enough.
    CFixedReportRows reporter({}, {});
    struct Case {
        std::string site;
        std::string address;
        std::string shown;
    };
    // An address that is the site itself is shown in full, since shortening would leave nothing to
    // read. The global marker goes before the site part is shortened, and a marker without a colon
    // leaves an empty text. A lone slash becomes the site string with exactly one slash at its
    // end, also where the site string ends in a backslash.
    const Case cases[] = {
        {"http://site/", "http://site/dir/a.htm", ".../dir/a.htm"},
        {"http://site/", "http://site/", "http://site/"},
        // The site string without its last character matches too.
        {"http://site/", "http://site", "http://site"},
        {"http://site/", "http://other/a.htm", "http://other/a.htm"},
        {"http://site", "http://site/a.htm", ".../a.htm"},
        {"http://site/", "GLOBAL :http://site/a.htm", ".../a.htm"},
        {"http://site/", "GLOBAL x", ""},
        {"http://site", "/", "http://site/"},
        {"C:\\site\\", "/", "C:\\site/"},
        {"http://site/", "/x.htm", ".../x.htm"},
        {"http://site/", "", "??"},
    };
    for (const Case& c : cases) {
        // The site string is part of the table's state, so each case gets a table of its own; the
        // reporter can be shared.
        CHTMLReportTable table(reporter, c.site);
        EXPECT_EQ(table.CreateDisplayText(c.address), c.shown) << c.site << " " << c.address;
    }
}

}  // namespace
