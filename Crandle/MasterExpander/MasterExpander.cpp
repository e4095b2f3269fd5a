#include "MasterExpander.h"

#include "SiteMapFile.h"

#include "Element.h"
#include "Error.h"
#include "EventCodes.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "ProgressMessage.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "SiteEngine.h"
#include "Uri.h"
#include "VarloRunTime.h"
#include "WorkFiles.h"
#include "framework/Archive.h"
#include "framework/ArchiveException.h"
#include "framework/File.h"
#include "framework/FileException.h"

#include <algorithm>
#include <chrono>
#include <exception>

using platform::ipc::Event;
using platform::ipc::EventReset;
using platform::ipc::kWaitInfinite;
using platform::ipc::kWaitTimeout;

namespace {

constexpr std::uint32_t kMasterTrace = crThreadControl;
constexpr int kErrorCannotConnect = 33;
constexpr int kErrorNameNotResolved = 42;
constexpr int kThreadStateConnectionDropped = 7;
// How long a shut-down waits for the master thread to end.
constexpr int kShutdownWaitMs = 20000;

int WaitLimit(unsigned perWorkerMs, int workers)
{
    const long long total = static_cast<long long>(perWorkerMs) * std::max(workers, 1);
    return static_cast<int>(std::min<long long>(total, 0x7fffffff));
}

}  // namespace

CMasterExpander::CMasterExpander(CSiteManager* manager, int workerCount, unsigned stopTimeoutMs,
                                 CrawlWorkerFactory factory)
    : expanderCount(workerCount), stopTimeout(stopTimeoutMs), siteManager(manager), m_factory(std::move(factory))
{
}

CMasterExpander::~CMasterExpander() { shutdown(); }

void CMasterExpander::shutdown()
{
    std::lock_guard start(m_startLock);
    if (masterThread.joinable()) {
        m_controls[kShutdownMaster].set();
        // The master ends its workers on shut-down; a worker in a link ends within its own
        // stop time-out. The thread signals its end, so a quick end is not held up.
        if (!m_kMasterEnded.wait(kShutdownWaitMs))
            RuntimeError("CMasterExpander::~CMasterExpander - master thread still running after 20 seconds");
        masterThread.join();
    }
    deleteExpanders();
}

int CMasterExpander::setExpanderCount(int count)
{
    if (count <= 0 || count > kMaxWorkers) {
        RuntimeError("Number of expanders requested is out of bounds: %d.", count);
        return 0;
    }
    if (!m_bThreadRunning.load()) {
        expanderCount = count;
        RuntimeWarning(kMasterTrace,
                       "No thread to update. Number of expanders (%d) will be updated when thread is created.", count);
        return count;
    }
    expanderCount = count;
    m_controls[kUpdateCount].set();
    return count;
}

std::vector<Event*> CMasterExpander::done_events() const
{
    std::vector<Event*> events;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(expanderCount.load(), 0)),
                                              expanders.size());
    for (std::size_t i = 0; i < count; ++i)
        events.push_back(expanders[i].doneEvent.get());
    return events;
}

int CMasterExpander::busyExpanderCount() const
{
    std::lock_guard lock(m_workersLock);
    int busy = 0;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(expanderCount.load(), 0)),
                                              expanders.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A manual-reset event keeps its signal when it is tested.
        if (expanders[i].busy->load() && !expanders[i].doneEvent->tryWait())
            ++busy;
    }
    return busy;
}

void CMasterExpander::make_workers_ahead()
{
    std::lock_guard start(m_startLock);
    if (!m_bThreadRunning.load())
        updateExpanderCount();
}

bool CMasterExpander::start(CGraphNode* node)
{
    {
        std::lock_guard start(m_startLock);
        if (!m_bThreadRunning.load()) {
            // A master thread that ended (pause time-out, lost connections) is replaced, so
            // that the signal below reaches a live thread.
            if (masterThread.joinable())
                masterThread.join();
            try {
                m_kMasterEnded.reset();
                m_bThreadRunning = true;
                masterThread = std::thread([this] { MasterExpanderThread(); });
            } catch (const std::exception& e) {
                m_bThreadRunning = false;
                m_kMasterEnded.set();
                RuntimeFatal("CMasterExpander::start - Failed to start main expander thread: %s.", e.what());
                return false;
            }
        }
    }
    if (node)
        siteManager->link_graph().push_unknown_link(node, true);
    RuntimeTrace(kMasterTrace, "\tCMasterExpander::setEvent");
    m_controls[kProcessLinks].set();
    return true;
}

bool CMasterExpander::stop(bool wait, bool notify, bool cutFetches)
{
    // A start not yet taken by the master is overtaken by this stop.
    m_controls[kProcessLinks].tryWait();
    // The flag first: a hand-over that sees the new count also sees the flag (and hands
    // nothing over), so a link cut short by this stop always counts as stopped meanwhile.
    // Both change under the hand-over lock, under which a link is taken back: a worker that
    // ends its link on seeing the flag is taken back only with the new count, and its link
    // is queued again instead of lost.
    {
        std::lock_guard lock(m_handOverLock);
        siteManager->m_bStopping = 1;
        ++m_nStops;
    }
    if (cutFetches) {
        std::lock_guard lock(m_workersLock);
        for (auto& entry : expanders) {
            if (entry.busy->load())
                entry.worker->request_stop();
        }
    }
    // Callers that wait take turns, since the master's one done signal per pause wakes only
    // one. The flag and the cut come before the turn, so that a pause under way (a recovery
    // save) does not wait for slow links first.
    std::unique_lock turn(m_pauseLock, std::defer_lock);
    if (wait) {
        turn.lock();
        // A done signal left from a stop that did not wait belongs to that stop.
        kMasterDone.tryWait();
        m_controls[kProcessLinks].tryWait();
    }
    m_controls[kPause].set();
    if (!wait) {
        RuntimeWarning(kMasterTrace, "Master Expander Stop without waiting. Threads may still be running!");
        return true;
    }
    wait_for_pause();
    if (notify)
        siteManager->fire_event(EVENT_SCAN_STOPPED, 0, static_cast<std::uint32_t>(siteManager->m_nId));
    return true;
}

void CMasterExpander::pause(const std::function<bool()>& whilePaused)
{
    std::lock_guard turn(m_pauseLock);
    kMasterDone.tryWait();
    m_controls[kProcessLinks].tryWait();
    // Neither the stop flag nor the stop count changes: the links in hand end as they would
    // without a pause, so none is cut short, queued again or counted twice.
    m_controls[kPause].set();
    wait_for_pause();
    // A stop asked for meanwhile waits for its turn, so it comes after this resume.
    if (whilePaused && whilePaused())
        start(nullptr);
}

void CMasterExpander::wait_for_pause()
{
    // A master that is not running has nothing to pause.
    if (m_bThreadRunning.load()) {
        const int limit = WaitLimit(stopTimeout, expanderCount.load());
        if (!kMasterDone.wait(limit)) {
            RuntimeWarning(kMasterTrace,
                           "Wait on master expander timed out in stop()!\nWaited for:         %d seconds\nCalling "
                           "SaveMapAndDie()",
                           limit / 1000);
            SaveMapAndDie();
        }
    } else {
        m_controls[kPause].tryWait();
    }
}

std::unique_ptr<ICrawlWorker> CMasterExpander::make_worker(int index, Event& doneEvent)
{
    std::unique_ptr<ICrawlWorker> worker = m_factory ? m_factory(*siteManager, index, doneEvent, stopTimeout)
                                                     : MakeExpanderWorker(*siteManager, index, doneEvent, stopTimeout);
    if (worker)
        worker->set_next_link_source([this, index] { return take_next_link(index); });
    return worker;
}

bool CMasterExpander::updateExpanderCount()
{
    try {
        const auto wanted = static_cast<std::size_t>(std::clamp(expanderCount.load(), 0, kMaxWorkers));
        while (expanders.size() < wanted) {
            WorkerEntry entry;
            entry.doneEvent = std::make_unique<Event>(EventReset::Manual, false);
            entry.worker = make_worker(static_cast<int>(expanders.size()), *entry.doneEvent);
            if (!entry.worker)
                throw std::runtime_error("no worker");
            std::lock_guard lock(m_workersLock);
            expanders.push_back(std::move(entry));
        }
        endWorkersFrom(wanted);
    } catch (...) {
        RuntimeError("Unknown Exception Thrown in updateExpanderCount()");
        return false;
    }
    return true;
}

bool CMasterExpander::waitForExpandersToFinish()
{
    RuntimeTrace(kMasterTrace, "CMasterExpander::waitForExpandersToFinish numthreads %d",
                 static_cast<int>(freeThreads.size()));
    // A worker taking links itself comes back after its link in hand.
    hold_workers();
    for (auto it = freeThreads.rbegin(); it != freeThreads.rend(); ++it) {
        if (*it >= 0 && static_cast<std::size_t>(*it) < expanders.size())
            expanders[static_cast<std::size_t>(*it)].doneEvent->set();
        RuntimeTrace(kMasterTrace, "CMasterExpander::waitForExpandersToFinish set event to stop thread");
    }
    const std::vector<Event*> events = done_events();
    for (Event* done : events)
        RuntimeTrace(kMasterTrace, "CMasterExpander::waitForExpandersToFinish done handles %lx ",
                     static_cast<unsigned long>(done->fd()));
    platform::ipc::WaitDeadline deadline(WaitLimit(stopTimeout, static_cast<int>(events.size())));
    bool finished = true;
    for (Event* done : events) {
        // Waits on a manual-reset event leave it signalled.
        if (!done->wait(deadline.remaining())) {
            finished = false;
            break;
        }
    }
    {
        std::lock_guard lock(m_handOverLock);
        freeThreads.clear();
    }
    RuntimeTrace(kMasterTrace, "exiting CMasterExpander::waitForExpandersToFinish ");
    return finished;
}

void CMasterExpander::endWorkersFrom(std::size_t first)
{
    // Every worker is asked to end before the first is waited for, so that their threads end
    // side by side; each reset then waits for its own thread within its stop time-out.
    {
        std::lock_guard lock(m_workersLock);
        for (std::size_t i = first; i < expanders.size(); ++i)
            expanders[i].worker->begin_shutdown();
    }
    while (expanders.size() > first) {
        WorkerEntry entry;
        {
            std::lock_guard lock(m_workersLock);
            entry = std::move(expanders.back());
            expanders.pop_back();
        }
        entry.worker.reset();  // waits for the worker's thread
    }
}

void CMasterExpander::deleteExpanders()
{
    endWorkersFrom(0);
    expanderCount = 0;
}

std::string CMasterExpander::threadStatusText() const
{
    std::lock_guard lock(m_workersLock);
    std::string text = "Number of threads: " + std::to_string(expanders.size()) + "\r\n";
    for (const auto& entry : expanders)
        text += entry.worker->status_text();
    return text;
}

int CMasterExpander::expanderThreadId(int index) const
{
    std::lock_guard lock(m_workersLock);
    if (index < 0 || static_cast<std::size_t>(index) >= expanders.size())
        return 0;
    return expanders[static_cast<std::size_t>(index)].worker->thread_id();
}

void CMasterExpander::apply_new_count()
{
    RuntimeTrace(kMasterTrace, "Updating thread count.");
    if (static_cast<std::size_t>(expanderCount.load()) == expanders.size())
        return;
    // Workers change only while all are idle: the ones that stay are taken back through
    // their signalled done events, new ones are signalled to be taken in the same way.
    const std::size_t before = expanders.size();
    if (!waitForExpandersToFinish()) {
        RuntimeError("Expanders timed out on pause/stop.\nKilling expanders and bailing out.\n%s",
                     threadStatusText().c_str());
        return;
    }
    updateExpanderCount();
    for (std::size_t i = before; i < expanders.size(); ++i)
        expanders[i].doneEvent->set();
    std::lock_guard lock(m_handOverLock);
    std::erase_if(droppedThreads, [&](int index) { return static_cast<std::size_t>(index) >= expanders.size(); });
}

bool CMasterExpander::take_back_worker(int i)
{
    const int count = static_cast<int>(expanders.size());
    RuntimeTrace(kMasterTrace, "thread now available  .. total %d avail %d ", count,
                 static_cast<int>(freeThreads.size()));
    WorkerEntry& entry = expanders[static_cast<std::size_t>(i)];
    settle_link(entry);
    {
        std::lock_guard lock(m_handOverLock);
        if (static_cast<int>(freeThreads.size()) < count &&
            std::find(freeThreads.begin(), freeThreads.end(), i) == freeThreads.end())
            freeThreads.push_back(i);
    }
    ICrawlWorker& worker = *expanders[static_cast<std::size_t>(i)].worker;
    expanders[static_cast<std::size_t>(i)].doneEvent->reset();
    RuntimeTrace(kMasterTrace, "thread now available  .. total %d avail %d ", count,
                 static_cast<int>(freeThreads.size()));
    if (static_cast<int>(freeThreads.size()) > count)
        RuntimeTrace(kMasterTrace, "thread count too large ");

    CError& error = worker.error();
    CGraphNode* link = worker.current_link();
    if (error.is_error()) {
        const std::string url = link && link->element.uri() ? link->element.uri()->fullOriginal() : std::string("?");
        RuntimeWarning(kMasterTrace, "Expander %d returned error: %s\nLink: %s", i, error.name_of().c_str(), url.c_str());
        std::size_t dropped = 0;
        if (error.code_of() == kErrorCannotConnect || error.code_of() == kErrorNameNotResolved) {
            RuntimeTrace(kMasterTrace, "Thread %d connection with the server has been dropped", i);
            {
                std::lock_guard lock(m_handOverLock);
                droppedThreads.insert(i);
                dropped = droppedThreads.size();
            }
            siteManager->send_progress_details(
                CProgressMessage::ThreadStatus(kThreadStateConnectionDropped, url, worker.thread_id()));
        } else {
            std::lock_guard lock(m_handOverLock);
            dropped = droppedThreads.size();
        }
        if (static_cast<int>(dropped) >= count)
            return false;
    } else {
        std::lock_guard lock(m_handOverLock);
        if (droppedThreads.erase(i) != 0)
            RuntimeTrace(kMasterTrace, "Thread %d connection with the server has been reestablished", i);
    }
    return true;
}

void CMasterExpander::settle_link(WorkerEntry& entry)
{
    bool stoppedMeanwhile = false;
    {
        std::lock_guard lock(m_handOverLock);
        // A worker that holds no link (an idle one whose done event a pause set, or one whose
        // link a pause settled) returns none: its last link was settled before and may be in
        // another worker's hands.
        if (!entry.busy->exchange(false))
            return;
        stoppedMeanwhile = entry.stopsAtHandOver != m_nStops.load();
    }
    CGraphNode* link = entry.worker->current_link();
    // A link cut short by a stop keeps its to-do status; it goes back on the queue so that
    // the resumed scan processes it instead of losing it, and counts once it is done then.
    if (link && stoppedMeanwhile && link->status != CGraphNode::kDone && link->status != CGraphNode::kAlias) {
        link->forced = 1;
        siteManager->link_graph().push_unknown_link(link, false);
    } else {
        siteManager->check_crash_recovery();
    }
}

void CMasterExpander::settle_finished_links()
{
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(expanderCount.load(), 0)),
                                              expanders.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A manual-reset event keeps its signal when it is tested: the take-back after the
        // pause still sees the worker.
        if (expanders[i].doneEvent->tryWait())
            settle_link(expanders[i]);
    }
}

bool CMasterExpander::hand_over_or_finish(int& controlTimeout)
{
    CLinkGraph& graph = siteManager->link_graph();
    const int count = static_cast<int>(expanders.size());
    // Every idle worker gets a link while links are queued.
    // Only the master thread changes freeThreads; the lock is for workers reading it.
    for (;;) {
        if (graph.unknown_links_empty() || freeThreads.empty()) {
            if (!graph.unknown_links_empty() || static_cast<int>(freeThreads.size()) != count)
                return true;
            break;
        }
        // The stop count goes with the link handed over; a stop under way (its pause is the
        // next control) hands nothing over, since the worker would cut the link short under
        // the count of that very stop and the link would not be queued again.
        // A pause waiting for the master hands nothing over either.
        const int stops = m_nStops.load();
        if (siteManager->m_bStopping.load() != 0 || m_controls[kPause].isSignalled())
            return true;
        bool newLevel = false;
        CGraphNode* node = pick_link(newLevel);
        if (!node)
            continue;
        const int j = freeThreads.back();
        RuntimeTrace(kMasterTrace, "MasterExpander give expander link thread index %d avail count %d", j,
                     static_cast<int>(freeThreads.size()));
        {
            std::lock_guard lock(m_handOverLock);
            freeThreads.pop_back();
            expanders[static_cast<std::size_t>(j)].busy->store(true);
            expanders[static_cast<std::size_t>(j)].stopsAtHandOver = stops;
        }
        if (newLevel)
            siteManager->fire_event(EVENT_LEVEL_REACHED, 0, 0);
        ICrawlWorker& worker = *expanders[static_cast<std::size_t>(j)].worker;
        worker.set_current_link(node);
        worker.error().clear();
        worker.process_link();
    }
    // Every worker is idle and nothing is queued.
    RuntimeTrace(kMasterTrace, "MasterExpander exiting Total Threads: %d Threads Available: %d", count,
                 static_cast<int>(freeThreads.size()));
    if (siteManager->parse_orphans() && !m_bOrphanPassRun) {
        graph.queue_unverified_nodes();
        siteManager->reset_files_done();
        m_bOrphanPassRun = true;
        return true;
    }
    complete_scan(controlTimeout);
    return true;
}

CGraphNode* CMasterExpander::pick_link(bool& newLevel)
{
    CLinkGraph& graph = siteManager->link_graph();
    while (CGraphNode* node = graph.pop_unknown_link()) {
        if (!is_fetched(*node))
            continue;
        RuntimeTrace(kMasterTrace, "Processing: %s",
                     node->element.uri() ? node->element.uri()->fullOriginal().c_str() : "");
        // Another worker filing a link to this node may lower its level: read it once,
        // under the graph's lock.
        const std::int32_t level = graph.level_of(node);
        if (level > siteManager->level_limit() && !node->forced) {
            RuntimeTrace(kMasterTrace, "Passed level limit!");
            continue;
        }
        node->forced = 0;
        // A link deeper than any before counts one new level, once among all takers.
        if (level > siteManager->current_level_of()) {
            std::lock_guard lock(m_handOverLock);
            newLevel = level > siteManager->current_level_of();
            if (newLevel)
                siteManager->count_new_level();
        }
        return node;
    }
    return nullptr;
}

bool CMasterExpander::is_fetched(const CGraphNode& node) const
{
    const CUri* uri = node.element.uri();
    const bool outsideFile = uri != nullptr && uri->kind == kUriKindFile;
    return node.element.m_bExternal != 1 || siteManager->check_external_links() || outsideFile;
}

void CMasterExpander::hold_workers()
{
    std::lock_guard lock(m_handOverLock);
    m_bWorkersTakeLinks = false;
}

void CMasterExpander::let_workers_take_links()
{
    if (m_bWorkersTakeLinks.load())
        return;
    std::lock_guard lock(m_handOverLock);
    m_bWorkersTakeLinks = true;
}

void CMasterExpander::complete_scan(int& controlTimeout)
{
    CLinkGraph& graph = siteManager->link_graph();
    RuntimeTrace(kMasterTrace, "Scan completing");
    hold_workers();
    if (!graph.unknown_links_empty())
        RuntimeError("Completing scan with links letf to check!");
    siteManager->drop_unreachable_after_rescan();
    // The levels counted while links were handed out depend on which worker reached a page
    // first; the finished map gets every page's shortest distance from the start page, and
    // the anchor checks below (which skip pages past the level limit) read those.
    const std::int32_t limit = siteManager->level_limit();
    const std::int32_t levels =
        graph.settle_levels([&](const CGraphNode& node) { return node.level <= limit && is_fetched(node); });
    if (levels > 0)
        siteManager->set_levels_reached(levels);
    graph.settle_redirect_targets();
    RuntimeTrace(kMasterTrace, "ValidateAnchorLinks");
    siteManager->ValidateAnchorLinks();
    siteManager->set_scan_end_now();
    siteManager->set_state(CSiteManager::kComplete);
    RuntimeTrace(kMasterTrace, "removeNodesMarkedForRemoval");
    graph.removeNodesMarkedForRemoval();
    RuntimeTrace(kMasterTrace, "EvaluateAssertionExpressions");
    siteManager->evaluate_compound_rules();
    siteManager->evaluate_web_service_rules();
    controlTimeout = kWaitInfinite;
    siteManager->set_state(CSiteManager::kComplete);
    siteManager->set_scan_status(CSiteManager::kComplete);
    graph.dump_unverified_links();
    RuntimeTrace(kMasterTrace, "Trigger scan complete");
    siteManager->fire_event(EVENT_SCAN_COMPLETE, 0, static_cast<std::uint32_t>(siteManager->m_nId));
    RuntimeTrace(kMasterTrace, "Scan complete");
}

void CMasterExpander::all_connections_dropped()
{
    RuntimeTrace(kMasterTrace, "All Threads have lost their internet connection. Stopping scan");
    if (waitForExpandersToFinish()) {
        deleteExpanders();
    } else {
        RuntimeError("Expanders timed out on error.\nKilling expanders and bailing out!\n%s",
                     threadStatusText().c_str());
        SaveMapAndDie();
        return;
    }
    siteManager->set_state(CSiteManager::kInterrupted);
    siteManager->set_scan_end_now();
    siteManager->set_state(CSiteManager::kComplete);
    siteManager->link_graph().removeNodesMarkedForRemoval();
    siteManager->fire_event(EVENT_CONNECTION_LOST, 0, 0);
}

void CMasterExpander::MasterExpanderThread()
{
    CFetchContext::Binding fetch(siteManager->fetch_context());
    hold_workers();
    {
        std::lock_guard lock(m_handOverLock);
        droppedThreads.clear();
    }
    m_bOrphanPassRun = false;
    int controlTimeout = kWaitInfinite;
    // The state stays as the start set it (scanning, announced before this thread runs): a
    // client asking now must not see a running scan as ready, nor lose a stop it sent.
    siteManager->set_scan_status(CSiteManager::kReady);
    // Workers removed by a lost connection or a shut-down are made again.
    if (expanderCount.load() <= 0)
        expanderCount = std::clamp(static_cast<int>(expanders.size()), 1, kMaxWorkers);
    updateExpanderCount();
    {
        std::lock_guard lock(m_handOverLock);
        freeThreads.clear();
        freeThreads.reserve(expanders.size());
        // A worker still busy from a master thread that ended comes back through its done
        // event.
        for (std::size_t i = 0; i < expanders.size(); ++i) {
            if (!expanders[i].busy->load())
                freeThreads.push_back(static_cast<int>(i));
        }
    }
    int workerTimeout = 0;

    std::array<Event*, 4> controls {&m_controls[0], &m_controls[1], &m_controls[2], &m_controls[3]};
    bool running = true;
    int pendingControl = kWaitTimeout;  // a control event taken during the worker wait
    while (running && !m_bDying.load()) {
        int control = pendingControl;
        pendingControl = kWaitTimeout;
        if (control == kWaitTimeout)
            control = platform::ipc::waitForAny(controls, controlTimeout);
        if (m_bDying.load())
            break;
        // Workers taking links themselves come back to the master while it carries out a
        // control.
        if (control != kWaitTimeout)
            hold_workers();
        bool lookAtWorkers = true;
        switch (control) {
        case kPause: {
            RuntimeTrace(kMasterTrace, "Stopping threads (kPause)");
            controlTimeout = kWaitInfinite;
            const bool finished = waitForExpandersToFinish();
            // The links finished in the pause count (or go back on the queue) now, not at
            // their take-back after it: a recovery save made in the pause stores them as
            // done, so its map counts them too.
            settle_finished_links();
            if (finished) {
                siteManager->link_graph().removeNodesMarkedForRemoval();
                // A crawl that completed before the pause came stays complete, so that a
                // pause for a recovery save does not start it again.
                if (siteManager->state() != CSiteManager::kComplete) {
                    siteManager->set_state(CSiteManager::kStopped);
                    siteManager->set_scan_status(CSiteManager::kStopped);
                }
                kMasterDone.set();
                lookAtWorkers = false;
            } else {
                RuntimeError("Expanders timed out on pause/stop.\nKilling expanders and bailing out.\n%s",
                             threadStatusText().c_str());
                siteManager->set_state(CSiteManager::kInterrupted);
                siteManager->set_scan_status(CSiteManager::kInterrupted);
                siteManager->set_scan_end_now();
                siteManager->set_state(CSiteManager::kComplete);
                // The workers are left as they are; the next start makes a new master
                // thread, which takes each busy one back when it has finished.
                kMasterDone.set();
                running = false;
            }
            break;
        }
        case kUpdateCount:
            apply_new_count();
            break;
        case kProcessLinks:
            RuntimeTrace(kMasterTrace, "Starting link processing.");
            controlTimeout = 0;
            siteManager->m_bStopping = 0;
            siteManager->set_state(CSiteManager::kScanning);
            break;
        case kShutdownMaster:
            RuntimeTrace(kMasterTrace, "Shutting down Masterexpander");
            deleteExpanders();
            running = false;
            lookAtWorkers = false;
            break;
        default:
            break;
        }
        if (!running || !lookAtWorkers)
            continue;
        if (controlTimeout != kWaitInfinite)
            let_workers_take_links();

        // The control events wake the worker wait too, so that a pause is seen while every
        // worker is busy; the one taken is handled first in the next round. A worker that
        // left links queued while others sit idle wakes it through m_kLinksWaiting.
        std::vector<Event*> events = done_events();
        const int doneCount = static_cast<int>(events.size());
        const int linksWaiting = doneCount + static_cast<int>(controls.size());
        events.insert(events.end(), controls.begin(), controls.end());
        events.push_back(&m_kLinksWaiting);
        const int filesDone = siteManager->files_done_of();
        int signalled = platform::ipc::waitForAny(events, workerTimeout);
        // A map saved before the process ends stays as it was saved.
        if (m_bDying.load())
            break;
        if (signalled >= doneCount && signalled < linksWaiting) {
            pendingControl = signalled - doneCount;
            continue;
        }
        if (signalled == linksWaiting) {
            // Handed out below.
        } else if (signalled == kWaitTimeout) {
            // Workers taking links themselves finish links without waking the master.
            if (workerTimeout == kBusyWorkerTimeoutMs && siteManager->files_done_of() == filesDone)
                RuntimeWarning(kMasterTrace,
                               "CMasterExpander::MasterExpanderThread - master expander is not finding any free "
                               "threads - lockup suspected - terminating scan\n%s",
                               threadStatusText().c_str());
            if (freeThreads.size() < expanders.size()) {
                workerTimeout = kBusyWorkerTimeoutMs;
                if (siteManager->link_graph().unknown_links_empty()) {
                    RuntimeTrace(kMasterTrace, "No links to process, waiting on active threads.");
                    continue;
                }
            }
        } else {
            if (!take_back_worker(signalled)) {
                all_connections_dropped();
                running = false;
                continue;
            }
            if (!freeThreads.empty())
                workerTimeout = 0;
        }
        if (controlTimeout != kWaitInfinite)
            hand_over_or_finish(controlTimeout);
    }
    hold_workers();
    m_bThreadRunning = false;
    m_kMasterEnded.set();
}

void CMasterExpander::SaveMapAndDie()
{
    CRuntimeScope scope(kMasterTrace, "CMasterExpander::SaveMapAndDie()");
    m_bDying = true;
    // No thread is killed: the stop flag and a stop request make each worker end its
    // network wait and its link, and the save below does not wait for them (a worker holds
    // no graph lock across a network call). The process ends with them still running.
    siteManager->m_bStopping = 1;
    {
        std::lock_guard lock(m_workersLock);
        for (auto it = expanders.rbegin(); it != expanders.rend(); ++it) {
            if (it->worker->is_running()) {
                RuntimeWarning(kMasterTrace, "Stopping thread %d", it->worker->thread_id());
                it->worker->request_stop();
            }
        }
    }
    siteManager->set_state(CSiteManager::kInterrupted);
    siteManager->set_scan_status(CSiteManager::kInterrupted);
    siteManager->set_scan_end_now();
    siteManager->set_state(CSiteManager::kComplete);
    if (siteManager->engine())
        save_recovery_file();
    siteManager->fire_event(EVENT_ENGINE_ENDS, 0, static_cast<std::uint32_t>(siteManager->m_nId));
    if (siteManager->engine())
        siteManager->engine()->end_process(1);
}

void CMasterExpander::save_recovery_file()
{
    // Without a recovery file name the map goes to "recovery.vts" in the work folder. The
    // file is replaced only once the new one is complete.
    const std::string path =
        siteManager->m_sCrashFile.empty() ? GetTempWorkFolder() + "recovery.vts" : siteManager->m_sCrashFile;
    std::string error;
    ISiteEngine* engine = siteManager->engine();
    if (FAILED(StoreFileSafely(path, [engine](CArchive& ar) { engine->SerializeSiteMap(ar); }, error))) {
        RuntimeError("File Exception\n\tFile: %s\n\tLine:%d\n\t%s", "MasterExpander.cpp", __LINE__, error.c_str());
        return;
    }
    RuntimeTrace(kMasterTrace, "CrashRecoveryThread file created");
}
