#pragma once

// The scan of one site inside the engine. The site manager owns the site graph, the crawl
// master with its workers, the robots.txt downloader and the event subscriptions; it
// prepares and starts a scan, stops, cancels, pauses and resumes it, re-fetches chosen
// pages of a finished scan and answers what the graph, the parsers and the crawl threads
// ask of the scan (ISiteManagerServices, IParseOwner).
//
// The operations are spread over files by concern: SiteManager.cpp (construction, the
// site texts and the services), SiteManagerLifecycle.cpp (initialize, start, stop, cancel,
// pause, resume, hara_kiri), SiteManagerRefresh.cpp (refresh, ProcessActiveEntries),
// SiteManagerEvents.cpp (events and progress), SiteManagerQueries.cpp (the crawl's
// accessors, document statistics, total sizes and averages), SiteManagerCounts.cpp and
// SiteManagerNodeQueries.cpp (totals, node lists, node values and the graph's queries),
// SiteManagerEdits.cpp (site edits).
//
// Threads: initialize runs on the engine's start thread; the crawl master and its workers
// read the scan values and call the accessors; the engine's other threads stop, pause and
// query. The scan state, the stop and cancel flags and the counters are atomic; the current
// file, the averages and the scan dates have locks of their own; the subscriptions lock
// themselves.

#include "AliasArray.h"
#include "CompoundExpression.h"
#include "PageRuleTexts.h"
#include "RealmArray.h"
#include "DateText.h"
#include "Error.h"
#include "EventSubscriptions.h"
#include "ScanExtensionTable.h"
#include "ScanPreparationHooks.h"
#include "FetchContext.h"
#include "FetchFailures.h"
#include "FetchSettings.h"
#include "FileDownloadThread.h"
#include "ParseOwner.h"
#include "PendingSiteEdits.h"
#include "SiteManagerServices.h"
#include "framework/Object.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class CDirectory;
class CElement;
class CFilter;
class CGraphNode;
class CGraphNodePtrList;
class CImageData;
class CAssertionNodeList;
class CSiteEditFiles;
class CSiteStatistics;
class CSmartRescanUrlList;
struct TSiteCounts;
class CLinkGraph;
class CMasterExpander;
class CParse;
class CRemoteDirectory;
class CStartupParms;
class CUri;
class ISiteEngine;
class PageRuleFileIndex;
class TStartupParameters;

// The server type the fetch layer took from the scan's first answer; "Unknown" before.
std::string GetServerTypeString();

class CSiteManager : public CObject, public ISiteManagerServices, public IParseOwner {
    FW_DECLARE_SERIAL(CSiteManager)

public:
    // Scan states (m_nState).
    enum ScanState : int {
        kReady = 0,
        kInitializing = 1,
        kScanning = 2,
        kComplete = 3,
        kStopping = 4,
        kStopped = 5,
        kMapLoading = 6,
        kMapLoaded = 7,
        kInterrupted = 8,
        kAfterComparison = 11,
    };
    // Site kinds (m_nSiteKind).
    enum SiteKind : int { kNoSite = 0, kInternetSite = 1, kLocalSite = 2 };

    // Level limit of a scan without one.
    static constexpr int kUnlimitedLevel = 500000;
    // The crawl master's workers and stop time-out per worker when the manager is made.
    static constexpr int kDefaultWorkers = 4;
    static constexpr unsigned kWorkerStopTimeoutMs = 120000;

    // The dynamic-creation path: no engine, no parameters.
    CSiteManager();
    // Neither the engine nor the parameters are owned; each may be null.
    CSiteManager(ISiteEngine* engine, CStartupParms* params, TStartupParameters* paramsXml);
    // Ends the crawl master and its workers, then the graph.
    ~CSiteManager() override;
    // The process ends right after this manager: the destructor leaves the link graph's memory
    // to the end of the process instead of freeing it node by node. The graph holds nothing
    // but memory (and checker modules, whose own ends the process exit runs); the crawl
    // threads, the fetch layer and the temporary folders are ended as always.
    void leave_graph_to_process_exit() { m_bGraphLeftToExit = true; }
    // For a program that ends its process right after the scan without destroying this
    // manager: does what the destructor does that outlasts the process (the smart rescan and
    // the recovery saves ended, the temporary work folders cleared). The crawl's threads,
    // its connections and its memory are left to the process's end.
    void end_before_process_exit();
    CSiteManager(const CSiteManager&) = delete;
    CSiteManager& operator=(const CSiteManager&) = delete;

    // ---- Scan lifecycle (SiteManagerLifecycle.cpp) ----

    // Prepares and starts a scan: configures the fetch layer and the URI rules, validates
    // the start, reads robots.txt, builds a local site's graph or seeds the start page, and
    // starts the crawl (state 2, event 0). A start that cannot be validated fires event 2,
    // sets error 80 and leaves the state at 1; a cancelled start sets error 72.
    void initialize(ISiteEngine* engine, int siteKind, const FetchProxySettings& proxy, CError& error);
    // Checks the site root and the start page and derives the site's URIs; true when the
    // scan can start. Failures are reported with their message.
    bool validate_start(const std::string& startPage, const std::string& siteRoot, bool caseSensitive);
    // Asks the crawl master to start or resume processing.
    void start_crawl();
    // Stops the crawl and waits for it (state 4, then 5; event 10).
    void stop_scan();
    // Requests a stop without waiting: the local walk and the robots.txt loop end.
    void cancel_scan();
    // Ends the engine process; with save the site map is saved to the recovery file first.
    void hara_kiri(std::uint8_t save);
    // Pauses the crawl master without notifying once the links in hand are done (they count
    // as without a pause), respectively starts it again.
    void pause_scan();
    void resume_scan();
    // Passes the parameters' number of workers to the crawl master.
    void apply_thread_count();

    // ---- Preparation services ----

    // Walks a local site's folder tree into the graph; 1 when finished, 0 when it failed
    // or was cancelled. Folders that could not be read are added to failedFolders with
    // their error codes.
    int build_link_graph_based_on_files(const std::string& folder,
                                        std::vector<std::pair<std::string, int>>& failedFolders, CError& error);
    // Reads the robots.txt files of the site and of its further servers into the graph
    // (only for an internet site that honours them).
    void get_robots_txt_paths(bool honour);
    // Fills the extension table: the built-in extensions, then the extra HTML ones.
    void build_extension_table(const std::vector<std::string>* htmlExtensions);
    // Maps a physical path back through the scan's aliases; true when an alias applies.
    bool check_if_reverse_aliased(std::string& path) const;
    // Stores a local file's size, times and attributes on the node and adds it to the totals.
    void record_local_file_stats(const CDirectory& entry, CGraphNode& node);
    // The cancel flag, progress and events as the preparation services use them.
    ScanPreparationHooks preparation_hooks();
    // The binary parameter record the services read: the engine's, or one made from the
    // XML record (or the defaults) when the manager was made without it.
    const CStartupParms& parameter_record() const;

    // ---- Refresh and active content (SiteManagerRefresh.cpp) ----

    // Re-fetches the given pages of a finished scan; error 69 while scanning.
    void refresh(const std::vector<std::string>& urls, CError& error);
    // Re-creates the node of a URL for a fresh fetch; null when there is none to re-create.
    CGraphNode* refresh_page(const std::string& url, CError& error);
    // Takes a valid node's counted size and file (and, for a web page, its times) out of
    // the site totals: its fetch or walk no longer stands.
    void withdraw_from_totals(const CElement& element);
    // Re-processes the active-content entries and starts the crawl.
    void ProcessActiveEntries();
    void set_active_content_file(const std::string& path, int flag);

    // ---- Smart rescan (SiteManagerSmartRescan.cpp) ----

    // Brings a finished or loaded site map up to date on a thread of its own: over HTTP by
    // asking the server for each page's last-modified date, for local files by walking the
    // folders; deleted pages leave the map, modified and added ones are refreshed. Ends with
    // event 14 when nothing changed, else event 15 and the refresh's crawl (event 9).
    // window is only traced. False when a rescan still runs or its thread cannot start.
    bool DoSmartRescan(int window);
    // Asks the servers for the dates of the map's internal pages with 1 or 4 workers and
    // sorts their keys into modified and deleted; false when a worker could not start.
    bool FindModifiedAndDeletedUrls(std::vector<std::string>& modified, std::vector<std::string>& deleted);
    // Stops the workers and the main thread of an HTTP smart rescan and waits for them.
    bool StopHTTPSmartRescan();
    // The files of the map that no longer exist (URL texts).
    void LocalDetermineDeletedFiles(std::vector<std::string>& deleted);
    // Walks folder depth first: keys of known files written since the scan go to modified,
    // URL texts of unknown files to added.
    bool LocalModifiedandAdded(const std::string& folder, std::vector<std::string>& modified,
                               std::vector<std::string>& added);
    // Waits until the rescan's own thread has ended (the refresh it started may go on).
    void wait_smart_rescan();
    // The counters shown to clients: files left to check and files checked.
    int smart_rescan_files_left() const { return m_nRescanFilesLeft.load(); }
    int smart_rescan_files_done() const { return m_nRescanFilesDone.load(); }
    // The home page's key of the last HTTP smart rescan.
    std::string smart_rescan_home_key() const;
    // At the end of the refresh a smart rescan of a web site started: takes out the nodes
    // that links no longer reach from the home page, as a new scan would not find them.
    void drop_unreachable_after_rescan();

    // ---- Site texts (SiteManager.cpp) ----

    // Copy, "\" to "/", case normalised, one trailing "/" dropped.
    void set_site_root(const std::string& text);
    void set_site_string(const std::string& text);
    std::string site_root_of() const;
    std::string home_page_of() const override;
    void delete_all_net_data_mappings();
    void delete_all_aliases();
    // The database form of the site map: not kept.
    virtual void SerializeToDb();
    // The manager's archive in the site-map file: "manager4", the cookie-manager text, the
    // link graph and the manager's fields. Loading reads every schema and older field
    // layout under the site-map file version being read; a load that raises an exception
    // leaves the manager as it was.
    void Serialize(CArchive& ar) override;
    // Writes the site map as one XML document to path; with load set it only reports that
    // reading is not supported. False when the file could not be written.
    virtual bool SerializeToXml(const std::string& path, bool load);
    // The remote directory of an old map that stays after a load of file version 1 or 4.
    const CRemoteDirectory* remote_directory() const { return m_pRemoteDirectory.get(); }

    // ---- Events and progress (SiteManagerEvents.cpp) ----

    CEventSubscriptions& subscriptions() { return m_subscribers; }
    void fire_event(int event, std::uint32_t first, std::uint32_t second) override;
    void fire_event_text(int event, std::uint32_t first, std::uint32_t second, std::string_view text);
    void send_progress_details(CProgressMessage progress);
    // Counts a file the crawl finished and sends the scan counters (progress of kind 1).
    void check_crash_recovery();
    // Stores the frequency (files between two recovery saves; 0 switches saving off) and
    // the recovery file; with both set, makes sure the recovery thread runs.
    void SetCrashRecovery(int frequency, const std::string& path);
    // The number of recovery saves written, and of those that failed.
    int crash_saves_written() const { return m_nCrashSaves.load(); }
    int crash_saves_failed() const { return m_nCrashSaveFailures.load(); }

    // ---- The crawl's accessors and site values (SiteManagerQueries.cpp) ----

    void current_file_of(std::string& text) const;
    void set_current_file(const std::string& text);
    // Busy workers plus the links still queued.
    int links_left_of() const;
    int busy_expander_count() const;
    int files_done_of() const { return m_nFilesDone.load(); }
    // The files done over every pass of the scan: the orphan pass counts its own from 0 again.
    int files_done_in_scan() const { return m_nFilesDoneEarlierPasses.load() + m_nFilesDone.load(); }
    // Why fetches failed and how many were retries, for the scan's report and progress.
    CFetchFailures& fetch_failures() { return m_fetchFailures; }
    const CFetchFailures& fetch_failures() const { return m_fetchFailures; }
    int current_level_of() const { return m_nLevelReached.load(); }
    int count_new_level() { return ++m_nLevelReached; }
    void set_levels_reached(int levels) { m_nLevelReached = levels; }
    // Stores a fetched page's length, times and last-modified date on the node's element
    // and adds them to the graph totals.
    void record_document_stats(const CParse& parser, CGraphNode* node);
    // Adds to the folder hierarchy under the graph's hierarchy lock; either may be null.
    std::uint8_t insertVHElement(const char* folder, const CUri* uri);
    // The bytes of a page with its contained objects, style sheets and frames; -1 when the
    // key has no node. A page counts each node once, also when frames frame each other.
    std::int32_t total_size_of(std::string_view key);
    void compute_average_times();
    float get_average_read_time() const;
    float get_average_request_time() const;
    double GetTotalSiteSize();
    // Anchored links of the crawled pages, validated at the end of the scan.
    void ValidateAnchorLinks();
    // The key a page rule's path is filed under: the path (a leading "/" or "\\" dropped, "*"
    // added when it names a folder, normalised in place) resolved against the start address
    // and keyed as node keys are. False when the path does not resolve to an address.
    bool GenerateAssertionKey(std::string& path, std::string& key) const;
    // Files rule under the key of path, so that the pages it names get a copy when they are
    // queued. When the path gives no key the rule is not filed and comes back.
    std::unique_ptr<CAssertionNode> add_page_rule(std::string path, std::unique_ptr<CAssertionNode> rule);
    // Hands the rules of a scan's parameters to the graph: site-wide rules become its global
    // rules, page rules are filed by their page, compound rules follow. A page rule whose
    // page gives no key stays with the graph unfiled, failing the compound rules using it.
    void prepare_page_rules(CParsedPageRules parsed);
    // Hands a copy of rule (the same rule references) to the graph's compound rules.
    void add_compound_page_rule(CCompoundExpression rule);
    // Compound and web-service page rules, evaluated at the end of the scan.
    void evaluate_compound_rules();
    void evaluate_web_service_rules();
    // Replaces the graph's web-service rules with those of a parameter text
    // ("DotNetWebServices"); malformed records are left out.
    void prepare_web_service_rules(std::string_view text);

    // ---- Site totals, node tests and node lists (SiteManagerCounts.cpp) ----

    // Fills the site's totals; false (record untouched) while a scan or a load runs. A
    // manager that never scanned gives a zeroed record.
    bool site_counts(TSiteCounts& counts);
    // Gives the totals to the statistics unless a scan runs.
    void fetch_site_properties(CSiteStatistics& statistics);
    // 1 when the node is a valid page of the site the last orphan pass did not reach and
    // the parameters do not list it as an orphan to ignore.
    int IsAnOrphan(const CGraphNode& node) const;
    int is_orphan_url(std::string_view key);
    // The link state of a URL; with a fragment that of the page's anchored link of that
    // name. 2 (not verified) when the graph holds neither.
    int CheckLinkStatus(std::string_view url);
    // The seconds the page with its objects takes on a slow line; true above threshold.
    bool is_slow_page(std::string_view key, double threshold, double& seconds);
    int internal_link_count_of(std::string_view key);
    int external_link_count_of(std::string_view key);
    // Each empties the list first (marked_for_deploy_nodes_of appends), then fills it.
    // Frames, then outbound, then contained nodes of the key.
    void child_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error, const CFilter& filter);
    void orphan_nodes_of(CGraphNodePtrList& list, const CFilter& filter);
    void moved_nodes_of(CGraphNodePtrList& list, const CFilter& filter);
    void possible_slow_nodes_of(CGraphNodePtrList& list, const CFilter& filter);
    void all_nodes_of(CGraphNodePtrList& list, const CFilter& filter, bool unparsedOnly);
    void inbound_nodes_of(CGraphNodePtrList& list, std::string_view key, const CFilter& filter);
    void marked_for_deploy_nodes_of(CGraphNodePtrList& list);
    void orphan_nodes_not_ignored_of(CGraphNodePtrList& list, const CFilter& filter);
    void virus_nodes_of(CGraphNodePtrList& list, const CFilter& filter);
    void outbound_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error, const CFilter& filter);
    void contained_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error, const CFilter& filter);
    void frame_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error, const CFilter& filter);
    void outbound_and_contained_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error,
                                         const CFilter& filter);
    void nodes_with_assertions_of(CGraphNodePtrList& list);
    // A copy of the element of key, looked up with its path lower-cased first, then as
    // given; false with error 65 when neither is known.
    bool element_of(std::string_view key, CElement& element, CError& error);

    // ---- Node values, rule states, forwards to the graph (SiteManagerNodeQueries.cpp) ----

    // Seconds to fetch the page with its objects: the last request's time, the average
    // request time per object and the average read time per kilobyte of its total size.
    float actual_download_time_of(std::string_view key);
    // The page-rule state of key (CLinkGraph::RuleState).
    int has_failed_assertions(std::string_view key);
    // Empties the list, then appends the nodes whose page rules failed.
    void nodes_with_failed_assertions_of(CGraphNodePtrList& list);
    // Parses the node's document again and files its links in the graph without queuing them.
    void parse_for_links(CGraphNode* node, CError& error);
    // The number of children of a folder-hierarchy item; -1 when unknown.
    int num_tree_branch_children(std::string_view path, const CUri* uri);
    // Not built: answers 0 after reporting so.
    int is_same_link(std::string_view sourceUrl, std::string_view url);
    // The external-link list of the web-service rules: nothing to process, 0.
    int ProcessExternalLinkListForWebVP() { return 0; }
    // The files marked for deployment as the engine asks for them: nothing is filled.
    void get_files_marked_for_deployment() {}
    // The integer site property read from the site manager: always 1.
    int site_prop_int() const { return 1; }

    std::int32_t length_of(std::string_view key) const;
    std::int32_t request_time_of(std::string_view key) const;
    std::int32_t read_time_of(std::string_view key) const;
    std::int32_t date_created(std::string_view key) const;
    std::int32_t last_modified(std::string_view key) const;
    std::int64_t dir_size_of(std::string_view folder, std::int32_t& folders, std::int32_t& files) const;
    std::int32_t attributes_of(std::string_view key) const;
    bool is_virtual_folder(std::string_view path) const;
    bool has_inbound_links(std::string_view key, CError& error, const CFilter& filter);
    bool has_outbound_links(std::string_view key, CError& error, const CFilter& filter);
    bool is_outbound_of(std::string_view keyA, std::string_view keyB);
    bool is_outbound_of_uri(std::string_view keyA, std::string_view keyB);
    int link_count_of(std::string_view key);
    void count_outbound_links(CGraphNode* node, int& internalCount, int& externalCount);
    bool is_broken(std::string_view key);
    bool has_broken_links(std::string_view key);
    bool has_moved(std::string_view key);
    int get_return_code(std::string_view key);
    int get_unable_to_connect_reason(std::string_view key);
    void get_image_data(std::string_view key, CImageData& data);
    int element_property_of(std::string_view key);
    void get_redirected_location(std::string_view key, std::string& location, CError& error);
    void get_place_holders(std::string_view key, std::vector<std::string>& keys, CError& error);
    int required_action_of(std::string_view key);
    void initialize_page_rules(std::string_view key, CAssertionNodeList& rules);
    bool mark_for_deployment_by_status(std::string_view status);
    bool mark_for_deployment(std::string_view path, int mark, bool filesOnly);
    int is_marked_for_deployment(std::string_view path);
    void global_assertions_of(CAssertionNodeList& rules);
    bool set_local_calls_with_params(std::string_view key, const std::vector<CGraphNode*>& nodes, CError& error);
    int locals_calls_with_params_of(CGraphNodePtrList& list, std::string_view key, CError& error);

    // ---- Site edits (SiteManagerEdits.cpp) ----
    //
    // Run while no crawl runs. On a local site the files change with the graph: every path
    // must lie inside the site's root, and a commit that fails part-way is undone whole.

    // Adds the node of a local file of the site (not yet in the graph); false otherwise.
    bool add_local_file(const std::string& path);
    // Removes the node of key from the folder hierarchy and the graph; false when unknown.
    bool remove_node(std::string_view key, bool leaveRedirect);
    // As remove_node, for a file deleted from the site: on a local site the file leaves the
    // site's totals too, which add_local_file adds it to.
    bool remove_deleted_file(std::string_view key, bool leaveRedirect);
    // Records the move or rename of source to destination (empty: its deletion) and appends
    // the pages linking to the affected files to fileListXml (a string list) and details;
    // false when the source is not in the folder hierarchy.
    bool setMoveRename(const std::string& source, const std::string& destination, int& affectedLinks,
                       std::string& fileListXml, std::string& details);
    // Operation 0 commits as copies, 1 as renames in place (pages linking to a moved file
    // then link to its new place), 2 aborts; any other value does nothing. False, with
    // nothing changed, when a commit is refused or fails: a path outside the site's root, a
    // destination that exists, a file that cannot be moved or written.
    bool commitAbortMoveRenameDelete(int operation, bool leaveRedirect, bool moveLinks);
    // Counts the links into target and appends each referring page once to files and the
    // lines of details.
    void collect_referrers(const CGraphNode& target, int& affectedLinks, std::vector<std::string>& files,
                           std::string& details);
    // Queues every external node for verification and starts the crawl when any was queued.
    int VerifyExternals();
    const CPendingSiteEdits& pending_edits() const { return m_pendingEdits; }

    // ---- ISiteManagerServices ----

    const CUri* site_root_uri() const override { return m_siteUriView.load(std::memory_order_acquire); }
    const CUri* start_folder_uri() const override { return m_rootUriView.load(std::memory_order_acquire); }
    // The start page's URI; null before a start or load gave one.
    const CUri* start_page_uri() const { return m_homeUriView.load(std::memory_order_acquire); }
    std::string local_root_of() const override { return m_sInternetRoot; }
    std::string site_string_of() const override;
    std::string internet_site_root_of() const override { return scan_values().internetRoot; }
    bool is_known_server(std::string_view url) const override;
    int ExtensionTable_Lookup(std::string_view extension, int& kind) const override;
    bool case_sensitive() const override;
    int lotus_flags() const override;
    bool has_xml_parameters() const override { return m_pParamsXml != nullptr; }
    int agent() const override;
    int home_page_type() const override;
    int site_kind() const override { return m_nSiteKind; }
    bool parse_word_docs() const override;
    void load_page_rules(std::string_view key, CAssertionNodeList& rules) const override;
    bool reads_image_data() const override;
    bool PageHasVirus(std::string_view url, std::string& name) const override;
    bool orphans_to_ignore(std::vector<std::string>& urls) const override;
    bool url_mining() const override;
    bool parse_javaserverpages() const override;
    std::map<std::string, TQuintorEntry> quintor_entries() const override;
    bool remove_quintor_path(std::string_view pageKey,
                             const std::function<bool(const std::string& path)>& matches) override;
    bool ignore_action_tag() const override;

    // ---- Link extraction of a fetched document (forwarded to the graph) ----

    void parse_outbound_links(CGraphNode* node, CParse& parser, CError& error);
    void parse_map_links(CGraphNode* node, CParse& parser, CError& error);
    void parse_word_links(CGraphNode* node, CParse& parser, CError& error);
    void parse_flash_links(CGraphNode* node, CParse& parser, CError& error);
    // After a redirection of node to url: the node that now carries the URL.
    CGraphNode* alter_node_Url(CGraphNode* node, const std::string& url);

    // ---- IParseOwner ----

    bool stop_requested() const override { return m_bStopping.load() != 0; }
    void record_fetch_failure(const std::string& url, const std::string& reason) override
    {
        m_fetchFailures.record(url, reason);
    }
    void warn_about_link(const std::string& url, const std::string& text) override { m_fetchFailures.warn(url, text); }
    const ParseScanSettings& parse_settings() const override { return m_parseSettings; }
    std::string site_root_text() const override;
    std::string site_string_text() const override;
    std::string resolve_relative_path(const std::string& base, const std::string& relative,
                                      const std::string& localPrefix) const override;

    // ---- Scan values the crawl master and the engine read and write ----

    CLinkGraph& link_graph() { return *m_pLinkGraph; }
    // The scan's own fetch settings and connections: every thread of the scan is bound to
    // them, so scans of other engine objects in the process keep theirs.
    const std::shared_ptr<CFetchContext>& fetch_context() const { return m_fetchContext; }
    CMasterExpander& master_expander() { return *m_pMasterExpander; }
    CStartupParms* params() const { return m_pParams; }
    TStartupParameters* params_xml() const { return m_pParamsXml; }
    ISiteEngine* engine() const { return m_pEngine; }
    // The parameters' switches the crawl master consults.
    bool check_external_links() const;
    bool parse_orphans() const;
    std::int32_t level_limit() const override { return m_nLevelLimit; }
    int state() const { return m_nState.load(); }
    void set_state(int state) { m_nState.store(state); }
    int scan_status() const { return m_nScanStatus.load(); }
    void set_scan_status(int status) { m_nScanStatus.store(status); }
    DateTimeValue scan_start() const;
    DateTimeValue scan_end() const;
    void set_scan_end_now();
    // Called with every worker idle, between the passes of a scan.
    void reset_files_done() { m_nFilesDoneEarlierPasses += m_nFilesDone.exchange(0); }

    // The current local date and time as a date value.
    static DateTimeValue Now();

    // ---- Members, in declared order ----

    const std::int32_t m_nId = -1;
    CScanExtensionTable m_extensionTable;
    std::string m_sInternetRoot;
    CAliasArray m_aliases;
    std::vector<std::string> m_netDataMappings;
    CStartupParms* m_pParams = nullptr;
    TStartupParameters* m_pParamsXml = nullptr;
    std::atomic<std::uint8_t> m_bStopping {0};
    std::unique_ptr<CMasterExpander> m_pMasterExpander;
    ISiteEngine* m_pEngine = nullptr;
    std::string m_sCrashFile;
    int m_nCrashFrequency = 0;
    CEventSubscriptions m_subscribers;
    std::atomic<int> m_bCancelled {0};
    std::unique_ptr<CLinkGraph> m_pLinkGraph;
    std::shared_ptr<CFetchContext> m_fetchContext = std::make_shared<CFetchContext>();
    bool m_bGraphLeftToExit = false;
    int m_nSiteKind = kNoSite;
    // The start page, start folder and site root objects. They are set through
    // replace_site_uri only: a worker or a query may read one while the crawl moves the site
    // (its start page redirected), so the objects replaced stay alive until the manager ends
    // and other threads read them through the views.
    std::unique_ptr<CUri> m_pHomeUri;
    std::unique_ptr<CUri> m_pRootUri;
    std::unique_ptr<CUri> m_pSiteUri;
    void replace_site_uri(std::unique_ptr<CUri>& slot, std::unique_ptr<CUri> uri);
    std::string m_sSiteRoot;
    std::string m_sSiteString;
    std::string m_sHomePage;
    std::string m_sSpareText;
    std::atomic<const CUri*> m_homeUriView {nullptr};
    std::atomic<const CUri*> m_rootUriView {nullptr};
    std::atomic<const CUri*> m_siteUriView {nullptr};
    std::mutex m_siteUrisLock;  // replace_site_uri
    std::vector<std::unique_ptr<CUri>> m_retiredUris;
    int m_nLevelLimit = kUnlimitedLevel;
    std::vector<std::string> m_spareTexts;
    std::atomic<int> m_nLevelReached {0};
    std::atomic<int> m_nFilesDone {0};
    std::atomic<int> m_nFilesDoneEarlierPasses {0};
    CFetchFailures m_fetchFailures;
    std::array<std::int32_t, 4> m_nSpare {};
    CFileDownloadThread m_robotsDownload;
    std::string m_sOldText1;
    std::string m_sOldText2;
    std::string m_sOldText3;
    std::atomic<std::uint8_t> m_bContinueScan {0};
    std::atomic<int> m_nState {kReady};
    std::atomic<int> m_nScanStatus {kReady};  // nothing scanned yet
    void send_archive_progress(const std::string& text, int startMark, int percent) override;

private:
    struct LoadedFields;
    void store(CArchive& ar);
    void load(CArchive& ar);
    // The site, home and start-folder URIs of the texts, and the folder hierarchy's root.
    void rebuild_site_uris();
    std::unique_ptr<CRemoteDirectory> m_pRemoteDirectory;

    // Crash recovery (SiteManagerCrashRecovery.cpp): the thread waits for a save or the
    // quit request; the destructor ends it before anything else goes.
    void CrashRecoveryThread();
    void write_crash_file();
    void end_crash_recovery();
    std::mutex m_crashLock;  // guards the requests, the settings and the thread object
    std::condition_variable m_crashWake;
    bool m_bCrashSaveRequested = false;
    bool m_bCrashQuit = false;
    std::thread m_crashThread;
    std::atomic<int> m_nCrashSaves {0};
    std::atomic<int> m_nCrashSaveFailures {0};
    // Stops, cancels and ends of the scan asked for by anyone but the recovery save: a save
    // resumes the crawl it paused only when none came meanwhile.
    std::atomic<int> m_nEndRequests {0};

    // Smart rescan (SiteManagerSmartRescan.cpp): its threads and stop flags. The
    // destructor stops and joins them before anything else goes.
    struct SmartRescanRun;
    int DoHttpSmartRescan(SmartRescanRun& run);
    int DoLocalSmartRescan(SmartRescanRun& run);
    // Of the deleted keys, those that other pages still link to are taken out; the ones
    // that were valid go to stillLinked, the ones already broken stay as they are.
    void sort_out_linked_deleted(std::vector<std::string>& deleted, std::vector<std::string>& stillLinked);
    // Takes a page that is gone and no page links to out of the map and of the totals.
    void remove_vanished(const std::string& key);
    // One worker: asks for the date of every URL it takes from the list until the list
    // ends or stop is set.
    void SmartRescanFunc(CSmartRescanUrlList& urls, const std::atomic<int>& stop);
    void end_smart_rescan();
    mutable std::mutex m_rescanLock;  // guards the run and the home key
    std::shared_ptr<SmartRescanRun> m_pSmartRescan;
    std::string m_sRescanHomeKey;
    std::atomic<int> m_nRescanFilesLeft {0};
    std::atomic<int> m_nRescanFilesDone {0};
    std::atomic<bool> m_bPruneAfterRefresh {false};

    // The scan parameters this manager reads, from the XML record when there is one.
    struct ScanValues {
        std::string startUri;
        std::string siteRoot;
        std::string internetRoot;
        bool caseSensitive = false;
        bool slashSensitive = false;
        int levelLimit = -1;
        int agent = 0;
        bool honorRobots = false;
        bool manageCookies = false;
        std::string sessionIds;
        std::vector<std::string> excludePaths;
        std::vector<std::string> serverNames;
        int threads = kDefaultWorkers;
        std::vector<std::pair<std::string, std::string>> aliases;  // (alias, reference)
        CRealmArray realms;
    };
    ScanValues scan_values() const;
    // The fetch layer, URI rules, parse settings and aliases of a scan with values.
    void configure_scan_services(const ScanValues& values, const FetchProxySettings& proxy, int siteKind,
                                 CError& error);

    // The services and switches of the parameters, with defaults when there are none.
    void take_parse_settings();
    // Builds the page-rule index of the current site folder.
    void load_page_rule_index();
    // total_size_of with the nodes already counted for the page being summed.
    std::int32_t total_size_of(std::string_view key, std::vector<const CGraphNode*>& counted);

    mutable std::mutex m_quintorLock;  // guards the parameters' Quintor entries
    mutable std::mutex m_currentFileLock;
    std::string m_sCurrentFile;
    mutable std::mutex m_averagesLock;
    float m_fAvgReadTime = 0;
    float m_fAvgRequestTime = 0;
    mutable std::mutex m_datesLock;
    DateTimeValue m_scanStart;
    DateTimeValue m_scanEnd;
    ParseScanSettings m_parseSettings;
    std::shared_ptr<const PageRuleFileIndex> m_pageRules;
    std::unique_ptr<CStartupParms> m_pOwnParams;  // when there is no engine record

    // Site edits (SiteManagerEdits.cpp).
    CPendingSiteEdits m_pendingEdits;  // no lock: edits run on one thread while no crawl runs
    std::unique_ptr<CUri> uri_of_edit_path(const std::string& text) const;
    bool check_edit_destinations(std::string& why);
    bool apply_file_edits(int operation, bool leaveRedirect, bool moveLinks, CSiteEditFiles& files,
                          std::string& why);
    void apply_graph_edits(int operation, bool leaveRedirect, bool moveLinks);
};
