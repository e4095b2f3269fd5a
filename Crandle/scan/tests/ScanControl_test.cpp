// Stop, pause and resume of a running scan from another thread at random moments: the scan
// always ends (stopped or complete), nothing hangs and nothing crashes.

#include "ScanTestSupport.h"

#include "EventCodes.h"
#include "FixtureSite.h"
#include "NginxPeer.h"

#include <gtest/gtest.h>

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
    constexpr int kRounds = 16;
    int stopped = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int workers = std::uniform_int_distribution<int>(1, 9)(random);
        const int pauses = std::uniform_int_distribution<int>(0, 3)(random);
        std::uniform_int_distribution<int> pauseMs(0, 15);
        const int firstDelayMs = std::uniform_int_distribution<int>(0, 40)(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", workers " + std::to_string(workers) + ", pauses " +
                     std::to_string(pauses));
        Watchdog watchdog(std::chrono::seconds(90), "round " + std::to_string(round) + " of the control test");
        const ScanPlan plan = planFor(peer.url(site.facts().startPage), workers);
        auto session = std::make_unique<CScanSession>(plan.params, plan.siteKind);
        std::string message;
        ASSERT_TRUE(session->start(message)) << message;

        std::vector<int> delays;
        for (int i = 0; i < 2 * pauses + 1; ++i)
            delays.push_back(pauseMs(random));
        CSiteManager& manager = session->manager();
        std::thread controller([&, firstDelayMs, delays, pauses] {
            std::this_thread::sleep_for(std::chrono::milliseconds(firstDelayMs));
            for (int i = 0; i < pauses; ++i) {
                manager.pause_scan();
                std::this_thread::sleep_for(std::chrono::milliseconds(delays[2 * i]));
                manager.resume_scan();
                std::this_thread::sleep_for(std::chrono::milliseconds(delays[2 * i + 1]));
            }
            session->stop();
        });

        CScanSession::WaitOptions options;
        options.limit = kScanPatience;
        const CScanSession::Outcome outcome = session->wait(options);
        controller.join();
        EXPECT_NE(outcome, CScanSession::Outcome::TimedOut) << "the scan neither completed nor stopped";
        EXPECT_NE(outcome, CScanSession::Outcome::ConnectionLost);
        if (outcome == CScanSession::Outcome::Stopped)
            ++stopped;
        // What was found so far can be read, and the scan can be stopped again.
        const ScanFindings findings = CollectScanFindings(manager);
        EXPECT_LE(findings.pages.size(), site.facts().pages.size());
        session->stop();
        session.reset();
    }
    // Most rounds stop long before a 400-page site is done.
    EXPECT_GT(stopped, 0);
}

TEST_F(ScanControl, APausedScanResumesAndCompletesWithTheWholeSite)
{
    testsupport::FixtureSiteOptions siteOptions;
    siteOptions.pages = 60;
    testsupport::FixtureSite site(siteOptions);
    testsupport::TempDir www;
    site.write(www.path());
    loopback::NginxPeer::Options peerOptions;
    peerOptions.root = www.path();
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
    EXPECT_EQ(pathsOf(findings.pages, peer.baseUrl()), site.facts().pages);
    session.engine().flushEvents();
    const std::vector<int> events = session.engine().log().events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_STOPPED), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_COMPLETE), 1);
}

}  // namespace
