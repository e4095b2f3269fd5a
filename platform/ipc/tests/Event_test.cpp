#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "ipc/Event.h"

#include <poll.h>

using namespace platform::ipc;

TEST(Event, AutoResetReleasesOneWaitPerSignal)
{
    Event event(EventReset::Auto);
    EXPECT_FALSE(event.wait(0));
    event.set();
    event.set();  // a second signal while signalled changes nothing
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));
    Event initially(EventReset::Auto, true);
    EXPECT_TRUE(initially.tryWait());
    EXPECT_FALSE(initially.tryWait());
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Event event(EventReset::Manual);
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.wait(0));
}

TEST(Event, SignalFromAnotherThreadWakesWaiter)
{
    Event ready(EventReset::Auto);
    int payload = 0;
    std::thread setter([&] {
        payload = 42;
        ready.set();
    });
    EXPECT_TRUE(ready.wait(kWaitInfinite));
    EXPECT_EQ(payload, 42);
    setter.join();
}

TEST(Event, AutoResetSignalsAreTakenByExactlyOneOfSeveralWaiters)
{
    Event event(EventReset::Auto);
    Event quit(EventReset::Manual);
    std::atomic<int> taken {0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            std::array<Event*, 2> events {&quit, &event};
            while (waitForAny(events) == 1)
                ++taken;
        });
    for (int i = 0; i < 200; ++i) {
        event.set();
        while (taken.load() != i + 1)
            std::this_thread::yield();
    }
    quit.set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(taken.load(), 200);
}

// Two threads handing a turn back and forth, as the crawl master and a worker do: no signal
// is lost and none is seen twice.
TEST(Event, PingPongBetweenTwoThreadsLosesNoSignal)
{
    Event toWorker(EventReset::Auto);
    Event toMaster(EventReset::Manual);
    constexpr int kRounds = 20000;
    int worked = 0;
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_TRUE(toWorker.wait(10000));
            ++worked;
            toMaster.set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        toWorker.set();
        ASSERT_TRUE(toMaster.wait(10000));
        toMaster.reset();
        ASSERT_EQ(worked, i + 1);
    }
    worker.join();
}

// Sets, resets and takes racing on one event from several threads: once they are done the
// descriptor a poll waits on is readable exactly while the event is signalled.
TEST(Event, DescriptorFollowsTheSignalAfterRacingChanges)
{
    const auto readable = [](const Event& event) {
        pollfd fd {event.fd(), POLLIN, 0};
        return poll(&fd, 1, 0) == 1;
    };
    for (const EventReset mode : {EventReset::Auto, EventReset::Manual}) {
        Event event(mode);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&event, t] {
                for (int i = 0; i < 20000; ++i) {
                    switch ((i + t) % 3) {
                    case 0: event.set(); break;
                    case 1: event.reset(); break;
                    default: event.tryWait(); break;
                    }
                }
            });
        for (auto& thread : threads)
            thread.join();
        // Readiness first: a successful wait takes the signal of an auto-reset event.
        const bool ready = readable(event);
        EXPECT_EQ(ready, event.wait(0));
        event.set();
        EXPECT_TRUE(readable(event));
        event.reset();
        EXPECT_FALSE(readable(event));
        EXPECT_FALSE(event.wait(0));
    }
}

TEST(WaitForAny, LowestSignalledIndexWins)
{
    Event a(EventReset::Auto), b(EventReset::Auto), c(EventReset::Manual);
    std::array<Event*, 3> events {&a, &b, &c};
    EXPECT_EQ(waitForAny(events, 0), kWaitTimeout);

    c.set();
    b.set();
    EXPECT_EQ(waitForAny(events, 0), 1);  // b consumed; c still signalled
    EXPECT_EQ(waitForAny(events, 0), 2);
    a.set();
    EXPECT_EQ(waitForAny(events, 0), 0);
    EXPECT_EQ(waitForAny(events, 0), 2);  // manual-reset c stays signalled
    EXPECT_FALSE(a.tryWait());
    EXPECT_FALSE(b.tryWait());
}

TEST(WaitForAny, WaitsUntilAnEventIsSetAndTimesOut)
{
    Event a(EventReset::Auto), b(EventReset::Auto);
    std::array<Event*, 2> events {&a, &b};
    EXPECT_EQ(waitForAny(events, 20), kWaitTimeout);
    std::thread setter([&] { b.set(); });
    EXPECT_EQ(waitForAny(events, kWaitInfinite), 1);
    setter.join();
}
