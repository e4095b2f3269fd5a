/*
 * Converts an event's schedule to the page's fields and back, and lists the events it may run
 * after. The record's m_tStart changes meaning with the schedule kind: a date, an encoded weekly
 * time, or the id of the preceding event. Load and Save must therefore agree on how each kind uses
 * it. Save makes its checks before it writes, so a refused save leaves the event unchanged.
 */
#include "SchedulePageLogic.h"

#include "ScheduleInfo.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr std::int64_t kDay = 24 * 3600;

int LocalYear(std::int64_t time)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local {};
    // A time that cannot be converted is reported as year 0.
    if (!::localtime_r(&value, &local))
        return 0;
    return local.tm_year + 1900;
}

int LocalSecondsOfDay(std::int64_t time)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local {};
    if (!::localtime_r(&value, &local))
        return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

bool InYearRange(std::int64_t time)
{
    const int year = LocalYear(time);
    return year >= SchedulePageLogic::kFirstYear && year <= SchedulePageLogic::kLastYear;
}

WizardRefusal RangeMessage(int most)
{
    return Refuse("Please enter an integer between 1 and " + std::to_string(most) + ".");
}

}  // namespace

SchedulePageLogic::Fields SchedulePageLogic::Load(const CScheduleInfo& event, std::int64_t now)
{
    Fields fields;
    // Without a stored start, the next UTC midnight is proposed: a now of 100000 gives (1 + 1) *
    // 86400 = 172800.
    const std::int64_t defaultStart = event.m_tStart != 0 ? event.m_tStart : (now / kDay + 1) * kDay;
    // A negative kind is a schedule that is switched off, so the sign is dropped to show its
    // settings. A kind outside the known range is shown as a single run.
    const int kind = std::abs(event.m_nScheduleKind);
    fields.kind = kind >= kScheduleInterval && kind <= kScheduleAfter ? kind : kScheduleOnce;
    fields.intervalUnit = event.m_nIntervalUnit >= 0 && event.m_nIntervalUnit <= 3 ? event.m_nIntervalUnit : 0;
    fields.interval = event.m_nInterval != 0 ? event.m_nInterval : 1;
    for (int day = 0; day < 7; ++day)
        fields.weekdays[day] = event.m_bWeekday[day] != 0;
    const bool datedKind = fields.kind == kScheduleInterval || fields.kind == kScheduleOnce;
    // For the other kinds m_tStart is not a date, so the two date pickers start at the present
    // time.
    fields.start = fields.runOnce = datedKind ? defaultStart : now;
    fields.weeklyTime = fields.kind == kScheduleWeekly ? DecodeWeeklyTimeOfDay(event.m_tStart) : LocalSecondsOfDay(defaultStart);
    if (fields.kind == kScheduleAfter)
        fields.predecessor = static_cast<std::uint32_t>(event.m_tStart);

    const std::uint32_t limit = event.m_dwDurationLimit;
    // The largest unit that divides the limit evenly is chosen, so no precision is lost: 7200
    // shows as 2 hours, 5400 as 90 minutes and 45 as 45 seconds. A limit of 0 shows as 0 hours.
    if (limit % 3600 == 0) {
        fields.durationUnit = kHours;
        fields.durationValue = static_cast<int>(limit / 3600);
    } else if (limit % 60 == 0) {
        fields.durationUnit = kMinutes;
        fields.durationValue = static_cast<int>(limit / 60);
    } else {
        fields.durationUnit = kSeconds;
        fields.durationValue = static_cast<int>(limit);
    }
    fields.durationValue = ClampDuration(fields.durationValue, fields.durationUnit);
    fields.limitDuration = event.m_bLimitDuration != 0;
    return fields;
}

int SchedulePageLogic::ClampDuration(int value, int unit)
{
    const int most = DurationMaximum(unit);
    // Only the upper end is cut. A value below 1 passes through, and Save refuses it when the
    // limit is switched on.
    return value > most ? most : value;
}

std::vector<SchedulePageLogic::Predecessor> SchedulePageLogic::Predecessors(const CScheduleInfo& event, std::int64_t now)
{
    // The sheet edits a copy: the chain test runs on the listed record of the same id, the
    // one other events' chains point to. A new event has none, and no chain reaches it.
    CScheduleInfo* listed = FindEvent(event.m_dwEventId);
    std::vector<Predecessor> offered;
    for (const auto& other : g_eventList) {
        // An event cannot follow itself.
        if (other->m_dwEventId == event.m_dwEventId)
            continue;
        if (!listed || listed->CanRunAfter(other->m_dwEventId, now))
            offered.push_back({other->m_dwEventId, other->m_strName});
    }
    return offered;
}

WizardRefusal SchedulePageLogic::Save(CScheduleInfo& event, const Fields& fields, ResetPicker* reset)
{
    if (reset)
        *reset = kNoReset;
    // Checked for every kind, even those that do not store the interval.
    if (fields.interval < 1 || fields.interval > 100)
        return RangeMessage(100);
    const int most = DurationMaximum(fields.durationUnit);
    if (fields.limitDuration && (fields.durationValue < 1 || fields.durationValue > most))
        return RangeMessage(most);
    // Only the date of the chosen kind is tested. The refusal has no text; reset tells the caller
    // which picker to put back.
    if (fields.kind == kScheduleInterval && !InYearRange(fields.start)) {
        if (reset)
            *reset = kResetStart;
        return WizardMessage{};
    }
    if (fields.kind == kScheduleOnce && !InYearRange(fields.runOnce)) {
        if (reset)
            *reset = kResetRunOnce;
        return WizardMessage{};
    }

    event.m_bLimitDuration = fields.limitDuration ? 1 : 0;
    // With the limit off, the old number of seconds stays in the event, and Load shows it again
    // next time.
    if (fields.limitDuration) {
        const std::uint32_t factor = fields.durationUnit == kHours ? 3600 : fields.durationUnit == kMinutes ? 60 : 1;
        // The limit is stored in seconds, so 90 minutes become 5400.
        event.m_dwDurationLimit = static_cast<std::uint32_t>(fields.durationValue) * factor;
    }
    event.m_nScheduleKind = fields.kind;
    // Fields that belong to other kinds keep their old values, so the weekdays survive a change to
    // an interval schedule.
    switch (fields.kind) {
    case kScheduleInterval:
        event.m_nIntervalUnit = fields.intervalUnit;
        event.m_nInterval = fields.interval;
        event.m_tStart = fields.start;
        break;
    case kScheduleWeekly:
        // Weekly times go through the encoder here and its counterpart in Load; the two must be
        // changed together.
        event.m_tStart = EncodeWeeklyTimeOfDay(fields.weeklyTime);
        for (int day = 0; day < 7; ++day)
            event.m_bWeekday[day] = fields.weekdays[day] ? 1 : 0;
        break;
    case kScheduleOnce: event.m_tStart = fields.runOnce; break;
    default:
        if (fields.predecessor != 0)
            event.m_tStart = fields.predecessor;
        break;
    }
    return std::nullopt;
}
