// Stop, pause and resume of a running scan from another thread at random moments: the scan
// always ends (stopped or complete), nothing hangs and nothing crashes.

#include "ScanTestSupport.h"

#include "EventCodes.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "FixtureSite.h"
#include "NginxPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace scantest;

// Ends the test program with a message when a step does not finish in time: a hang must
// fail the run, not block it.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : m_what(std::move(what)), m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_changed.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "HANG: %s did not finish within %lld s\n", m_what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

// The links the scan left unchecked, with their status and retry count, for a failure message.
std::string unchecked(CSiteManager& manager)
{
    std::string text;
    CLinkGraph& graph = manager.link_graph();
    CDoorLock lock(graph.symbol_table_door, __FILE__, __LINE__);
    for (const auto& [key, node] : graph.m_SymbolTable) {
        if (node->element.m_nLinkState == kLinkNotVerified && node->status != CGraphNode::kAlias)
            text += "\n  " + std::string(key) + " status " + std::to_string(node->status) + " retries " +
                    std::to_string(node->retry_count);
    }
    return text;
}

class ScanControl : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

TEST_F(ScanControl, StopPauseAndResumeAtRandomMomentsNeverHang)
{
    testsupport::FixtureSiteOptions siteOptions;
    siteOptions.pages = 400;
    siteOptions.fillerBytes = 200;
    testsupport::FixtureSite site(siteOptions);
    testsupport::TempDir www;
    site.write(www.path());
    loopback::NginxPeer::Options peerOptions;
    peerOptions.root = www.path();
    loopback::NginxPeer peer(peerOptions);

    std::mt19937 random(20261213);
    constexpr int kSessions = 4;
    constexpr int kCyclesPerSession = 6;
    for (int round = 0; round < kSessions; ++round) {
        const int workers = std::uniform_int_distribution<int>(1, 9)(random);
        SCOPED_TRACE("session " + std::to_string(round) + ", workers " + std::to_string(workers));
        Watchdog watchdog(std::chrono::seconds(90), "session " + std::to_string(round) + " of the control test");

        const ScanPlan plan = planFor(peer.url(site.facts().startPage), workers);
        auto session = std::make_unique<CScanSession>(plan.params, plan.siteKind);
        std::string message;
        ASSERT_TRUE(session->start(message)) << message;
        CSiteManager& manager = session->manager();

        // Each cycle: a few pauses and resumes at random moments, then a stop, all from
        // another thread; the next cycle resumes the stopped scan.
        for (int cycle = 0; cycle < kCyclesPerSession; ++cycle) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            const int pauses = std::uniform_int_distribution<int>(0, 3)(random);
            std::vector<int> delays;
            for (int i = 0; i < 2 * pauses + 1; ++i)
                delays.push_back(std::uniform_int_distribution<int>(0, 15)(random));
            std::thread controller([&manager, delays, pauses] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delays.back()));
                for (int i = 0; i < pauses; ++i) {
                    manager.pause_scan();
                    std::this_thread::sleep_for(std::chrono::milliseconds(delays[2 * i]));
                    manager.resume_scan();
                    std::this_thread::sleep_for(std::chrono::milliseconds(delays[2 * i + 1]));
                }
                manager.stop_scan();
            });
            controller.join();
            // stop_scan waits for the crawl: it has stopped, or had completed before.
            const int state = manager.state();
            EXPECT_TRUE(state == CSiteManager::kStopped || state == CSiteManager::kComplete) << "state " << state;
            // What was found so far can be read.
            const ScanFindings findings = CollectScanFindings(manager);
            EXPECT_LE(findings.pages.size(), site.facts().pages.size());
            if (cycle + 1 < kCyclesPerSession)
                manager.resume_scan();
        }
        session->engine().flushEvents();
        const std::vector<int> events = session->engine().log().events();
        EXPECT_GE(std::count(events.begin(), events.end(), EVENT_SCAN_STOPPED), kCyclesPerSession);
        session.reset();
    }
}

// Pauses come while pages are on their way and a resume may still be pending when the next
// pause comes: no link may be lost on the way.
TEST_F(ScanControl, APausedScanResumesAndCompletesWithTheWholeSite)
{
    // nginx sends the first 20 KB of a page at once and the rest at 20 KB a second: each
    // page takes a second, so the scan is still running at every pause and resume.
    testsupport::FixtureSiteOptions siteOptions;
    siteOptions.pages = 20;
    siteOptions.fillerBytes = 21000;
    testsupport::FixtureSite site(siteOptions);
    testsupport::TempDir www;
    site.write(www.path());
    loopback::NginxPeer::Options peerOptions;
    peerOptions.root = www.path();
    peerOptions.locations.push_back({"/", {"limit_rate 20k"}, {}});
    loopback::NginxPeer peer(peerOptions);
    Watchdog watchdog(std::chrono::seconds(90), "the pause and resume test");
    const ScanPlan plan = planFor(peer.url(site.facts().startPage), 4);
    CScanSession session(plan.params, plan.siteKind);
    std::string message;
    ASSERT_TRUE(session.start(message)) << message;
    for (int i = 0; i < 5; ++i) {
        session.manager().pause_scan();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        session.manager().resume_scan();
    }
    CScanSession::WaitOptions options;
    options.limit = kScanPatience;
    ASSERT_EQ(session.wait(options), CScanSession::Outcome::Completed);
    const ScanFindings findings = CollectScanFindings(session.manager());
    std::string broken;
    for (const auto& link : findings.brokenLinks)
        broken += " " + std::string(link.url) + " [" + std::to_string(link.status) + "]";
    EXPECT_EQ(pathsOf(findings.pages, peer.baseUrl()), site.facts().pages)
        << "broken:" << broken << "; not checked: " << findings.notChecked << unchecked(session.manager());
    session.engine().flushEvents();
    const std::vector<int> events = session.engine().log().events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_STOPPED), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_COMPLETE), 1);
}

}  // namespace
