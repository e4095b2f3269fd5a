/*
 * Checks next-run times, schedule texts, after-event chains and date macros under fixed time
 * zones. A table of rows goes through eventOf into a CScheduleInfo, and the result of
 * ComputeNextRun is compared as local time with its UTC offset. The present moment is passed in as
 * an argument, so the results do not depend on the day of the test run. The Zone has to be in
 * place before an event is built or computed, because both depend on it. Tests on the EventList
 * fixture share the global g_eventList.
 */
#include "DateMacros.h"
#include "EventTestSupport.h"
#include "ScheduleInfo.h"

#include <gtest/gtest.h>

namespace {

using eventtest::At;
using eventtest::Local;
using eventtest::Zone;

// Nothing reads the pointer; what counts is the call in its initializer, which runs before main
// and so before the first test.
[[maybe_unused]] ::testing::Environment* const g_store = testsupport::isolateWholeProgram();

struct Row {
    const char* zone;
    int kind;
    int interval;
    // The expected texts show 0 to 3 as minutes, hours, days and weeks. Unit 4, like an interval
    // of 0, gives no next run.
    int unit;
    const char* weekdays;  // Monday first, "1" marks a day
    const char* start;     // kinds 1 and 3: a time; kind 2: the time of day "HH:MM"
    const char* now;
    // The offset tells apart the two 01:30s of an autumn change in New York: -0400 is the first,
    // -0500 the second. "none" stands for no next run.
    const char* next;
    const char* text;  // empty: not checked
};

// The row's zone must be set before the call, since EncodeWeeklyTimeOfDay depends on it: 09:00
// becomes 14 * 3600 under New York but 9 * 3600 under UTC.
std::unique_ptr<CScheduleInfo> eventOf(const Row& row)
{
    auto event = std::make_unique<CScheduleInfo>();
    event->m_nScheduleKind = row.kind;
    event->m_nInterval = row.interval;
    event->m_nIntervalUnit = row.unit;
    for (int i = 0; i < 7; ++i)
        event->m_bWeekday[i] = row.weekdays[i] == '1';
    // A weekly event keeps an encoded time of day in m_tStart, the other kinds an instant. "02:30"
    // gives 2 * 3600 + 30 * 60 = 9000 seconds before encoding.
    if (row.kind == kScheduleWeekly) {
        int hour = 0, minute = 0;
        std::sscanf(row.start, "%d:%d", &hour, &minute);
        event->m_tStart = EncodeWeeklyTimeOfDay(hour * 3600 + minute * 60);
    } else {
        event->m_tStart = At(row.start);
    }
    return event;
}

// Results are written out rather than computed, so an error in calendar arithmetic cannot hide in
// the expectation. Daily runs keep the wall clock, not the distance: from 2026-03-07 09:00 -0500
// to 2026-03-08 09:00 -0400 is only 23 hours.
TEST(EventSchedule, NextRunsAndTextsOverCalendarsAndZones)
{
    // Day names and dates such as Sun and 03/06/26 can change with the locale, so it is held fixed
    // for the whole test.
    testsupport::ScopedEnv locale("LC_ALL", "C");
    const char* ny = "America/New_York";
    const char* syd = "Australia/Sydney";
    const char* lh = "Australia/Lord_Howe";
    // A run due exactly now is not the next one: every 15 minutes from 10:00, 10:45 gives 11:00. A
    // start still ahead is itself the next run. The 100-week row adds 700 days to 2026-01-05 and
    // lands on 2027-12-06.
    const Row rows[] = {
        // Daily and weekly runs keep 09:00 across both changes of each zone.
        {ny, 1, 1, 2, "0000000", "2026-03-06 09:00 -0500", "2026-03-07 12:00 -0500", "2026-03-08 09:00 -0400",
         "Every day starting 09:00 03/06/26"},
        {ny, 1, 1, 2, "0000000", "2026-03-06 09:00 -0500", "2026-03-08 10:00 -0400", "2026-03-09 09:00 -0400", ""},
        {ny, 1, 1, 2, "0000000", "2026-10-30 09:00 -0400", "2026-10-31 10:00 -0400", "2026-11-01 09:00 -0500", ""},
        {ny, 1, 1, 3, "0000000", "2026-10-25 09:00 -0400", "2026-10-26 09:00 -0400", "2026-11-01 09:00 -0500",
         "Every week starting 09:00 10/25/26"},
        {ny, 2, 0, 0, "0000001", "09:00", "2026-03-07 12:00 -0500", "2026-03-08 09:00 -0400", "At 09:00 on Sun"},
        {ny, 2, 0, 0, "0000001", "09:00", "2026-10-31 12:00 -0400", "2026-11-01 09:00 -0500", ""},
        {syd, 1, 1, 2, "0000000", "2026-04-03 09:00 +1100", "2026-04-04 10:00 +1100", "2026-04-05 09:00 +1000", ""},
        {syd, 1, 1, 2, "0000000", "2026-10-02 09:00 +1000", "2026-10-03 10:00 +1000", "2026-10-04 09:00 +1100", ""},
        {syd, 2, 0, 0, "0000001", "09:00", "2026-04-04 10:00 +1100", "2026-04-05 09:00 +1000", ""},
        {syd, 2, 0, 0, "0000001", "09:00", "2026-10-03 10:00 +1000", "2026-10-04 09:00 +1100", ""},
        {lh, 1, 1, 2, "0000000", "2026-04-03 09:00 +1100", "2026-04-04 10:00 +1100", "2026-04-05 09:00 +1030", ""},
        {lh, 1, 1, 2, "0000000", "2026-10-02 09:00 +1030", "2026-10-03 10:00 +1030", "2026-10-04 09:00 +1100", ""},
        {lh, 2, 0, 0, "0000001", "09:00", "2026-04-04 10:00 +1100", "2026-04-05 09:00 +1030", ""},
        {lh, 2, 0, 0, "0000001", "09:00", "2026-10-03 10:00 +1030", "2026-10-04 09:00 +1100", ""},
        // A time the clock skips runs at the end of the gap (an hour, or half an hour).
        {ny, 1, 1, 2, "0000000", "2026-03-06 02:30 -0500", "2026-03-07 03:00 -0500", "2026-03-08 03:00 -0400", ""},
        {ny, 2, 0, 0, "0000001", "02:30", "2026-03-07 12:00 -0500", "2026-03-08 03:00 -0400", "At 02:30 on Sun"},
        {syd, 1, 1, 2, "0000000", "2026-10-02 02:30 +1000", "2026-10-03 03:00 +1000", "2026-10-04 03:00 +1100", ""},
        {lh, 1, 1, 2, "0000000", "2026-10-02 02:15 +1030", "2026-10-03 03:00 +1030", "2026-10-04 02:30 +1100", ""},
        // A time the clock shows twice runs once, at the first.
        {ny, 1, 1, 2, "0000000", "2026-10-30 01:30 -0400", "2026-10-31 02:00 -0400", "2026-11-01 01:30 -0400", ""},
        {ny, 1, 1, 2, "0000000", "2026-10-30 01:30 -0400", "2026-11-01 01:30 -0400", "2026-11-02 01:30 -0500", ""},
        {ny, 2, 0, 0, "0000001", "01:30", "2026-11-01 01:30 -0400", "2026-11-08 01:30 -0500", ""},
        {lh, 1, 1, 2, "0000000", "2026-04-03 01:45 +1100", "2026-04-05 01:45 +1100", "2026-04-06 01:45 +1030", ""},
        // Minutes and hours follow the grid of the start.
        {"UTC", 1, 2, 1, "0000000", "2026-06-01 10:00 +0000", "2026-06-01 13:30 +0000", "2026-06-01 14:00 +0000",
         "Every 2 hours starting 10:00 06/01/26"},
        {"UTC", 1, 15, 0, "0000000", "2026-06-01 10:00 +0000", "2026-06-01 10:45 +0000", "2026-06-01 11:00 +0000",
         "Every 15 minutes starting 10:00 06/01/26"},
        {"UTC", 1, 3, 1, "0000000", "2026-06-02 10:00 +0000", "2026-06-01 13:30 +0000", "2026-06-02 10:00 +0000", ""},
        // Month ends, 29 February, New Year.
        {ny, 1, 1, 2, "0000000", "2026-01-31 09:00 -0500", "2026-01-31 10:00 -0500", "2026-02-01 09:00 -0500", ""},
        {"UTC", 1, 1, 2, "0000000", "2028-02-28 09:00 +0000", "2028-02-28 10:00 +0000", "2028-02-29 09:00 +0000", ""},
        {"UTC", 1, 1, 2, "0000000", "2026-02-28 09:00 +0000", "2026-02-28 10:00 +0000", "2026-03-01 09:00 +0000", ""},
        {"UTC", 1, 1, 2, "0000000", "2026-12-30 23:30 +0000", "2026-12-31 23:45 +0000", "2027-01-01 23:30 +0000", ""},
        {"UTC", 2, 0, 0, "0000100", "00:15", "2026-12-31 12:00 +0000", "2027-01-01 00:15 +0000", "At 00:15 on Fri"},
        {"UTC", 2, 0, 0, "1010100", "18:00", "2026-06-01 19:00 +0000", "2026-06-03 18:00 +0000",
         "At 18:00 on Mon,Wed,Fri"},
        // A weekly Monday computed on Monday after its time runs next Monday.
        {ny, 2, 0, 0, "1000000", "09:00", "2026-06-01 10:00 -0400", "2026-06-08 09:00 -0400", ""},
        {ny, 1, 100, 3, "0000000", "2026-01-05 09:00 -0500", "2026-01-06 09:00 -0500", "2027-12-06 09:00 -0500",
         "Every 100 weeks starting 09:00 01/05/26"},
        // After 2038.
        {ny, 1, 1, 2, "0000000", "2039-03-01 09:00 -0500", "2039-03-20 10:00 -0400", "2039-03-21 09:00 -0400", ""},
        {"UTC", 3, 0, 0, "0000000", "2040-01-01 00:00 +0000", "2039-12-31 00:00 +0000", "2040-01-01 00:00 +0000",
         "00:00 01/01/40"},
        // Singapore's offset was 7:30 in 1970, 8:00 now: the weekly time of day still reads 09:00.
        {"Asia/Singapore", 2, 0, 0, "1000000", "09:00", "2026-06-01 08:00 +0800", "2026-06-01 09:00 +0800",
         "At 09:00 on Mon"},
        // No next start.
        {"UTC", 2, 0, 0, "0000000", "09:00", "2026-06-01 08:00 +0000", "none", "Not set"},
        {"UTC", 3, 0, 0, "0000000", "2026-05-01 00:00 +0000", "2026-06-01 00:00 +0000", "none", ""},
        {"UTC", 1, 0, 2, "0000000", "2026-05-01 00:00 +0000", "2026-06-01 00:00 +0000", "none", "Not set"},
        {"UTC", 1, 1, 4, "0000000", "2026-05-01 00:00 +0000", "2026-06-01 00:00 +0000", "none", "Not set"},
        {"UTC", -1, 1, 2, "0000000", "2026-05-01 00:00 +0000", "2026-06-01 00:00 +0000", "none", "Disabled"},
        {"UTC", 0, 1, 2, "0000000", "2026-05-01 00:00 +0000", "2026-06-01 00:00 +0000", "none", "Not set"},
    };
    for (const Row& row : rows) {
        Zone zone(row.zone);
        SCOPED_TRACE(std::string(row.zone) + " kind " + std::to_string(row.kind) + " from " + row.start + " at " + row.now);
        auto event = eventOf(row);
        const std::int64_t next = event->ComputeNextRun(At(row.now));
        EXPECT_EQ(Local(next), row.next);
        // ComputeNextRun also leaves its result in m_tNextRun, the cached start that
        // FindNextDueEvent uses.
        EXPECT_EQ(event->m_tNextRun, next);
        if (*row.text) {
            EXPECT_EQ(event->GetScheduleText(), row.text);
        }
    }
}

// The stored value is the local time of day less the zone's offset in 1970, so New York's 09:00 is
// 9 + 5 = 14 hours. Decoding Singapore's 5400 with today's +08:00 instead of +07:30 would give
// 09:30.
TEST(EventSchedule, WeeklyTimeOfDayKeepsTheOffsetOf1970)
{
    struct {
        const char* zone;
        int seconds;
        std::int64_t stored;
    } cases[] = {
        {"UTC", 9 * 3600, 9 * 3600},
        {"America/New_York", 9 * 3600, 14 * 3600},
        {"Asia/Singapore", 9 * 3600, 5400},  // 09:00 at +07:30
        {"Etc/GMT-8", 0, -28800},            // east of UTC the value is negative
    };
    for (const auto& c : cases) {
        Zone zone(c.zone);
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(EncodeWeeklyTimeOfDay(c.seconds), c.stored);
        // Decoding starts from the expected value, not from the result above, so errors in the two
        // directions cannot cancel out.
        EXPECT_EQ(DecodeWeeklyTimeOfDay(c.stored), c.seconds);
    }
}

class EventList : public ::testing::Test {
protected:
    // The list outlives the fixture; events left in it would be counted by the next test.
    void TearDown() override { g_eventList.clear(); }

    // The list owns the event through a unique_ptr, so the reference stays valid while more are
    // added and ends when the list is cleared. For kScheduleAfter, start is the id of the event to
    // follow, not a time.
    CScheduleInfo& add(const std::string& name, int kind, std::int64_t start)
    {
        auto event = std::make_unique<CScheduleInfo>();
        event->m_strName = name;
        event->m_nScheduleKind = kind;
        event->m_tStart = start;
        event->m_nInterval = 1;
        event->m_nIntervalUnit = 1;
        g_eventList.push_back(std::move(event));
        return *g_eventList.back();
    }
};

TEST_F(EventList, DueEventIsTheEarliestAndTheFirstOfEqualTimes)
{
    Zone zone("UTC");
    const std::int64_t now = At("2026-06-01 12:00 +0000");
    // A single run 10 seconds in the past has no next start, so the count below is 3 although the
    // list holds 4 events.
    add("never", kScheduleOnce, now - 10);
    CScheduleInfo& first = add("first", kScheduleOnce, now + 600);
    add("second", kScheduleOnce, now + 600);
    add("later", kScheduleOnce, now + 900);
    std::uint32_t id = 0;
    EXPECT_EQ(FindNextDueEvent(now, &id), now + 600);
    EXPECT_EQ(id, first.m_dwEventId);
    EXPECT_EQ(CountScheduledEvents(now), 3u);

    // A cached next start is used as it is.
    CScheduleInfo& cached = add("cached", kScheduleOnce, now + 1200);
    // The start alone would give now + 1200, behind "first". Code that changes a start must
    // therefore bring m_tNextRun up to date too.
    cached.m_tNextRun = now + 60;
    EXPECT_EQ(FindNextDueEvent(now, &id), now + 60);
    EXPECT_EQ(id, cached.m_dwEventId);

    g_eventList.clear();
    // With nothing due the return is 0 and the id stays untouched, so a caller must check the
    // return value before using the id.
    id = 77;
    EXPECT_EQ(FindNextDueEvent(now, &id), 0);
    EXPECT_EQ(id, 77u);
}

// CanRunAfter refuses an id whose chain leads back to the asking event. A runs after B and B after
// C, so letting C run after A would close the loop A, B, C. An event after itself is the shortest
// loop.
TEST_F(EventList, AfterEventChainsRefuseLoopsAndEndOnStoredLoops)
{
    Zone zone("UTC");
    const std::int64_t now = At("2026-06-01 12:00 +0000");
    CScheduleInfo& c = add("C", kScheduleOnce, now + 60);
    CScheduleInfo& b = add("B", kScheduleAfter, c.m_dwEventId);
    CScheduleInfo& a = add("A", kScheduleAfter, b.m_dwEventId);
    CScheduleInfo& d = add("D", kScheduleOnce, now + 60);
    EXPECT_FALSE(c.CanRunAfter(a.m_dwEventId, now));
    EXPECT_FALSE(c.CanRunAfter(b.m_dwEventId, now));
    EXPECT_FALSE(c.CanRunAfter(c.m_dwEventId, now));
    EXPECT_TRUE(d.CanRunAfter(c.m_dwEventId, now));
    EXPECT_TRUE(d.CanRunAfter(a.m_dwEventId, now));
    EXPECT_TRUE(a.CanRunAfter(d.m_dwEventId, now));
    // The test relies on no event having this id; a chain that ends there cannot lead back to D.
    EXPECT_TRUE(d.CanRunAfter(0xABCDEF, now));
    EXPECT_EQ(a.GetScheduleText(), "After event \"B\"");
    // The name is looked up when the text is made, so the new name shows at once, and its 500
    // characters come through uncut.
    b.m_strName = std::string(500, 'n');
    EXPECT_EQ(a.GetScheduleText(), "After event \"" + b.m_strName + "\"");
    a.m_tStart = 0xABCDEF;
    EXPECT_EQ(a.GetScheduleText(), "Not set");

    // Edited data: E after F and F after E; a walk from E ends although it never meets D.
    CScheduleInfo& e = add("E", kScheduleAfter, 0);
    CScheduleInfo& f = add("F", kScheduleAfter, e.m_dwEventId);
    e.m_tStart = f.m_dwEventId;
    // The chain runs E, F, E, F without end, so meeting the asking event cannot be the only way to
    // stop. When E asks for F, the next step is E itself, hence the refusal.
    EXPECT_TRUE(d.CanRunAfter(e.m_dwEventId, now));
    EXPECT_FALSE(e.CanRunAfter(f.m_dwEventId, now));
}

TEST(DateMacros, GroupsExpandToDatesRelativeToNow)
{
    Zone zone("UTC");
    // One month back from 31 March is 31 February, which rolls on to 3 March in 2026. Inside a
    // group a minus starts an offset and is not printed: yyyy-mm-dd gives 2025 from 15 January but
    // 2026 from 15 June. An empty group yields nothing, and an unclosed one runs to the end of the
    // text.
    struct {
        const char* now;
        const char* text;
        const char* expanded;
    } cases[] = {
        {"2026-06-15 10:00 +0000", "$(yyyymmdd)", "20260615"},
        {"2026-06-15 10:00 +0000", "$(yymmdd-1d)", "260614"},
        {"2026-06-15 10:00 +0000", "ex$(yymmdd).log", "ex260615.log"},
        {"2026-06-15 10:00 +0000", "$(yyyy-mm-dd)", "2026"},
        {"2026-01-15 10:00 +0000", "$(yyyy-mm-dd)", "2025"},
        {"2028-03-01 10:00 +0000", "$(yyyymmdd-1d)", "20280229"},
        {"2026-03-01 10:00 +0000", "$(yyyymmdd-1d)", "20260228"},
        {"2100-03-01 10:00 +0000", "$(yyyymmdd-1d)", "21000228"},
        {"2026-01-01 10:00 +0000", "$(yyyymmdd-1d)", "20251231"},
        {"2026-12-10 10:00 +0000", "$(mm+1m)", "01"},
        {"2026-12-25 10:00 +0000", "$(yyyymmdd+2w)", "20270108"},
        {"2026-03-31 10:00 +0000", "$(yyyymmdd-1m)", "20260303"},
        {"2026-06-15 10:00 +0000", "$(yyyymmdd-400000d)", "09310417"},
        {"2026-06-15 10:00 +0000", "$(100%yy)", "100%26"},
        {"2026-06-15 10:00 +0000", "a$()b", "ab"},
        {"2026-06-15 10:00 +0000", "log$(yymmdd", "log260615"},
        {"2026-06-15 10:00 +0000", "$(yy)_$(mm)_%Y", "26_06_%Y"},
        {"2026-06-15 10:00 +0000", "no groups", "no groups"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.now);
        EXPECT_EQ(ExpandDateMacros(c.text, At(c.now)), c.expanded);
    }
}

// The text is rewritten in place. Both blanks around the date go, while the one in the folder name
// "log files" stays.
TEST(DateMacros, InPlaceExpansionDropsBlanksOfTheFileName)
{
    Zone zone("UTC");
    std::string path = "C:\\log files\\ex $(yymmdd) .log";
    ExpandMacroText(path, At("2026-06-15 10:00 +0000"));
    EXPECT_EQ(path, "C:\\log files\\ex260615.log");
    // A subject with no folder in it keeps its blanks here, and dots inside a group are printed,
    // unlike the minus.
    std::string subject = "Report of $(dd.mm.yyyy)";
    ExpandMacroText(subject, At("2026-06-15 10:00 +0000"));
    EXPECT_EQ(subject, "Report of 15.06.2026");
}

}  // namespace
