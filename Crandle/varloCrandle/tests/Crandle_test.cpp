// The engine object without the bus: subscriptions and their cap, user information, the
// frame's fixed answers, scan start and status with and without a site manager.

#include "Crandle.h"
#include "EngineTestSupport.h"

#include "EventCodes.h"
#include "RegistryKey.h"
#include "SiteInfoFolders.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using enginetest::EventRecorder;

class EngineObject : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir siteDir;

    // Starts a scan of the generated site and waits until it has ended and the sink has
    // heard the completions it expects: the scan reports status 3 just before it fires the
    // completion event, so the status alone does not mean the event is on its way.
    void scanToTheEnd(CCrandle& engine, EventRecorder& sink, std::size_t completionsExpected)
    {
        std::size_t heardBefore = 0;
        for (const auto& event : sink.events())
            if (event.message == MessageOfEvent(EVENT_SCAN_COMPLETE))
                ++heardBefore;
        ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(siteDir.path())), S_OK);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        int status = 0;
        do {
            std::this_thread::sleep_for(10ms);
            ASSERT_EQ(engine.GetScanStatus(status), S_OK);
        } while (status != 3 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(status, 3) << "the scan did not complete";
        EXPECT_TRUE(sink.waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 30s,
                                        heardBefore + completionsExpected));
        engine.subscriber_connections()->WaitForDelivery(10s);
    }
};

TEST_F(EngineObject, SubscriptionsTakeEffectWithTheNextScanAndKeepAtMostOneHundredCodes)
{
    enginetest::WriteSite(siteDir.path(), 20);
    CCrandle engine;
    auto sink = std::make_shared<EventRecorder>();
    ASSERT_NE(engine.Advise(sink), 0u);

    // Window 7: code 9 as the 100th code is kept. Window 8: code 9 as the 101st is cut
    // off. Window 9: a count of 0 keeps nothing. Window 10: a count above the array sent.
    std::vector<int> hundred(99, EVENT_WORKER_STARTED);
    hundred.push_back(EVENT_SCAN_COMPLETE);
    std::vector<int> hundredAndOne(100, EVENT_WORKER_STARTED);
    hundredAndOne.push_back(EVENT_SCAN_COMPLETE);
    EXPECT_EQ(engine.SetSubscribeList(7, 150, hundred), S_OK);
    EXPECT_EQ(engine.SetSubscribeList(8, 150, hundredAndOne), S_OK);
    EXPECT_EQ(engine.SetSubscribeList(9, 0, {EVENT_SCAN_COMPLETE}), S_OK);
    EXPECT_EQ(engine.SetSubscribeList(10, 5, {EVENT_SCAN_COMPLETE}), S_OK);
    scanToTheEnd(engine, *sink, 2);

    std::map<std::uint32_t, int> completions;
    for (const auto& event : sink->events())
        if (event.message == MessageOfEvent(EVENT_SCAN_COMPLETE))
            ++completions[event.window];
    EXPECT_EQ(completions[7], 1);
    EXPECT_EQ(completions[8], 0);
    EXPECT_EQ(completions[9], 0);
    EXPECT_EQ(completions[10], 1);

    // Cancelled for the running manager only: the next scan subscribes the window again.
    EXPECT_EQ(engine.CancelSubscription(7, EVENT_SCAN_COMPLETE), S_OK);
    scanToTheEnd(engine, *sink, 2);
    completions.clear();
    for (const auto& event : sink->events())
        if (event.message == MessageOfEvent(EVENT_SCAN_COMPLETE))
            ++completions[event.window];
    EXPECT_EQ(completions[7], 2);
}

TEST_F(EngineObject, AFailedLocalStartLeavesNoSiteManagerAndMethodsNeedingOneAnswerEFail)
{
    CCrandle engine;
    int status = -1;
    EXPECT_EQ(engine.GetScanStatus(status), S_OK);
    EXPECT_EQ(status, 0);

    const auto missing = siteDir.path() / "missing";
    EXPECT_EQ(engine.StartScan(enginetest::LocalScanPlans(missing)), E_FAIL);
    int failed = 0;
    EXPECT_EQ(engine.get_connect_failed(failed), S_OK);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(engine.GetScanStatus(status), E_FAIL);
    EXPECT_EQ(engine.StopScan(), E_FAIL);
    EXPECT_EQ(engine.StopScanInitialization(), E_FAIL);

    // A later start with a folder that exists works again.
    enginetest::WriteSite(siteDir.path(), 5);
    auto sink = std::make_shared<EventRecorder>();
    engine.Advise(sink);
    engine.SetSubscribeList(1, 1, {EVENT_SCAN_COMPLETE});
    scanToTheEnd(engine, *sink, 1);
    EXPECT_EQ(engine.get_connect_failed(failed), S_OK);
    EXPECT_EQ(failed, 0);
}

TEST_F(EngineObject, StopWhileScanningRunsOnTheOperationsThreadAndTheObjectOutlivesNoThread)
{
    enginetest::WriteSite(siteDir.path(), 3000);
    auto sink = std::make_shared<EventRecorder>();
    {
        CCrandle engine;
        engine.Advise(sink);
        engine.SetSubscribeList(1, 2, {EVENT_SCAN_STARTED, EVENT_SCAN_STOPPED});
        ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(siteDir.path(), 1)), S_OK);
        ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_STARTED), 60s));
        EXPECT_EQ(engine.StopScan(), S_OK);
        // The object goes while its stop may still run: its destructor waits for it.
    }
    SUCCEED();
}

TEST_F(EngineObject, FixedAnswersOfTheFrame)
{
    CCrandle engine;
    EXPECT_EQ(engine.Startup(), S_FALSE);
    EXPECT_EQ(engine.SetScanOptionRecord({1, 2, 3, 4, 5, 6, 7, 8, 9}), S_OK);
    EXPECT_EQ(engine.SetSinkActive(5), S_OK);
    EXPECT_EQ(engine.SetSinkInActive(5), S_OK);
    std::string plans;
    EXPECT_EQ(engine.GetScanPlans(plans), S_OK);
    EXPECT_NE(plans.find("<"), std::string::npos);
}

TEST_F(EngineObject, UserInformationIsKeptPerUserInTheMachineSettings)
{
    std::string id;
    std::string path;
    {
        CCrandle engine;
        EXPECT_EQ(engine.GetUserInfo(id, path), S_OK);
        EXPECT_EQ(id, "VARLOScanner");

        // Two empty texts store the default user's default path.
        EXPECT_EQ(engine.SetUserInfo("", ""), S_OK);
        EXPECT_EQ(engine.GetUserInfo(id, path), S_OK);
        EXPECT_EQ(id, "VARLOScanner");
        EXPECT_EQ(path, UserDataHome() + "/varlo/Users/VARLOScanner/");

        // A path given once stays when a later call gives none.
        EXPECT_EQ(engine.SetUserInfo("ann", "/srv/fields/ann/"), S_OK);
        EXPECT_EQ(engine.SetUserInfo("ann", ""), S_OK);
        EXPECT_EQ(engine.GetUserInfo(id, path), S_OK);
        EXPECT_EQ(id, "ann");
        EXPECT_EQ(path, "/srv/fields/ann/");

        EXPECT_EQ(engine.SetUserInfo("bob", ""), S_OK);
        EXPECT_EQ(engine.GetUserInfo(id, path), S_OK);
        EXPECT_EQ(id, "bob");
        EXPECT_EQ(path, UserDataHome() + "/varlo/Users/bob/");
    }
    CCrandle fresh;
    EXPECT_EQ(fresh.GetUserInfo(id, path), S_OK);
    EXPECT_EQ(id, "VARLOScanner");
}

TEST_F(EngineObject, AUserIdThatIsNoPlainNameIsRefusedAndChangesNothing)
{
    CCrandle engine;
    ASSERT_EQ(engine.SetUserInfo("carol", "/srv/carol/"), S_OK);
    const std::vector<std::string> refused = {"../x", "a\\b", "a/b", "x y", "a.b", std::string(65, 'a'), std::string("a\0b", 3)};
    for (const std::string& bad : refused) {
        EXPECT_EQ(engine.SetUserInfo(bad, "/tmp/evil/"), E_INVALIDARG) << bad;
        std::unique_ptr<platform::registry::Key> key;
        EXPECT_NE(platform::registry::Key::open(platform::registry::Root::LocalMachine, CCrandle::UserKeyPath(bad),
                                                platform::registry::Access::Read, key),
                  platform::registry::Status::Ok)
            << bad;
    }
    std::string id;
    std::string path;
    EXPECT_EQ(engine.GetUserInfo(id, path), S_OK);
    EXPECT_EQ(id, "carol");
    EXPECT_EQ(path, "/srv/carol/");
}

}  // namespace
