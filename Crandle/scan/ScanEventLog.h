#pragma once

// The sink of the command-line scan: records the codes of the events it hears, in order,
// and lets the program wait for the events that end a scan. Progress messages are counted
// only; the program reads its progress from the site manager.

#include "EventCodes.h"
#include "SubscriberSink.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

class CScanEventLog : public ISubscriberSink {
public:
    HRESULT SentSubscriberEvent(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam, const std::string& text) override;
    HRESULT SentProgressDetails(const std::string& progressXml) override;

    // The event codes heard so far, in order.
    std::vector<int> events() const;
    std::size_t progressCount() const;
    // Broken links found so far, from the totals the graph announces (a link counted in as
    // broken and not counted out again).
    int brokenCount() const;
    // Waits up to limit for the first of codes to be heard; the code, or nothing.
    std::optional<int> waitForAny(std::initializer_list<int> codes, std::chrono::milliseconds limit) const;
    // The first of codes heard so far, or nothing.
    std::optional<int> firstOf(std::initializer_list<int> codes) const;

private:
    std::optional<int> firstOfLocked(std::initializer_list<int> codes) const;

    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<int> m_events;
    // Where each code was first heard in m_events (kNever when not yet); entry 0 is for
    // messages of no known code (-1), entry code + 1 for each code.
    // How many waits wait for each code, indexed as m_firstAt.
    mutable std::array<int, kEventCodeCount + 1> m_awaited {};
    std::array<std::size_t, kEventCodeCount + 1> m_firstAt = [] {
        std::array<std::size_t, kEventCodeCount + 1> never {};
        never.fill(kNever);
        return never;
    }();
    std::size_t m_progress = 0;
    int m_broken = 0;
};
