// The report tables of the template reports: header cells from the reporter's columns, one
// row per report row, or a bold message when the report has none.

#include "HTMLReportTable.h"

#include "Error.h"
#include "RuntimeScope.h"
#include "TemplateText.h"
#include "TextMatch.h"
#include "VaReporterLib.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <utility>

namespace {

// Rows asked of the reporter per call.
constexpr int kRowBatch = 256;

// Puts both texts in as they are, so the caption must already be escaped and the alignment must
// bring its own quotes. An empty template gives an empty cell.
std::string FilledCell(std::string_view cellTemplate, std::string_view alignment, std::string_view caption)
{
    std::string cell(cellTemplate);
    CTemplateText::ReplaceTags(cell, {{"<ALIGN>", std::string(alignment), true},
                                      {"<CAPTION>", std::string(caption), true}});
    return cell;
}

}  // namespace

CHTMLReportTable::CHTMLReportTable(IReporter& owner, std::string siteString)
    : m_owner(owner), m_sSiteString(std::move(siteString))
{
}

// Cuts the table block out of the section, fills it apart and puts it back at the same position.
// Without such a block the section stays as it is and only a runtime warning tells of it.
void CHTMLReportTable::FillTable(std::string& section, CError& status, const TextOrResource& noRowsMessage,
                                 int lastRowCount)
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::FillTable()");
    status.clear();
    std::string table;
    std::size_t tablePosition = 0;
    if (!CTemplateText::ExtractSection(section, table, tablePosition, "<REPORT_TABLE>", "</REPORT_TABLE>")) {
        RuntimeWarning(crGeneral2, "CHTMLReporter::FillTable() - the section holds no <REPORT_TABLE> block");
        return;
    }
    if (lastRowCount == 0) {
        // Both colour texts have seven characters, so tablePosition, found before the replacement,
        // still fits.
        CTemplateText::ReplaceTemplateTag(section, "#000000", "#FFFFFF");
        CTemplateText::InsertText(section, tablePosition, CTemplateText::MakeBold(noRowsMessage));
        return;
    }
    std::string headerCell;
    std::size_t headerPosition = 0;
    const bool hasHeader =
        CTemplateText::ExtractSection(table, headerCell, headerPosition, "<TABLE_HEAD>", "</TABLE_HEAD>");
    // The header step also fixes the alignments and the path column, so it runs without a
    // header cell too.
    const std::string header = CreateTableHeader(headerCell);
    // The header goes in before GetTableValues looks for its blocks, so the row position found
    // there already counts the header's length.
    if (hasHeader)
        CTemplateText::InsertText(table, headerPosition, header);
    std::size_t rowPosition = 0;
    const std::string rows = GetTableValues(table, rowPosition);
    CTemplateText::InsertText(table, rowPosition, rows);
    CTemplateText::InsertText(section, tablePosition, table);
    m_alignments.clear();
}

// Builds the header cells and, on the way, the alignments that the row cells use later. If the
// columns cannot be read the header is empty, and with no alignments stored each cell falls back
// to left.
std::string CHTMLReportTable::CreateTableHeader(std::string_view cellTemplate)
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::CreateTableHeader()");
    m_alignments.clear();
    std::vector<std::string> titles;
    std::vector<std::int32_t> alignments;
    std::vector<std::int32_t> required;
    if (FAILED(m_owner.Fields(titles, alignments, required))) {
        RuntimeWarning(crGeneral2, "CHTMLReporter::CreateTableHeader() - the report's columns could not be read");
        return {};
    }
    // One entry for each title, 0 meaning left, so columns for which the reporter gives no
    // alignment are still covered.
    m_alignments.assign(titles.size(), 0);
    std::string header;
    for (std::size_t column = 0; column < titles.size(); ++column) {
        std::string title = titles[column];
        // The search ignores case and does not stop at a hit, so with several matching titles the
        // last one becomes the path column.
        if (UTL::FindNoCase("path", title) >= 0)
            m_nPathColumn = static_cast<int>(column);
        CTemplateText::EscapeHtmlChars(title);
        // The star for a required column is added after the escaping and is not part of the text
        // searched for "path".
        if (column < required.size() && required[column] != 0)
            title += "*";
        if (column < alignments.size())
            m_alignments[column] = alignments[column];
        header += FilledCell(cellTemplate, AlignmentText(column), title);
    }
    header += "</tr>\r\n";
    return header;
}

// The row start and row end are cut out first and the cell last. Each cut shortens the table, so
// only a cell position taken at the end fits the text into which the rows are inserted.
CHTMLReportTable::RowBlocks CHTMLReportTable::CutRowBlocks(std::string& table, std::size_t& cellPosition)
{
    RowBlocks blocks;
    std::size_t unused = 0;
    CTemplateText::ExtractSection(table, blocks.rowStart, unused, "<STARTROW>", "</STARTROW>");
    CTemplateText::ExtractSection(table, blocks.rowEnd, unused, "<ENDROW>", "</ENDROW>");
    // Without a cell block the rows go to the end of the table text.
    cellPosition = table.size();
    CTemplateText::ExtractSection(table, blocks.cell, cellPosition, "<REPEAT>", "</REPEAT>");
    return blocks;
}

std::string CHTMLReportTable::GetTableValues(std::string& table, std::size_t& rowPosition)
{
    CRuntimeScope scope(crGeneral2, "GetTableValues()");
    const RowBlocks blocks = CutRowBlocks(table, rowPosition);
    const std::string& rowStart = blocks.rowStart;
    const std::string& rowEnd = blocks.rowEnd;
    const std::string& cellTemplate = blocks.cell;

    std::string rows;
    std::vector<ReporterRow> batch;
    // Ends at the first call that does not return S_OK or that brings no rows.
    while (m_owner.EnumNext(kRowBatch, batch) == S_OK && !batch.empty()) {
        for (const ReporterRow& row : batch) {
            rows += rowStart;
            for (std::size_t column = 0; column < row.texts.size(); ++column)
                rows += FilledCell(cellTemplate, AlignmentText(column), CellValue(column, row.texts[column]));
            rows += rowEnd;
        }
        // Emptied so that rows already written cannot be taken for those of the next call.
        batch.clear();
    }
    return rows;
}

std::string CHTMLReportTable::CellValue(std::size_t column, const std::string& text) const
{
    // The column number is negative while no path column is known. It is tested before the cast,
    // which would turn it into a huge index.
    if (m_nPathColumn >= 0 && column == static_cast<std::size_t>(m_nPathColumn)) {
        // Only the visible text is shortened and wrapped. The link itself keeps the full address.
        const std::string shown = CTemplateText::EscapedWithLineBreaks(CreateDisplayText(text), kWrapWidth);
        return CTemplateText::MakeLink(text, shown, "");
    }
    return CTemplateText::EscapedWithLineBreaks(text, kWrapWidth);
}

// The quotes belong to the result because it is put into the cell as an attribute value. A column
// beyond the stored alignments counts as 0 and gives left.
std::string_view CHTMLReportTable::AlignmentText(std::size_t column) const
{
    const std::int32_t alignment = column < m_alignments.size() ? m_alignments[column] : 0;
    switch (alignment) {
    case 1: return "\"right\"";
    case 2: return "\"center\"";
    default: return "\"left\"";
    }
}

std::string CHTMLReportTable::CreateDisplayText(std::string_view address) const
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::CreateDisplayText()");
    if (address.empty()) {
        RuntimeWarning(crGeneral2, "CHTMLReporter::CreateDisplayText() - Report Text Empty ???");
        return "??";
    }
    // The view need not end in a zero character, so its length is passed along with the pointer.
    RuntimeTrace(crGeneral2, "Create display text from: %.*s", static_cast<int>(address.size()), address.data());
    std::string shown(address);
    // A global page rule's row starts with its marker and one more character.
    if (shown.rfind("GLOBAL ", 0) == 0)
        shown.erase(0, std::min<std::size_t>(8, shown.size()));

    // The site's part: the site string without its last character (mostly its "/").
    const std::string& site = m_sSiteString;
    // The test for an empty site keeps the unsigned subtraction from wrapping round.
    const std::size_t sitePart = site.empty() ? 0 : site.size() - 1;
    // With the site "/srv/www/" the first 8 of its 9 characters are compared. The address
    // "/srv/www/a/b.html" matches, loses 9 characters and is shown as ".../a/b.html". The site's
    // own address would leave nothing, so it is shown whole.
    if (!site.empty() && shown.size() >= sitePart && shown.compare(0, sitePart, site, 0, sitePart) == 0) {
        shown.erase(0, std::min(site.size(), shown.size()));
        if (!shown.empty())
            shown.insert(0, shown.front() == '/' ? "..." : ".../");
        else
            shown = address;
    }
    if (!shown.empty() && shown.front() == '/') {
        // A lone slash stands for the site's root and is shown as the site string, ending in
        // exactly one added or converted slash where it had none. With an empty site string it
        // stays "/".
        if (shown == "/") {
            std::string root = site;
            if (!root.empty() && root.back() == '\\')
                root.back() = '/';
            if (root.empty() || root.back() != '/')
                root += '/';
            shown = root;
        } else {
            // A path from the root such as "/a.html" becomes ".../a.html".
            shown.insert(0, "...");
        }
    }
    RuntimeTrace(crGeneral2, "Display text: %s", shown.c_str());
    return shown;
}
