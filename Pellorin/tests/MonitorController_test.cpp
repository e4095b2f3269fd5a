// The controller's schedule on a clock the test moves: long uptimes, daily runs across the
// changes of daylight-saving time, the clock stepped both ways and a suspension, each with
// the runs it must make and the skips it must log. Then the commands on the event list and
// the real loop on the system clock.

#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "EventFolders.h"
#include "EventLog.h"
#include "EventStore.h"
#include "EventTestSupport.h"
#include "MonitorController.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using eventtest::At;
using eventtest::Local;

// Time stands still unless a test writes now, so due times can be compared to the second. The
// timers see the new value when they next call Now().
class FakeClock final : public MonitorClock {
public:
    std::int64_t Now() const override { return now; }
    std::int64_t now = 0;
};

// A run the test keeps going until it deletes it.
class HeldRunTask : public CActiveTask {
public:
    // Handing the set and the event to the base class makes the task count as a run of that event.
    // Tests create it with new and end it through the set's DeleteTask, after which the pointer
    // must not be used.
    HeldRunTask(CActiveTaskArray& set, CScheduleInfo& event) : CActiveTask(set, &event, kTaskRun, 0) {}
    bool IsRunning() override { return true; }
};

// start is read by At and needs its UTC offset. A one-time event leaves interval and unit at 0;
// {1, 2} means every day and {30, 0} every half hour.
struct ScheduledEvent {
    std::string name;
    int kind;  // kScheduleInterval or kScheduleOnce
    std::string start;
    int interval = 0;
    int unit = 0;  // 0 minutes, 1 hours, 2 days, 3 weeks
};

// What happens to the clock: the monitor runs until a time; the clock is set by a number of
// seconds; the computer sleeps that long (the wall clock jumps, the due timer fires on
// waking).
struct ClockStep {
    // RunUntil reads until; the other two read seconds, which may be negative. SetBy and Suspend
    // are driven by the same code, as both leave the clock at a new time with the due time
    // possibly behind it.
    enum Kind { RunUntil, SetBy, Suspend } kind;
    std::string until;
    std::int64_t seconds = 0;
};

struct ScheduleCase {
    std::string title;
    std::string zone;
    std::vector<ScheduledEvent> events;
    std::vector<ClockStep> steps;
    // Per event: its runs as local times, or (when many) the count, first and last run.
    std::map<std::string, std::vector<std::string>> runs;
    // The count is compared, and every run must show 06:00 as its local time, so an event listed
    // here has to run at that time of day.
    std::map<std::string, std::size_t> runCounts;
    std::map<std::string, int> skipLines;
};

class MonitorSchedule : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitEventsFolder()); }
    void TearDown() override
    {
        // Tasks are given a pointer to the event they run, so the set goes before the events. The
        // list is global and has to be empty for the next test.
        m_tasks.reset();
        g_eventList.clear();
    }

    CScheduleInfo* addEvent(const ScheduledEvent& spec)
    {
        // The event goes straight into the global list, past the ten-event limit of the commands
        // and without telling the timers, so ScheduleNextEvent has to be called afterwards. The
        // list holds unique_ptrs, so the returned pointer stays valid while more events are added.
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        CScheduleInfo* event = g_eventList.back().get();
        event->m_strName = spec.name;
        event->m_nEventType = kEventLaunch;
        event->m_nScheduleKind = spec.kind;
        event->m_tStart = At(spec.start);
        event->m_nInterval = spec.interval;
        event->m_nIntervalUnit = spec.unit;
        return event;
    }

    // The event log's lines of the event that tell of a skipped run.
    int skipLines(std::uint32_t id) const
    {
        EventLogStream log = OpenEventLog(EventLogMode::Read);
        std::string text;
        int count = 0;
        for (std::int64_t line; log && (line = ReadEventLogLine(log.get(), text, true)) != kEventLogEnd;)
            count += line == id && text.find(",Skipped: ") != std::string::npos;
        return count;
    }

    testsupport::IsolatedEnvironment m_env;
    FakeClock m_clock;
    std::unique_ptr<CActiveTaskArray> m_tasks = std::make_unique<CActiveTaskArray>();
};

TEST_F(MonitorSchedule, DueEventsRunAtTheirTimesAndOffTimeWakeUpsAreLogged)
{
    // The first case runs to 20 February 00:00, so the daily event makes 31 runs in January and 19
    // in February, 50 in all, and the thirty-day one would next be due on 2 March. In the
    // suspension case the clock goes from 08:40 to 11:40. Six half-hourly times pass, 09:00 to
    // 11:30, but a single skip line is expected, and the next run is at 12:00.
    const std::vector<ScheduleCase> cases = {
        {"fifty days of uptime: no wait is too long, a one-time event 40 days ahead runs once",
         "UTC",
         {{"daily", kScheduleInterval, "2026-01-01 06:00 +0000", 1, 2},
          {"once", kScheduleOnce, "2026-02-10 12:00 +0000"},
          {"thirty days", kScheduleInterval, "2026-01-01 00:30 +0000", 30, 2}},
         {{ClockStep::RunUntil, "2026-02-20 00:00 +0000"}},
         {{"once", {"2026-02-10 12:00 +0000"}}, {"thirty days", {"2026-01-01 00:30 +0000", "2026-01-31 00:30 +0000"}}},
         {{"daily", 50}},
         {}},
        {"daily runs keep their local time when summer time begins",
         "Europe/Berlin",
         {{"daily", kScheduleInterval, "2026-03-26 09:00 +0100", 1, 2}},
         {{ClockStep::RunUntil, "2026-03-31 00:00 +0200"}},
         {{"daily",
           {"2026-03-26 09:00 +0100", "2026-03-27 09:00 +0100", "2026-03-28 09:00 +0100", "2026-03-29 09:00 +0200",
            "2026-03-30 09:00 +0200"}}},
         {},
         {}},
        {"daily runs keep their local time when summer time ends, at a time the clock shows twice",
         "Europe/Berlin",
         {{"daily", kScheduleInterval, "2026-10-23 02:30 +0200", 1, 2}},
         {{ClockStep::RunUntil, "2026-10-27 00:00 +0100"}},
         {{"daily",
           {"2026-10-23 02:30 +0200", "2026-10-24 02:30 +0200", "2026-10-25 02:30 +0200", "2026-10-26 02:30 +0100"}}},
         {},
         {}},
        {"the clock set forward past a due time: that run is skipped with a line, a one-time event runs late",
         "UTC",
         {{"hourly", kScheduleInterval, "2026-05-01 00:00 +0000", 1, 1},
          {"once", kScheduleOnce, "2026-05-01 03:10 +0000"}},
         {{ClockStep::RunUntil, "2026-05-01 02:30 +0000"},
          {ClockStep::SetBy, "", 3600},
          {ClockStep::RunUntil, "2026-05-01 05:30 +0000"}},
         {{"hourly",
           {"2026-05-01 00:00 +0000", "2026-05-01 01:00 +0000", "2026-05-01 02:00 +0000", "2026-05-01 04:00 +0000",
            "2026-05-01 05:00 +0000"}},
          {"once", {"2026-05-01 03:30 +0000"}}},
         {},
         {{"hourly", 1}, {"once", 0}}},
        {"the clock set back: the runs wait for their wall-clock times, none twice, none skipped",
         "UTC",
         {{"hourly", kScheduleInterval, "2026-05-01 00:00 +0000", 1, 1}},
         {{ClockStep::RunUntil, "2026-05-01 01:30 +0000"},
          {ClockStep::SetBy, "", -3600},
          {ClockStep::RunUntil, "2026-05-01 02:30 +0000"}},
         {{"hourly", {"2026-05-01 00:00 +0000", "2026-05-01 01:00 +0000", "2026-05-01 02:00 +0000"}}},
         {},
         {{"hourly", 0}}},
        {"a three-hour suspension: the missed run is skipped with a line, the one-time event runs on waking",
         "Europe/Berlin",
         {{"half-hourly", kScheduleInterval, "2026-06-01 08:00 +0200", 30, 0},
          {"once", kScheduleOnce, "2026-06-01 10:00 +0200"}},
         {{ClockStep::RunUntil, "2026-06-01 08:40 +0200"},
          {ClockStep::Suspend, "", 3 * 3600},
          {ClockStep::RunUntil, "2026-06-01 12:10 +0200"}},
         {{"half-hourly", {"2026-06-01 08:00 +0200", "2026-06-01 08:30 +0200", "2026-06-01 12:00 +0200"}},
          {"once", {"2026-06-01 11:40 +0200"}}},
         {},
         {{"half-hourly", 1}, {"once", 0}}},
    };

    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The zone has to last for the whole case, as both the schedule and Local work in local
        // time. At does not depend on it, because its texts carry their offsets.
        eventtest::Zone zone(c.zone);
        g_eventList.clear();
        std::map<std::string, std::uint32_t> ids;
        for (const ScheduledEvent& spec : c.events)
            ids[spec.name] = addEvent(spec)->m_dwEventId;
        std::map<std::string, std::vector<std::string>> runs;
        CMonitorTimers timers(m_clock, *m_tasks);
        // Recording takes the place of starting a task, so no run is still going when the next is
        // due. The time noted is the clock's and not the due time, which makes a late run visible.
        timers.SetActivation([&](CScheduleInfo* event) { runs[event->m_strName].push_back(Local(m_clock.now)); });
        // The clock starts ten minutes before the earliest start, so that the first occurrence
        // lies ahead: for an hourly event from 00:00 it is 23:50 the day before. The first event's
        // start just gives the minimum a value to begin with.
        m_clock.now = At(c.events.front().start);
        for (const ScheduledEvent& spec : c.events)
            m_clock.now = std::min(m_clock.now, At(spec.start) - 600);
        // Arms the first due time, and needs both the events and the clock in place. From here on
        // OnDueTimer arms the next one itself.
        timers.ScheduleNextEvent();
        const auto fireWhenPassed = [&] {
            if (timers.DueTime() && *timers.DueTime() <= m_clock.now)
                timers.OnDueTimer();
        };
        for (const ClockStep& step : c.steps) {
            if (step.kind == ClockStep::RunUntil) {
                const std::int64_t until = At(step.until);
                // The timer wakes the controller at the due time, a moment after it.
                while (timers.DueTime() && *timers.DueTime() <= until) {
                    // The due time can already lie behind the clock, which must not run backwards
                    // here. OnDueTimer moves the due time on or clears it, and that ends the loop.
                    m_clock.now = std::max(m_clock.now, *timers.DueTime());
                    timers.OnDueTimer();
                }
                // The rest of the span passes without a timer, so a following step counts from
                // exactly this time.
                m_clock.now = until;
            } else {
                // Forward from 02:30 by 3600 gives 03:30, past the hourly 03:00 and the one-time
                // 03:10, so the timer fires at once: the first is skipped and the second runs
                // late. Back from 01:30 gives 00:30 with 02:00 still ahead, so the loop does
                // nothing and 01:00 does not run again.
                m_clock.now += step.seconds;
                // A step or a wake-up finds the absolute timer expired, or re-arms it.
                while (timers.DueTime() && *timers.DueTime() <= m_clock.now)
                    fireWhenPassed();
            }
        }
        for (const auto& [name, expected] : c.runs)
            EXPECT_EQ(runs[name], expected) << name;
        for (const auto& [name, count] : c.runCounts) {
            EXPECT_EQ(runs[name].size(), count) << name;
            for (const std::string& run : runs[name])
                EXPECT_EQ(run.substr(11, 5), "06:00") << name;
        }
        for (const auto& [name, lines] : c.skipLines)
            EXPECT_EQ(skipLines(ids[name]), lines) << name;
    }
}

TEST_F(MonitorSchedule, TenThousandEventsDueWithinAMinuteRunInTurnThoughEachStartTakesASecond)
{
    eventtest::Zone zone("UTC");
    constexpr std::size_t kEvents = 10000;
    for (std::size_t i = 0; i < kEvents; ++i) {
        CScheduleInfo* event =
            addEvent({"daily " + std::to_string(i), kScheduleInterval, "2026-05-01 00:00 +0000", 1, 2});
        // Spreads the starts over the seconds 0 to 59 of one minute, with 166 or 167 events on
        // each second.
        event->m_tStart += static_cast<std::int64_t>(i % 60);
    }
    std::size_t started = 0;
    CMonitorTimers timers(m_clock, *m_tasks);
    // Each start keeps the controller busy for a second.
    timers.SetActivation([&](CScheduleInfo*) {
        // Ten thousand starts of a second each take 2 hours, 46 minutes and 40 seconds, so the
        // last events start hours after their times. That is still well before the loop's end at
        // 12:00, and the next day's runs lie beyond it.
        ++started;
        ++m_clock.now;
    });
    m_clock.now = At("2026-05-01 00:00 +0000") - 600;
    timers.ScheduleNextEvent();
    // The controller never sleeps past a due time: each time it comes to the next due event.
    const std::int64_t until = At("2026-05-01 12:00 +0000");
    while (timers.DueTime() && *timers.DueTime() <= until) {
        // Once the starts fall behind, the due time is in the past and the clock keeps its value,
        // so the delay adds up instead of being wiped out.
        m_clock.now = std::max(m_clock.now, *timers.DueTime());
        timers.OnDueTimer();
    }
    EXPECT_EQ(started, kEvents);
    EventLogStream log = OpenEventLog(EventLogMode::Read);
    std::string text;
    std::size_t skipped = 0;
    for (std::int64_t line; log && (line = ReadEventLogLine(log.get(), text, true)) != kEventLogEnd;)
        skipped += text.find(",Skipped: ") != std::string::npos;
    // Being late because the controller was busy with other starts is no reason for a skip, unlike
    // a recurring time that the clock jumps over in the cases above.
    EXPECT_EQ(skipped, 0u);
}

TEST_F(MonitorSchedule, AnOccurrenceIsSkippedWhileThePreviousRunGoesOnAndTheNextIsScheduled)
{
    eventtest::Zone zone("UTC");
    CScheduleInfo* event = addEvent({"minutely", kScheduleInterval, "2026-05-01 00:00 +0000", 1, 0});
    int started = 0;
    CMonitorTimers timers(m_clock, *m_tasks);
    timers.SetActivation([&](CScheduleInfo*) { ++started; });
    // The clock stands exactly on the start time. The third due time read below is 00:03, so
    // counting back, the first run is at 00:01 and the skipped one at 00:02.
    m_clock.now = At("2026-05-01 00:00 +0000");
    timers.ScheduleNextEvent();
    m_clock.now = *timers.DueTime();
    timers.OnDueTimer();
    EXPECT_EQ(started, 1);

    auto* running = new HeldRunTask(*m_tasks, *event);
    m_clock.now = *timers.DueTime();
    timers.OnDueTimer();
    EXPECT_EQ(started, 1) << "still running: this occurrence is skipped";
    ASSERT_TRUE(timers.DueTime());
    EXPECT_EQ(Local(*timers.DueTime()), "2026-05-01 00:03 +0000");
    m_tasks->DeleteTask(running);
    m_clock.now = *timers.DueTime();
    timers.OnDueTimer();
    EXPECT_EQ(started, 2);

    // Deleted after the timer was armed: nothing starts, the next event is armed.
    g_eventList.clear();
    // The list was emptied without a word to the timers, so the old due time is still set here.
    m_clock.now = *timers.DueTime();
    timers.OnDueTimer();
    EXPECT_EQ(started, 2);
    EXPECT_FALSE(timers.DueTime());
}

TEST_F(MonitorSchedule, AWakeUpBeforeTheDueTimeWaitsForItAndTheEventRunsOnce)
{
    eventtest::Zone zone("UTC");
    addEvent({"once", kScheduleOnce, "2026-05-01 10:00 +0000"});
    int started = 0;
    CMonitorTimers timers(m_clock, *m_tasks);
    timers.SetActivation([&](CScheduleInfo*) { ++started; });
    m_clock.now = At("2026-05-01 09:00 +0000");
    timers.ScheduleNextEvent();
    // The clock read shows a moment before the time the timer expired at (set back since).
    const std::int64_t due = *timers.DueTime();
    // One second early, at 09:59:59, the event must neither start nor lose its due time.
    m_clock.now = due - 1;
    timers.OnDueTimer();
    EXPECT_EQ(started, 0);
    EXPECT_EQ(timers.DueTime().value_or(0), due);
    m_clock.now = due;
    timers.OnDueTimer();
    EXPECT_EQ(started, 1);
    // The clock still equals the start time, so a search that allowed the present second would arm
    // the event again.
    EXPECT_FALSE(timers.DueTime()) << "armed again for the time it has just run at";
}

TEST_F(MonitorSchedule, TheStatusTickDropsOrphanedSuccessorsAndShowsRunsAndFailures)
{
    CMonitorTimers timers(m_clock, *m_tasks);
    CScheduleInfo* first = addEvent({"first", kScheduleOnce, "2030-01-01 00:00 +0000"});
    CScheduleInfo* second = addEvent({"second", kScheduleOnce, "2030-01-01 00:00 +0000"});
    // With kScheduleAfter, m_tStart holds the id of the event to follow instead of a time.
    second->m_nScheduleKind = kScheduleAfter;
    second->m_tStart = 0x7777;  // no such event
    first->m_nResult = kResultUnreachable;
    first->m_bUnseenFailure = 1;
    second->m_nResult = kResultSuccess;
    timers.OnStatusTick();
    EXPECT_EQ(second->m_nScheduleKind, kScheduleNone);
    EXPECT_EQ(timers.Status().rowImages, (std::vector<int>{1, 2}));
    EXPECT_EQ(timers.Status().trayPicture, kTrayIdleFailure);

    auto* running = new HeldRunTask(*m_tasks, *second);
    std::vector<int> frames;
    // Six ticks, one more than a running row has images, show the cycle close: 5, 6, 7, 8, 4 and 5
    // again. The tray then stands at index 5, so its animation has more pictures than the row's
    // five.
    for (int i = 0; i < 6; ++i) {
        timers.OnStatusTick();
        frames.push_back(timers.Status().rowImages[1]);
    }
    EXPECT_EQ(frames, (std::vector<int>{5, 6, 7, 8, 4, 5}));
    EXPECT_EQ(timers.Status().trayPicture, kTrayRunningFailure[5]);

    // Seen once a window shows the list.
    timers.SetWindowVisible(true);
    timers.OnStatusTick();
    EXPECT_EQ(first->m_bUnseenFailure, 0);
    m_tasks->DeleteTask(running);
    timers.OnStatusTick();
    // The failure has been seen and the run is gone, so neither marks the tray any more, although
    // the first event still has its failed result.
    EXPECT_EQ(timers.Status().trayPicture, kTrayIdle);
}

class MonitorCommandsTest : public MonitorSchedule {
protected:
    CScheduleInfo* add(const std::string& name)
    {
        auto event = std::make_unique<CScheduleInfo>();
        event->m_strName = name;
        event->m_nEventType = kEventCheckServer;
        event->m_strSite = "http://127.0.0.1:1/";
        // Taken before the move, which leaves event empty. The pointer is good for as long as the
        // event stays in the list.
        CScheduleInfo* raw = event.get();
        return m_commands.AddEvent(std::move(event)).done ? raw : nullptr;
    }
    std::vector<std::string> visibleLog() const
    {
        std::vector<std::string> lines;
        EventLogStream log = OpenEventLog(EventLogMode::Read);
        std::string text;
        for (std::int64_t id; log && (id = ReadEventLogLine(log.get(), text, true)) != kEventLogEnd;)
            lines.push_back(std::to_string(id) + ":" + text);
        return lines;
    }

    // Order matters: the timers refer to the base fixture's clock and tasks, and the commands to
    // the timers, so each is built after what it uses.
    CMonitorTimers m_timers{m_clock, *m_tasks};
    CMonitorCommands m_commands{m_timers};
};

TEST_F(MonitorCommandsTest, TenEventsAtMostAndOnlyTheFirstTenCanBeStarted)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(add("event " + std::to_string(i)), nullptr);
    const CommandResult refused = m_commands.AddEvent(std::make_unique<CScheduleInfo>());
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.message, "The number of events is limited to ten.");
    EXPECT_EQ(g_eventList.size(), 10u);
    // More than ten can come from the store.
    g_eventList.push_back(std::make_unique<CScheduleInfo>());
    // Index 10 is the eleventh event, which exists but lies past the limit. Index 11 below lies
    // past the end of the list and has to fail as well.
    for (const CommandResult& result : {m_commands.StartNow(10), m_commands.EditEvent(10, *g_eventList.back())})
        EXPECT_EQ(result.message, "Only the first ten events can be edited or started.");
    EXPECT_FALSE(m_commands.StartNow(11).done);
}

TEST_F(MonitorCommandsTest, EditsStartTheHistoryOverOnlyWhenWhatRunsChanges)
{
    CScheduleInfo* event = add("site");
    ASSERT_NE(event, nullptr);
    const std::uint32_t id = event->m_dwEventId;
    // Gives the event a past by hand: counters, a result, a log line and a site map, so that both
    // keeping and dropping them can be seen.
    event->m_nSuccesses = 4;
    event->m_nFailures = 2;
    event->m_nResult = kResultSuccess;
    event->AddHistoryEntry(kStatusStarting, At("2026-01-01 10:00 +0000"));
    testsupport::writeFile(event->SiteMapPath(), "map");

    CScheduleInfo edited;
    edited = *event;
    edited.m_nScheduleKind = kScheduleInterval;
    edited.m_nInterval = 2;
    ASSERT_TRUE(m_commands.EditEvent(0, edited).done);
    EXPECT_EQ(event->m_nSuccesses, 4);
    EXPECT_EQ(event->m_nInterval, 2);
    EXPECT_EQ(visibleLog().size(), 1u);
    EXPECT_TRUE(fs::exists(event->SiteMapPath()));

    // The site decides what runs, so the old results no longer describe the event and its history
    // is dropped. The schedule change above left it alone.
    edited.m_strSite = "http://127.0.0.1:2/";
    ASSERT_TRUE(m_commands.EditEvent(0, edited).done);
    EXPECT_EQ(event->m_dwEventId, id);
    EXPECT_EQ(event->m_nSuccesses, 0);
    EXPECT_EQ(event->m_nFailures, 0);
    EXPECT_EQ(event->m_nResult, kResultNotCompleted);
    // The reset does not carry the old result over: it was kResultSuccess, and the previous result
    // now reads kResultWarning.
    EXPECT_EQ(event->m_nPreviousResult, kResultWarning);
    EXPECT_TRUE(visibleLog().empty());
    EXPECT_FALSE(fs::exists(event->SiteMapPath()));
}

TEST_F(MonitorCommandsTest, ADeletedEventLeavesNoHistoryForALaterEventWithItsId)
{
    CScheduleInfo* event = add("old");
    ASSERT_NE(event, nullptr);
    const std::uint32_t id = event->m_dwEventId;
    event->AddHistoryEntry(kStatusStarting, At("2026-01-01 10:00 +0000"));
    ASSERT_TRUE(m_commands.DeleteEvent(0).done);
    EXPECT_TRUE(g_eventList.empty());

    CScheduleInfo* later = add("new");
    // Gives the new event the old id by hand, as if the id had been drawn again, so lines left
    // under it would show up as the new event's history.
    later->m_dwEventId = id;
    EXPECT_TRUE(visibleLog().empty());
    EXPECT_FALSE(m_commands.DeleteEvent(3).done);
}

TEST_F(MonitorCommandsTest, DisablingKeepsTheScheduleAndNeverRunsTheEvent)
{
    m_clock.now = At("2026-01-01 00:00 +0000");
    CScheduleInfo* event = add("hourly");
    event->m_nScheduleKind = kScheduleInterval;
    event->m_nInterval = 1;
    event->m_nIntervalUnit = 1;
    event->m_tStart = At("2026-01-01 05:00 +0000");
    // The schedule was written into the event directly, after AddEvent, so the timers have to be
    // told. ToggleEnabled below does this itself.
    m_timers.ScheduleNextEvent();
    ASSERT_TRUE(m_timers.DueTime());
    EXPECT_EQ(m_commands.ScheduledEventCount(), 1u);

    m_commands.ToggleEnabled(0);
    // Disabling negates the kind and leaves start and interval alone, so a second toggle restores
    // the schedule exactly.
    EXPECT_EQ(event->m_nScheduleKind, -kScheduleInterval);
    EXPECT_FALSE(m_timers.DueTime());
    EXPECT_EQ(m_commands.ScheduledEventCount(), 0u);
    m_commands.ToggleEnabled(0);
    EXPECT_EQ(event->m_nScheduleKind, kScheduleInterval);
    ASSERT_TRUE(m_timers.DueTime());
    EXPECT_EQ(*m_timers.DueTime(), At("2026-01-01 05:00 +0000"));
}

TEST(MonitorControllerLoop, RunsTheDueEventOnTimeOnTheSystemClockAndAnswersCallsFromOtherThreads)
{
    testsupport::IsolatedEnvironment environment;
    ASSERT_TRUE(InitEventsFolder());
    testsupport::TempDir dir;
    const fs::path program = dir / "tool";
    testsupport::writeFile(program, "#!/bin/sh\ndate +%s >> '" + (dir / "ran").string() + "'\n");
    chmod(program.c_str(), 0700);

    // Declared outside the block, the clock and the task set outlive the controller that uses
    // them.
    SystemClock clock;
    CActiveTaskArray tasks;
    {
        CMonitorController controller(clock, tasks);
        const std::int64_t due = clock.Now() + 2;
        std::string message;
        ASSERT_TRUE(controller.Start(
            [&] {
                auto event = std::make_unique<CScheduleInfo>();
                event->m_strName = "soon";
                event->m_nEventType = kEventLaunch;
                event->m_launch.m_strProgramPath = program.string();
                event->m_nScheduleKind = kScheduleOnce;
                event->m_tStart = due;
                controller.Commands().AddEvent(std::move(event));
            },
            message))
            << message;
        // While the loop runs, its timers, the tasks and the event list are read through Call, so
        // that this thread does not touch them itself.
        EXPECT_EQ(controller.Call([&] { return controller.Timers().DueTime().value_or(0); }), due);
        const auto deadline = std::chrono::steady_clock::now() + 60s * testsupport::kPatienceFactor;
        const auto ranText = [&] { return fs::exists(dir / "ran") ? testsupport::readFile(dir / "ran") : ""; };
        // Waiting for the line end keeps a half-written number from being read, and the deadline,
        // shared with the second wait, ends the loop if the run never comes.
        while (ranText().find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_NE(ranText().find('\n'), std::string::npos);
        const std::int64_t ran = std::stoll(ranText());
        EXPECT_GE(ran, due);
        EXPECT_LE(ran, due + 30);
        // The status tick reaps the finished launch.
        while (controller.Call([&] { return tasks.RunningTasks().size(); }) != 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(controller.Call([] { return g_eventList.front()->m_nSuccesses; }), 1);
        EXPECT_FALSE(controller.Call([&] { return controller.Timers().DueTime().has_value(); }));
        // Quit asks the loop to end and Join waits for it. Post returning false afterwards shows
        // that no more work is taken.
        controller.Quit();
        controller.Join();
        EXPECT_FALSE(controller.Post([] {}));
    }
    // No fixture clears the global list for this test, and it can be done without Call now that
    // the controller is gone.
    g_eventList.clear();
}

}  // namespace
