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
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(code);
        if (code == EVENT_SITE_TOTAL_CHANGED && wParam == kBrokenCountedIn)
            ++m_broken;
        else if (code == EVENT_SITE_TOTAL_CHANGED && wParam == kBrokenCountedOut)
            --m_broken;
    }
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
    const auto hit = std::find_if(m_events.begin(), m_events.end(), [&](int code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    });
    if (hit == m_events.end())
        return std::nullopt;
    return *hit;
}

std::optional<int> CScanEventLog::firstOf(std::initializer_list<int> codes) const
{
    std::lock_guard lock(m_mutex);
    return firstOfLocked(codes);
}

std::optional<int> CScanEventLog::waitForAny(std::initializer_list<int> codes, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    std::optional<int> found;
    m_changed.wait_for(lock, limit, [&] {
        found = firstOfLocked(codes);
        return found.has_value();
    });
    return found;
}
