#pragma once

// A sink that records what it receives, for the event tests. Calls can be held at a gate to
// play a slow client, and a hook runs inside each call to play a client that calls back.

#include "SubscriberSink.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// One call: an event (window, message, parameters, text) or a progress message (its XML in
// text, the other fields 0).
struct Delivery {
    bool progress = false;
    std::uint32_t window = 0;
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    std::string text;

    bool operator==(const Delivery&) const = default;
};

inline Delivery EventDelivery(std::uint32_t window, std::uint32_t message, std::uint32_t wParam = 0,
                              std::uint32_t lParam = 0, std::string text = {})
{
    return {false, window, message, wParam, lParam, std::move(text)};
}

inline Delivery ProgressDelivery(std::string xml) { return {true, 0, 0, 0, 0, std::move(xml)}; }

inline void PrintTo(const Delivery& d, std::ostream* os)
{
    if (d.progress)
        *os << "progress " << d.text;
    else
        *os << "event(window " << d.window << ", message " << d.message << ", " << d.wParam << ", " << d.lParam
            << ", \"" << d.text << "\")";
}

// Long enough never to end a working test; only a broken one waits this long.
inline constexpr std::chrono::seconds kPatience{60};

class CaptureSink : public ISubscriberSink {
public:
    enum class Answer { Ok, Fail, Throw };

    // Runs on the delivery thread after a call is recorded.
    std::function<void(const Delivery&)> onDelivery;

    explicit CaptureSink(Answer answer = Answer::Ok) : m_answer(answer) {}

    HRESULT SentSubscriberEvent(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam, const std::string& text) override
    {
        return record(EventDelivery(window, message, wParam, lParam, text));
    }

    HRESULT SentProgressDetails(const std::string& progressXml) override
    {
        return record(ProgressDelivery(progressXml));
    }

    std::vector<Delivery> deliveries() const
    {
        std::lock_guard lock(m_mutex);
        return m_deliveries;
    }

    // Waits until at least count calls are recorded.
    bool waitFor(std::size_t count)
    {
        return waitUntil([&](const std::vector<Delivery>& deliveries) { return deliveries.size() >= count; });
    }
    // Waits until the recorded calls satisfy a condition.
    bool waitUntil(const std::function<bool(const std::vector<Delivery>&)>& done)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return done(m_deliveries); });
    }

    // The next call, once recorded, waits inside the sink until release().
    void holdNextCall()
    {
        std::lock_guard lock(m_mutex);
        m_holdNext = true;
    }
    // Waits until a call is being held.
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_holding; });
    }
    bool isHolding() const
    {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_holdNext = false;
        m_released = true;
        m_changed.notify_all();
    }

private:
    HRESULT record(Delivery delivery)
    {
        {
            std::unique_lock lock(m_mutex);
            m_deliveries.push_back(delivery);
            if (m_holdNext) {
                m_holdNext = false;
                m_holding = true;
                m_released = false;
                m_changed.notify_all();
                m_changed.wait_for(lock, kPatience, [&] { return m_released; });
                m_holding = false;
            }
            m_changed.notify_all();
        }
        if (onDelivery)
            onDelivery(delivery);
        if (m_answer == Answer::Throw)
            throw std::runtime_error("sink failed");
        return m_answer == Answer::Fail ? E_FAIL : S_OK;
    }

    const Answer m_answer;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
    bool m_holdNext = false;
    bool m_holding = false;
    bool m_released = false;
};

// Releases a held sink when a test leaves its scope, also through a failed assertion; declare
// it after the connections so that the release comes before they wait for the sink.
struct ReleaseAtEnd {
    CaptureSink& sink;
    ~ReleaseAtEnd() { sink.release(); }
};
