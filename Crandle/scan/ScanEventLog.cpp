#include "ScanEventLog.h"

#include "EventCodes.h"

#include <algorithm>

namespace {

// Sub-codes of the totals event: a broken link counted in, and counted out again.
constexpr std::uint32_t kBrokenCountedIn = 6;
constexpr std::uint32_t kBrokenCountedOut = 10;

}  // namespace

HRESULT CScanEventLog::SentSubscriberEvent(std::uint32_t, std::uint32_t message, std::uint32_t wParam, std::uint32_t,
                                           const std::string&)
{
    // The window is subscribed to every code with that code's own message.
    int code = -1;
    for (int candidate = 0; candidate < kEventCodeCount; ++candidate) {
        if (MessageOfEvent(candidate) == message)
            code = candidate;
    }
    bool awaited = false;
    {
        std::lock_guard lock(m_mutex);
        std::size_t& first = m_firstAt[static_cast<std::size_t>(code + 1)];
        if (first == kNever)
            first = m_events.size();
        m_events.push_back(code);
        if (code == EVENT_SITE_TOTAL_CHANGED && wParam == kBrokenCountedIn)
            ++m_broken;
        else if (code == EVENT_SITE_TOTAL_CHANGED && wParam == kBrokenCountedOut)
            --m_broken;
        // Only a code that someone waits for wakes the waiters.
        awaited = m_awaited[static_cast<std::size_t>(code + 1)] != 0;
    }
    if (awaited)
        m_changed.notify_all();
    return S_OK;
}

HRESULT CScanEventLog::SentProgressDetails(const std::string&)
{
    std::lock_guard lock(m_mutex);
    ++m_progress;
    return S_OK;
}

std::vector<int> CScanEventLog::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::size_t CScanEventLog::progressCount() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

int CScanEventLog::brokenCount() const
{
    std::lock_guard lock(m_mutex);
    return m_broken;
}

std::optional<int> CScanEventLog::firstOfLocked(std::initializer_list<int> codes) const
{
    // Each code's first position is kept as it is heard: a wait woken by every event costs
    // a few look-ups, not a pass over the whole log.
    std::size_t first = kNever;
    for (const int code : codes) {
        if (code >= -1 && code < kEventCodeCount)
            first = std::min(first, m_firstAt[static_cast<std::size_t>(code + 1)]);
    }
    if (first == kNever)
        return std::nullopt;
    return m_events[first];
}

std::optional<int> CScanEventLog::firstOf(std::initializer_list<int> codes) const
{
    std::lock_guard lock(m_mutex);
    return firstOfLocked(codes);
}

std::optional<int> CScanEventLog::waitForAny(std::initializer_list<int> codes, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    std::optional<int> found = firstOfLocked(codes);
    if (found || limit.count() <= 0)
        return found;
    const auto await = [&](int step) {
        for (const int code : codes) {
            if (code >= -1 && code < kEventCodeCount)
                m_awaited[static_cast<std::size_t>(code + 1)] += step;
        }
    };
    await(1);
    m_changed.wait_for(lock, limit, [&] {
        found = firstOfLocked(codes);
        return found.has_value();
    });
    await(-1);
    return found;
}
