#pragma once

// Times written as local wall-clock texts with their UTC offset, and the zone and locale of
// one test case.

#include "TestEnvironment.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace eventtest {

// "2026-03-08 09:00 -0500" as seconds since 1970.
inline std::int64_t At(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char sign = '+';
    int offset = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d %c%d", &year, &month, &day, &hour, &minute, &sign, &offset) != 7)
        throw std::invalid_argument(text);
    std::tm civil{};
    civil.tm_year = year - 1900;
    civil.tm_mon = month - 1;
    civil.tm_mday = day;
    civil.tm_hour = hour;
    civil.tm_min = minute;
    const int offsetSeconds = (offset / 100 * 3600 + offset % 100 * 60) * (sign == '-' ? -1 : 1);
    return static_cast<std::int64_t>(timegm(&civil)) - offsetSeconds;
}

// A time as local text in the form At reads; "none" for 0.
inline std::string Local(std::int64_t time)
{
    if (time == 0)
        return "none";
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&value, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %z", &local);
    return text;
}

// The time zone for the lifetime of the object.
class Zone {
public:
    explicit Zone(const std::string& name) : m_zone(std::make_unique<testsupport::ScopedEnv>("TZ", name)) { tzset(); }
    ~Zone()
    {
        m_zone.reset();
        tzset();
    }

private:
    std::unique_ptr<testsupport::ScopedEnv> m_zone;
};

}  // namespace eventtest
