#pragma once

// The wall clock of the monitor's schedule, given to the controller so that tests can step,
// stop and jump it.

#include <chrono>
#include <cstdint>

class MonitorClock {
public:
    virtual ~MonitorClock() = default;
    // Seconds since 1970.
    virtual std::int64_t Now() const = 0;
};

class SystemClock final : public MonitorClock {
public:
    // The precise clock: the coarse one that time() may read lags up to a tick behind the
    // clock that expires the due timer.
    std::int64_t Now() const override
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};
