#pragma once

// The scheduling page without its window: the fields shown for an event (a disabled event
// on its kind), the duration in its largest whole unit and that unit's range, the events
// offered as predecessors, and the save into the event.

#include "WizardMessage.h"

#include <cstdint>
#include <string>
#include <vector>

class CScheduleInfo;

class SchedulePageLogic {
public:
    enum DurationUnit { kHours = 0, kMinutes = 1, kSeconds = 2 };
    // Start dates are accepted from this year to the last the event store holds.
    static constexpr int kFirstYear = 1998;
    static constexpr int kLastYear = 2105;

    struct Fields {
        int kind = 3;          // 1 interval, 2 weekly, 3 once, 4 after an event
        int interval = 1;      // N, 1 to 100
        int intervalUnit = 0;  // minutes, hours, days, weeks
        std::int64_t start = 0;     // the interval's first run
        std::int64_t runOnce = 0;   // the one-time run
        int weeklyTime = 0;         // seconds after local midnight
        bool weekdays[7] = {};      // Monday first
        std::uint32_t predecessor = 0;
        bool limitDuration = false;
        int durationValue = 1;
        int durationUnit = kHours;
    };
    struct Predecessor {
        std::uint32_t id;
        std::string name;
        bool operator==(const Predecessor&) const = default;
    };
    // What a refused save asks of the window besides the message.
    enum ResetPicker { kNoReset, kResetStart, kResetRunOnce };

    static Fields Load(const CScheduleInfo& event, std::int64_t now);
    static int DurationMaximum(int unit) { return unit == kHours ? 48 : 120; }
    // The value as the unit's range allows it (above the maximum: the maximum).
    static int ClampDuration(int value, int unit);
    // Every other event of the event list after which this one may run (no chain of
    // predecessors leads back to it), in list order.
    static std::vector<Predecessor> Predecessors(const CScheduleInfo& event, std::int64_t now);

    // Stores the fields; a start date outside kFirstYear to kLastYear refuses without a
    // message and asks (reset) for its picker to be set to now. The kind stored is positive,
    // so confirming the page enables a disabled event.
    static WizardRefusal Save(CScheduleInfo& event, const Fields& fields, ResetPicker* reset = nullptr);
};
