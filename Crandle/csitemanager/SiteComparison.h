#pragma once

// The comparison of two scans of a site. Each scan is held by its own site manager in this
// process (a finished scan or a loaded site map); the baseline is the earlier scan. The
// comparison copies every node of both maps, pairs nodes with the same URI and sorts the
// differences into fifteen lists: files added, deleted and modified, each split into HTML
// pages, images, orphans, external links and other files. It then writes the four HTML
// reports (summary, added, deleted, modified files) from the templates of a template folder
// into its report folder (ComparisonReports.cpp) and tells whether the scans differ at all.
//
// The report folder is the user's choice (a report path, the comparison folder of a request
// or the setting "ComparePath" of the profile's "Settings"), else the private folder
// "varlo/Compare/" in the user's data folder; folders it makes are private to the user.

#include "DateText.h"
#include "Error.h"
#include "GraphNodePtrList.h"
#include "SiteStatistics.h"
#include "com/HResult.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CComparisonInOut;
class CGraphNode;
class CSiteManager;
class CTemplateReport;

class CSiteComparison {
public:
    // Nodes of one group of files.
    struct Groups {
        std::vector<CGraphNode*> html;
        std::vector<CGraphNode*> images;
        std::vector<CGraphNode*> orphans;
        std::vector<CGraphNode*> external;
        std::vector<CGraphNode*> other;
        std::size_t total() const { return html.size() + images.size() + orphans.size() + external.size() + other.size(); }
    };
    // (baseline node, compared node) of pages whose content changed.
    using NodePair = std::pair<CGraphNode*, CGraphNode*>;
    struct PairGroups {
        std::vector<NodePair> html;
        std::vector<NodePair> images;
        std::vector<NodePair> orphans;
        std::vector<NodePair> external;
        std::vector<NodePair> other;
        std::size_t total() const { return html.size() + images.size() + orphans.size() + external.size() + other.size(); }
    };

    // Neither manager is owned; both must outlive the comparison. Reads both scans'
    // parameters, totals and times, then the report folder (ReadComparePath). An empty
    // comparison folder stands for the configured one.
    CSiteComparison(CSiteManager* baseline, CSiteManager* compared, std::string comparisonFolder);
    // Without scans: only the configured report folder and the report names.
    CSiteComparison();
    ~CSiteComparison();
    CSiteComparison(const CSiteComparison&) = delete;
    CSiteComparison& operator=(const CSiteComparison&) = delete;

    // The default comparison folder: "varlo/" in the user's data folder. A "ComparePath"
    // setting equal to it (or none) means its "Compare" folder.
    static std::string DefaultComparePath();
    // Takes the configured folder when the comparison has none and derives the report names.
    void ReadComparePath();
    // Makes path (a full path, or a file name in the comparison folder) the main report.
    void SetReportPath(std::string path);
    // main, added, deleted and modified report file names, in that order.
    void GetReportFiles(std::vector<std::string>& files) const;
    // Reads both node lists, sorts the differences and writes the reports with the
    // templates of templateFolder. The main report's file name, or an empty text when no
    // report was written: error holds code 76 when a scan is missing; failure_reason()
    // tells why in words.
    std::string Compare(const std::string& templateFolder, CError& error);
    // -1 when any of the fifteen lists holds an entry, else 0.
    int SitesDiffer() const;
    // Adds the URI path text (cut before its "?") of every node to paths, skipping texts
    // that begin with a known scheme.
    static void CollectLocalPaths(std::set<std::string>& paths, const std::vector<CGraphNode*>& nodes);
    static void CollectLocalPaths(std::set<std::string>& paths, const std::vector<NodePair>& pairs);

    const Groups& added() const { return m_added; }
    const Groups& deleted() const { return m_deleted; }
    const PairGroups& modified() const { return m_modified; }
    std::string report_folder() const { return m_sReportFolder; }
    std::string comparison_folder() const { return m_sComparisonFolder; }
    // Why the last Compare wrote no reports; empty after a success.
    const std::string& failure_reason() const { return m_sFailure; }

private:
    // One scan: its manager and what the comparison read of it.
    struct Side {
        CSiteManager* manager = nullptr;
        std::string site;  // the start address the scan was made with
        CSiteStatistics stats;
        std::string startTime;
        std::string endTime;
        CGraphNodePtrList nodes;  // copies owned by the comparison
    };
    static void ReadSide(Side& side);
    static bool LoadNodes(Side& side);
    static void DeleteNodes(Side& side);
    // Derives the added, deleted and modified names from the main report path and splits
    // off the report folder.
    void DeriveReportNames();
    void PairAndClassify();
    void CompareMatchedPair(CGraphNode& baseline, CGraphNode& compared);
    // The group of node among the lists of groups: external, orphan (judged by the scan
    // the node belongs to), then by kind.
    template <typename List, typename Item>
    void AddToGroup(List& groups, const CGraphNode& node, const Side& side, Item item);

    // ComparisonReports.cpp.
    bool TemplatesReadable(std::string& missing) const;
    std::string WriteReports();
    std::string WriteMainReport(CError& error);
    // Creates the (empty) report file, loads its template, cuts out the header and fills in
    // the style tags and the summary link; false (error 6) when the template is missing.
    bool StartListReport(CTemplateReport& report, const std::string& fileName, const char* templateName,
                         std::string& text, std::string& header, CError& error) const;
    void WriteAddedOrDeletedReport(const Side& listing, const Groups& groups, bool addedReport, CError& error);
    void WriteModifiedReport(CError& error);
    void ReplaceCommonTags(std::string& text, const CTemplateReport& report) const;
    // A link to a page address; relative addresses are resolved against the scan's site.
    static std::string MakeLink(std::string_view address, std::string_view linkText, const Side* side);
    std::string SiteLink(const Side& side, const std::string& time) const;
    std::string ReferencesOf(const Side& side, const CGraphNode& node) const;
    std::string TemplatePath(const char* name) const;

    Side m_baseline;
    Side m_compared;
    std::string m_sTemplateFolder;
    std::string m_sComparisonFolder;
    std::string m_sMainName = "comparison.htm";
    std::string m_sAddedName = "comparison_a.htm";
    std::string m_sModifiedName = "comparison_m.htm";
    std::string m_sDeletedName = "comparison_d.htm";
    std::string m_sReportFolder;
    Groups m_added;
    Groups m_deleted;
    PairGroups m_modified;
    std::string m_sFailure;
    bool m_bHasScans = false;
};

// Whether the manager's scan is starting, running, stopping or loading a map: its graph
// changes under a reader then.
bool SiteManagerBusy(const CSiteManager& manager);

// The exchange of a comparison request: builds the comparison of the two scans with the
// request's comparison folder and report file, runs it with the request's template folder
// and fills in the answer (report names, report path, difference, completed). S_OK when the
// reports were written; E_FAIL with completed 0, the rest of the request unchanged and the
// cause in reason when the comparison could not run (a scan missing or still running, a
// template missing, a report folder that cannot be written).
HRESULT RunSiteComparison(CSiteManager* baseline, CSiteManager* compared, CComparisonInOut& request,
                          std::string& reason);
