#pragma once

// The values of the report fields for one report row: the text a row shows, the text the
// filter compares (and the field's value list collects), and the sort key. Field ids 0 to
// 38 are the built-in fields, 39 to 78 custom columns (named after a META tag).
//
// Made per report operation over the site manager whose graph the rows point into; the
// caller holds the graph's "symbol_table_door" while it reads values.

#include "BuiltInColumns.h"
#include "ReportRow.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CUri;

class CSiteManager;

class CReportFieldValues {
public:
    // columns: the column table, for the titles of custom fields and the selection.
    CReportFieldValues(CSiteManager& manager, const std::vector<reportfields::ReportColumn>& columns);

    // The filter text; empty for the ids without one (16, 26 to 38) and outside 0 to 78.
    std::string FieldText(int field, const ReportRow& row);
    SortKey FieldSortKey(int field, const ReportRow& row);
    // The texts of the selected columns in column order (field 0 is always computed).
    std::vector<std::string> BuildRow(const ReportRow& row);

    // File name and extension texts of a URL text.
    static std::string FileNameText(const std::string& url);
    static std::string ExtensionText(const std::string& url);
    // A page title as a row shows it: blanks trimmed, carriage returns removed, line
    // feeds turned into blanks.
    static std::string TitleText(const std::string& title);
    // The description of a page rule's kind from its flags.
    static std::string RuleTypeText(std::uint32_t flags);
    static std::string DefectText(int problem);
    // The outcome text of a request that got no status code.
    static std::string ConnectFailureText(int outcome);

    // Whole-text equality without regard to case (the filter test, custom fields).
    static bool SameTextNoCase(std::string_view a, std::string_view b);

    // What the row stands for: its own address for a broken-anchor row, else its node's.
    static std::string UrlOf(const ReportRow& row);
    static std::string PathOf(const ReportRow& row);
    // The address of uri with its fragment, as the Path column shows it.
    static std::string AddressWithFragment(const CUri& uri);
    static std::string KeyOf(const ReportRow& row);
    static int LinkStateOf(const ReportRow& row);

private:
    // The row text where it differs from the filter text (8, 9, 16, 26 to 38, custom).
    std::string rowText(int field, const ReportRow& row, bool speedFieldsSelected);
    std::string commonText(int field, const ReportRow& row);
    std::string defectInfoText(const ReportRow& row);
    std::string customText(int field, const ReportRow& row, bool caseSensitive) const;
    std::int64_t totalSize(const ReportRow& row);
    std::string notApplicableOr(const std::string& text) const { return text.empty() ? m_na : text; }

    CSiteManager& m_manager;
    const std::vector<reportfields::ReportColumn>& m_columns;
    std::string m_na;
    // The total size last computed, for its node and link state.
    const CGraphNode* m_sizeNode = nullptr;
    int m_sizeLinkState = -1;
    std::int64_t m_size = 0;
};
