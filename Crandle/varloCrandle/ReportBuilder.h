#pragma once

// Builds the rows of one report type over a site manager's graph: the file-kind, location
// and page-content reports select nodes through a node filter; the problem and rule
// reports (23 to 31 and their second numbers 39 to 44) test each node and may list a node
// once per broken link or rule. Every row passes the filter test of the report's filter
// field and gets its sort key when it is made; the rows come in build order.
//
// The caller holds the graph's "symbol_table_door" throughout.

#include "ReportFieldValues.h"
#include "ReportRow.h"

#include <string>
#include <vector>

class CFilter;
class CGraphNode;
class CSiteManager;
class CStartupParms;

// The flags of a report selection, sort and filter.
enum ReportFlags : int {
    kSortAscending = 1,
    kSortDescending = 2,
    kKeepEqual = 4,
    kKeepDifferent = 8,
};

struct ReportSelection {
    int sortField = 0;
    int filterField = 0;
    std::string filterValue;
    int flags = kSortAscending;

    // Whether a row whose filter text is text is dropped.
    bool drops(const std::string& text) const;
    bool filters() const { return (flags & (kKeepEqual | kKeepDifferent)) != 0; }
};

class CReportBuilder {
public:
    // The most rows a rule report (types 27, 42 and 31) makes.
    static constexpr std::size_t kRuleRowLimit = 10000;

    CReportBuilder(CSiteManager& manager, const CStartupParms& params, CReportFieldValues& values,
                   const ReportSelection& selection, std::vector<ReportRow>& rows);

    // Builds the rows of type; false for a type that has no builder (the rows stay empty).
    // imageMode receives the type's image mode.
    bool Build(int type, int& imageMode);
    // True when a rule report stopped at kRuleRowLimit rows.
    bool truncated() const { return m_truncated; }

    // Valid or not verified internal nodes of every kind but mail, gopher, folder, news
    // and telnet links: the files of the site.
    static CFilter SiteFilesFilter();

    // Keeps the row when the selection's filter lets it through, with its sort key.
    bool keep(ReportRow row);

private:
    // Every node the filter lets through, alias nodes left out, in descending key order.
    std::vector<CGraphNode*> gather(const CFilter& filter);
    void addNodes(const CFilter& filter);
    ReportRow copyOf(CGraphNode* node, int problem, std::string defectInfo);

    void doAllProblems();
    void doPagesWithBrokenLinks();
    void doLinksNotFound();
    void doBrokenLinksDetails();
    void doFailedRules();
    void doMovedPages();
    void doSlowPages();
    void doOrphans();
    void doRules();
    // Rows of a rule report until the limit; false once it is reached.
    bool keepRuleRow(ReportRow row);
    // The rule's name with the first compound rule that uses it, "name (compound)".
    std::string ruleNameWithCompound(const std::string& name) const;

    CSiteManager& m_manager;
    const CStartupParms& m_params;
    CReportFieldValues& m_values;
    const ReportSelection& m_selection;
    std::vector<ReportRow>& m_rows;
    bool m_truncated = false;
};
