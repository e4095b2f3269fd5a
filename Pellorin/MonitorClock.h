#pragma once

// The wall clock of the monitor's schedule, given to the controller so that tests can step,
// stop and jump it.

#include <cstdint>
#include <ctime>

class MonitorClock {
public:
    virtual ~MonitorClock() = default;
    // Seconds since 1970.
    virtual std::int64_t Now() const = 0;
};

class SystemClock final : public MonitorClock {
public:
    std::int64_t Now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};
