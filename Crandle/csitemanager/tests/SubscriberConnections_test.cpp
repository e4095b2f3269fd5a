#include <gtest/gtest.h>

#include "CaptureSink.h"
#include "EventCodes.h"
#include "EventSubscriptions.h"
#include "ProgressXml.h"
#include "SubscriberConnections.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using platform::ipc::MessageTargetRegistry;
using platform::ipc::PostedMessage;

namespace {

std::size_t countOf(const std::vector<Delivery>& deliveries, std::uint32_t message)
{
    return static_cast<std::size_t>(std::count_if(deliveries.begin(), deliveries.end(), [&](const Delivery& d) {
        return !d.progress && d.message == message;
    }));
}

// A flag one thread raises and another waits for.
class Signal {
public:
    void raise()
    {
        std::lock_guard lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

}  // namespace

TEST(SubscriberConnections, AdviseAndUnadviseStatuses)
{
    CSubscriberConnections connections;
    EXPECT_EQ(connections.Advise(nullptr), 0u);
    EXPECT_EQ(connections.SentSubscriberEventToSink(1, 1124, 0, 0), kNoSubscriberConnection);
    const std::uint32_t first = connections.Advise(std::make_shared<CaptureSink>());
    const std::uint32_t second = connections.Advise(std::make_shared<CaptureSink>());
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(connections.SentSubscriberEventToSink(1, 1124, 0, 0), S_OK);
    EXPECT_EQ(connections.Unadvise(first), S_OK);
    EXPECT_EQ(connections.Unadvise(first), kUnknownSubscriberCookie);
    EXPECT_EQ(connections.Unadvise(0), kUnknownSubscriberCookie);
    EXPECT_EQ(connections.connectionCount(), 1u);
    EXPECT_NE(connections.Advise(std::make_shared<CaptureSink>()), first) << "a cookie is not reused at once";
}

// While the sink is held the firing thread queues and goes on and the windows get their
// messages meanwhile; the held sink gets its events afterwards, none lost. A sink advised
// after it hears nothing.
TEST(SubscriberConnections, SlowSinkBlocksNeitherTheFiringThreadNorTheWindows)
{
    MessageTargetRegistry targets;
    CSubscriberConnections connections;
    auto slow = std::make_shared<CaptureSink>();
    auto fast = std::make_shared<CaptureSink>();
    connections.Advise(slow);
    connections.Advise(fast);
    ReleaseAtEnd releaseSlow{*slow};
    CEventSubscriptions subscriptions(&connections, &targets);
    auto window = targets.create();
    const int codes[] = {EVENT_SITE_TOTAL_CHANGED};
    subscriptions.SetSubscribeList(window->id(), codes);

    slow->holdNextCall();
    subscriptions.fire_event(EVENT_SITE_TOTAL_CHANGED, 0, 0);
    ASSERT_TRUE(slow->waitUntilHeld());

    constexpr std::uint32_t kEvents = 5000;
    Signal firedAll;
    std::thread crawl([&] {
        for (std::uint32_t i = 1; i <= kEvents; ++i) {
            subscriptions.fire_event(EVENT_SITE_TOTAL_CHANGED, i % 17, i);
            subscriptions.send_progress_details(CProgressMessage::ScanProgress(static_cast<int>(i), 0, 1));
        }
        firedAll.raise();
    });
    EXPECT_TRUE(firedAll.wait()) << "the firing thread waited for the held sink";
    crawl.join();
    EXPECT_TRUE(slow->isHolding());
    EXPECT_EQ(window->size(), kEvents + 1) << "posting to the window waited";

    slow->release();
    ASSERT_TRUE(connections.WaitForDelivery(kPatience));
    // Every event in firing order, none lost; the counters end at their last value.
    std::vector<Delivery> expected;
    for (std::uint32_t i = 0; i <= kEvents; ++i)
        expected.push_back(EventDelivery(window->id(), 1132, i % 17, i));
    expected.push_back(ProgressDelivery(BuildScanProgressXml(static_cast<int>(kEvents), 0, 1)));
    // The held client's backlog had one waiting counter snapshot, always the newest.
    EXPECT_EQ(slow->deliveries(), expected);
    EXPECT_TRUE(fast->deliveries().empty());
}

// What a held client gets of a mixed backlog: every event, and of each state only the
// newest message, each at the place where it was fired.
TEST(SubscriberConnections, WaitingStateMessagesAreSupersededInPlaceOfOrder)
{
    using M = CProgressMessage;
    CSubscriberConnections connections;
    auto sink = std::make_shared<CaptureSink>();
    connections.Advise(sink);
    ReleaseAtEnd release{*sink};
    sink->holdNextCall();
    connections.SentSubscriberEventToSink(1, 1124, 0, 0);
    ASSERT_TRUE(sink->waitUntilHeld());

    connections.SentProgressDetailsToSink(M::ScanProgress(1, 9, 1));
    connections.SentSubscriberEventToSink(1, 1132, 3, 0);
    connections.SentProgressDetailsToSink(M::ThreadStatus(1, "http://h/u1", 7));
    connections.SentProgressDetailsToSink(M::ScanProgress(2, 8, 1));
    connections.SentProgressDetailsToSink(M::ThreadStatus(2, "http://h/u1", 7));
    connections.SentProgressDetailsToSink(M::ThreadStatus(1, "http://h/u2", 8));
    connections.SentProgressDetailsToSink(M::StatusText("a"));
    connections.SentProgressDetailsToSink(M::SerializeProgress("Processing the site map.", 1, 1));
    connections.SentProgressDetailsToSink(M::SerializeProgress("Processing the site map.", 0, 10));
    connections.SentProgressDetailsToSink(M::SerializeProgress("Processing the site map.", 0, 20));
    connections.SentProgressDetailsToSink(M::StatusText("b"));
    connections.SentSubscriberEventToSink(1, 1133, 0, 5);
    connections.SentProgressDetailsToSink(M::ScanProgress(3, 7, 2));
    sink->release();
    ASSERT_TRUE(connections.WaitForDelivery(kPatience));

    const std::vector<Delivery> expected = {
        EventDelivery(1, 1124),
        EventDelivery(1, 1132, 3, 0),
        ProgressDelivery(BuildThreadStatusXml(2, "http://h/u1", 7)),
        ProgressDelivery(BuildThreadStatusXml(1, "http://h/u2", 8)),
        ProgressDelivery(BuildSerializeProgressXml("Processing the site map.", 1, 1)),
        ProgressDelivery(BuildSerializeProgressXml("Processing the site map.", 0, 20)),
        ProgressDelivery(BuildStatusTextXml("b")),
        EventDelivery(1, 1133, 0, 5),
        ProgressDelivery(BuildScanProgressXml(3, 7, 2)),
    };
    EXPECT_EQ(sink->deliveries(), expected);
}

// A client handler that subscribes, cancels, fires and advises while crawl threads fire.
TEST(SubscriberConnections, HandlerMayCallBackIntoTheDispatcher)
{
    MessageTargetRegistry targets;
    CSubscriberConnections connections;
    CEventSubscriptions subscriptions(&connections, &targets);
    auto first = targets.create();
    auto second = targets.create();
    auto sink = std::make_shared<CaptureSink>();
    auto lateSink = std::make_shared<CaptureSink>();
    Signal handled;
    sink->onDelivery = [&](const Delivery& d) {
        if (d.progress || d.message != MessageOfEvent(EVENT_SCAN_COMPLETE))
            return;
        const int codes[] = {EVENT_ASYNC_OPERATION_DONE};
        subscriptions.SetSubscribeList(second->id(), codes);
        subscriptions.CancelSubscription(first->id(), EVENT_WORKER_STARTED);
        connections.Advise(lateSink);
        subscriptions.fire_event(EVENT_ASYNC_OPERATION_DONE, 0, 0);
        subscriptions.send_progress_details(CProgressMessage::StatusText("from the handler"));
        connections.WaitForDelivery(std::chrono::milliseconds(0));
        handled.raise();
    };
    connections.Advise(sink);
    const int codes[] = {EVENT_WORKER_STARTED, EVENT_SITE_TOTAL_CHANGED, EVENT_SCAN_COMPLETE};
    subscriptions.SetSubscribeList(first->id(), codes);

    subscriptions.fire_event(EVENT_SCAN_COMPLETE, 0, 0);
    constexpr int kPerThread = 2000;
    std::vector<std::thread> crawl;
    for (int t = 0; t < 3; ++t)
        crawl.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i)
                subscriptions.fire_event(EVENT_SITE_TOTAL_CHANGED, 8, 0);
        });
    EXPECT_TRUE(handled.wait()) << "the handler's calls did not return";
    for (auto& thread : crawl)
        thread.join();
    ASSERT_TRUE(connections.WaitForDelivery(kPatience));

    const auto deliveries = sink->deliveries();
    EXPECT_EQ(countOf(deliveries, MessageOfEvent(EVENT_SITE_TOTAL_CHANGED)), 3u * kPerThread);
    const Delivery fromHandler = EventDelivery(second->id(), MessageOfEvent(EVENT_ASYNC_OPERATION_DONE));
    EXPECT_EQ(std::count(deliveries.begin(), deliveries.end(), fromHandler), 1);
    EXPECT_EQ(std::count(deliveries.begin(), deliveries.end(), ProgressDelivery(BuildStatusTextXml("from the handler"))),
              1);
    // The sink advised from the handler comes second: it hears nothing.
    EXPECT_TRUE(lateSink->deliveries().empty());

    PostedMessage posted;
    ASSERT_TRUE(second->peek(posted));
    EXPECT_EQ(posted.message, MessageOfEvent(EVENT_ASYNC_OPERATION_DONE));
    // The cancelled code no longer reaches the first window.
    const std::size_t before = first->size();
    subscriptions.fire_event(EVENT_WORKER_STARTED, 0, 0);
    EXPECT_EQ(first->size(), before);
}

TEST(SubscriberConnections, SinkMayUnadviseItselfFromItsHandler)
{
    CSubscriberConnections connections;
    auto sink = std::make_shared<CaptureSink>();
    std::atomic<std::uint32_t> cookie{0};
    std::atomic<HRESULT> unadvised{E_FAIL};
    sink->onDelivery = [&](const Delivery&) { unadvised = connections.Unadvise(cookie.load()); };
    cookie = connections.Advise(sink);
    connections.SentSubscriberEventToSink(1, 1124, 0, 0);
    ASSERT_TRUE(sink->waitFor(1));
    connections.SentSubscriberEventToSink(1, 1125, 0, 0);
    ASSERT_TRUE(connections.WaitForDelivery(kPatience));
    EXPECT_EQ(connections.connectionCount(), 0u);
    // A later advise joins the ended delivery thread of the removed connection.
    auto next = std::make_shared<CaptureSink>();
    connections.Advise(next);
    connections.SentSubscriberEventToSink(1, 1126, 0, 0);
    ASSERT_TRUE(connections.WaitForDelivery(kPatience));
    EXPECT_EQ(unadvised.load(), S_OK);
    EXPECT_EQ(sink->deliveries(), (std::vector<Delivery>{EventDelivery(1, 1124)}));
    EXPECT_EQ(next->deliveries(), (std::vector<Delivery>{EventDelivery(1, 1126)}));
}

// Unadvise returns while the sink is inside a call; the backlog is dropped and no call
// follows the one in progress.
TEST(SubscriberConnections, UnadviseDropsTheBacklogWithoutWaitingForTheSink)
{
    auto sink = std::make_shared<CaptureSink>();
    {
        CSubscriberConnections connections;
        const std::uint32_t cookie = connections.Advise(sink);
        ReleaseAtEnd release{*sink};
        sink->holdNextCall();
        connections.SentSubscriberEventToSink(1, 1124, 0, 0);
        ASSERT_TRUE(sink->waitUntilHeld());
        connections.SentSubscriberEventToSink(1, 1125, 0, 0);
        connections.SentProgressDetailsToSink(CProgressMessage::StatusText("queued"));
        EXPECT_EQ(connections.Unadvise(cookie), S_OK);
        EXPECT_TRUE(sink->isHolding());
        EXPECT_EQ(connections.SentSubscriberEventToSink(1, 1126, 0, 0), kNoSubscriberConnection);
    }
    EXPECT_EQ(sink->deliveries(), (std::vector<Delivery>{EventDelivery(1, 1124)}));
}

TEST(SubscriberConnections, ClosingTheEngineDeliversWhatIsQueued)
{
    auto sink = std::make_shared<CaptureSink>();
    {
        CSubscriberConnections connections;
        connections.Advise(sink);
        sink->holdNextCall();
        connections.SentSubscriberEventToSink(1, 1124, 0, 0);
        ASSERT_TRUE(sink->waitUntilHeld());
        connections.SentSubscriberEventToSink(1, 1135, 0, 0);
        connections.SentProgressDetailsToSink(CProgressMessage::StatusText("last"));
        sink->release();
    }
    EXPECT_EQ(sink->deliveries(), (std::vector<Delivery>{EventDelivery(1, 1124), EventDelivery(1, 1135),
                                                         ProgressDelivery(BuildStatusTextXml("last"))}));
}

TEST(SubscriberConnections, AFailingSinkKeepsReceiving)
{
    for (auto answer : {CaptureSink::Answer::Fail, CaptureSink::Answer::Throw}) {
        CSubscriberConnections connections;
        auto failing = std::make_shared<CaptureSink>(answer);
        auto second = std::make_shared<CaptureSink>();
        connections.Advise(failing);
        connections.Advise(second);
        connections.SentSubscriberEventToSink(1, 1124, 0, 0);
        connections.SentProgressDetailsToSink(CProgressMessage::StatusText("s"));
        connections.SentSubscriberEventToSink(1, 1133, 0, 0);
        ASSERT_TRUE(connections.WaitForDelivery(kPatience));
        const std::vector<Delivery> expected = {EventDelivery(1, 1124), ProgressDelivery(BuildStatusTextXml("s")),
                                                EventDelivery(1, 1133)};
        EXPECT_EQ(failing->deliveries(), expected);
        // A failing first sink stays the one that hears the events.
        EXPECT_TRUE(second->deliveries().empty());
    }
}

// A scan fires state messages far faster than a client reads them: a free sink still gets
// them in batches, the newest of each state, never after an event fired later, and the
// event itself is not held back behind them.
TEST(SubscriberConnections, ProgressBurstsReachAFreeSinkInBatchesInFiringOrder)
{
    using M = CProgressMessage;
    CSubscriberConnections connections;
    auto sink = std::make_shared<CaptureSink>();
    connections.Advise(sink);

    constexpr int kRounds = 500;
    constexpr int kThreads = 4;
    for (int i = 1; i <= kRounds; ++i) {
        for (int t = 0; t < kThreads; ++t)
            connections.SentProgressDetailsToSink(M::ThreadStatus(i % 3, "http://h/p" + std::to_string(i), t));
        connections.SentProgressDetailsToSink(M::ScanProgress(i, kRounds - i, 1));
    }
    connections.SentSubscriberEventToSink(1, 1133, 0, 5);
    ASSERT_TRUE(sink->waitUntil([](const std::vector<Delivery>& d) { return !d.empty() && !d.back().progress; }));
    ASSERT_TRUE(connections.WaitForDelivery(kPatience));

    const std::vector<Delivery> got = sink->deliveries();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), EventDelivery(1, 1133, 0, 5)) << "the event came before a message fired earlier";
    const std::size_t progress = static_cast<std::size_t>(
        std::count_if(got.begin(), got.end(), [](const Delivery& d) { return d.progress; }));
    EXPECT_LT(progress, static_cast<std::size_t>(kRounds * (kThreads + 1) / 2)) << "state messages were not batched";
    // The last state of each thread and the last counters are among the deliveries, before
    // the event.
    for (int t = 0; t < kThreads; ++t) {
        const Delivery last = ProgressDelivery(BuildThreadStatusXml(kRounds % 3, "http://h/p" + std::to_string(kRounds), t));
        EXPECT_NE(std::find(got.begin(), got.end(), last), got.end()) << "thread " << t;
    }
    EXPECT_NE(std::find(got.begin(), got.end(), ProgressDelivery(BuildScanProgressXml(kRounds, 0, 1))), got.end());
}

// An event that ends the scan reaches the sink without the batch's hold, after everything
// fired before it and in order; other events keep the hold. Each round fires into an idle
// queue, and a held batch reaches the sink no sooner than kEventHold after its first item,
// so one round quicker than that shows that the hold was skipped.
TEST(SubscriberConnections, ScanEndingEventsAreDeliveredWithoutTheHold)
{
    using Clock = std::chrono::steady_clock;
    CSubscriberConnections connections;
    auto sink = std::make_shared<CaptureSink>();
    connections.Advise(sink);
    const std::uint32_t level = MessageOfEvent(EVENT_LEVEL_REACHED);
    // The fastest of ten rounds from the first item fired to the last one delivered.
    const auto fastestRound = [&](std::uint32_t last) {
        auto fastest = Clock::duration::max();
        for (std::uint32_t round = 0; round < 10; ++round) {
            const std::size_t before = sink->deliveries().size();
            const std::string text = "round " + std::to_string(round);
            const auto start = Clock::now();
            connections.SentSubscriberEventToSink(1, level, round, 0);
            connections.SentProgressDetailsToSink(CProgressMessage::StatusText(text));
            connections.SentSubscriberEventToSink(1, last, 0, round);
            if (!sink->waitFor(before + 3)) {
                ADD_FAILURE() << "the round was not delivered";
                break;
            }
            fastest = std::min(fastest, Clock::now() - start);
            const std::vector<Delivery> got = sink->deliveries();
            const std::vector<Delivery> expected {EventDelivery(1, level, round, 0),
                                                  ProgressDelivery(BuildStatusTextXml(text)),
                                                  EventDelivery(1, last, 0, round)};
            EXPECT_EQ(std::vector<Delivery>(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()), expected);
        }
        return fastest;
    };
    for (const int code : kScanEndingEvents) {
        SCOPED_TRACE(code);
        EXPECT_LT(fastestRound(MessageOfEvent(code)), CSubscriberQueue::kEventHold) << "the batch waited for its hold";
    }
    EXPECT_GE(fastestRound(MessageOfEvent(EVENT_SITE_TOTAL_CHANGED)), CSubscriberQueue::kEventHold);
}
