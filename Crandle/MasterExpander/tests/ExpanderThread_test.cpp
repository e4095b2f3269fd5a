#include "Expander.h"
#include "ExpanderTestSupport.h"
#include "ipc/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using platform::ipc::Event;
using platform::ipc::EventReset;

constexpr int kWait = 10000;

TEST(ExpanderThread, WaitsForALinkSignalsDoneAndEndsOnShutdown)
{
    expander_test::FetchReset reset;
    Event done(EventReset::Manual);
    const int before = CExpander::liveCount();
    {
        CExpander worker(nullptr, 3, &done, kWait);
        EXPECT_EQ(CExpander::liveCount(), before + 1);
        EXPECT_TRUE(worker.is_running());
        EXPECT_EQ(worker.index(), 3);

        // Without a site manager the link is not touched, but the master still hears of it.
        worker.process_link();
        ASSERT_TRUE(done.wait(kWait));
        EXPECT_NE(static_cast<std::uint32_t>(worker.thread_id()), 0u);
        done.reset();
        worker.process_link();
        ASSERT_TRUE(done.wait(kWait));
    }
    EXPECT_EQ(CExpander::liveCount(), before);
}

TEST(ExpanderThread, StatusTextNamesTheStateAndTheLink)
{
    expander_test::FetchReset reset;
    Event done(EventReset::Manual);
    CExpander worker(nullptr, 0, &done, kWait);
    worker.process_link();
    ASSERT_TRUE(done.wait(kWait));
    // The worker signals done before it waits again; give it the moment to get there (on a
    // loaded machine that can take more than a few yields).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    while (worker.workerState() != CExpander::kWaiting && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(worker.workerState(), CExpander::kWaiting);

    const std::uint32_t id = static_cast<std::uint32_t>(worker.thread_id());
    char head[64];
    std::snprintf(head, sizeof head, "Thread %u(%x) is ", id, id);
    EXPECT_EQ(worker.status_text(), std::string(head) + "waiting.\nLast link processed:  ??\n");

    worker.killThread();
    EXPECT_FALSE(worker.is_running());
    EXPECT_EQ(worker.workerState(), CExpander::kClosed);
    EXPECT_EQ(worker.status_text(), std::string(head) + "closed.\nLast link processed:  None\n");
}

}  // namespace
