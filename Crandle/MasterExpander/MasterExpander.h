#pragma once

// The crawl of one scan: a master thread takes the links waiting in the link graph's queue
// of links to verify one at a time and hands each to an idle worker. It decides when the
// scan is complete and runs the end-of-scan steps, carries out pause, stop and shut-down
// requests, stops the scan when every worker has lost its connection to the server, and
// as the last resort saves the site map into the crash-recovery file and ends the process.
//
// A worker that finishes a link without an error takes its next link from the queue itself
// (take_next_link) while the scan processes links and no control waits for the master; the
// master then only hands links to idle workers, takes back workers whose link failed or that
// found nothing to take, and decides when the scan is complete.
//
// Requests reach the master thread only through its control events. The worker table
// belongs to the master thread and changes under m_workersLock so that other threads may
// read it (busy count, thread dump, a forced end). What the master and the workers taking
// links share (the stack of idle workers, the dropped set, the stop counts, the level count)
// is guarded by m_handOverLock, held only for these short steps.
// Every stop is cooperative: workers are asked to end their network waits and the master
// waits for them with the stop time-out; nothing is killed.

#include "CrawlWorker.h"

#include "ipc/Event.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CGraphNode;
class CSiteManager;

class CMasterExpander {
public:
    static constexpr int kMaxWorkers = 9;
    // Worker time-out while every worker is busy or nothing is queued.
    static constexpr int kBusyWorkerTimeoutMs = 300000;

    // No worker exists until the master thread starts. Workers are CExpander objects
    // unless a factory is given.
    CMasterExpander(CSiteManager* siteManager, int workerCount, unsigned stopTimeoutMs,
                    CrawlWorkerFactory factory = {});
    // Ends the master thread (its workers with it), waiting up to 20 seconds.
    ~CMasterExpander();
    // The same, for an owner that must end the crawl while the master object is still
    // reachable (the master thread calls back into it until it has ended).
    void shutdown();
    CMasterExpander(const CMasterExpander&) = delete;
    CMasterExpander& operator=(const CMasterExpander&) = delete;

    // Workers made from now on come from the factory (tests; before the first start).
    void set_worker_factory(CrawlWorkerFactory factory) { m_factory = std::move(factory); }
    // The count taken, or 0 when out of 1 to 9. A running master applies it between links.
    int setExpanderCount(int count);
    int expanderCountOf() const { return expanderCount.load(); }
    // Workers processing a link: handed one and not yet signalled done. (An idle worker
    // whose done event the master has reset is not busy.)
    int busyExpanderCount() const;
    bool allThreadsDone() const { return busyExpanderCount() == 0; }
    // Makes the workers ahead of the master thread's start, which then makes none, so that
    // they come up while the scan's start does something else. Nothing while the master
    // thread runs.
    void make_workers_ahead();
    // Starts the master thread when none runs (again after it ended), queues the node when
    // given and signals the master to process links.
    bool start(CGraphNode* node = nullptr);
    // Signals the master to pause and sets the scan's stop flag; with wait, waits for the
    // master up to stopTimeout x workers (a longer wait ends the process through
    // SaveMapAndDie) and, with notify, fires event 10.
    // With cutFetches the network waits of the busy workers end at once, so that the stop
    // does not wait for a slow server; the links cut short stay to be done.
    bool stop(bool wait, bool notify, bool cutFetches = false);
    // Signals the master to pause once the links in hand are done, and waits for it as a
    // stop with wait does. The links in hand finish as without a pause and are counted
    // before the pause is reached; no more are handed out. whilePaused, when given, runs in
    // the pause; true from it starts the crawl again before any other pause or stop that
    // waits is carried out. Otherwise the crawl goes on with start().
    void pause(const std::function<bool()>& whilePaused = {});
    // The master thread's own steps, public for the thread dump and the tests.
    bool updateExpanderCount();
    bool waitForExpandersToFinish();
    void deleteExpanders();
    // Asks every worker to stop, marks the scan interrupted, saves the site map to the
    // crash-recovery file without waiting for a stuck worker, fires event 11 and ends the
    // process with exit code 1.
    void SaveMapAndDie();
    std::string threadStatusText() const;
    int expanderThreadId(int index) const;
    // True while the master thread runs.
    bool masterThreadRunning() const { return m_bThreadRunning.load(); }

private:
    struct WorkerEntry {
        std::unique_ptr<ICrawlWorker> worker;
        std::unique_ptr<platform::ipc::Event> doneEvent;
        // Handed a link the master has not taken back yet; read by other threads.
        std::unique_ptr<std::atomic<bool>> busy = std::make_unique<std::atomic<bool>>(false);
        int stopsAtHandOver = 0;  // m_nStops when the link was handed over or taken
    };
    enum Control : int { kPause = 0, kUpdateCount = 1, kProcessLinks = 2, kShutdownMaster = 3 };

    // Ends the workers from index first on, all of them side by side, and removes them.
    void endWorkersFrom(std::size_t first);
    void MasterExpanderThread();
    // The steps of one round of the master loop; false when the thread is to end.
    bool take_back_worker(int index);
    // Settles the link of a worker that has finished it, once: a link cut short by a stop
    // goes back on the queue uncounted, any other counts as done. A worker that holds no
    // link settles nothing.
    void settle_link(WorkerEntry& entry);
    // Settles the links of the workers that have finished them (in a pause, before anyone
    // reads the map).
    void settle_finished_links();
    bool hand_over_or_finish(int& controlTimeout);
    void complete_scan(int& controlTimeout);
    void all_connections_dropped();
    // Applies a count changed while the thread runs, between links.
    void apply_new_count();
    // A worker's next link after one that ended without an error, taken by the worker's own
    // thread; null when the master is to take the worker back (MasterExpanderNextLink.cpp).
    CGraphNode* take_next_link(int index);
    // Pops queued links until one is to be processed (external links not checked and links
    // past the level limit are dropped); null when the queue ran dry. newLevel tells whether
    // the link counted a new level.
    CGraphNode* pick_link(bool& newLevel);
    // False for a node the scan never fetches: an external link the scan does not check (a
    // file outside a local site's folder is always looked for).
    bool is_fetched(const CGraphNode& node) const;
    // Workers stop taking links themselves (from their next link on) / may take them again.
    void hold_workers();
    void let_workers_take_links();
    // Done events of the first expanderCount workers.
    std::vector<platform::ipc::Event*> done_events() const;
    std::unique_ptr<ICrawlWorker> make_worker(int index, platform::ipc::Event& doneEvent);
    void save_recovery_file();
    // Waits for the master to carry out a pause or stop signalled (see stop).
    void wait_for_pause();

    std::set<int> droppedThreads;
    std::atomic<int> expanderCount;
    std::vector<WorkerEntry> expanders;
    mutable std::mutex m_workersLock;  // guards changes of expanders against other readers
    std::thread masterThread;
    std::atomic<bool> m_bThreadRunning {false};
    std::mutex m_startLock;            // one start or restart of the thread at a time
    std::mutex m_pauseLock;            // one pause or stop that waits for the master at a time
    platform::ipc::Event kMasterDone {platform::ipc::EventReset::Auto};
    // Signalled while no master thread runs: set by the thread as its last step, reset when
    // one starts.
    platform::ipc::Event m_kMasterEnded {platform::ipc::EventReset::Manual, true};
    std::array<platform::ipc::Event, 4> m_controls {platform::ipc::Event(platform::ipc::EventReset::Auto),
                                                    platform::ipc::Event(platform::ipc::EventReset::Auto),
                                                    platform::ipc::Event(platform::ipc::EventReset::Auto),
                                                    platform::ipc::Event(platform::ipc::EventReset::Auto)};
    std::vector<int> freeThreads;
    // Guards freeThreads, droppedThreads, the stop counts taken with links, the level count
    // and the switch below against workers taking links themselves.
    std::mutex m_handOverLock;
    std::atomic<bool> m_bWorkersTakeLinks {false};
    // Set by a worker that left links queued while other workers sit idle.
    platform::ipc::Event m_kLinksWaiting {platform::ipc::EventReset::Auto};
    const unsigned stopTimeout;
    CSiteManager* const siteManager;
    CrawlWorkerFactory m_factory;
    bool m_bOrphanPassRun = false;
    std::atomic<bool> m_bDying {false};
    std::atomic<int> m_nStops {0};  // stops requested so far
};
