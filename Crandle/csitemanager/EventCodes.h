#pragma once

// The site manager's event codes and the window messages they are posted as.

#include "ipc/MessageTarget.h"

#include <array>
#include <cstdint>

// Codes 0 to 17; each has a list of subscribed windows.
enum SiteEvent : int {
    EVENT_SCAN_STARTED = 0,
    EVENT_START_CANCELLED = 1,
    EVENT_START_FAILED = 2,
    EVENT_ROBOTS_CHECK = 3,         // the site text travels as the event's text
    EVENT_WORKER_STARTED = 4,
    EVENT_UNUSED_5 = 5,
    EVENT_LEVEL_REACHED = 6,
    EVENT_LOCAL_FILES_ADDED = 7,
    EVENT_SITE_TOTAL_CHANGED = 8,   // wParam: the sub-code of the changed total
    EVENT_SCAN_COMPLETE = 9,
    EVENT_SCAN_STOPPED = 10,
    EVENT_ENGINE_ENDS = 11,
    EVENT_CONNECTION_LOST = 12,
    EVENT_LOCAL_RESCAN_PROGRESS = 13,
    EVENT_RESCAN_ENDED = 14,
    EVENT_RESCAN_REFETCH = 15,
    EVENT_ASYNC_OPERATION_DONE = 16,
    EVENT_ASYNC_OPERATION_FAILED = 17,
};

inline constexpr int kEventCodeCount = 18;

constexpr bool IsEventCode(int code) { return code >= 0 && code < kEventCodeCount; }

// Window message of an event code: WM_USER + 100 + code for 0 to 14; the three codes added
// last took the numbers after them out of order (15 → +117, 16 → +115, 17 → +116).
// 0 for a value that is no event code.
constexpr std::uint32_t MessageOfEvent(int code)
{
    constexpr std::uint32_t base = platform::ipc::WM_USER + 100;
    switch (code) {
    case EVENT_RESCAN_REFETCH: return base + 17;
    case EVENT_ASYNC_OPERATION_DONE: return base + 15;
    case EVENT_ASYNC_OPERATION_FAILED: return base + 16;
    default: return IsEventCode(code) ? base + static_cast<std::uint32_t>(code) : 0;
    }
}

// The events that end a scan: completed, stopped, every connection lost, a rescan's end.
inline constexpr std::array<int, 4> kScanEndingEvents {EVENT_SCAN_COMPLETE, EVENT_SCAN_STOPPED, EVENT_CONNECTION_LOST,
                                                       EVENT_RESCAN_ENDED};

// True for the window message of an event that ends a scan.
constexpr bool IsScanEndingMessage(std::uint32_t message)
{
    for (int code : kScanEndingEvents)
        if (MessageOfEvent(code) == message)
            return true;
    return false;
}
