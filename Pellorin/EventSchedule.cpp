/*
 * Calculates when events run next and describes their schedules in words. ComputeNextRun does the
 * main work and stores its answer in m_tNextRun, which CountScheduledEvents and FindNextDueEvent
 * use as a cache, calculating only where it is 0. A time of 0 means that no run is planned. Daily
 * and weekly schedules go through localToInstant, so that they follow the local clock across
 * daylight-saving changes, while minutes and hours are plain arithmetic on seconds.
 */
#include "ScheduleInfo.h"

#include "DateText.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>

namespace {

// Indexed by m_nIntervalUnit, as are the two name tables, so their order must stay the same.
constexpr std::int64_t kUnitSeconds[] = {60, 3600, 86400, 604800};
constexpr std::int64_t kDay = 86400;
constexpr const char* kUnitSingular[] = {"minute", "hour", "day", "week"};
constexpr const char* kUnitPlural[] = {"minutes", "hours", "days", "weeks"};
// Starts with Monday, in the order of m_bWeekday, whereas tm_wday starts with Sunday.
constexpr const char* kWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::optional<std::tm> localTime(std::int64_t time)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&value, &local))
        return std::nullopt;
    return local;
}

// Seconds east of UTC in force at that instant, or 0 if the time cannot be converted.
long offsetAt(std::int64_t time)
{
    const auto local = localTime(time);
    return local ? local->tm_gmtoff : 0;
}

int secondsOfDay(const std::tm& local)
{
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// The instant at which the local clock of the time zone shows the given date (month from 0,
// day of month possibly beyond the month: it carries) and time of day. A time that the
// clock skips (the change to daylight-saving time) gives the end of the gap; a time that it
// shows twice gives the first of the two.
std::int64_t localToInstant(int year, int month, std::int64_t day, int seconds)
{
    std::tm civil{};
    civil.tm_year = year - 1900;
    civil.tm_mon = month;
    civil.tm_mday = 1;
    // The wanted clock reading taken as if it were UTC. Days are added as seconds, so day 32 of
    // January becomes 1 February and large day counts do not have to fit into tm_mday.
    const std::int64_t naive = static_cast<std::int64_t>(timegm(&civil)) + (day - 1) * kDay + seconds;

    std::set<long> offsets;
    // Looking up to two days to either side finds the offsets before and after a nearby clock
    // change.
    for (int probe = -2; probe <= 2; ++probe)
        offsets.insert(offsetAt(naive + probe * kDay));
    std::optional<std::int64_t> earliest;
    std::int64_t low = naive;
    std::int64_t high = naive;
    for (long offset : offsets) {
        const std::int64_t candidate = naive - offset;
        low = std::min(low, candidate);
        high = std::max(high, candidate);
        // A candidate counts only if its offset is really in force at that instant. When clocks go
        // back from UTC+2 to UTC+1 at 01:00 UTC, 02:30 matches at 00:30 and at 01:30 UTC, and the
        // earlier is kept.
        if (offsetAt(candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    if (earliest)
        return *earliest;
    // In a gap: the first instant of the later offset.
    const long before = offsetAt(low);
    // Halves the range until low is the last second with the old offset and high the first with
    // the new one. If clocks go from UTC+1 to UTC+2 at 01:00 UTC, a wanted 02:30 ends at 01:00
    // UTC, which the clock shows as 03:00.
    while (low + 1 < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (offsetAt(middle) == before)
            low = middle;
        else
            high = middle;
    }
    return high;
}

// Days and weeks keep the wall-clock time of the start on every run.
std::int64_t nextCalendarRun(std::int64_t start, std::int64_t t, std::int64_t periodDays)
{
    const auto first = localTime(start);
    if (!first)
        return 0;
    // Local days may last 23 or 25 hours, so the estimate can be off by one and the search begins
    // one period earlier. Each run is counted from the start date, not from the run before, so a
    // run moved by a clock change does not move later ones. periodDays must be at least 1.
    const std::int64_t approx = (t - start) / (periodDays * kDay);
    for (std::int64_t k = std::max<std::int64_t>(0, approx - 1);; ++k) {
        const std::int64_t run =
            localToInstant(first->tm_year + 1900, first->tm_mon, first->tm_mday + k * periodDays, secondsOfDay(*first));
        if (run >= t)
            return run;
    }
}

}  // namespace

// Stores a time of day as an instant on 1 January 1970 in local time. With an offset of one hour
// on that date, 08:00 is stored as 28800 - 3600 = 25200. Decoding in the same time zone gives
// 28800 again.
std::int64_t EncodeWeeklyTimeOfDay(int secondsAfterMidnight)
{
    return localToInstant(1970, 0, 1, secondsAfterMidnight);
}

int DecodeWeeklyTimeOfDay(std::int64_t stored)
{
    const auto local = localTime(stored);
    return local ? secondsOfDay(*local) : 0;
}

std::int64_t CScheduleInfo::ComputeNextRun(std::int64_t now)
{
    // The next run must lie after now, so an event that is due at this very second gets its
    // following run.
    const std::int64_t t = now + 1;
    std::int64_t next = 0;
    switch (m_nScheduleKind) {
    case kScheduleInterval:
        if (m_nInterval < 1 || m_nIntervalUnit < 0 || m_nIntervalUnit > 3) {
            next = 0;
        } else if (m_tStart >= t) {
            next = m_tStart;
        } else if (m_nIntervalUnit >= 2) {
            next = nextCalendarRun(m_tStart, t, (m_nIntervalUnit == 2 ? 1 : 7) * static_cast<std::int64_t>(m_nInterval));
        } else {
            const std::int64_t period = kUnitSeconds[m_nIntervalUnit] * m_nInterval;
            // Rounds up to a whole number of periods. With start 1000 and a period of 900, now =
            // 2799 gives 2800, and now = 2800 gives 3700.
            next = m_tStart + (t - m_tStart + period - 1) / period * period;
        }
        break;
    case kScheduleWeekly: {
        const auto today = localTime(t);
        if (!today || std::none_of(std::begin(m_bWeekday), std::end(m_bWeekday), [](int flag) { return flag != 0; }))
            break;
        const int timeOfDay = DecodeWeeklyTimeOfDay(m_tStart);
        // Converts tm_wday to Monday = 0: Sunday goes from 0 to 6.
        const int monday = (today->tm_wday + 6) % 7;
        // Eight days are tried, because when today's weekday is the only one set and its time has
        // passed, the next run is on the same weekday a week later.
        for (int i = 0; i <= 7; ++i) {
            if (!m_bWeekday[(monday + i) % 7])
                continue;
            const std::int64_t run = localToInstant(today->tm_year + 1900, today->tm_mon, today->tm_mday + i, timeOfDay);
            if (run >= t) {
                next = run;
                break;
            }
        }
        RuntimeTrace(crGeneral1, "Task %x: %lld sec from now\n", m_dwEventId, static_cast<long long>(next - now));
        break;
    }
    case kScheduleOnce:
        next = m_tStart >= t ? m_tStart : 0;
        break;
    // An event of kind kScheduleAfter ends up here with 0: its m_tStart holds the id of another
    // event, not a time.
    default:
        break;
    }
    m_tNextRun = next;
    return next;
}

std::size_t CountScheduledEvents(std::int64_t now)
{
    std::size_t count = 0;
    for (const auto& event : g_eventList) {
        if (event->m_tNextRun != 0 || event->ComputeNextRun(now) != 0)
            ++count;
    }
    return count;
}

std::int64_t FindNextDueEvent(std::int64_t now, std::uint32_t* eventId)
{
    std::int64_t earliest = 0;
    for (const auto& event : g_eventList) {
        // A stored time is used even when it has passed, so the result may lie before now. Of
        // events with equal times the first in the list wins, and eventId is left untouched when 0
        // is returned.
        const std::int64_t time = event->m_tNextRun != 0 ? event->m_tNextRun : event->ComputeNextRun(now);
        if (time != 0 && (earliest == 0 || time < earliest)) {
            earliest = time;
            if (eventId)
                *eventId = event->m_dwEventId;
        }
    }
    return earliest;
}

// Follows the chain of predecessors and refuses one that leads back to this event. If A runs after
// B, asking B about A goes from A to B and gives false. An id without an event ends the chain with
// true. The next run of every event visited is recalculated on the way.
bool CScheduleInfo::CanRunAfter(std::uint32_t predecessorId, std::int64_t now)
{
    std::uint32_t current = predecessorId;
    // A chain in stored data may loop without passing through this event: a walk longer than
    // the list has events ends there.
    for (std::size_t steps = 0; steps <= g_eventList.size(); ++steps) {
        CScheduleInfo* event = FindEvent(current);
        if (!event)
            return true;
        event->ComputeNextRun(now);
        if (event == this)
            return false;
        if (event->m_nScheduleKind != kScheduleAfter)
            return true;
        current = static_cast<std::uint32_t>(event->m_tStart);
    }
    return true;
}

std::string CScheduleInfo::GetScheduleText() const
{
    if (m_nScheduleKind < 0)
        return "Disabled";
    switch (m_nScheduleKind) {
    case kScheduleInterval: {
        // The same limits as in ComputeNextRun, which plans no run for such values; they also keep
        // the unit within the name tables.
        if (m_nInterval < 1 || m_nIntervalUnit < 0 || m_nIntervalUnit > 3)
            return "Not set";
        const std::string every = m_nInterval == 1 ? std::string(kUnitSingular[m_nIntervalUnit])
                                                   : std::to_string(m_nInterval) + " " + kUnitPlural[m_nIntervalUnit];
        return "Every " + every + " starting " + FormatEventTime(m_tStart);
    }
    case kScheduleWeekly: {
        std::string days;
        for (int i = 0; i < 7; ++i) {
            if (!m_bWeekday[i])
                continue;
            if (!days.empty())
                days += ",";
            days += kWeekdayNames[i];
        }
        if (days.empty())
            return "Not set";
        return "At " + FormatEventTimeOfDay(m_tStart) + " on " + days;
    }
    case kScheduleOnce:
        return FormatEventTime(m_tStart);
    case kScheduleAfter:
        // The predecessor is looked up by id on each call, so a renamed event shows its current
        // name and a deleted one reads "Not set".
        if (const CScheduleInfo* predecessor = FindEvent(static_cast<std::uint32_t>(m_tStart)))
            return "After event \"" + predecessor->m_strName + "\"";
        return "Not set";
    default:
        return "Not set";
    }
}

std::string FormatEventTime(std::int64_t time)
{
    if (!localTime(time))
        return "Error";
    return FormatDateTimeText(static_cast<std::time_t>(time), 1, 1, true);
}

std::string FormatEventTimeOfDay(std::int64_t time)
{
    if (!localTime(time))
        return "Error";
    return FormatDateTimeText(static_cast<std::time_t>(time), 0, 1, false);
}
