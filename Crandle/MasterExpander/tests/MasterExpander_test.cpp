#include <gtest/gtest.h>

#include "CrawlTestSupport.h"

#include "Element.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "MasterExpander.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace crawltest;

namespace {

// A site manager with parameters and a test engine, a master of its own with fake workers,
// and helpers that put nodes into the manager's graph and queue them. Each test runs with
// workers that go back to the master after every link and with workers that take their
// next link themselves.
class MasterExpanderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        log->takeLinksThemselves = GetParam();
        params.check_external_links = 0;
        params.parse_orphans = 0;
        manager = std::make_unique<CSiteManager>(&engine, &legacy, &params);
        engine.subscribe(*manager);
        manager->m_nLevelLimit = 3;
    }
    void TearDown() override
    {
        log->gate.open();
        master.reset();
        manager.reset();
    }

    CMasterExpander& makeMaster(int workers, unsigned stopTimeoutMs = 60000)
    {
        master = std::make_unique<CMasterExpander>(manager.get(), workers, stopTimeoutMs, FakeWorkers(log));
        return *master;
    }

    // A node for the URL in the manager's graph, queued.
    CGraphNode* queue(const std::string& url, int level, bool external = false, bool forced = false)
    {
        const std::unique_ptr<CUri> uri = createURIObject(url);
        CElement element(*uri, manager.get());
        CError error;
        CGraphNode* node = manager->link_graph().insert(element, error, false);
        EXPECT_NE(node, nullptr) << url;
        node->level = level;
        node->status = CGraphNode::kParsePage;
        node->element.set_external(external ? 1 : 0);
        node->forced = forced ? 1 : 0;
        manager->link_graph().push_unknown_link(node, true);
        return node;
    }

    // Holds the worker of the link queued for url inside its link and stops without waiting:
    // the master gives up on the stuck worker after the pause time-out and ends its thread.
    void endMasterOnItsOwn(CMasterExpander& m, const std::string& url)
    {
        log->gate.close();
        queue(url, 1);
        ASSERT_TRUE(m.start());
        ASSERT_TRUE(log->gate.waitForWaiting(1));
        m.stop(false, false);
        for (int i = 0; i < 6000 && m.masterThreadRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(m.masterThreadRunning());
    }

    std::vector<std::string> keysTaken()
    {
        std::vector<std::string> keys;
        for (const auto& [index, key] : log->taken())
            keys.push_back(key);
        return keys;
    }

    // Nodes of the graph done, and nodes still queued.
    int doneCount(const std::vector<CGraphNode*>& nodes)
    {
        return static_cast<int>(std::count_if(nodes.begin(), nodes.end(),
                                              [](const CGraphNode* node) { return node->status == CGraphNode::kDone; }));
    }

    testsupport::IsolatedEnvironment environment;
    TestEngine engine;
    CStartupParms legacy;
    TStartupParameters params;
    std::unique_ptr<CSiteManager> manager;
    std::shared_ptr<WorkLog> log = std::make_shared<WorkLog>();
    std::unique_ptr<CMasterExpander> master;
};

TEST_P(MasterExpanderTest, WorkerCountOutsideOneToNineIsRefused)
{
    CMasterExpander& m = makeMaster(4);
    struct Case {
        int count;
        int result;
    };
    for (const Case& c : {Case {0, 0}, Case {10, 0}, Case {-1, 0}, Case {9, 9}, Case {1, 1}}) {
        EXPECT_EQ(m.setExpanderCount(c.count), c.result) << c.count;
    }
    EXPECT_EQ(m.expanderCountOf(), 1);
}

TEST_P(MasterExpanderTest, FirstLinkGoesToTheHighestWorkerAndTheScanCompletes)
{
    CMasterExpander& m = makeMaster(4);
    queue("http://site.example/index.html", 1);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    const auto taken = log->taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, 3);
    EXPECT_EQ(manager->state(), CSiteManager::kComplete);
    EXPECT_EQ(manager->scan_status(), CSiteManager::kComplete);
    EXPECT_EQ(engine.count(EVENT_SCAN_COMPLETE), 1);
}

TEST_P(MasterExpanderTest, LevelLimitExternalLinksAndForcedNodes)
{
    CMasterExpander& m = makeMaster(2);
    queue("http://site.example/at-limit.html", 3);
    queue("http://site.example/too-deep.html", 4);
    queue("http://site.example/forced-deep.html", 4, false, true);
    queue("http://other.example/external.html", 1, true);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    std::vector<std::string> keys = keysTaken();
    std::sort(keys.begin(), keys.end());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0].find("at-limit"), std::string::npos);
    EXPECT_NE(keys[1].find("forced-deep"), std::string::npos);
    // A link deeper than the deepest level so far counts one new level and fires event 6.
    EXPECT_EQ(manager->current_level_of(), 2);
    EXPECT_EQ(engine.count(EVENT_LEVEL_REACHED), 2);
}

TEST_P(MasterExpanderTest, EveryWorkerLosingItsConnectionStopsTheScanWithEvent12)
{
    log->action = [](int, CGraphNode&, CError& error) { error.set(33, "CVFile", "connect", "UNKNOWN"); };
    CMasterExpander& m = makeMaster(2);
    queue("http://site.example/a.html", 1);
    queue("http://site.example/b.html", 1);
    queue("http://site.example/c.html", 1);
    // Both workers hold a link before either fails, so that each reports a dropped
    // connection (a fast worker would otherwise take every link itself).
    log->gate.close();
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(log->gate.waitForWaiting(2));
    log->gate.open();
    ASSERT_TRUE(engine.waitForEvent(EVENT_CONNECTION_LOST));
    EXPECT_EQ(engine.count(EVENT_SCAN_COMPLETE), 0);
    EXPECT_EQ(manager->state(), CSiteManager::kComplete);
}

TEST_P(MasterExpanderTest, ASuccessInBetweenKeepsTheScanGoing)
{
    // Worker 1 fails once, worker 0 succeeds, then both succeed.
    std::atomic<int> calls {0};
    log->action = [&calls](int, CGraphNode& node, CError& error) {
        if (calls++ == 0)
            error.set(42, "CVFile", "connect", "UNKNOWN");
        node.status = CGraphNode::kDone;
    };
    CMasterExpander& m = makeMaster(2);
    for (const char* page : {"a", "b", "c", "d"})
        queue(std::string("http://site.example/") + page + ".html", 1);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(engine.count(EVENT_CONNECTION_LOST), 0);
    EXPECT_EQ(keysTaken().size(), 4u);
}

TEST_P(MasterExpanderTest, PauseWaitsForBusyWorkersAndResumeGoesOn)
{
    log->gate.close();
    CMasterExpander& m = makeMaster(2);
    queue("http://site.example/a.html", 1);
    queue("http://site.example/b.html", 1);
    queue("http://site.example/c.html", 1);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(log->gate.waitForWaiting(2));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log->gate.open();
    });
    m.stop(true, true);
    opener.join();
    EXPECT_EQ(manager->state(), CSiteManager::kStopped);
    EXPECT_EQ(manager->m_bStopping.load(), 1);
    EXPECT_TRUE(engine.waitForEvent(EVENT_SCAN_STOPPED));
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(keysTaken().size(), 3u);
    EXPECT_EQ(manager->m_bStopping.load(), 0);
}

// A pause (a recovery save's) lets the links in hand finish and counts them before the code
// run in the pause reads the count: a map saved there counts every link it holds as done,
// and the take-back after the pause counts none of them again.
TEST_P(MasterExpanderTest, APauseCountsTheLinksFinishedInItBeforeTheCodeInThePauseRuns)
{
    log->gate.close();
    CMasterExpander& m = makeMaster(2);
    std::vector<CGraphNode*> nodes;
    for (const char* page : {"a", "b", "c"})
        nodes.push_back(queue(std::string("http://site.example/") + page + ".html", 1));
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(log->gate.waitForWaiting(2));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log->gate.open();
    });
    int doneInPause = -1;
    int countedInPause = -1;
    m.pause([&] {
        doneInPause = doneCount(nodes);
        countedInPause = manager->files_done_of();
        return true;
    });
    opener.join();
    EXPECT_GE(doneInPause, 2);
    EXPECT_EQ(countedInPause, doneInPause);
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(doneCount(nodes), 3);
    EXPECT_EQ(manager->files_done_of(), 3);
}

TEST_P(MasterExpanderTest, AStartAfterThePauseTimedOutRunsANewMasterThread)
{
    CMasterExpander& m = makeMaster(1, 50);
    ASSERT_NO_FATAL_FAILURE(endMasterOnItsOwn(m, "http://site.example/slow.html"));
    // The scan is interrupted.
    EXPECT_EQ(manager->scan_status(), CSiteManager::kInterrupted);
    EXPECT_EQ(manager->state(), CSiteManager::kComplete);

    log->gate.open();
    queue("http://site.example/next.html", 1);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(keysTaken().size(), 2u);
}

TEST_P(MasterExpanderTest, ParseOrphansRunsOnePassBeforeTheScanCompletes)
{
    params.parse_orphans = 1;
    CMasterExpander& m = makeMaster(2);
    queue("http://site.example/index.html", 1);
    manager->m_nFilesDone = 5;
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(engine.count(EVENT_SCAN_COMPLETE), 1);
    // The counter was reset when the orphan pass began; the one link was counted before.
    EXPECT_LT(manager->files_done_of(), 5);
}

TEST_P(MasterExpanderTest, SaveMapAndDieSavesTheMapFiresEvent11AndEndsTheProcess)
{
    log->gate.close();
    CMasterExpander& m = makeMaster(2);
    manager->m_sCrashFile = (environment.root() / "recovery.vts").string();
    queue("http://site.example/stuck.html", 1);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(log->gate.waitForWaiting(1));
    m.SaveMapAndDie();
    EXPECT_EQ(engine.exitCodes, std::vector<int> {1});
    EXPECT_TRUE(engine.waitForEvent(EVENT_ENGINE_ENDS));
    EXPECT_EQ(manager->scan_status(), CSiteManager::kInterrupted);
    EXPECT_EQ(manager->state(), CSiteManager::kComplete);
    ASSERT_TRUE(std::filesystem::exists(manager->m_sCrashFile));
    EXPECT_NE(testsupport::readFile(manager->m_sCrashFile).find("site map body"), std::string::npos);
}

TEST_P(MasterExpanderTest, StopPauseAndResumeFromAnotherThreadNeverHang)
{
    log->action = [](int, CGraphNode& node, CError&) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        node.status = CGraphNode::kDone;
    };
    CMasterExpander& m = makeMaster(3);
    for (int i = 0; i < 60; ++i)
        queue("http://site.example/page" + std::to_string(i) + ".html", 1);
    ASSERT_TRUE(m.start());
    std::thread controller([&] {
        for (int round = 0; round < 40; ++round) {
            m.stop(true, round % 2 == 0);
            m.start();
        }
    });
    controller.join();
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(keysTaken().size(), 60u);
}

TEST_P(MasterExpanderTest, ChangingTheWorkerCountWhileRunningKeepsHandingOutLinks)
{
    log->action = [](int, CGraphNode& node, CError&) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        node.status = CGraphNode::kDone;
    };
    CMasterExpander& m = makeMaster(2);
    for (int i = 0; i < 30; ++i)
        queue("http://site.example/p" + std::to_string(i) + ".html", 1);
    ASSERT_TRUE(m.start());
    EXPECT_EQ(m.setExpanderCount(5), 5);
    EXPECT_EQ(m.setExpanderCount(1), 1);
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(keysTaken().size(), 30u);
    for (const auto& [index, key] : log->taken())
        EXPECT_LT(index, 5) << key;
}

TEST_P(MasterExpanderTest, AWorkerTakingLinksItselfGoesBackOnlyWhenTheQueueRunsDry)
{
    CMasterExpander& m = makeMaster(1);
    for (int i = 0; i < 40; ++i)
        queue("http://site.example/q" + std::to_string(i) + ".html", 1);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(keysTaken().size(), 40u);
    // Each link finished is counted once, whoever took it back.
    EXPECT_EQ(manager->files_done_of(), 40);
    EXPECT_EQ(log->doneSignals.load(), GetParam() ? 1 : 40);
}

TEST_P(MasterExpanderTest, AStopWhileLinksAreTakenLosesNoLinkAndHandsNoneOutAfterIt)
{
    // A link in hand when the stop comes is cut short and keeps its to-do status. Links
    // beyond a round's share wait for the stop, so that the scan is still running at each
    // stop however slowly this thread gets to it (a start after the scan completed
    // completes it again).
    struct Share {
        std::atomic<std::size_t> started {0};
        std::atomic<std::size_t> allowed {30};
    };
    // Shared with the workers, which the fixture ends after this body.
    const auto share = std::make_shared<Share>();
    log->action = [this, share](int, CGraphNode& node, CError&) {
        const std::size_t index = ++share->started;
        while (index > share->allowed.load() && manager->m_bStopping.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (manager->m_bStopping.load() == 0)
            node.status = CGraphNode::kDone;
    };
    CMasterExpander& m = makeMaster(3);
    std::vector<CGraphNode*> nodes;
    for (int i = 0; i < 300; ++i)
        nodes.push_back(queue("http://site.example/s" + std::to_string(i) + ".html", 1));
    ASSERT_TRUE(m.start());
    for (std::size_t round = 1; round <= 3; ++round) {
        for (int i = 0; i < 5000 && log->taken().size() < round * 30; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m.stop(true, false);
        share->allowed = round < 3 ? share->started.load() + 30 : std::numeric_limits<std::size_t>::max();
        const std::size_t takenAtStop = log->taken().size();
        ASSERT_EQ(manager->state(), CSiteManager::kStopped);
        ASSERT_LT(doneCount(nodes), 300) << "the scan ended before the stop";
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(log->taken().size(), takenAtStop) << "a link was handed out after the stop";
        ASSERT_TRUE(m.start());
    }
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(doneCount(nodes), 300);
    EXPECT_EQ(manager->link_graph().unknown_link_count(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.count(EVENT_SCAN_COMPLETE), 1);
}

TEST_P(MasterExpanderTest, LinksFoundAfterTheQueueRanDryReachIdleWorkersAndTheScanCompletesOnce)
{
    // The first page is slow: the other workers run out of links meanwhile and sit idle
    // until it finds twenty more. A found link is held until a second worker holds one too
    // (or a generous limit passes), so a busy machine cannot let one worker take them all
    // before the idle ones wake.
    struct Takers {
        std::mutex lock;
        std::condition_variable changed;
        std::set<int> workers;
    };
    auto takers = std::make_shared<Takers>();
    log->action = [this, takers](int worker, CGraphNode& node, CError&) {
        if (node.key_text().find("slow") != std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 0; i < 20; ++i)
                queue("http://site.example/found" + std::to_string(i) + ".html", 2);
        } else if (node.key_text().find("found") != std::string::npos) {
            std::unique_lock<std::mutex> held(takers->lock);
            takers->workers.insert(worker);
            takers->changed.notify_all();
            takers->changed.wait_for(held, std::chrono::seconds(20), [&] { return takers->workers.size() >= 2; });
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        node.status = CGraphNode::kDone;
    };
    CMasterExpander& m = makeMaster(3);
    queue("http://site.example/slow.html", 1);
    queue("http://site.example/quick1.html", 1);
    queue("http://site.example/quick2.html", 1);
    ASSERT_TRUE(m.start());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    const auto taken = log->taken();
    EXPECT_EQ(taken.size(), 23u);
    std::set<int> takersOfFound;
    for (const auto& [index, key] : taken) {
        if (key.find("found") != std::string::npos)
            takersOfFound.insert(index);
    }
    EXPECT_GE(takersOfFound.size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.count(EVENT_SCAN_COMPLETE), 1);
    EXPECT_EQ(manager->state(), CSiteManager::kComplete);
}

// A shut-down waits for the master thread's end signal: from every state the master can be
// in (never started, idle after a completed scan, ended on its own, restarted), it ends the
// thread and the workers at once, and a second shut-down has nothing left to do. A lost
// signal would hold each shut-down for its 20-second limit, which the bound below catches.
TEST_P(MasterExpanderTest, ShutDownEndsTheMasterFromEveryStateWithoutWaitingOutItsLimit)
{
    const auto shutDownPromptly = [](CMasterExpander& m) {
        auto ending = std::async(std::launch::async, [&m] { m.shutdown(); });
        ASSERT_EQ(ending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_FALSE(m.masterThreadRunning());
        EXPECT_EQ(m.expanderCountOf(), 0);
        m.shutdown();
    };
    // Every worker is asked to end before the first is waited for, so that they end side by
    // side, and each thread has ended when the shut-down returns.
    const auto workersEndedTogether = [this](int asked, int ended) {
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->shutdownsAsked.load() - asked, 8);
        EXPECT_EQ(log->threadsEnded.load() - ended, 8);
        for (const int askedBefore : log->askedAtDestruction)
            EXPECT_EQ(askedBefore - asked, 8) << "a worker was waited for before all were asked to end";
        log->askedAtDestruction.clear();
    };
    enum class State { NeverStarted, ScanCompleted, EndedOnItsOwn, Restarted, BusyInSlowLinks };
    for (const State state : {State::NeverStarted, State::ScanCompleted, State::EndedOnItsOwn, State::Restarted,
                              State::BusyInSlowLinks}) {
        SCOPED_TRACE(static_cast<int>(state));
        for (int round = 0; round < 5; ++round) {
            log->gate.open();
            {
                std::lock_guard lock(log->mutex);
                log->askedAtDestruction.clear();
            }
            const int asked = log->shutdownsAsked.load();
            const int ended = log->threadsEnded.load();
            CMasterExpander& m = makeMaster(8, 50);
            const int before = engine.count(EVENT_SCAN_COMPLETE);
            if (state == State::ScanCompleted || state == State::Restarted) {
                for (int page = 0; page < 40; ++page)
                    queue("http://site.example/r" + std::to_string(round) + "p" + std::to_string(page) + ".html", 1);
                ASSERT_TRUE(m.start());
                ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE, before + 1));
            }
            if (state == State::EndedOnItsOwn || state == State::Restarted) {
                ASSERT_NO_FATAL_FAILURE(
                    endMasterOnItsOwn(m, "http://site.example/r" + std::to_string(round) + "stuck.html"));
                log->gate.open();
            }
            if (state == State::Restarted) {
                const int completed = engine.count(EVENT_SCAN_COMPLETE);
                queue("http://site.example/r" + std::to_string(round) + "again.html", 1);
                ASSERT_TRUE(m.start());
                ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE, completed + 1));
            }
            if (state == State::BusyInSlowLinks) {
                // Three workers hang in their links while the others wait for work.
                log->gate.close();
                for (int page = 0; page < 3; ++page)
                    queue("http://site.example/r" + std::to_string(round) + "slow" + std::to_string(page) + ".html", 1);
                ASSERT_TRUE(m.start());
                ASSERT_TRUE(log->gate.waitForWaiting(3));
            }
            shutDownPromptly(m);
            if (state != State::NeverStarted)
                workersEndedTogether(asked, ended);
            master.reset();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HandOver, MasterExpanderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WorkersTakeLinks" : "MasterHandsOut";
                         });

}  // namespace
