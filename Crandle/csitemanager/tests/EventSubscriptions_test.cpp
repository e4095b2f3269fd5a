/*
 * Fires engine events and progress messages through subscription lists and checks what comes out
 * at both ends: the calls recorded by an advised capture sink and the messages posted to two
 * windows. An event goes to the windows subscribed to its code and, once for each such
 * subscription, to the sink; progress goes to the sink alone. Sink calls are queued and arrive on
 * another thread, so the record is read after a wait for delivery wherever calls are expected.
 * Comparing whole lists makes a missing, extra or misplaced call fail.
 */
#include <gtest/gtest.h>

#include "CaptureSink.h"
#include "EventSubscriptions.h"
#include "PostedMessages.h"
#include "ProgressXml.h"
#include "SubscriberConnections.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::ipc::MessageTarget;
using platform::ipc::MessageTargetRegistry;
using platform::ipc::PostedMessage;
using platform::ipc::WM_USER;
using testsupport::TakePostedMessages;

namespace {

// An engine with one advised capture sink, a site manager's subscriptions and two windows.
class EventSubscriptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A cookie of 0 means that no connection was made; the assertion then keeps the test body
        // from running.
        cookie = connections.Advise(sink);
        ASSERT_NE(cookie, 0u);
    }

    // Every queued call delivered, then what the sink got.
    std::vector<Delivery> delivered()
    {
        // Firing only queues the calls, so the record is complete only after this wait. EXPECT is
        // used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(connections.WaitForDelivery(kPatience));
        return sink->deliveries();
    }

    MessageTargetRegistry targets;
    CSubscriberConnections connections;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    std::uint32_t cookie = 0;
    // Takes the addresses of connections and targets, so it is declared after them and destroyed
    // before them.
    CEventSubscriptions subscriptions{&connections, &targets};
    // The shared pointer keeps the window object readable even after targets has destroyed its id,
    // which the test of a window that is gone relies on.
    std::shared_ptr<MessageTarget> windowA = targets.create();
    std::shared_ptr<MessageTarget> windowB = targets.create();
    std::uint32_t a = windowA->id();
    std::uint32_t b = windowB->id();
};

}  // namespace

// Checks the whole code-to-message table three ways: by direct lookup, through the sink and
// through the posted messages.
TEST_F(EventSubscriptionsTest, EachCodeIsPostedAndSentWithItsMessageNumber)
{
    std::vector<int> all;
    for (int code = 0; code < kEventCodeCount; ++code)
        all.push_back(code);
    // 18 and -1 lie just outside the valid codes; they must be skipped without spoiling the rest
    // of the list.
    all.push_back(18);
    all.push_back(-1);
    subscriptions.SetSubscribeList(a, all);

    // Codes 0 to 14 run on from 1124, but code 15 maps to 1141 and codes 16 and 17 to 1139 and
    // 1140, so the number cannot be computed as 1124 plus the code.
    const std::uint32_t expected[kEventCodeCount] = {1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132,
                                                     1133, 1134, 1135, 1136, 1137, 1138, 1141, 1139, 1140};
    std::vector<Delivery> sent;
    std::vector<PostedMessage> posted;
    for (int code = 0; code < kEventCodeCount; ++code) {
        EXPECT_EQ(MessageOfEvent(code), expected[code]) << code;
        // The two parameters differ from each other and from code to code, so swapped or mixed-up
        // values show: code 3 must arrive as 1127 with 3 and 4.
        const auto param = static_cast<std::uint32_t>(code);
        sent.push_back(EventDelivery(a, expected[code], param, param + 1));
        posted.push_back({expected[code], param, param + 1, ""});
    }
    // Starts one below the first code and ends one past the last. Those two firings have no entry
    // in sent or posted, so anything they caused would fail the comparison.
    for (int code = -1; code <= kEventCodeCount; ++code)
        subscriptions.fire_event(code, static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(code) + 1);

    EXPECT_EQ(delivered(), sent);
    EXPECT_EQ(TakePostedMessages(*windowA), posted);
    EXPECT_EQ(MessageOfEvent(0), WM_USER + 100);
    EXPECT_EQ(MessageOfEvent(18), 0u);
}

// A scan as the site manager reports it: the sink sees each subscribed event and every
// progress message in firing order, the window only its subscribed events.
TEST_F(EventSubscriptionsTest, SinkRecordsTheEventSequenceAndProgressOfAScan)
{
    const int codes[] = {EVENT_SCAN_STARTED, EVENT_ROBOTS_CHECK, EVENT_WORKER_STARTED, EVENT_SITE_TOTAL_CHANGED,
                         EVENT_SCAN_COMPLETE};
    subscriptions.SetSubscribeList(a, codes);
    // Converts to 0xFFFFFFFF, which has to pass through the unsigned parameter unchanged.
    const std::uint32_t managerId = static_cast<std::uint32_t>(-1);

    subscriptions.fire_event(EVENT_SCAN_STARTED, 0, 0);
    // The three progress messages of this test are of different kinds, one of each, so none can
    // supersede another while queued and all three are expected.
    subscriptions.send_progress_details(CProgressMessage::StatusText("Requesting robots.txt file."));
    subscriptions.fire_event(EVENT_ROBOTS_CHECK, 0, 0, "http://example.test/");
    subscriptions.fire_event(EVENT_WORKER_STARTED, 0, managerId);
    // The ampersand in the address must come out escaped in the XML. The first argument ends up in
    // the S element and the last in I.
    subscriptions.send_progress_details(CProgressMessage::ThreadStatus(2, "http://example.test/?a=1&b=2", 2748));
    // Two firings of one code in a row: events are not merged as progress states are, so both must
    // arrive.
    subscriptions.fire_event(EVENT_SITE_TOTAL_CHANGED, 2, 0);
    subscriptions.fire_event(EVENT_SITE_TOTAL_CHANGED, 0, 0x11);
    subscriptions.fire_event(EVENT_LEVEL_REACHED, 0, 0);  // nobody subscribed
    subscriptions.send_progress_details(CProgressMessage::ScanProgress(12, 30, 2));
    subscriptions.fire_event(EVENT_SCAN_COMPLETE, 0, managerId);

    const std::vector<Delivery> expected = {
        EventDelivery(a, 1124),
        ProgressDelivery("<P><K>4</K><T>Requesting robots.txt file.</T></P>"),
        EventDelivery(a, 1127, 0, 0, "http://example.test/"),
        EventDelivery(a, 1128, 0, managerId),
        ProgressDelivery("<P><K>2</K><I>2748</I><U>http://example.test/?a=1&amp;b=2</U><S>2</S></P>"),
        EventDelivery(a, 1132, 2, 0),
        EventDelivery(a, 1132, 0, 0x11),
        ProgressDelivery("<P><K>1</K><D>12</D><T>30</T><L>2</L></P>"),
        EventDelivery(a, 1133, 0, managerId),
    };
    EXPECT_EQ(delivered(), expected);
    // Six entries for the six subscribed firings; the text of the robots event travels with its
    // post as well.
    const std::vector<PostedMessage> posted = {
        {1124, 0, 0, ""}, {1127, 0, 0, "http://example.test/"}, {1128, 0, managerId, ""},
        {1132, 2, 0, ""}, {1132, 0, 0x11, ""},                  {1133, 0, managerId, ""},
    };
    EXPECT_EQ(TakePostedMessages(*windowA), posted);
    EXPECT_TRUE(TakePostedMessages(*windowB).empty());
}

// Runs each case as a short script: apply the steps, fire one code, then read from the sink's
// record which windows were reached and in what order.
TEST_F(EventSubscriptionsTest, SubscribeAndCancelSemantics)
{
    enum Step { Subscribe, Unsubscribe, SetList, Cancel };
    struct Op {
        Step step;
        char window;  // 'A', 'B' or '0'
        std::vector<int> codes;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        int fired;
        std::string reached;  // windows the fired code reaches, in delivery order
        int error;            // of the last subscribe or unsubscribe
    };
    const int ok = CError::NO_ERROR_CODE;
    // The last but one case traces the order rule: A and B subscribe, A cancels, which leaves B,
    // and A subscribes again behind it, giving "BA". Codes 10 and 15 are listed because their
    // cancel is refused, and 16 to show that its neighbour's exception does not extend to it.
    const std::vector<Case> cases = {
        {"subscribe adds the window", {{Subscribe, 'A', {3}}}, 3, "A", ok},
        {"second subscription of a window is refused", {{Subscribe, 'A', {3}}, {Subscribe, 'A', {3}}}, 3, "A", 0},
        {"a list keeps subscription order", {{Subscribe, 'B', {3}}, {Subscribe, 'A', {3}}}, 3, "BA", ok},
        {"a subscription holds for its code only", {{Subscribe, 'A', {3}}}, 4, "", ok},
        {"subscribing an invalid code does nothing", {{Subscribe, 'A', {18}}}, 3, "", ok},
        {"unsubscribe removes only that window",
         {{Subscribe, 'A', {3}}, {Subscribe, 'B', {3}}, {Unsubscribe, 'A', {3}}}, 3, "B", ok},
        {"unsubscribing a window not in the list", {{Subscribe, 'A', {3}}, {Unsubscribe, 'B', {3}}}, 3, "A", 70},
        {"unsubscribing from another code", {{Subscribe, 'A', {3}}, {Unsubscribe, 'A', {4}}}, 3, "A", 70},
        {"a list subscribes to each code", {{SetList, 'A', {0, 3, 9}}}, 9, "A", ok},
        {"a code twice in a list subscribes once", {{SetList, 'A', {3, 3}}}, 3, "A", ok},
        {"unknown codes in a list are skipped", {{SetList, 'A', {18, 3, -5}}}, 3, "A", ok},
        {"cancel removes the subscription", {{SetList, 'A', {3, 4}}, {Cancel, 'A', {3}}}, 3, "", ok},
        {"cancel leaves other codes", {{SetList, 'A', {3, 4}}, {Cancel, 'A', {3}}}, 4, "A", ok},
        {"cancel of code 10 is refused", {{SetList, 'A', {10}}, {Cancel, 'A', {10}}}, 10, "A", ok},
        {"cancel of code 15 is refused", {{SetList, 'A', {15}}, {Cancel, 'A', {15}}}, 15, "A", ok},
        {"cancel of code 16 is honoured", {{SetList, 'A', {16}}, {Cancel, 'A', {16}}}, 16, "", ok},
        {"cancel of an unknown code changes nothing", {{SetList, 'A', {3}}, {Cancel, 'A', {18}}}, 3, "A", ok},
        {"subscribing again after cancel goes last",
         {{SetList, 'A', {3}}, {SetList, 'B', {3}}, {Cancel, 'A', {3}}, {SetList, 'A', {3}}}, 3, "BA", ok},
        {"window 0 is called on the sinks", {{SetList, '0', {3}}, {SetList, 'A', {3}}}, 3, "0A", ok},
    };
    for (const auto& c : cases) {
        // Each case has its own connections, sink and lists, so no subscription carries over; the
        // target registry and the two windows are shared.
        CSubscriberConnections engine;
        auto capture = std::make_shared<CaptureSink>();
        engine.Advise(capture);
        CEventSubscriptions lists(&engine, &targets);
        // Only subscribe and unsubscribe receive this object, so cases made of list and cancel
        // steps expect it as it was constructed.
        CError error;
        auto idOf = [&](char window) { return window == 'A' ? a : window == 'B' ? b : 0u; };
        for (const auto& op : c.ops) {
            const std::uint32_t window = idOf(op.window);
            switch (op.step) {
            // Mind the argument order: subscribe takes the code before the window, unsubscribe the
            // window before the code.
            case Subscribe: lists.subscribe(op.codes[0], window, MessageOfEvent(op.codes[0]), error); break;
            case Unsubscribe: lists.unsubscribe(window, op.codes[0], error); break;
            case SetList: lists.SetSubscribeList(window, op.codes); break;
            case Cancel: lists.CancelSubscription(window, op.codes[0]); break;
            }
        }
        lists.fire_event(c.fired, 0, 0);
        ASSERT_TRUE(engine.WaitForDelivery(kPatience));

        std::string reached;
        for (const auto& delivery : capture->deliveries())
            reached += delivery.window == a ? 'A' : delivery.window == b ? 'B' : '0';
        EXPECT_EQ(reached, c.reached) << c.name;
        EXPECT_EQ(error.code_of(), c.error) << c.name;
        // Each window reached by the sinks also has its one posted message; window 0 none.
        EXPECT_EQ(TakePostedMessages(*windowA).size(), reached.find('A') != std::string::npos ? 1u : 0u) << c.name;
        // The windows outlive the case, so taking the messages must also empty them, or the next
        // case would count these again.
        EXPECT_EQ(TakePostedMessages(*windowB).size(), reached.find('B') != std::string::npos ? 1u : 0u) << c.name;
    }
}

// The crawl's workers fire and send groups side by side while another thread subscribes and
// cancels: every firing reaches the sink once per window, the copies of one firing next to
// each other, each thread's firings and progress messages in its order; each window is posted
// the firings in the order the sink gets them. With windows to post to and without.
TEST_F(EventSubscriptionsTest, FiringsFromManyThreadsStayWholeAndInEachThreadsOrder)
{
    constexpr std::uint32_t kThreads = 8;
    constexpr std::uint32_t kFirings = 2000;
    const int codes[] = {EVENT_SITE_TOTAL_CHANGED};
    for (const bool posting : {true, false}) {
        SCOPED_TRACE(posting ? "posting to windows" : "sinks only");
        CSubscriberConnections engine;
        auto capture = std::make_shared<CaptureSink>();
        engine.Advise(capture);
        // Without a target registry the lists have no window to post to, and the same firings go
        // to the sink alone.
        CEventSubscriptions lists(&engine, posting ? &targets : nullptr);
        lists.SetSubscribeList(a, codes);
        lists.SetSubscribeList(b, codes);
        {
            // Window 0 comes and goes behind a and b; only the sink hears it.
            std::jthread changer([&](std::stop_token stop) {
                CError error;
                while (!stop.stop_requested()) {
                    // Subscribed after a and b, window 0 stands last in the list, so its copy of a
                    // firing, if there is one, comes third.
                    lists.subscribe(EVENT_SITE_TOTAL_CHANGED, 0, 1132, error);
                    lists.unsubscribe(0, EVENT_SITE_TOTAL_CHANGED, error);
                }
            });
            std::vector<std::jthread> threads;
            for (std::uint32_t thread = 0; thread < kThreads; ++thread)
                threads.emplace_back([&lists, thread] {
                    // One group is reused for all odd firings of the thread, so send must leave it
                    // empty; a leftover item would turn up below as a repeated delivery.
                    CEventGroup group;
                    for (std::uint32_t i = 0; i < kFirings; ++i) {
                        // Even firings go singly and odd ones as a group of progress message and
                        // event, so both ways into the queue compete with each other.
                        if (i % 2 == 0) {
                            lists.fire_event(EVENT_SITE_TOTAL_CHANGED, thread, i);
                            continue;
                        }
                        group.progress(CProgressMessage::SerializeProgress("t" + std::to_string(thread), 1,
                                                                           static_cast<int>(i)));
                        group.event(EVENT_SITE_TOTAL_CHANGED, thread, i);
                        lists.send(group);
                    }
                });
            // Destroying the jthreads joins them, so the changer keeps working until the last
            // firing is done. It is joined in turn at the end of this block, before the wait for
            // delivery.
            threads.clear();
            changer.request_stop();
        }
        ASSERT_TRUE(engine.WaitForDelivery(kPatience));

        const std::vector<Delivery> got = capture->deliveries();
        // next holds the number of the firing expected from each thread, and progressed whether
        // the progress message of that firing has been seen. For firing 5 of thread 3 the walk
        // meets the "t3" progress message, then the copies for a and b and perhaps one for window
        // 0, and moves next[3] to 6.
        std::vector<std::uint32_t> next(kThreads, 0);
        std::vector<bool> progressed(kThreads, false);
        std::vector<PostedMessage> toA;
        std::vector<PostedMessage> toB;
        for (std::size_t k = 0; k < got.size();) {
            if (got[k].progress) {
                std::uint32_t thread = 0;
                // A progress message does not carry its thread as a parameter, so it is compared
                // with the one each thread would send next. No match leaves thread at kThreads,
                // which the assertion below reports.
                while (thread < kThreads && got[k] != ProgressDelivery(BuildSerializeProgressXml(
                                                           "t" + std::to_string(thread), 1, static_cast<int>(next[thread]))))
                    ++thread;
                ASSERT_LT(thread, kThreads) << k;
                ASSERT_FALSE(progressed[thread]) << k;
                progressed[thread] = true;
                ++k;
                continue;
            }
            const std::uint32_t thread = got[k].wParam;
            ASSERT_LT(thread, kThreads) << k;
            const std::uint32_t i = next[thread];
            // An odd firing must follow its own progress message, and an even one must have none
            // before it.
            ASSERT_EQ(progressed[thread], i % 2 == 1) << k;
            ASSERT_LT(k + 1, got.size());
            ASSERT_EQ(got[k], EventDelivery(a, 1132, thread, i)) << k;
            ASSERT_EQ(got[k + 1], EventDelivery(b, 1132, thread, i)) << k;
            k += 2;
            // Window 0 may or may not have been subscribed at the moment of the firing, so its
            // copy is accepted but not required.
            if (k < got.size() && got[k] == EventDelivery(0, 1132, thread, i))
                ++k;
            // Built in the order the sink got the firings, so the comparison at the end also
            // proves that the posts went out in that order.
            toA.push_back({1132, thread, i, ""});
            toB.push_back({1132, thread, i, ""});
            progressed[thread] = false;
            ++next[thread];
        }
        // The walk checks only what arrived; this catches firings missing from the end of a
        // thread's sequence.
        EXPECT_EQ(next, std::vector<std::uint32_t>(kThreads, kFirings));
        if (posting) {
            EXPECT_EQ(TakePostedMessages(*windowA), toA);
            EXPECT_EQ(TakePostedMessages(*windowB), toB);
        }
    }
}

TEST_F(EventSubscriptionsTest, OnlyTheFirstAdvisedSinkHearsTheEvents)
{
    // A client that advises a second sink on the same engine object hears each event once,
    // through its first sink; the second takes over once the first is unadvised.
    auto second = std::make_shared<CaptureSink>();
    ASSERT_NE(connections.Advise(second), 0u);
    EXPECT_EQ(connections.connectionCount(), 2u);
    const int codes[] = {EVENT_SCAN_COMPLETE};
    subscriptions.SetSubscribeList(a, codes);
    subscriptions.SetSubscribeList(b, codes);

    subscriptions.fire_event(EVENT_SCAN_COMPLETE, 0, 7);
    subscriptions.send_progress_details(CProgressMessage::ScanProgress(5, 0, 1));

    const std::vector<Delivery> expected = {EventDelivery(a, 1133, 0, 7), EventDelivery(b, 1133, 0, 7),
                                            ProgressDelivery(BuildScanProgressXml(5, 0, 1))};
    EXPECT_EQ(delivered(), expected);
    EXPECT_TRUE(second->deliveries().empty());
    // One post for each window although two sinks are advised: the number of connections does not
    // multiply the posts.
    EXPECT_EQ(TakePostedMessages(*windowA).size(), 1u);
    EXPECT_EQ(TakePostedMessages(*windowB).size(), 1u);

    ASSERT_EQ(connections.Unadvise(cookie), S_OK);
    subscriptions.fire_event(EVENT_SCAN_COMPLETE, 0, 8);
    ASSERT_TRUE(connections.WaitForDelivery(kPatience));
    // The second sink holds just the firing with 8; the earlier one with 7 is not replayed to it
    // when it takes over.
    EXPECT_EQ(second->deliveries(), (std::vector<Delivery> {EventDelivery(a, 1133, 0, 8), EventDelivery(b, 1133, 0, 8)}));
}

// Covers both ways of having no sink: connections whose last sink was unadvised, and no engine
// pointer at all. Posts must go out either way, and sending progress must do no harm.
TEST_F(EventSubscriptionsTest, WindowsAreReachedWithoutAnyConnectionOrSiteManagerEngine)
{
    ASSERT_EQ(connections.Unadvise(cookie), S_OK);
    EXPECT_EQ(connections.SentSubscriberEventToSink(a, 1124, 0, 0), kNoSubscriberConnection);
    const int codes[] = {EVENT_SCAN_STARTED};
    subscriptions.SetSubscribeList(a, codes);
    subscriptions.fire_event(EVENT_SCAN_STARTED, 0, 0);
    subscriptions.send_progress_details(CProgressMessage::StatusText("nobody listens"));

    CEventSubscriptions withoutEngine(nullptr, &targets);
    withoutEngine.SetSubscribeList(b, codes);
    withoutEngine.fire_event(EVENT_SCAN_STARTED, 0, 0);
    withoutEngine.send_progress_details(CProgressMessage::StatusText("nobody listens"));

    EXPECT_EQ(TakePostedMessages(*windowA), (std::vector<PostedMessage>{{1124, 0, 0, ""}}));
    EXPECT_EQ(TakePostedMessages(*windowB), (std::vector<PostedMessage>{{1124, 0, 0, ""}}));
    EXPECT_TRUE(sink->deliveries().empty());
}

TEST_F(EventSubscriptionsTest, AWindowThatIsGoneStillLeavesTheSinksAndOtherWindows)
{
    const int codes[] = {EVENT_SCAN_STARTED};
    subscriptions.SetSubscribeList(a, codes);
    subscriptions.SetSubscribeList(b, codes);
    // Destroying the window leaves its subscription in the list, so the sink still gets the copy
    // for a, ahead of the one for b; only the post to a is dropped.
    targets.destroy(a);
    subscriptions.fire_event(EVENT_SCAN_STARTED, 0, 0);
    EXPECT_EQ(delivered(), (std::vector<Delivery>{EventDelivery(a, 1124), EventDelivery(b, 1124)}));
    EXPECT_TRUE(TakePostedMessages(*windowA).empty());
    EXPECT_EQ(TakePostedMessages(*windowB).size(), 1u);
}
