// Smart rescan: a finished or loaded site map brought up to date without crawling the
// site again. Over HTTP the workers ask the server for the last-modified date of every
// internal page (HEAD requests, no body); for local files the folders are walked and the
// file times compared. Deleted pages leave the map, modified and added ones are handed to
// refresh, which fetches and parses just those.

#include "SiteManager.h"

#include "Directory.h"
#include "Element.h"
#include "EventCodes.h"
#include "ExpanderSupport.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "LocalSiteBuilder.h"
#include "ProgressMessage.h"
#include "SiteEngine.h"
#include "SmartRescanUrlList.h"
#include "NodeHierarchyUri.h"
#include "framework/StringTable.h"
#include "Uri.h"
#include "UriFactory.h"
#include "HelperSwitches.h"
#include "UrlText.h"
#include "VFile.h"
#include "VarloRunTime.h"
#include "inet/HttpDate.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <unordered_set>
#include <system_error>

namespace {

// Brings a finished map up to date on a background thread started by DoSmartRescan, with one path
// for web sites and one for local folders. Both find deleted, modified and, locally, added pages,
// remove the deleted ones that nothing links to and hand the other keys to refresh. The web path
// shares one URL list among its workers and reads their answers after joining them. A
// SmartRescanRun holds the threads and stop flags; m_rescanLock guards the pointer to it and is
// released before a join. Before calling refresh the state must leave kScanning, since refresh
// refuses to start in it.
constexpr std::uint32_t kRescanTrace = crGeneral2;
constexpr int kFewUrls = 4;
constexpr int kMaxWorkers = 4;
constexpr std::uint32_t kNoThreadMessage = 8113;
// Kinds that stand inside another page (frames and the like) and are never rechecked.
constexpr std::int32_t kFrameLikeKinds[] = {9, 17, 20, 21, 22};

int currentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

std::string utcText(std::int32_t seconds) { return platform::inet::formatHttpDate(seconds); }

// Both kinds of rescan choose their nodes with this filter: the web path passes any state, the
// local path valid nodes only.
CFilter rescanFilter(std::int32_t states)
{
    CFilter filter(states, CFilter::kInternalOnly);
    for (const std::int32_t kind : kFrameLikeKinds)
        filter.exclude_kind(kind);
    return filter;
}

const platform::framework::StringRow kStrings[] = {
    {kNoThreadMessage,
     "VARLO Crandle was unable to create a SmartRescan Thread. Please reboot your machine and try again."}};
// Runs while the program's statics are set up, so that the text is registered before a rescan can
// ask for it.
const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

void reportNoThread()
{
    std::string text;
    if (!platform::framework::LoadStringResource(kNoThreadMessage, text))
        RuntimeTrace(kRescanTrace, "String not loaded 0x%X\n", kNoThreadMessage);
    RuntimeWarning(kRescanTrace, "%s", text.c_str());
}

// What a worker requests for a node: its absolute address without fragment.
std::string addressOf(const CGraphNode& node)
{
    // A node without a URI gives an empty address.
    const CUri* uri = node.element.uri();
    return uri ? uri->fullOriginal() : std::string();
}

std::string localPathOf(const std::string& url)
{
    return StartsWithNoCase(url, "file://") ? url.substr(7) : url;
}

}  // namespace

// One worker: its stop flag and thread.
struct SmartRescanWorker {
    // Atomic because a stopping thread sets it while the worker reads it between two addresses.
    std::atomic<int> stop {0};
    std::thread thread;
};

// Shared by the manager and the main thread's function, so it lives until both have let go of it.
// The main thread has to be joined before that, as destroying a joinable std::thread ends the
// program.
struct CSiteManager::SmartRescanRun {
    std::atomic<int> stop {0};  // the main control record's stop flag
    std::atomic<bool> running {true};  // until the main thread's function returns
    // Its end is announced once: by its thread when it ends by itself, else by the stop.
    std::atomic<bool> endAnnounced {false};
    std::thread main;
    std::mutex joinLock;     // one joiner at a time
    std::mutex workersLock;  // guards workers while they are started and stopped
    std::vector<std::unique_ptr<SmartRescanWorker>> workers;
};

// Returns true as soon as the thread is started, not when the rescan is done; false means that the
// state forbids a rescan or that no thread could be made.
bool CSiteManager::DoSmartRescan(int window)
{
    RuntimeTrace(kRescanTrace, "CSiteManager::DoSmartRescan(%d)", window);
    // A rescan works on a finished map: never beside a crawl, a load or another rescan.
    const int now = state();
    if (now == kInitializing || now == kScanning || now == kStopping || now == kMapLoading)
        return false;
    // Joins the thread of an earlier rescan. This comes before the lock below, because that thread
    // may itself need m_rescanLock to finish.
    wait_smart_rescan();
    // Held until the new run is stored in m_pSmartRescan. The new thread takes the same lock
    // before it reads the pointer, so it finds its own run and not the one before.
    std::lock_guard lock(m_rescanLock);
    const ScanValues values = scan_values();
    CError error;
    configure_scan_services(values, m_pEngine ? m_pEngine->proxy_settings() : FetchProxySettings {},
                            m_nSiteKind, error);
    m_nRescanFilesLeft = 0;
    m_nRescanFilesDone = 0;
    // Set before the thread starts: a short rescan may already have set kComplete, which a later
    // assignment would overwrite.
    m_nState = kScanning;
    auto run = std::make_shared<SmartRescanRun>();
    try {
        if (m_nSiteKind == kInternetSite) {
            RuntimeTrace(kRescanTrace, "CSiteManager::DoSmartRescan(%d) performing http smart rescan.", window);
            run->main = std::thread([this, run] {
                CFetchContext::Binding fetch(m_fetchContext);
                DoHttpSmartRescan(*run);
                run->running = false;
            });
        } else {
            RuntimeTrace(kRescanTrace, "CSiteManager::DoSmartRescan(%d) performing local smart rescan.", window);
            run->main = std::thread([this, run] {
                CFetchContext::Binding fetch(m_fetchContext);
                DoLocalSmartRescan(*run);
                run->running = false;
            });
        }
    } catch (const std::system_error&) {
        // Left at kScanning, the state would make the check at the top refuse every later rescan.
        m_nState = kStopped;
        reportNoThread();
        return false;
    }
    m_pSmartRescan = std::move(run);
    return true;
}

// Runs on the rescan's main thread. The stop flag is read again between the steps, and once it is
// set nothing is removed or fetched again; StopHTTPSmartRescan then sets the final state.
int CSiteManager::DoHttpSmartRescan(SmartRescanRun& run)
{
    if (run.stop.load()) {
        RuntimeTrace(kRescanTrace, "CSiteManager::DoHttpSmartRescan() - Stop SmartRescan\n");
        m_nState = kComplete;
        return 0;
    }
    bool refreshing = false;
    try {
        std::vector<std::string> modified;
        std::vector<std::string> deleted;
        FindModifiedAndDeletedUrls(modified, deleted);
        std::vector<std::string> stillLinked;
        if (!run.stop.load())
            sort_out_linked_deleted(deleted, stillLinked);
        if (!run.stop.load()) {
            for (const std::string& key : deleted)
                remove_vanished(key);
            // Pages that went but are still linked are fetched again, so that they stand
            // in the map as broken links exactly as a new scan would find them.
            modified.insert(modified.end(), stillLinked.begin(), stillLinked.end());
            if (!modified.empty()) {
                fire_event(EVENT_RESCAN_REFETCH, 0, 0);
                // refresh returns with an error while the state is kScanning, so the state is
                // changed first; refresh sets it back itself.
                m_nState = kComplete;
                refreshing = true;
                // Set before refresh, which starts the crawl; drop_unreachable_after_rescan uses
                // the flag up. It is taken back when refresh reports an error.
                m_bPruneAfterRefresh = true;
                CError error;
                refresh(modified, error);
                if (error.is_error())
                    m_bPruneAfterRefresh = false;
            } else if (!run.endAnnounced.exchange(true)) {
                // exchange returns the old value, so this branch is entered by whichever of the
                // thread and the stop comes first.
                m_nState = kComplete;
                fire_event(EVENT_RESCAN_ENDED, 0, 0);
            }
        }
    } catch (const std::exception&) {
        // The last argument of the event is 1 when the exception came after the hand-over to
        // refresh had begun, and 0 before that.
        RuntimeWarning(kRescanTrace, "CSiteManager::DoHttpSmartRescan() Exception thrown.");
        if (!run.endAnnounced.exchange(true))
            fire_event(EVENT_RESCAN_ENDED, 0, refreshing ? 1 : 0);
    }
    return 0;
}

// The totals are corrected while the node still exists, as remove_node may take its length and
// times with it.
void CSiteManager::remove_vanished(const std::string& key)
{
    {
        int found = 0;
        CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
        if (const CGraphNode* node = m_pLinkGraph->node_of(key, found))
            withdraw_from_totals(node->element);
    }
    m_pLinkGraph->remove_node(key, false);
}

// Splits the missing pages three ways. Those that nothing links to, or that have no node, stay in
// deleted; linked ones go to stillLinked; linked ones that were already broken are dropped from
// both lists.
void CSiteManager::sort_out_linked_deleted(std::vector<std::string>& deleted, std::vector<std::string>& stillLinked)
{
    CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
    std::vector<std::string> unlinked;
    for (const std::string& key : deleted) {
        int found = 0;
        const CGraphNode* node = m_pLinkGraph->node_of(key, found);
        if (!node || (node->inbound_links.empty() && node->in_anchors.empty()))
            unlinked.push_back(key);
        else if (node->element.m_nLinkState != kLinkBroken)
            stillLinked.push_back(key);
        // A link that was broken before and is still missing stays as it is.
    }
    // Replaced only now, because the loop was still reading the old list.
    deleted = std::move(unlinked);
}

// Fills modified and deleted with node keys. A map without matching nodes returns true with both
// lists empty; false means that a worker thread could not be started.
bool CSiteManager::FindModifiedAndDeletedUrls(std::vector<std::string>& modified, std::vector<std::string>& deleted)
{
    RuntimeTrace(kRescanTrace, "CSiteManager::FindModifiedAndDeletedUrls()");
    CSmartRescanUrlList urls;
    std::string homeUrl;
    {
        std::string homeKey;
        if (m_pHomeUri) {
            // Built only to get the home page's key in the form the graph uses.
            CElement home(*m_pHomeUri, this);
            if (const char* key = home.key())
                homeKey = key;
        }
        int found = 0;
        CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
        if (CGraphNode* node = homeKey.empty() ? nullptr : m_pLinkGraph->node_of(homeKey, found)) {
            homeUrl = addressOf(*node);
            // The home page goes in first; the loop over the nodes below leaves its address out so
            // that it is not asked for twice.
            urls.AddUrl(homeKey, homeUrl);
            // The lock order here is the graph's lock, then m_rescanLock. Code that holds
            // m_rescanLock must not wait for the graph's lock.
            std::lock_guard keyLock(m_rescanLock);
            m_sRescanHomeKey = homeKey;
            RuntimeTrace(kRescanTrace, "CSiteManager::FindModifiedAndDeletedUrls() -Smart Rescan: Home Page = %s\n",
                         homeKey.c_str());
        } else {
            RuntimeTrace(kRescanTrace, "Unable to obtain url to home page - skipping it");
        }
    }

    // Keys and stored dates are taken under the graph's lock: the nodes themselves may go
    // while the workers ask.
    std::map<std::string, std::int32_t> storedDates;
    {
        CGraphNodePtrList nodes;
        CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
        all_nodes_of(nodes, rescanFilter(CFilter::kAnyState), false);
        if (nodes.IsEmpty())
            return true;
        for (CGraphNode* node : nodes) {
            const std::string url = addressOf(*node);
            const std::string key = node->key_text();
            storedDates[key] = node->element.m_lLastModified;
            // The date of each node is kept, but a page whose link was not verified is not put on
            // the list.
            if (node->element.m_nLinkState != kLinkNotVerified && url != homeUrl)
                urls.AddUrl(key, url);
        }
        m_nRescanFilesLeft = static_cast<int>(nodes.GetCount());
    }
    urls.rewind();

    std::shared_ptr<SmartRescanRun> run;
    {
        std::lock_guard lock(m_rescanLock);
        run = m_pSmartRescan;
    }
    if (!run)
        run = std::make_shared<SmartRescanRun>();
    // Three addresses are left to one worker; from four on, four workers share the list.
    const int workerCount = urls.count() < kFewUrls ? 1 : kMaxWorkers;
    bool started = true;
    {
        std::lock_guard lock(run->workersLock);
        for (int i = 0; i < workerCount && !run->stop.load(); ++i) {
            auto worker = std::make_unique<SmartRescanWorker>();
            // The reference stays valid when the unique_ptr moves into the vector and when the
            // vector grows, as the worker itself does not move.
            SmartRescanWorker& control = *worker;
            try {
                // urls lives in this function's frame and is captured by reference, so the
                // function must not return before the workers have been joined.
                control.thread = std::thread([this, &urls, &control] {
                    CFetchContext::Binding fetch(m_fetchContext);
                    SmartRescanFunc(urls, control.stop);
                });
            } catch (const std::system_error&) {
                reportNoThread();
                // The worker without a thread is not added to the list, so the joins below meet
                // only workers that were started.
                started = false;
                break;
            }
            run->workers.push_back(std::move(worker));
        }
        if (!started) {
            // The workers already running must not outlive the list they share.
            for (auto& worker : run->workers)
                worker->stop = 1;
        }
    }
    RuntimeTrace(kRescanTrace, "FindModifiedAndDeletedUrls() - Starting infinite waitforMultipleObjects");
    // Joined without the workers' lock, which a stop takes to reach them meanwhile; the list
    // itself stays as it is until they have ended.
    std::vector<SmartRescanWorker*> asking;
    {
        std::lock_guard lock(run->workersLock);
        for (auto& worker : run->workers)
            asking.push_back(worker.get());
    }
    // A worker ends when the list is used up or when its stop flag is set, so this wait is at most
    // as long as the requests still to be made.
    for (SmartRescanWorker* worker : asking) {
        if (worker->thread.joinable())
            worker->thread.join();
    }
    {
        std::lock_guard lock(run->workersLock);
        run->workers.clear();
    }
    RuntimeTrace(kRescanTrace, "FindModifiedAndDeletedUrls() - infinite waitforMultipleObjects finished");
    // With a worker missing the answers are incomplete, so neither list is filled.
    if (!started)
        return false;

    urls.rewind();
    // The comma fetches the next key before it is tested; an empty key marks the end of the list.
    for (std::string key; urls.nextUrl(key), !key.empty();) {
        if (urls.isDeleted(key)) {
            deleted.push_back(key);
            continue;
        }
        const auto stored = storedDates.find(key);
        // -1 stands for a page without a stored date.
        const std::int32_t date = stored != storedDates.end() ? stored->second : -1;
        const std::int32_t rechecked = urls.getDate(key);
        if (date != -1)
            RuntimeTrace(kRescanTrace, "URL: %s modified date from recheck was: %s\n", key.c_str(),
                         utcText(rechecked).c_str());
        // A stored 1000 against a rechecked 2000 means modified; 2000 against 2000 or 1000 does
        // not. A page with no stored date is fetched again whatever the server said.
        if (date < rechecked || date == -1) {
            RuntimeTrace(kRescanTrace, "Smart Rescan URL: %s needs to be rescanned\n", key.c_str());
            modified.push_back(key);
        }
    }
    return true;
}

// The function of one worker: it takes addresses from the shared list until it gets an empty key,
// and writes each answer back under the page's key.
void CSiteManager::SmartRescanFunc(CSmartRescanUrlList& urls, const std::atomic<int>& stop)
{
    const int threadId = currentThreadId();
    RuntimeTrace(kRescanTrace, "SmartRescanFunc Thread %d is starting\n", threadId);
    // One file object serves all the addresses of this worker and is not shared with the others.
    CVFile file;
    std::string key;
    std::string address;
    for (urls.nextUrl(key, &address); !key.empty(); urls.nextUrl(key, &address)) {
        send_progress_details(CProgressMessage::ThreadStatus(6, address, threadId));
        // Looked at once per address: a request already under way is finished first, and the
        // address just taken is neither counted nor asked for.
        if (stop.load()) {
            RuntimeTrace(kRescanTrace, "SmartRescanFunc Thread %d has Stopped\n", threadId);
            break;
        }
        RuntimeTrace(kRescanTrace, "SmartRescan Thread: %d checking: %s\n", threadId, key.c_str());
        // The results of the two counts are kept, so that the message shows the figures of this
        // step.
        const int left = --m_nRescanFilesLeft;
        const int done = ++m_nRescanFilesDone;
        send_progress_details(CProgressMessage::ScanProgress(done, left, 0));
        fire_event(EVENT_LOCAL_RESCAN_PROGRESS, 0, 0);

        const std::unique_ptr<CUri> uri = createURIObject(address);
        if (!uri)
            continue;
        std::int32_t time = 0;
        bool deleted = false;
        // There are three outcomes: a date is stored, a deletion is marked, or nothing is
        // recorded. A request that merely failed therefore does not count its page as deleted.
        if (file.get_remote_last_modified(*uri, false, time, deleted)) {
            urls.setDate(key, time);
            RuntimeTrace(kRescanTrace, "URL: %s modified date from recheck was: %s\n", key.c_str(),
                         utcText(time).c_str());
        } else if (deleted) {
            RuntimeTrace(kRescanTrace, "Smart Rescan thread->URL: %s has been deleted.", key.c_str());
            urls.setDeleted(key, true);
        }
    }
    RuntimeTrace(kRescanTrace, "Smart Rescan Thread %d has terminated its thread function\n", threadId);
}

// Returns true on each path, also when there was nothing to stop. It comes back only after the
// main thread has ended.
bool CSiteManager::StopHTTPSmartRescan()
{
    std::shared_ptr<SmartRescanRun> run;
    {
        std::lock_guard lock(m_rescanLock);
        run = m_pSmartRescan;
    }
    // A rescan that never ran or has ended leaves nothing to stop.
    if (!run || !run->running.load())
        return true;
    RuntimeTrace(kRescanTrace, "Waiting for Smart Rescan Worker Threads to finish");
    {
        std::lock_guard lock(run->workersLock);
        for (auto& worker : run->workers) {
            RuntimeTrace(kRescanTrace, "Stopping Smart Rescan Worker Threads");
            worker->stop = 1;
        }
    }
    // Read by DoHttpSmartRescan between its steps; the workers' own flags end the asking, this one
    // prevents the removal and refetch that would follow.
    run->stop = 1;
    wait_smart_rescan();
    // A rescan that ended by itself while the stop came stays complete, its end told once.
    if (run->endAnnounced.exchange(true))
        return true;
    // Set after the thread has ended, which would otherwise call the rescan complete.
    m_nState = kStopped;
    RuntimeTrace(kRescanTrace, "Smart Rescan Worker Threads have finished");
    RuntimeTrace(kRescanTrace, "Main Smart Rescan Thread has terminated");
    fire_event(EVENT_RESCAN_ENDED, 0, 0);
    return true;
}

// Callers may overlap: the second waits at joinLock and then finds the thread no longer joinable.
// It must not be called from the rescan's main thread, which would be joining itself.
void CSiteManager::wait_smart_rescan()
{
    std::shared_ptr<SmartRescanRun> run;
    {
        std::lock_guard lock(m_rescanLock);
        run = m_pSmartRescan;
    }
    // Joined outside the manager's lock, which the thread itself takes.
    if (run) {
        std::lock_guard join(run->joinLock);
        if (run->main.joinable())
            run->main.join();
    }
}

// Sets the same flags as StopHTTPSmartRescan and waits, but sends no event and leaves the state
// alone.
void CSiteManager::end_smart_rescan()
{
    std::shared_ptr<SmartRescanRun> run;
    {
        std::lock_guard lock(m_rescanLock);
        run = m_pSmartRescan;
    }
    if (!run)
        return;
    run->stop = 1;
    {
        std::lock_guard lock(run->workersLock);
        for (auto& worker : run->workers)
            worker->stop = 1;
    }
    wait_smart_rescan();
}

std::string CSiteManager::smart_rescan_home_key() const
{
    std::lock_guard lock(m_rescanLock);
    return m_sRescanHomeKey;
}

// ---- local sites ----

int CSiteManager::DoLocalSmartRescan(SmartRescanRun& run)
{
    RuntimeTrace(kRescanTrace, "CSiteManager::DoLocalSmartRescan()");
    m_nRescanFilesLeft = m_pLinkGraph->totals().files;
    fire_event(EVENT_LOCAL_RESCAN_PROGRESS, 0, 0);

    std::vector<std::string> deleted;
    std::vector<std::string> modified;
    std::vector<std::string> added;
    // The map and the disk are compared in two passes: this one finds nodes whose file is missing,
    // the walk further down finds files whose node is missing or older.
    LocalDetermineDeletedFiles(deleted);
    // A file found gone is checked as well: without it the counters would end with it left.
    m_nRescanFilesLeft -= static_cast<int>(deleted.size());
    // With 10 files counted and 2 of them gone, 8 are left and 2 done before the walk takes the
    // rest down one by one.
    m_nRescanFilesDone += static_cast<int>(deleted.size());
    LocalModifiedandAdded(localPathOf(m_sSiteRoot), modified, added);

    if (!deleted.empty()) {
        RuntimeTrace(kRescanTrace, "CSiteManager::DoLocalSmartRescan() - Files have been deleted since last scan.");
        std::vector<std::string> keys;
        for (const std::string& url : deleted) {
            // A file's URL text is its path, as the folder walk made its address.
            const std::string full = url.find("://") == std::string::npos ? CLocalSiteBuilder::file_url_of(url) : url;
            // The case setting must be the one LocalModifiedandAdded uses, since nodes are looked
            // up by this normalized text. An address that gives no URI is left out.
            if (const std::unique_ptr<CUri> uri = createURIObject(url, full, !IsUrlCaseSensitive()))
                keys.push_back(uri->normalized());
        }
        std::vector<std::string> stillLinked;
        // From here on keys holds only the files that nothing links to.
        sort_out_linked_deleted(keys, stillLinked);
        for (const std::string& key : keys) {
            int found = 0;
            const CGraphNode* node = m_pLinkGraph->node_of(key, found);
            const CUri* uri = node ? node->element.uri() : nullptr;
            // Worked out before remove_vanished, after which the node and its URI may no longer
            // exist.
            const std::optional<HierarchyUri> parts = uri ? std::optional(hierarchy_uri_of(*uri)) : std::nullopt;
            remove_vanished(key);
            if (parts) {
                CDoorLock lock(m_pLinkGraph->m_vhdoor, __FILE__, __LINE__);
                m_pLinkGraph->m_VirtualHierarchy.removeItem({}, &*parts);
            }
        }
        // Files that other pages still link to are checked again, as broken links; a file
        // that is gone has no size.
        for (const std::string& key : stillLinked) {
            int found = 0;
            CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
            if (CGraphNode* node = m_pLinkGraph->node_of(key, found)) {
                // refresh does not take local files off the totals, so it is done here, and before
                // the length becomes 0: a valid file of 300 bytes takes off 300 and one file.
                withdraw_from_totals(node->element);
                node->element.m_lLength = 0;
            }
        }
        modified.insert(modified.end(), stillLinked.begin(), stillLinked.end());
    }
    if (!added.empty()) {
        RuntimeTrace(kRescanTrace, "CSiteManager::DoLocalSmartRescan() - Files have been added since last scan.");
        CLocalSiteBuilder builder(*m_pLinkGraph, parameter_record(), *this, preparation_hooks(), nullptr);
        for (const std::string& path : added) {
            RuntimeTrace(kRescanTrace, "CSiteManager::DoLocalSmartRescan() Adding new file: %s to symbol table.",
                         path.c_str());
            CError error;
            // A file that cannot be read any more since the walk gives an error and is skipped.
            CDirectory entry(path, error);
            if (error.is_error())
                continue;
            // The new file gets its node here; its key then goes to refresh with the modified
            // ones. An empty key means there is nothing to refresh.
            const std::string key = builder.add_local_file(path, entry, error);
            if (!key.empty())
                modified.push_back(key);
        }
    }
    if (!modified.empty()) {
        RuntimeTrace(kRescanTrace, "CSiteManager::DoLocalSmartRescan() Having core rescan modified files.");
        fire_event(EVENT_RESCAN_REFETCH, 0, 0);
        // As in the web path, refresh would refuse to start in the state kScanning.
        m_nState = kComplete;
        CError error;
        refresh(modified, error);
    } else if (!run.endAnnounced.exchange(true)) {
        RuntimeTrace(kRescanTrace, "CSiteManager::DoLocalSmartRescan() - Scan Complete");
        fire_event(EVENT_RESCAN_ENDED, 0, 0);
        m_nState = kComplete;
    }
    return 1;
}

// Collects the files' URL texts, not their keys; the caller makes the keys. Links that were
// already broken are not valid nodes and so do not come up again.
void CSiteManager::LocalDetermineDeletedFiles(std::vector<std::string>& deleted)
{
    RuntimeTrace(kRescanTrace, "CSiteManager::LocalDetermineDeletedFiles()");
    CGraphNodePtrList nodes;
    // Held for the whole pass, because the list holds plain pointers to nodes that another thread
    // could otherwise remove.
    CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
    all_nodes_of(nodes, rescanFilter(CFilter::kValidOnly), false);
    for (CGraphNode* node : nodes) {
        if (!node->element.uri())
            continue;
        std::string url;
        node->element.URL_of(url);
        struct stat status {};
        if (::stat(expander::local_path_of(node).c_str(), &status) != 0) {
            RuntimeTrace(kRescanTrace, "Smart Local Rescan file %s has been deleted\n", url.c_str());
            deleted.push_back(url);
        }
    }
}

// The two lists hold different things: modified gets node keys, added gets plain paths, as a new
// file has no node yet.
bool CSiteManager::LocalModifiedandAdded(const std::string& folder, std::vector<std::string>& modified,
                                         std::vector<std::string>& added)
{
    RuntimeTrace(kRescanTrace, "CSiteManager::LocalModifiedandAdded()");
    // The rules of the scan's walk: each folder once, folders reached through symbolic links
    // after the real ones and only when they resolve inside the site's folder (a link loop, or
    // a link to "/" or into /proc, would walk without end).
    std::error_code unresolved;
    // Resolved once, so that the targets of linked folders are compared with the real place of the
    // site's folder.
    std::filesystem::path siteRoot = std::filesystem::canonical(folder, unresolved);
    if (unresolved)
        siteRoot.clear();
    CLocalSiteBuilder::VisitedFolders visited;
    std::vector<std::string> linkedFolders;
    // A lambda cannot name itself, so it is passed to itself as self to go down into subfolders.
    const auto walk = [&](const auto& self, const std::string& current) -> void {
        if (!CLocalSiteBuilder::first_visit(current, visited))
            return;
        // current must not be read after this line. It may refer to an element of linkedFolders,
        // which can move in memory when the loop below adds another link.
        const std::string base = !current.empty() && current.back() == '/' ? current : current + "/";
        CError error;
        CDirectory directory;
        // next_file stands in the loop's header, so each continue below moves on to the next
        // entry; the loop ends when error is no longer ok.
        for (directory.initialize(base + "*.*", error); error.is_ok(); directory.next_file(error)) {
            const std::string name = directory.name_of();
            if (name.empty() || name == "." || name == "..")
                continue;
            const std::string path = base + name;
            if (directory.is_directory()) {
                RuntimeTrace(kRescanTrace, "Smart Local Rescan %s is a Directory.", path.c_str());
                std::error_code ignored;
                // Links are only noted here and walked after the real folders, so a folder
                // reachable both ways is visited under its real path.
                if (std::filesystem::is_symlink(path, ignored))
                    linkedFolders.push_back(path);
                else
                    self(self, path);
                continue;
            }
            --m_nRescanFilesLeft;
            ++m_nRescanFilesDone;
            fire_event(EVENT_LOCAL_RESCAN_PROGRESS, 0, 0);
            const std::unique_ptr<CUri> uri =
                createURIObject(path, CLocalSiteBuilder::file_url_of(path), !IsUrlCaseSensitive());
            if (!uri)
                continue;
            int found = 0;
            // Taken for one file at a time, so that other threads can reach the graph during a
            // long walk.
            CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
            if (CGraphNode* node = m_pLinkGraph->node_of(uri->normalized(), found)) {
                // Only a later write time counts: a stored 1000 against 1005 on disk is modified,
                // 1000 against 1000 is not.
                if (node->element.m_lLastModified < static_cast<std::int32_t>(directory.time_written())) {
                    RuntimeTrace(kRescanTrace, "Smart Local Rescan %s has been modified since last scan.",
                                 path.c_str());
                    modified.push_back(uri->normalized());
                    // The file's new size and times, as a walk of the folder records them.
                    m_pLinkGraph->add_totals(static_cast<double>(directory.size_of()) - node->element.m_lLength, 0, 0,
                                             0, 0);
                    // The totals are adjusted first because they need the node's old length: a
                    // file grown from 300 to 500 bytes adds 200, and the number of files stays the
                    // same.
                    node->element.set_document_attributes2(directory.attributes_of(),
                                                           static_cast<std::int32_t>(directory.time_created()),
                                                           static_cast<std::int32_t>(directory.time_written()),
                                                           static_cast<std::int32_t>(directory.size_of()));
                }
            } else {
                RuntimeTrace(kRescanTrace, "Smart Local Rescan: %s is a new file.", path.c_str());
                added.push_back(path);
            }
        }
    };
    walk(walk, folder);
    // Goes by index because a walk may append further links to linkedFolders, which would
    // invalidate iterators; links found on the way are handled in the same loop.
    for (std::size_t i = 0; i < linkedFolders.size(); ++i) {
        if (CLocalSiteBuilder::stays_in_site(linkedFolders[i], siteRoot))
            walk(walk, linkedFolders[i]);
        else
            RuntimeWarning(kRescanTrace, "Smart Local Rescan: %s leads out of the site's folder",
                           linkedFolders[i].c_str());
    }
    return true;
}

// Marks what can be reached from the home page, collects the keys of the other nodes, then removes
// them in rounds.
void CSiteManager::drop_unreachable_after_rescan()
{
    // exchange stands first, so the flag is used up even when another condition ends the call; a
    // second call does nothing until a new rescan sets it.
    if (!m_bPruneAfterRefresh.exchange(false) || m_nSiteKind != kInternetSite || !m_pHomeUri)
        return;
    // A web site is what links reach from the home page: pages that lost their last link in
    // the refresh (and what only they linked to) are not part of it any more.
    std::vector<std::string> unreachable;
    {
        CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
        CElement home(*m_pHomeUri, this);
        int found = 0;
        CGraphNode* start = home.key() ? m_pLinkGraph->node_of(home.key(), found) : nullptr;
        // Without a starting node every page would look unreachable, so nothing is removed.
        if (!start)
            return;
        // A node enters pending only when it is first put into reached, so pages that link to each
        // other do not keep the loop running.
        std::unordered_set<const CGraphNode*> reached {start};
        std::vector<CGraphNode*> pending {start};
        const auto reach = [&](CGraphNode* node) {
            if (node && reached.insert(node).second)
                pending.push_back(node);
        };
        while (!pending.empty()) {
            CGraphNode* node = pending.back();
            pending.pop_back();
            // Plain links, contained objects, frames, anchors and alias targets all keep a page in
            // the site.
            for (const CGraphNode::NodeList* list : CGraphNode::ListsToRead {&node->outbound_links, &node->contained_links, &node->frames()}) {
                for (CGraphNode* target : *list)
                    reach(target);
            }
            for (const auto& link : node->out_anchors)
                reach(link->m_pTargetPage);
            // An alias is stored as a key and has to be looked up; reach ignores the null of a key
            // without a node.
            if (!node->alias_target().empty())
                reach(m_pLinkGraph->node_of(node->alias_target(), found));
        }
        // Keys are collected and not pointers, as the nodes are removed after this loop and
        // outside the lock.
        for (const auto& [key, node] : m_pLinkGraph->m_SymbolTable) {
            if (!reached.count(node.get()))
                unreachable.emplace_back(key);
        }
    }
    // A node that another unreachable node still links to stays as a placeholder until that
    // one has gone: repeat while nodes go.
    for (std::size_t before = 0; !unreachable.empty() && unreachable.size() != before;) {
        // A round that removes nothing ends the loop: with 5 keys, then 2, then 2 again, it stops
        // after the third count. Starting before at 0 lets the first round run.
        before = unreachable.size();
        std::vector<std::string> left;
        for (const std::string& key : unreachable) {
            remove_vanished(key);
            int found = 0;
            if (m_pLinkGraph->node_of(key, found))
                left.push_back(key);
        }
        unreachable = std::move(left);
    }
}
