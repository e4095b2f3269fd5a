// The command-line scan's event sink: codes kept in the order heard, the first of several
// codes found by when it was heard (not by its number), and waits woken by a new event.

#include "ScanEventLog.h"

#include "EventCodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

void hear(CScanEventLog& log, int code)
{
    log.SentSubscriberEvent(0, MessageOfEvent(code), 0, 0, "");
}

}  // namespace

TEST(ScanEventLog, FindsTheEarliestHeardOfSeveralCodes)
{
    CScanEventLog log;
    EXPECT_EQ(log.firstOf({EVENT_SCAN_COMPLETE, EVENT_SCAN_STOPPED}), std::nullopt);
    hear(log, EVENT_SCAN_STARTED);
    hear(log, EVENT_SITE_TOTAL_CHANGED);
    hear(log, EVENT_SCAN_STOPPED);
    hear(log, EVENT_SCAN_COMPLETE);
    hear(log, EVENT_SCAN_STOPPED);
    log.SentSubscriberEvent(0, 12345, 0, 0, "");  // no event's message

    EXPECT_EQ(log.events(), (std::vector<int> {EVENT_SCAN_STARTED, EVENT_SITE_TOTAL_CHANGED, EVENT_SCAN_STOPPED,
                                               EVENT_SCAN_COMPLETE, EVENT_SCAN_STOPPED, -1}));
    // The stop came first although the completion has the lower number.
    EXPECT_EQ(log.firstOf({EVENT_SCAN_COMPLETE, EVENT_SCAN_STOPPED}), EVENT_SCAN_STOPPED);
    EXPECT_EQ(log.firstOf({EVENT_SCAN_COMPLETE, EVENT_CONNECTION_LOST}), EVENT_SCAN_COMPLETE);
    EXPECT_EQ(log.firstOf({EVENT_START_FAILED, 99}), std::nullopt);
    EXPECT_EQ(log.firstOf({-1}), -1);
}

TEST(ScanEventLog, WaitEndsWhenAnAwaitedCodeIsHeardOrTheTimeRunsOut)
{
    CScanEventLog log;
    EXPECT_EQ(log.waitForAny({EVENT_SCAN_COMPLETE}, std::chrono::milliseconds(20)), std::nullopt);
    std::thread sender([&] {
        for (int i = 0; i < 1000; ++i)
            hear(log, EVENT_SITE_TOTAL_CHANGED);
        hear(log, EVENT_SCAN_COMPLETE);
    });
    EXPECT_EQ(log.waitForAny({EVENT_SCAN_COMPLETE, EVENT_SCAN_STOPPED}, std::chrono::minutes(1)),
              EVENT_SCAN_COMPLETE);
    sender.join();
    EXPECT_EQ(log.events().size(), 1001u);
}
