#pragma once

// The engine object: one per object a client creates, living in the engine server. It owns
// one site manager at a time, the scan parameters in their two forms, the client's event
// subscriptions (replayed into every site manager it makes) and its advised sinks, each with
// its own queue and delivery thread, so no scan thread ever waits for a client. It knows
// nothing of the bus: CCrandleBusObject carries its calls.
//
// Threads: the server calls it from the bus thread; its scan thread prepares a start, its
// operations thread carries out stops, site-map loads and stores and the hara kiri, one at
// a time. Both belong to the object and end before it does.
// The current site manager is reached under a lock, and methods that need one answer
// E_FAIL while there is none.

#include "ReportState.h"
#include "SiteEngine.h"
#include "SubscriberConnections.h"

#include "StartupParameters.h"
#include "StartupParms.h"
#include "ViewRecords.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "com/Stream.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class CGraphNode;
class CSiteManager;

class CCrandle : public ISiteEngine {
public:
    static constexpr const char* kDefaultUserId = "VARLOScanner";
    // Codes a subscription record keeps at most.
    static constexpr int kMaxSubscriptionCodes = 100;

    CCrandle();
    // Stops a start in preparation and a running scan, ends the object's threads and drops
    // what its sinks still have queued.
    ~CCrandle() override;
    CCrandle(const CCrandle&) = delete;
    CCrandle& operator=(const CCrandle&) = delete;

    // ---- ICrandle: frame, subscriptions, user information ----
    HRESULT Startup();
    HRESULT SetSubscribeList(std::uint32_t window, int cMax, const std::vector<int>& codes);
    HRESULT CancelSubscription(std::uint32_t window, int code);
    HRESULT SetSinkActive(std::uint32_t window);
    HRESULT SetSinkInActive(std::uint32_t window);
    HRESULT SetUserInfo(const std::string& userId, const std::string& path);
    HRESULT GetUserInfo(std::string& userId, std::string& path);

    // ---- the connection point ----
    // Adds a sink with its own queue; its cookie, or 0 for no sink.
    std::uint32_t Advise(std::shared_ptr<ISubscriberSink> sink);
    HRESULT Unadvise(std::uint32_t cookie);

    // ---- scans ----
    // Parameters as XML (defaults where the text says nothing), then StartScan().
    HRESULT StartScan(const std::string& scanPlans);
    // Replaces the site manager, hands it the subscriptions and starts the scan thread.
    HRESULT StartScan();
    HRESULT StopScan();
    HRESULT StopScanInitialization();
    HRESULT GetScanStatus(int& status) const;
    HRESULT GetScanPlans(std::string& scanPlans);
    HRESULT get_connect_failed(int& failed) const;
    HRESULT SetScanOptionRecord(const std::array<int, 9>& values);

    // ---- scan parameters, continuing a scan, smart rescan ----

    // The eleven values of SetScanBasics, in its argument order.
    struct ScanBasics {
        int homePageType = 0;
        std::string siteString;
        std::string defaultPage;
        std::string siteRoot;
        std::string internetRoot;
        int agent = 0;
        int caseSensitive = 0;
        int slashSensitive = 0;
        int scanLevel = 0;
        int taskId = 0;
        int threads = 0;
    };
    // "Number of Threads" outside 1 to 9 starts a scan with this many.
    static constexpr int kDefaultThreads = 4;

    // Parses parameter XML over the current records (nothing reset first) and re-processes
    // the active-content entries of the current site manager. E_FAIL for an empty text or
    // without a site manager.
    HRESULT ProcessActiveEntries(const std::string& scanPlans);
    // Parses parameter XML over the current records; E_FAIL for an empty text.
    HRESULT SetXScanSettings(const std::string& scanSettings);
    // The parameter record as its archive; E_FAIL when the bytes do not load (the record
    // then holds the defaults).
    HRESULT SetStartupParams(const std::vector<std::uint8_t>& archived);
    HRESULT GetStartupParams(std::vector<std::uint8_t>& archived);
    HRESULT SetScanBasics(const ScanBasics& basics);
    HRESULT GetScanBasics(ScanBasics& basics) const;
    // Append to the parameters' lists. Null stands for a value that was not an array of
    // texts: E_INVALIDARG, the list unchanged. A realm text is "realm,user,password"; the
    // password keeps any further commas.
    HRESULT put_ExcludeList(const std::vector<std::string>* texts);
    HRESULT put_ServerList(const std::vector<std::string>* texts);
    HRESULT put_HTMLExtentions(const std::vector<std::string>* texts);
    HRESULT put_Realms(const std::vector<std::string>* texts);
    HRESULT put_Proxy(const std::string& address, const std::string& exceptions, const std::string& userName,
                      const std::string& password);

    // Continues a stopped scan with its graph: every node still to verify is queued again.
    // S_FALSE when there is none; E_FAIL without a site manager or while a scan is being
    // started, runs or stops.
    HRESULT DoContinueScan();
    // The number of nodes still to verify.
    HRESULT CanContinueScan(int& linksLeft);
    // Continues with the links still queued; S_FALSE when the queue is empty, E_FAIL as
    // DoContinueScan.
    HRESULT ContinueScan();
    // The number of links in the queue of links to verify.
    HRESULT NumUnknownLinksLeft(int& linksLeft);
    // The time from the scan's start to its end (to now while it scans) as "H:MM:SS" with
    // at least two digits of hours and every hour shown.
    HRESULT GetScanDuration(std::string& duration);

    // Brings the current site map up to date on the site manager's rescan thread; E_ABORT
    // for the window -1 or without a site manager, E_FAIL when a rescan still runs.
    HRESULT DoSmartRescan(int window);
    HRESULT GetSmartRescanProperties(int& filesDone, int& filesLeft);
    HRESULT StopHTTPSmartRescan();
    // Set once DoSmartRescan has started a rescan.
    bool smart_rescan_started() const { return m_bSmartRescanStarted.load(); }

    // ---- site-map files and the operations thread ----
    // Codes of the operations thread.
    enum AsyncOperation : int { kStoreMap = 0, kLoadMap = 1, kStopScan = 2, kEndEngine = 3, kSaveAndEndEngine = 4 };
    // Asynchronous: S_OK when the operation was handed to the operations thread, E_FAIL
    // while it still runs one. Loads and stores end with event 16 (done) or 17 (failed).
    HRESULT OpenSiteMap(const std::string& path);
    HRESULT StoreSiteMap(const std::string& path);
    // Ends the engine process (after saving the map to the recovery file with saveMap).
    HRESULT HaraKiri(bool saveMap);
    // Synchronous; a failed load keeps the site manager the engine had.
    HRESULT SaveSiteMap(const std::string& path);
    HRESULT LoadSiteMap(const std::string& path);
    HRESULT StoreSiteMapAsXml(const std::string& path);
    HRESULT StoreSiteMapToDb(const std::string& connection, int outputOptions);
    // The parameters stored in a site-map file as XML, without loading the map; S_OK with
    // xml untouched for an empty file.
    HRESULT GetStartupFromSiteMapFile(const std::string& path, std::string& xml);
    HRESULT DumpStateOfThreads();
    HRESULT GetSiteMapVersion(int& version) const;
    // The site's statistics as the archive of a CSiteStatistics.
    HRESULT fetch_site_properties(std::vector<std::uint8_t>& statistics);
    // Site properties by code; an unknown code leaves value untouched.
    HRESULT GetSiteProp(int prop, std::string& value);
    HRESULT GetSitePropInt(int prop, int& value);
    // What ending the engine does in this process (the server ends itself); without one a
    // hara kiri only ends this object's scan.
    void SetProcessEnd(std::function<void(int exitCode)> endProcess);

    // ---- site-map queries ----
    // Questions about the site map and small changes to it (ISite1Manager), answered by the
    // site manager and its link graph. Every one answers E_FAIL while the object holds no
    // site manager (GetHomePage: an empty text). Objects arrive as streams holding their
    // archive (a null stream reads as a default object; one that cannot be read answers
    // E_INVALIDARG) and leave as fresh streams. A code a method does not know leaves its
    // output untouched and answers S_OK; errors of the operations travel in the status
    // streams. Node streams name a node of the graph: the graph's own node of that key is
    // the one asked about.
    HRESULT GetElementOf(const std::string& fileName, ComPtr<IStream>& element, ComPtr<IStream>& status);
    HRESULT has_outbound_links(const std::string& url, IStream* filter, int& hasLinks);
    HRESULT has_inbound_links(const std::string& url, IStream* filter, int& hasLinks);
    HRESULT InboundNodesOf(const std::string& url, IStream* filter, ComPtr<IStream>& nodes);
    HRESULT SiteActions(int action);
    HRESULT get_numberlinks(int type, const std::string& url, std::int32_t& count);
    HRESULT GetPageProperties(int prop, const std::string& url, int& condition);
    HRESULT elementProperty(int prop, const std::string& url, const std::string& page, int& condition);
    HRESULT get_total_size(const std::string& url, std::int32_t& size);
    HRESULT is_marked_for_deployment(const std::string& file, int& flag);
    HRESULT IsValid(const std::string& url, int& result);
    HRESULT node_of(const std::string& url, int& exists, ComPtr<IStream>& node);
    HRESULT is_same_link(const std::string& sourceUrl, const std::string& url, int& flag);
    HRESULT remove_node(const std::string& url);
    HRESULT is_netdata_ref(const std::string& shortUrl, const std::string& fullUrl, int& flag);
    HRESULT parse_for_links(IStream* node, ComPtr<IStream>& status);
    HRESULT insert_element(IStream* element, ComPtr<IStream>& status);
    HRESULT GetFileAttribs(int type, const std::string& file, std::int32_t& value);
    HRESULT GetAssertions(int type, const std::string& url, ComPtr<IStream>& rules);
    HRESULT copy_node(IStream* source, IStream* target);
    HRESULT has_broken_links(IStream* node, ComPtr<IStream>& links, int& any);
    HRESULT get_number_outbound_links(IStream* node, std::int32_t& internalCount, std::int32_t& externalCount);
    HRESULT get_average_read_time(float& seconds);
    HRESULT get_average_request_time(float& seconds);
    HRESULT set_active_content_file(const std::string& homePage, int needRead);
    HRESULT CheckLinkStatus(const std::string& path, int& status);
    HRESULT required_action_of(const std::string& url, int& action);
    HRESULT GetSiteRoot(std::string& url);
    HRESULT GetTotalSiteSize(double& size);
    // The scan's start, respectively end: with withDate the long date and the time, else
    // the time of day only.
    HRESULT GetStartTime(int withDate, std::string& text);
    HRESULT GetEndTime(int withDate, std::string& text);
    HRESULT GetScanInfo(int& stage, std::uint32_t& filesDone, std::uint32_t& filesLeft);
    HRESULT GetSiteString(std::string& text);
    HRESULT GetHomeDirectory(std::string& text);
    HRESULT GetHomePage(std::string& text);
    HRESULT ServerTypeString(std::string& text);
    HRESULT GetUserAgent(int& agent);
    HRESULT get_redirected_location(const std::string& url, std::string& location);
    HRESULT rename_node(const std::string& source, IStream* element, const std::string& placeHolder);
    HRESULT GetRobotsText(int& count, std::string& text);
    HRESULT load_assertions_into_empty_site(const std::string& siteString);
    HRESULT SetSiteInfoBaseDr(const std::string& folder);
    HRESULT SiteHasActiveContent(std::int32_t& hasActiveContent);
    HRESULT exclude_this_link(const std::string& key, int& code);
    HRESULT get_place_holders(const std::string& source, ComPtr<IStream>& texts, ComPtr<IStream>& status);
    HRESULT get_return_code(const std::string& url, std::uint32_t& code);
    HRESULT get_unable_to_connect_reason(const std::string& url, std::uint32_t& code);
    HRESULT is_external(const std::string& url, int& flag);
    HRESULT get_actual_download_time(const std::string& url, float& seconds);
    HRESULT PageHasVirus(const std::string& url, std::string& virusName, int& condition);
    HRESULT get_num_robots_txt_excludes(int& count);
    HRESULT get_image_data(const std::string& url, ComPtr<IStream>& image);
    HRESULT FindNodeOfandParse(const std::string& url, int& exists, ComPtr<IStream>& status);
    HRESULT IsAnOrphan(IStream* node, int& answer);
    HRESULT ConvertToSiteRelative(const std::string& parentRoot, std::string& targetUrl, ComPtr<IStream>& status);
    // S_FALSE, type untouched, for an extension the table does not hold.
    HRESULT LookUpExtensionType(const std::string& extension, int& type);
    HRESULT ProcessExternalLinkListForWebVP();
    HRESULT IsAnExtensionType(const std::string& key, int& flag);
    HRESULT Remove_Extension(const std::string& key);
    HRESULT check_if_reverse_aliased(const std::string& key, int& flag);
    HRESULT GetKnownServers(ComPtr<IStream>& names);
    HRESULT SetCrashRecovery(int frequency, const std::string& crashFile);
    HRESULT InitializeGlobalVettics(IStream* rules);
    HRESULT InitializeVettics(const std::string& url, IStream* rules);
    // The distinct non-empty values of a report field over the site, sorted.
    HRESULT GetValuesForField(int field, ComPtr<IStream>& values);
    HRESULT SetPellorinTaskId(std::int32_t taskId);
    HRESULT IsHomePageBroken(int& broken);
    // Reached by no interface: traces and fails.
    HRESULT restart_thread();

    // ISite1Manager::DoSiteComparison (CrandleComparison.cpp): compares the site maps of two
    // engine objects of this process (baseline, compared; either may be null) as the archived
    // CComparisonInOut request asks, and archives the answer; this object's site manager then
    // reads state 11. E_FAIL (completed 0, state unchanged) when the comparison could not run.
    HRESULT DoSiteComparison(CCrandle* baseline, CCrandle* compared, const std::vector<std::uint8_t>& request,
                             std::vector<std::uint8_t>& answer);

    // Stops the start in preparation and the scan, and waits for the object's threads: what
    // the server does before it releases an object whose client is gone.
    void StopEverything();

    // ---- node, tree, file and property views ----
    // The site's folder tree (CrandleTreeViews.cpp): the number of children of a folder of
    // the virtual hierarchy (an empty path is the top "/"; 0 for a folder the tree does not
    // hold), and at most maxChildren records of them in the tree's order. E_FAIL without a
    // site manager.
    HRESULT GetNumTreeBranchChildren(const std::string& branchPath, int& children);
    HRESULT GetTreeBranchChildren(const std::string& branchPath, int maxChildren,
                                  std::vector<tagFileViewInfo>& children);
    // The text of a scanned document; S_FALSE, source untouched, when the name has no node
    // or its kind shows no source; E_FAIL when no buffer could be had for it.
    HRESULT GetSourceForFile(const std::string& fileName, std::string& source);
    // The site-root, start-folder and start-page URIs' texts.
    HRESULT GetURIs(tagUriInfo& siteRoot, tagUriInfo& root, tagUriInfo& startPage);
    // Every property of the page of a URL or of a folder of the tree; E_FAIL (the record
    // holding the home directory alone) when the path is neither.
    HRESULT GetPropertiesForPath(const std::string& url, tagFileProperties& properties);
    // A short and a long description of what is wrong with a page, for a defect entry.
    HRESULT GenerateMorvaneDefectInfo(const std::string& url, std::string& shortDescription,
                                      std::string& longDescription);
    // Node lists by type (200 to 316) as page-view records (CrandleNodeViews.cpp). A key
    // with "#" names a place in a page. GetNodesForURI answers the records from the one
    // numbered first on, at most maxRecords; S_FALSE for a type the views do not offer and
    // for a place that no inbound link of type 200 names. NodesOf answers the list as an
    // archived node list with a status record; S_FALSE, no streams, for a type it does not
    // offer; E_INVALIDARG for a filter stream that holds no filter. All answer E_FAIL without
    // a site manager.
    HRESULT GetNodesForURI(int type, const std::string& key, int urlStatus, int location, int first, int maxRecords,
                           std::vector<tagPageViewInfo>& records);
    HRESULT GetNumberNodesForURI(int type, const std::string& key, int urlStatus, int location, int& count);
    HRESULT GetIndividualNodeInfo(const std::string& key, tagPageViewInfo& record);
    HRESULT IsOutboundOf(const std::string& parentKey, const std::string& childKey, int& result);
    HRESULT NodesOf(int type, const std::string& url, IStream* filter, ComPtr<IStream>& nodes,
                    ComPtr<IStream>& status);
    // The valid internal pages (kind 1) the page links to, at most maxRecords; count is the
    // number of records.
    HRESULT GetOutBoundInternalLinks(const std::string& parentUrl, int maxRecords, int& count,
                                     std::vector<tagChildNodeInfo>& records);

    // ---- site maintenance ----
    // The site map follows edits of the site without a new scan (CrandleMaintenance.cpp).
    // Lists of paths are string-list XML texts; status records leave as fresh streams. The
    // methods that change the graph answer E_FAIL while a scan is started, runs or stops,
    // or a map loads.
    HRESULT mark_for_deployment(const std::string& file, int deploy, int noSubdirs);
    // S_FALSE when no node was marked.
    HRESULT mark_for_deployment_by_status(const std::string& statusText, ComPtr<IStream>& status);
    HRESULT set_deploy_status(const std::string& file, const std::string& statusText, ComPtr<IStream>& status);
    // An archived CStringArray, always empty.
    HRESULT get_files_marked_for_deployment(int includeDirs, ComPtr<IStream>& files);
    // Adds to counter: type 200 the valid internal pages linking to url and the inbound
    // links of its local calls with parameters, 304 its valid or unverified internal
    // children, 309 both with that filter; any other type nothing.
    HRESULT CountLinks(int type, const std::string& url, int& counter);
    // The file source now lives at the archived element's place: the old node goes, a node
    // at the new place is made and parsed; links to the old place stay as they were.
    HRESULT RemoveWithNoFixPolicy(const std::string& source, IStream* element, ComPtr<IStream>& status);
    // A copy of a file lives at the archived element's place.
    HRESULT CopyWithNoFixPolicy(const std::string& source, IStream* element, ComPtr<IStream>& status);
    // Re-reads the pages named in an archived CStringArray; overLimit is always 0.
    HRESULT refresh(IStream* files, ComPtr<IStream>& status, int& overLimit);
    // The same for a string-list XML; E_FAIL when the refresh reports an error.
    HRESULT refresh2(const std::string& filesXml);
    // Replaces the orphans to ignore by the texts of a string-list XML (order and duplicates
    // kept); count is the new number of entries.
    HRESULT UpdateOrphansToIgnore(const std::string& orphansXml, int& count);
    // Verifies the external links again; S_FALSE when none was queued.
    HRESULT VerifyExternals();
    // IWebSiteModified: a new local file, a deleted file (by URL or path), a new folder.
    HRESULT AddFile1(const std::string& path);
    HRESULT DeleteFile1(const std::string& url);
    HRESULT NewFolder1(const std::string& path);
    // Records the moves, renames (and, for an empty new name, deletions) of the paths of one
    // string-list XML to the names of another, pair by pair; E_FAIL, outputs untouched, for
    // lists of different length or the first pair refused (the pairs before it stay
    // recorded).
    HRESULT setMoveRenameDelete(const std::string& pathsXml, const std::string& namesXml, int& linksAffected,
                                std::string& affectedFilesXml, std::string& details);
    // Operation 0 commits as copies, 1 as moves, 2 aborts; E_FAIL when a commit is refused.
    HRESULT commitAbortMoveRenameDelete(int operation, int leavePlaceHolder, int deleteSource);

    // ---- engine-side reports and web services ----
    // ISite1Manager::GenerateReports (CrandleProblemReport.cpp): writes the plain-text problem
    // report of the finished scan to fileName (an absolute path of a plain file the user may
    // write; written to a temporary file and renamed) and sets code to 100, 103 or 104. E_FAIL,
    // code 0 and no file touched when the name is refused, the engine holds no site manager
    // or never started a scan, a scan or a map load runs, or the file cannot be written.
    HRESULT GenerateReports(const std::string& fileName, int& code);
    // IScannerTools (CrandleWebServices.cpp): the service description fetched from the
    // "Internet Root" (else http://localhost/) followed by service; E_FAIL, description empty,
    // when no HTTP address can be made or the fetch fails. EnumWebServices: the engine's
    // web-service names, each followed by ";".
    HRESULT WebServiceQuery(const std::string& service, std::string& description);
    HRESULT EnumWebServices(std::string& names);

    // ---- link fixing ----
    // Rewrites the links to selectedUrl (with "#fragment": only the anchored links asking for
    // that fragment) in every referring page's file and in the site map (CrandleLinkFixing.cpp);
    // the keys of the pages changed and of those that failed come back as string-list XML.
    // Pages are written only on a local site and only below its root. S_OK, E_FAIL without a
    // site manager or while a scan or load runs.
    HRESULT FixLinksToURL(const std::string& selectedUrl, const std::string& fixedLink, std::string& changedXml,
                          std::string& failedXml);
    // The page's link to oldLink becomes one to newLink in the site map only; E_FAIL when the
    // page has no node or the graph reports an error.
    HRESULT ChangeLink(const std::string& onPage, const std::string& oldLink, const std::string& newLink);
    // The same with the status record as a stream (65 for a page without node, nothing changed).
    HRESULT change_link(const std::string& elementName, const std::string& selectedUrl, const std::string& fixedLink,
                        ComPtr<IStream>& status);

    // ---- report fields: selection, field values, sorting and filtering, rule reports ----
    // IFields' report side. Methods that read the site map answer E_FAIL while the object
    // holds no site manager. Report types outside 1 to 86 answer E_INVALIDARG and leave an
    // empty report; a rule report that stops at its 10,000-row limit answers S_FALSE.
    HRESULT Fields(std::vector<std::string>& titles, std::vector<int>& alignments, std::vector<int>& ids);
    HRESULT SelectReport(int reportType);
    HRESULT SelectReport2(int reportType, int sortField, int filterField, const std::string& filterValue, int flags);
    HRESULT SortAndFilter(int sortField, int filterField, const std::string& filterValue, int flags);
    // Null stands for a value that was not an array of field ids: E_INVALIDARG.
    HRESULT EnumReset(const std::vector<int>* fieldIds);
    HRESULT EnumResetTo(const std::vector<int>* fieldIds, std::int64_t index);
    // Up to max rows (at least 1); S_FALSE with no rows at the end.
    HRESULT EnumNext(int max, std::vector<ReportRowOut>& rows);
    HRESULT NumberOfItemsReported(int& count);
    HRESULT SearchSortedNodesCollection(const std::string& uriKey, std::int64_t& index);
    // The site totals as the 568-byte TSiteCounts block.
    HRESULT GetSiteCounts(std::vector<std::uint8_t>& counts);
    // The report state (current report, cursor, column table) the per-node lists share.
    CReportState& report_state() { return *m_pReports; }

    // ---- custom fields, column layout, per-node lists ----
    // Custom fields (ids 39 to 78) live in the process's column table (ReportColumnTable);
    // the layout is kept in the current user's section of the custom-field profile file.

    // The custom-field profile file of this process: "varlo/<user id>.ini" in the user's
    // data folder; fixed at its first use in the process, from the user id given then.
    static std::string GetCustomFieldsIniPath(const std::string& userId);
    // Replaces the process's column table by the current user's stored layout (the first
    // step of Fields); false, the table unchanged, when the user's section holds no columns.
    bool LoadCustomFieldLayout();
    // S_OK with the id of the column of exactly that title; S_FALSE with 79 when none.
    HRESULT GetIDFromFieldTitle(const std::string& title, int& id);
    // Adds a hidden, unselected custom column: S_OK with its id; E_FAIL with 79 when the
    // table has 79 columns or a column has the title; E_INVALIDARG for a title that the
    // stored layout cannot hold (empty, '~', line breaks). Stored by UpdateCustomFields2.
    HRESULT AddCustomField(const std::string& title, int& id);
    // Replaces the custom columns by those of the "column_info" XML and stores the whole
    // table in the user's section. E_INVALIDARG, nothing changed, for a text that is not an
    // XML document or a title the layout cannot hold; E_FAIL when the file could not be
    // written (the table keeps the new columns).
    HRESULT UpdateCustomFields2(const std::string& xmlColumnInfo);
    // The older forms, answered E_NOTIMPL.
    HRESULT UpdateCustomFields();
    HRESULT RetrieveCustomFields();

    // Per-node lists of the report rows. Each call takes the next row of the current report
    // (the cursor EnumNext moves too) and hands out a list of its node: S_FALSE at the end
    // (outputs untouched), E_FAIL without a site manager.
    struct AnchoredLinkTexts {
        std::vector<std::string> tags;         // key text of each link's target page
        std::vector<std::string> labels;       // the anchor name
        std::vector<std::string> states;       // "0" broken, "1" valid, "2" not yet checked
        std::vector<std::string> sourcePages;  // key text of the page that holds the link
    };
    // Puts the list cursor at the first row; the column selection stays.
    HRESULT EnumResetList();
    // List 0 outbound, 1 inbound, 2 contained, 3 frame links: their key texts in the
    // node's order; any other id gives none and still takes the row.
    HRESULT GetListFromNextNode(int listId, std::vector<std::string>& texts);
    // List 0 outbound, 1 inbound anchored links; any other id gives none.
    HRESULT GetAnchoredListFromNextNode(int listId, AnchoredLinkTexts& links);
    HRESULT GetMetaDataListFromNextNode(std::vector<std::string>& names, std::vector<std::string>& contents);
    // The list workers: append the texts of one node's list (the caller holds the graph's
    // "symbol_table_door"); true when the list had elements.
    static bool GetOutboundLinkList(const CGraphNode& node, std::vector<std::string>& texts);
    static bool GetInboundLinkList(const CGraphNode& node, std::vector<std::string>& texts);
    static bool GetContainedLinkList(const CGraphNode& node, std::vector<std::string>& texts);
    static bool GetFrameList(const CGraphNode& node, std::vector<std::string>& texts);
    static bool GetLinkList(int listId, const CGraphNode& node, std::vector<std::string>& texts);
    static bool GetAnchoredOutboundsList(const CGraphNode& node, AnchoredLinkTexts& links);
    static bool GetAnchoredInboundsList(const CGraphNode& node, AnchoredLinkTexts& links);
    static bool GetAnchoredList(int listId, const CGraphNode& node, AnchoredLinkTexts& links);
    static bool GetMetaDataList(const CGraphNode& node, std::vector<std::string>& names,
                                std::vector<std::string>& contents);

    // ---- ISiteEngine ----
    CSubscriberConnections* subscriber_connections() override { return &m_connections; }
    platform::ipc::MessageTargetRegistry* message_targets() override { return nullptr; }
    std::uint8_t uri_options() const override { return 0; }
    FetchProxySettings proxy_settings() const override;
    void SerializeSiteMap(CArchive& ar) override;
    void add_web_service_file(const std::string& url) override;
    void end_process(int exitCode) override;

    // The key of a user's settings below the machine root, and the folder a user's files
    // default to; the user id must be valid (IsValidUserId).
    static std::string UserKeyPath(const std::string& userId);
    static std::string DefaultUserPath(const std::string& userId);
    // Letters, digits, '-' and '_', 1 to 64 characters: an id that names one plain folder.
    static bool IsValidUserId(const std::string& userId);

private:
    struct SubscriptionRecord {
        std::uint32_t window = 0;
        std::vector<int> codes;
    };

    std::shared_ptr<CSiteManager> siteManager() const;
    void replaceSiteManager(std::shared_ptr<CSiteManager> manager);
    void replaySubscriptions(CSiteManager& manager);
    void joinScanThread();
    void runScanThread(std::shared_ptr<CSiteManager> manager, int siteKind, FetchProxySettings proxy);
    void joinOperationsThread();
    // True (traced) while the operations thread loads or stores a map: it reads or replaces
    // the parameter records then, and the bus thread's parameter methods answer E_FAIL.
    bool parametersBusy(const char* method) const;

    // Declared first so that it goes last: the site managers fire into it.
    CSubscriberConnections m_connections;

    mutable std::mutex m_siteLock;
    std::shared_ptr<CSiteManager> m_pSiteManager;

    // The parameter records: changed by the bus thread, and by a map load on the operations
    // thread (while it runs the bus thread leaves them alone); read by the site manager.
    CStartupParms m_params;
    TStartupParameters m_paramsXml;
    // Held by a map load while it replaces the records; the queries that read them while a
    // load may run (site properties, comparisons) hold it shared.
    mutable std::shared_mutex m_paramsLock;
    std::array<int, 9> m_scanInitValues {};

    std::mutex m_subscriptionLock;  // the records and the cookies
    std::vector<SubscriptionRecord> m_subscriptions;
    std::vector<std::uint32_t> m_cookies;

    std::string m_userId = kDefaultUserId;
    std::vector<std::string> m_webServiceFiles;
    std::mutex m_webServiceLock;

    std::atomic<int> m_connectFailed {0};
    std::thread m_scanThread;
    std::thread m_operationsThread;
    std::atomic<bool> m_operationBusy {false};

    // State of the scan parameters, continuing and smart rescan.
    // The proxy the scan uses: taken from the parameters at a start, by put_Proxy and by
    // ProcessActiveEntries.
    FetchProxySettings m_proxy;
    std::atomic<bool> m_bSmartRescanStarted {false};
    // What a start takes from the parameters besides the site: the link-extraction
    // switches' record, the proxy copy, crash recovery and the page rules.
    void prepare_scan_start(CSiteManager& manager);
    // Queues what continues a scan (false: nothing) and starts it with the same manager.
    HRESULT continue_scan(const std::function<bool(CSiteManager&)>& queue);
    HRESULT append_texts(const char* method, const std::vector<std::string>* texts,
                         std::vector<std::string>& list);

    // State of the site-map files and the operations thread.
    // Hands an operation to the operations thread; E_FAIL while one runs. beforeStart runs
    // on the calling thread once the request is accepted, before the thread starts.
    HRESULT DoAsynchOp(int operation, const std::string& path, const std::function<void()>& beforeStart = {});
    // Cancels a start in preparation and waits for the start thread: what a load does
    // before the parameter records change (on the thread that owns the start thread).
    void endStartInPreparation();
    void OperationsThread(int operation, std::string path);
    // A load or store of the operations thread; true on success.
    bool runFileOperation(int operation, const std::string& path);
    // Reads a site map into a new site manager and puts it in place of the current one only
    // when the whole file was read. S_OK, or E_FAIL with the reason in error.
    HRESULT loadIntoNewManager(const std::string& path, std::string& error);
    std::function<void(int)> m_endProcess;
    std::atomic<bool> m_endRequested {false};

    // State of the site-map queries.

    // State of the views.

    // State of the site maintenance.

    // State of the engine-side reports.

    // State of the link fixing.

    // State of the report fields.
    std::unique_ptr<CReportState> m_pReports = std::make_unique<CReportState>();

    // State of the custom fields and column layout.
    // Runs read on the next row's node under the graph's lock; the list methods' frame.
    HRESULT withNextReportNode(const std::function<void(const CGraphNode&)>& read);
};
