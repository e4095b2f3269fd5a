// The comparison of two scans: report names and folder, copies of both node lists, pairing
// by URI and the sorting of differences; and the exchange of a comparison request.

#include "SiteComparison.h"

#include "ComparisonInOut.h"
#include "DataFolderNames.h"
#include "Element.h"
#include "ElementKinds.h"
#include "Filter.h"
#include "GraphNode.h"
#include "HelperSwitches.h"
#include "ObjectStream.h"
#include "PathHelpers.h"
#include "ProfileSection.h"
#include "SiteInfoFolders.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "Uri.h"
#include "UrlText.h"
#include "RuntimeScope.h"
#include "StartupParms.h"
#include "VarloRunTime.h"

#include <unordered_map>

namespace {

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kComparePathValue = "ComparePath";

bool IsImageKind(std::int32_t kind)
{
    return kind == kElementGif || kind == kElementJpeg || kind == kElementBitmap || kind == kElementPng;
}

// External links are left out on purpose: a broken one is still listed as added or deleted when it
// has no partner, while a broken internal page counts as absent.
bool IsBrokenInternal(const CElement& element)
{
    return element.m_nLinkState == kLinkBroken && element.m_bExternal == 0;
}

// The states in which a manager's graph changes under a reader.
std::string TimeText(const DateTimeValue& value)
{
    // A time that is not valid becomes an empty text instead of a formatted date.
    return value.valid ? FormatTimeValue(value, 2, 2, false) : std::string();
}

}  // namespace

// The state is read once, so that all four tests judge the same value even if the scan moves on
// meanwhile.
bool SiteManagerBusy(const CSiteManager& manager)
{
    const int state = manager.state();
    return state == CSiteManager::kInitializing || state == CSiteManager::kScanning ||
           state == CSiteManager::kStopping || state == CSiteManager::kMapLoading;
}

// The given folder is stored before the body runs, because ReadComparePath takes the configured
// folder only while m_sComparisonFolder is still empty. Both managers must be set before ReadSide
// uses them; a null one is accepted here and refused later by Compare.
CSiteComparison::CSiteComparison(CSiteManager* baseline, CSiteManager* compared, std::string comparisonFolder)
    : m_sComparisonFolder(std::move(comparisonFolder)), m_bHasScans(true)
{
    CRuntimeScope scope(crGeneral3, "CSiteComparison::CSiteComparison()");
    m_baseline.manager = baseline;
    m_compared.manager = compared;
    ReadSide(m_baseline);
    ReadSide(m_compared);
    ReadComparePath();
}

CSiteComparison::CSiteComparison() { ReadComparePath(); }

CSiteComparison::~CSiteComparison()
{
    for (Side* side : {&m_baseline, &m_compared})
        DeleteNodes(*side);
}

// Deletes the copied nodes before dropping their pointers. The list is left empty, so a second
// call, such as the destructor's after a reload, finds only what was loaded since.
void CSiteComparison::DeleteNodes(Side& side)
{
    for (CGraphNode* node : side.nodes)
        delete node;
    side.nodes.RemoveAll();
}

void CSiteComparison::ReadSide(Side& side)
{
    side.nodes.m_pSiteManager = side.manager;
    if (side.manager == nullptr)
        return;
    const CStartupParms& params = side.manager->parameter_record();
    // Falls back to the manager's site text when no start address was recorded. User information
    // is stripped because this text goes into error messages and failure reasons.
    side.site = UrlWithoutUserInfo(params.m_sStartURI.empty() ? side.manager->site_string_text() : params.m_sStartURI);
    side.manager->fetch_site_properties(side.stats);
    side.startTime = TimeText(side.manager->scan_start());
    side.endTime = TimeText(side.manager->scan_end());
}

std::string CSiteComparison::DefaultComparePath() { return UserDataHome() + "/" + varlo_data::kProductFolder + "/"; }

void CSiteComparison::ReadComparePath()
{
    const std::string fallback = DefaultComparePath();
    std::string configured = ProfileSection::ForReading(kSettingsSection).GetString(kComparePathValue, fallback);
    // With a data folder of "/home/u", the fallback "/home/u/varlo/" becomes
    // "/home/u/varlo/Compare/", while a configured "/srv/reports/" is used as it stands.
    if (configured.empty() || configured == fallback)
        configured = fallback + varlo_data::kCompareFolder + "/";
    if (m_sComparisonFolder.empty())
        m_sComparisonFolder = configured;
    std::string path;
    // The join writes to a separate text because m_sMainName is one of its inputs.
    // DeriveReportNames later splits the folder off again, leaving a bare file name.
    AppendPathPart(m_sComparisonFolder, m_sMainName, path);
    m_sMainName = path;
    DeriveReportNames();
}

void CSiteComparison::SetReportPath(std::string path)
{
    ToForwardSlashes(path);
    m_sMainName = path;
    const std::size_t slash = path.rfind('/');
    // A bare "site.htm" is placed in the comparison folder. A path such as "/tmp/out/site.htm"
    // instead makes "/tmp/out/" the comparison folder, replacing the one chosen at construction.
    // Backslashes were converted first, so one search finds either kind of separator.
    if (slash == std::string::npos) {
        std::string joined;
        AppendPathPart(m_sComparisonFolder, m_sMainName, joined);
        m_sMainName = joined;
    } else {
        m_sComparisonFolder = path.substr(0, slash + 1);
    }
    DeriveReportNames();
}

void CSiteComparison::DeriveReportNames()
{
    // The extension is looked for in the file name only: a "." in a folder name (".local",
    // "6.0") must not move the other reports into another folder.
    const std::size_t slash = m_sMainName.find_last_of("/\\");
    // For "/out/v6.0/site" the last dot lies before nameStart, so the whole path is the base and
    // the main report gets ".htm". For "/out/site.html" the base is "/out/site"; the main report
    // keeps its extension, but the other three end in "_a.htm", "_d.htm" and "_m.htm".
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = m_sMainName.rfind('.');
    std::string base;
    if (dot == std::string::npos || dot < nameStart) {
        base = m_sMainName;
        m_sMainName += ".htm";
    } else {
        base = m_sMainName.substr(0, dot);
    }
    m_sAddedName = base + "_a.htm";
    m_sDeletedName = base + "_d.htm";
    m_sModifiedName = base + "_m.htm";
    // The four names were built from one base and so share a folder; whichever name sets
    // m_sReportFolder last, the value is the same. The names keep only their file part.
    for (std::string* name : {&m_sMainName, &m_sAddedName, &m_sDeletedName, &m_sModifiedName}) {
        std::string folder;
        std::string file;
        SplitUrlFolderAndFile(*name, folder, file);
        if (!folder.empty() || !file.empty()) {
            *name = file;
            m_sReportFolder = folder;
        }
    }
}

void CSiteComparison::GetReportFiles(std::vector<std::string>& files) const
{
    files = {m_sMainName, m_sAddedName, m_sDeletedName, m_sModifiedName};
}

bool CSiteComparison::LoadNodes(Side& side)
{
    // The copies travel through the same archive as a node list sent to a client, so the
    // comparison never holds on to the live graph. They are written and read in the current
    // layout, whatever file the map came from; the version is this thread's alone.
    SiteMapVersionScope version(kCurrentSiteMapVersion);
    // Copies of an earlier run are released first, so that reading the archive does not add to
    // them.
    DeleteNodes(side);
    CGraphNodePtrList live;
    side.manager->all_nodes_of(live, CFilter(CFilter::kAnyState, CFilter::kAnyPlace), false);
    ComPtr<IStream> stream = UTL::CreateStream(live);
    if (!stream || !UTL::ArchiveFromStream(side.nodes, stream.get(), false)) {
        RuntimeError("CSiteComparison::LoadNodes: the nodes of %s could not be copied", side.site.c_str());
        return false;
    }
    return true;
}

// Runs its checks before any copying: both scans present, neither busy, templates readable. Each
// failure returns an empty name and leaves its cause in m_sFailure, which is cleared at the start
// so that an old cause cannot survive into a new run.
std::string CSiteComparison::Compare(const std::string& templateFolder, CError& error)
{
    CRuntimeScope scope(crGeneral3, "CSiteComparison::Compare()");
    m_sFailure.clear();
    if (!m_bHasScans || m_baseline.manager == nullptr || m_compared.manager == nullptr) {
        error.set(76, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        m_sFailure = m_baseline.manager == nullptr ? "the baseline site map is missing"
                                                   : "the compared site map is missing";
        return {};
    }
    for (const Side* side : {&m_baseline, &m_compared}) {
        if (SiteManagerBusy(*side->manager)) {
            error.set(69, "CSiteComparison", "Compare", side->site);
            m_sFailure = "the scan of " + side->site + " is still running";
            return {};
        }
    }
    m_sTemplateFolder = templateFolder;
    std::string missing;
    if (!TemplatesReadable(missing)) {
        m_sFailure = "the report template " + missing + " could not be read";
        return {};
    }
    // A side without its nodes would report every page of the other as added or deleted.
    for (Side* side : {&m_baseline, &m_compared}) {
        if (!LoadNodes(*side)) {
            m_sFailure = "the nodes of " + side->site + " could not be copied";
            return {};
        }
    }
    PairAndClassify();
    return WriteReports();
}

// The order of the tests decides the group: an external image is listed as external and an
// orphaned HTML page as an orphan. The kind matters only for internal nodes that are not orphans.
template <typename List, typename Item>
void CSiteComparison::AddToGroup(List& groups, const CGraphNode& node, const Side& side, Item item)
{
    if (node.element.m_bExternal != 0)
        groups.external.push_back(item);
    else if (side.manager->IsAnOrphan(node) != 0)
        groups.orphans.push_back(item);
    else if (node.element.m_nKind == kElementHtml)
        groups.html.push_back(item);
    else if (IsImageKind(node.element.m_nKind))
        groups.images.push_back(item);
    else
        groups.other.push_back(item);
}

// Rebuilds all three results in two passes: the first walks the baseline, pairing nodes and
// collecting deletions, the second collects compared nodes left unpaired as additions. The lists
// hold pointers into the node copies, so they are valid only as long as those copies.
void CSiteComparison::PairAndClassify()
{
    m_added = {};
    m_deleted = {};
    m_modified = {};
    // The first compared node of each key, in list order: the partner a walk from the start
    // of the list would find first.
    std::unordered_map<std::string, std::vector<CGraphNode*>> byKey;
    for (CGraphNode* node : m_compared.nodes) {
        // The mark must start at 0, because the last loop takes any other value as proof of a
        // partner.
        node->compared = 0;
        byKey[node->key_text()].push_back(node);
    }
    for (CGraphNode* baseline : m_baseline.nodes) {
        if (baseline->status == CGraphNode::kAlias)
            continue;
        CGraphNode* partner = nullptr;
        const auto found = byKey.find(baseline->key_text());
        if (found != byKey.end()) {
            // An equal key text only narrows the search; same_URI_as makes the decision, so nodes
            // that share a key without sharing a URI are not paired.
            for (CGraphNode* candidate : found->second) {
                if (baseline->element.same_URI_as(candidate->element)) {
                    partner = candidate;
                    break;
                }
            }
        }
        if (partner != nullptr) {
            partner->compared = 1;
            CompareMatchedPair(*baseline, *partner);
        } else if (!IsBrokenInternal(baseline->element)) {
            // A page already broken in the baseline was never really there, so its disappearance
            // is not reported as a deletion.
            AddToGroup(m_deleted, *baseline, m_baseline, baseline);
        }
    }
    for (CGraphNode* compared : m_compared.nodes) {
        if (compared->status == CGraphNode::kAlias || compared->compared != 0 || IsBrokenInternal(compared->element))
            continue;
        AddToGroup(m_added, *compared, m_compared, compared);
    }
}

// Decides what a pair with the same URI means. A change between broken and reachable comes first
// and counts as an addition or deletion; otherwise length, date and content signature are weighed
// in turn. A link not verified in one scan proves neither state, so such a pair goes on to the
// content tests.
void CSiteComparison::CompareMatchedPair(CGraphNode& baseline, CGraphNode& compared)
{
    const CElement& b = baseline.element;
    const CElement& c = compared.element;
    const std::string key = baseline.key_text();
    const std::int32_t baselineLength = m_baseline.manager->length_of(key);
    const std::int32_t comparedLength = m_compared.manager->length_of(compared.key_text());

    // Broken and internal in one scan, reachable in the other: added or deleted.
    if (IsBrokenInternal(b) && c.m_nLinkState != kLinkNotVerified && !IsBrokenInternal(c)) {
        AddToGroup(m_added, compared, m_compared, &compared);
        return;
    }
    if (b.m_nLinkState != kLinkNotVerified && !IsBrokenInternal(b) && IsBrokenInternal(c)) {
        AddToGroup(m_deleted, baseline, m_baseline, &baseline);
        return;
    }
    // Lengths of 1000 and 1001 settle it at once. With equal lengths, equal known dates mean
    // unchanged. Otherwise the signatures decide: dates 100 and 200 with the same non-empty
    // signature are still unchanged. Only when both signatures are empty do differing dates alone
    // count as a modification.
    bool modified = baselineLength != comparedLength;
    if (!modified) {
        const std::int32_t baselineDate = m_baseline.manager->last_modified(key);
        const std::int32_t comparedDate = m_compared.manager->last_modified(key);
        if (baselineDate == comparedDate && baselineDate > 0)
            modified = false;
        else if (baseline.content_signature != compared.content_signature)
            modified = true;
        else if (baseline.content_signature[0] != 0)
            modified = false;
        else
            modified = baselineDate != comparedDate;
    }
    // The group is judged by the baseline node and its scan, even if the page has since become an
    // orphan or changed kind.
    if (modified)
        AddToGroup(m_modified, baseline, m_baseline, NodePair {&baseline, &compared});
}

int CSiteComparison::SitesDiffer() const
{
    return m_added.total() + m_deleted.total() + m_modified.total() > 0 ? -1 : 0;
}

void CSiteComparison::CollectLocalPaths(std::set<std::string>& paths, const std::vector<CGraphNode*>& nodes)
{
    for (const CGraphNode* node : nodes) {
        std::string path = node->element.path_text_of();
        // "docs/a.htm?x=1" and "docs/a.htm?x=2" both become "docs/a.htm", which the set keeps
        // once.
        const std::size_t query = path.find('?');
        if (query != std::string::npos)
            path.resize(query);
        if (!HasKnownScheme(path))
            paths.insert(path);
    }
}

void CSiteComparison::CollectLocalPaths(std::set<std::string>& paths, const std::vector<NodePair>& pairs)
{
    // The baseline node stands for the pair, since both nodes have the same URI.
    std::vector<CGraphNode*> nodes;
    for (const NodePair& pair : pairs)
        nodes.push_back(pair.first);
    CollectLocalPaths(paths, nodes);
}

HRESULT RunSiteComparison(CSiteManager* baseline, CSiteManager* compared, CComparisonInOut& request,
                          std::string& reason)
{
    CRuntimeScope scope(crGeneral3, "RunSiteComparison()");
    CSiteComparison comparison(baseline, compared, request.m_sComparisonFolder);
    // Applied after construction because it overrides the names, and for a full path also the
    // folder, that the constructor derived.
    if (!request.m_sReportFile.empty())
        comparison.SetReportPath(request.m_sReportFile);
    CError error;
    const std::string main = comparison.Compare(request.m_sTemplateFolder, error);
    // The empty name is the only sign of failure tested here. A generic reason stands in when
    // Compare left none, so the caller gets a text in either case.
    if (main.empty()) {
        request.m_nCompleted = 0;
        reason = comparison.failure_reason().empty() ? "no report was written" : comparison.failure_reason();
        RuntimeError("RunSiteComparison: the comparison failed: %s", reason.c_str());
        return E_FAIL;
    }
    comparison.GetReportFiles(request.m_reportFiles);
    // This field was the requested path and now carries the resulting one, so it is overwritten
    // only after success.
    request.m_sReportFile = comparison.report_folder() + main;
    request.m_nResult = comparison.SitesDiffer();
    request.m_nCompleted = 1;
    reason.clear();
    RuntimeTrace(crGeneral3, "RunSiteComparison(): completed");
    return S_OK;
}
