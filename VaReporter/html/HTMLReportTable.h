#pragma once

// A report table of the template reports. A report section of a template holds a table
// template, the "<REPORT_TABLE>" block; inside it "<TABLE_HEAD>" (one header cell),
// "<STARTROW>" (text before each row), "<REPEAT>" (one data cell) and "<ENDROW>" (text
// after each row). Cell templates hold "<ALIGN>" and "<CAPTION>", replaced at every
// occurrence. FillTable turns the table template into a table of the selected report's
// columns and all its rows, read from the reporter, or into a bold message when the report
// has no rows.
//
// Cell texts come from the scanned site: they are escaped before they enter the table and
// wrapped every 55 characters; the cells of the path column (page addresses) become links.

#include "TextOrResource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CError;
struct IReporter;

class CHTMLReportTable {
public:
    static constexpr std::size_t kWrapWidth = 55;
    static constexpr int kNoPathColumn = -1;

    // owner: the reporter whose selected report is written (not owned; must outlive the
    // table). siteString: the base of page addresses, shortened in the path column.
    CHTMLReportTable(IReporter& owner, std::string siteString);

    // Fills the section in place: with lastRowCount rows, its "<REPORT_TABLE>" block
    // becomes the table; with none, its first "#000000" becomes "#FFFFFF" and the message
    // stands in bold where the table was. The status is set good; a section without a table
    // block stays as it is (traced).
    void FillTable(std::string& section, CError& status, const TextOrResource& noRowsMessage, int lastRowCount);
    // The header cells (one per column, from the cell template) followed by "</tr>\r\n";
    // sets the alignments and the path column.
    std::string CreateTableHeader(std::string_view cellTemplate);
    // The row blocks of a table template: the text before each row, the text after each
    // row and the template of one cell.
    struct RowBlocks {
        std::string rowStart;
        std::string rowEnd;
        std::string cell;
    };
    // Cuts the "<STARTROW>", "<ENDROW>" and "<REPEAT>" blocks out of the table text, in this
    // order; cellPosition becomes the place of the "<REPEAT>" block (the end of the text
    // without one).
    static RowBlocks CutRowBlocks(std::string& table, std::size_t& cellPosition);
    // Cuts the row blocks out of the table text and returns the rows of the report; the
    // row position becomes the place of the "<REPEAT>" block.
    std::string GetTableValues(std::string& table, std::size_t& rowPosition);
    // A page address as shown: the site string's part replaced by ".../", the marker of
    // a global page rule dropped; "??" for an empty address. Not escaped.
    std::string CreateDisplayText(std::string_view address) const;

    // The column of page addresses, kept from one table to the next; kNoPathColumn at first.
    int PathColumn() const { return m_nPathColumn; }
    const std::string& SiteString() const { return m_sSiteString; }
    void SetSiteString(std::string siteString) { m_sSiteString = std::move(siteString); }
    // The alignment text ("left", "right" or "center" in double quotes) of a column of the
    // last header; left for a column it does not have.
    std::string_view AlignmentText(std::size_t column) const;

private:
    std::string CellValue(std::size_t column, const std::string& text) const;

    IReporter& m_owner;
    std::string m_sSiteString;
    int m_nPathColumn = kNoPathColumn;
    std::vector<std::int32_t> m_alignments;
};
