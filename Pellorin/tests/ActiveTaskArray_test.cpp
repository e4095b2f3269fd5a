/*
 * Checks how the set of running tasks starts, queues, counts and deletes tasks, using scripted
 * tasks and a scripted connection whose ends the test decides. The fixture's factory makes one
 * task for a requested event and keeps a borrowed pointer to it by event id, while the set owns
 * the task. Ending a run takes two steps: the test sets the task's flag, then ReapFinishedTasks
 * notices it, deletes the task and gives back its dial-up use. With dial-up on, a request first
 * waits for DiallingEnded, and the next reap activates what was queued. The list of activated ids
 * is the main evidence for order, loss and duplicates.
 */
#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "EventFolders.h"
#include "EventLog.h"
#include "MonitorSettings.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// A run whose end the test decides; it notes the order in which events were activated.
class ScriptedRunTask : public CActiveTask {
public:
    ScriptedRunTask(CActiveTaskArray& set, CScheduleInfo& event, std::vector<std::uint32_t>& activated)
        : CActiveTask(set, &event, kTaskRun, 1)
    {
        // Noted in the constructor, so an id appears once for each task made, whether or not the
        // task is deleted later.
        activated.push_back(event.m_dwEventId);
    }
    bool IsRunning() override { return !m_ended; }
    std::atomic<bool> m_ended{false};
};

// A task that fails while being made, after it entered the running set.
class FailingTask : public CActiveTask {
public:
    FailingTask(CActiveTaskArray& set, CScheduleInfo& event) : CActiveTask(set, &event, kTaskRun, 1)
    {
        // The base constructor has finished here, so the language runs the base destructor but not
        // this class's own. Whatever the base did to enter the set has to be undone there.
        throw std::runtime_error("no resources");
    }
    bool IsRunning() override { return true; }
};

class DiallingTask : public CActiveTask {
public:
    DiallingTask(CActiveTaskArray& set, CScheduleInfo& event) : CActiveTask(set, &event, kTaskDialup, 0) {}
    bool IsRunning() override { return !m_ended; }
    // Atomic because endDialling sets it on another thread than the one that asks IsRunning while
    // reaping.
    std::atomic<bool> m_ended{false};
};

// The connection: it counts dial attempts and hang-ups; the test ends the dialling.
class ScriptedConnection : public ConnectionStarter {
public:
    std::unique_ptr<CActiveTask> startDialling(CActiveTaskArray& set, CScheduleInfo& dialupEvent) override
    {
        ++m_starts;
        auto task = std::make_unique<DiallingTask>(set, dialupEvent);
        // Borrowed only: ownership leaves with the return value, and the pointer is good until the
        // set deletes the task. A second dialling replaces it, so endDialling acts on the newest
        // one.
        m_dialling = task.get();
        return task;
    }
    void hangUp() override { ++m_hangUps; }

    // Ends the dialling from a thread of the connection's own, as a real one would.
    void endDialling(CActiveTaskArray& set, bool connected)
    {
        // The task pointer is copied into the thread at its start. The set hears the outcome while
        // the dialling still counts as running, and the flag follows so that a later reap can
        // delete the task. The join completes both before the caller goes on.
        std::thread([&set, connected, task = m_dialling] {
            set.DiallingEnded(connected);
            task->m_ended = true;
        }).join();
    }

    int m_starts = 0;
    int m_hangUps = 0;
    DiallingTask* m_dialling = nullptr;
};

class TaskSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The members, m_env among them, are built before SetUp runs, so the events folder is made
        // inside the isolated environment.
        ASSERT_TRUE(InitEventsFolder());
        m_set = std::make_unique<CActiveTaskArray>();
        // The set gets a plain pointer, so the connection has to outlive it: m_connection is
        // declared before m_set and TearDown drops the set first.
        m_set->SetConnectionStarter(&m_connection);
        m_set->SetEngineTaskFactory([this](CActiveTaskArray& set, CScheduleInfo& event) -> std::unique_ptr<CActiveTask> {
            if (event.m_strName == "fails")
                return std::make_unique<FailingTask>(set, event);
            auto task = std::make_unique<ScriptedRunTask>(set, event, m_activated);
            // A repeated request for the same event replaces the entry, so end() reaches the
            // latest run.
            m_runs[event.m_dwEventId] = task.get();
            return task;
        });
    }
    void TearDown() override
    {
        // The tasks were given pointers to events that g_eventList owns, so the tasks go first.
        m_set.reset();
        g_eventList.clear();
    }

    CScheduleInfo* addEvent(const std::string& name = "event")
    {
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        // The event lives on the heap, so the pointer stays good when the list grows; a pointer to
        // the list element itself would not.
        CScheduleInfo* event = g_eventList.back().get();
        event->m_strName = name;
        event->m_nEventType = kEventAnalyzeSite;
        return event;
    }
    void useDialup(bool on) { ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "UseDialup", on ? 1 : 0)); }
    // Only marks the run as ended; the set learns of it at the next reap. The event's latest task
    // must still exist, and an event that never got one makes at() throw.
    void end(CScheduleInfo* event) { m_runs.at(event->m_dwEventId)->m_ended = true; }
    std::size_t runCount() const
    {
        std::size_t count = 0;
        for (CActiveTask* task : m_set->RunningTasks())
            count += task->Kind() == kTaskRun ? 1 : 0;
        return count;
    }
    std::string eventLog() const
    {
        return std::filesystem::exists(GetEventLogPath()) ? testsupport::readFile(GetEventLogPath()) : std::string();
    }

    testsupport::IsolatedEnvironment m_env;
    ScriptedConnection m_connection;
    std::unique_ptr<CActiveTaskArray> m_set;
    std::vector<std::uint32_t> m_activated;
    std::map<std::uint32_t, ScriptedRunTask*> m_runs;
};

TEST_F(TaskSet, WithoutDialUpEventsStartAtOnceAndTakeNoUse)
{
    useDialup(false);
    CScheduleInfo* event = addEvent();
    m_set->Request(event);
    // Checked before any reap: the task was made inside Request itself.
    EXPECT_EQ(m_activated, std::vector<std::uint32_t>{event->m_dwEventId});
    EXPECT_EQ(m_set->DialupUsers(), 0);
    end(event);
    m_set->ReapFinishedTasks();
    EXPECT_TRUE(m_set->RunningTasks().empty());
    // No use was taken at the start, so none may be given back at the end; otherwise the count
    // would be -1 here.
    EXPECT_EQ(m_set->DialupUsers(), 0);
    EXPECT_EQ(m_connection.m_starts, 0);
}

TEST_F(TaskSet, QueuedEventsStartInOrderOnceTheConnectionIsUp)
{
    useDialup(true);
    CScheduleInfo* first = addEvent();
    CScheduleInfo* second = addEvent();
    m_set->Request(first);
    m_set->Request(second);
    EXPECT_TRUE(m_activated.empty());
    EXPECT_TRUE(m_set->IsWaiting(first));
    EXPECT_TRUE(m_set->IsWaiting(second));
    EXPECT_EQ(m_connection.m_starts, 1) << "one dial-up task for both";
    // Uses are taken at the request, not at the activation, so two waiting events already count as
    // two.
    EXPECT_EQ(m_set->DialupUsers(), 2);

    m_connection.endDialling(*m_set, true);
    EXPECT_TRUE(m_set->IsOnline());
    // The controller activates them at its next tick, on its own thread.
    m_set->ReapFinishedTasks();
    // This reap runs on the test's thread, so m_activated needs no lock although the dialling
    // ended on another thread.
    EXPECT_EQ(m_activated, (std::vector<std::uint32_t>{first->m_dwEventId, second->m_dwEventId}));
    EXPECT_FALSE(m_set->IsWaiting(first));

    // Online, a request starts at once and takes one more use.
    CScheduleInfo* third = addEvent();
    m_set->Request(third);
    EXPECT_EQ(m_activated.back(), third->m_dwEventId);
    EXPECT_EQ(m_set->DialupUsers(), 3);
    EXPECT_EQ(m_connection.m_starts, 1);

    // The connection stays up until the last task has ended.
    end(first);
    end(third);
    m_set->ReapFinishedTasks();
    // Three uses less the two ended runs leaves one, held by the second event.
    EXPECT_EQ(m_set->DialupUsers(), 1);
    EXPECT_TRUE(m_set->IsOnline());
    EXPECT_EQ(m_connection.m_hangUps, 0);
    end(second);
    m_set->ReapFinishedTasks();
    // The last use goes from 1 to 0, and this same reap hangs up and takes the set offline.
    EXPECT_EQ(m_set->DialupUsers(), 0);
    EXPECT_FALSE(m_set->IsOnline());
    EXPECT_EQ(m_connection.m_hangUps, 1);
    EXPECT_TRUE(m_set->RunningTasks().empty()) << "the dial-up task ended too";
}

TEST_F(TaskSet, AFailedDialUpGivesUpTheQueuedEvents)
{
    useDialup(true);
    CScheduleInfo* first = addEvent("first");
    CScheduleInfo* second = addEvent("second");
    // A value set beforehand, so that a result written while giving the event up would show.
    first->m_nResult = kResultWarning;
    m_set->Request(first);
    m_set->Request(second);
    m_connection.endDialling(*m_set, false);
    EXPECT_TRUE(m_activated.empty());
    // No reap has run yet: the queue is emptied and both uses returned inside DiallingEnded.
    EXPECT_EQ(m_set->DialupUsers(), 0);
    EXPECT_FALSE(m_set->IsWaiting(first));
    EXPECT_EQ(first->m_nResult, kResultWarning) << "the result stays";
    const std::string log = eventLog();
    for (const CScheduleInfo* event : {first, second}) {
        char id[16];
        // Eight hex digits, a comma and the ending nul take 10 of the 16 bytes; an id of 0x2a is
        // looked for as "0000002a,".
        std::snprintf(id, sizeof id, "%08x,", event->m_dwEventId);
        const std::size_t line = log.find(id);
        ASSERT_NE(line, std::string::npos) << log;
        // The search is cut at the line's end, so a text in the other event's line cannot satisfy
        // it.
        EXPECT_NE(log.substr(line, log.find('\n', line) - line).find("Task execution was not completed"),
                  std::string::npos)
            << log;
    }
    // The next request dials again, even before the ended dial-up task has been deleted.
    m_set->Request(first);
    EXPECT_EQ(m_connection.m_starts, 2);
    m_connection.endDialling(*m_set, true);
    m_set->ReapFinishedTasks();
    // The second event was given up and not requested again, so it does not come back with the new
    // connection.
    EXPECT_EQ(m_activated, std::vector<std::uint32_t>{first->m_dwEventId});
}

TEST_F(TaskSet, RequestsRacingTheEndOfDiallingAreNeitherLostNorRunTwice)
{
    useDialup(true);
    std::vector<CScheduleInfo*> events;
    for (int i = 0; i < 200; ++i)
        events.push_back(addEvent());
    m_set->Request(events[0]);
    // Calls the set directly instead of endDialling, whose join would leave nothing to race. The
    // first event is requested before this thread starts, so a dialling is already under way.
    std::thread connection([&] { m_set->DiallingEnded(true); });
    for (std::size_t i = 1; i < events.size(); ++i)
        m_set->Request(events[i]);
    connection.join();
    m_set->ReapFinishedTasks();
    std::vector<std::uint32_t> expected;
    for (const CScheduleInfo* event : events)
        expected.push_back(event->m_dwEventId);
    std::vector<std::uint32_t> activated = m_activated;
    // Sorted because the order may differ: a request that finds the set online starts at once,
    // while earlier ones may still be queued until the reap. Sorting keeps duplicates, so an event
    // run twice makes the lists differ.
    std::sort(activated.begin(), activated.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(activated, expected);
    // No run has ended, so each of the 200 events still holds its one use.
    EXPECT_EQ(m_set->DialupUsers(), 200);
}

TEST_F(TaskSet, TheDurationLimitRunsOnTheMonotonicClock)
{
    useDialup(false);
    CScheduleInfo* limited = addEvent();
    CScheduleInfo* unlimited = addEvent();
    CScheduleInfo* stepped = addEvent();
    limited->m_bLimitDuration = 1;
    limited->m_dwDurationLimit = 0;
    unlimited->m_bLimitDuration = 0;
    stepped->m_bLimitDuration = 1;
    // The start time is moved back 86400 seconds below. A limit measured from it would see 86400 >
    // 3600 and delete this run at once.
    stepped->m_dwDurationLimit = 3600;
    for (CScheduleInfo* event : {limited, unlimited, stepped})
        m_set->Request(event);
    // The wall clock "jumps" a day for one run: its limit is still an hour away.
    stepped->m_tLastStarted -= 86400;
    // Bounds the polling, so a limit that is not applied fails the check below instead of hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_set->FindTask(limited->m_dwEventId) && std::chrono::steady_clock::now() < deadline) {
        m_set->ReapFinishedTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Its m_ended flag was never set, so only the duration limit can have removed it.
    EXPECT_EQ(m_set->FindTask(limited->m_dwEventId), nullptr) << "deleted once past its limit, while still running";
    EXPECT_NE(m_set->FindTask(unlimited->m_dwEventId), nullptr);
    EXPECT_NE(m_set->FindTask(stepped->m_dwEventId), nullptr);
}

TEST_F(TaskSet, OneTickDeletesEveryEndedTaskAndAFailedTaskLeavesNothing)
{
    useDialup(false);
    CScheduleInfo* a = addEvent();
    CScheduleInfo* b = addEvent();
    CScheduleInfo* c = addEvent();
    for (CScheduleInfo* event : {a, b, c})
        m_set->Request(event);
    end(a);
    end(c);
    m_set->ReapFinishedTasks();
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(m_set->RunningTasks().size(), 1u);
    EXPECT_EQ(m_set->RunningTasks()[0]->Id(), b->m_dwEventId);

    CScheduleInfo* failing = addEvent("fails");
    m_set->Request(failing);
    // The task's constructor threw inside Request; the exception must not reach the test, and no
    // entry may stay behind.
    EXPECT_EQ(m_set->FindTask(failing->m_dwEventId), nullptr);
    EXPECT_EQ(m_set->RunningTasks().size(), 1u);
    CScheduleInfo* other = addEvent();
    other->m_nEventType = 9;
    m_set->Request(other);
    EXPECT_EQ(m_set->RunningTasks().size(), 1u) << "an unknown type makes no task";
}

TEST_F(TaskSet, SuccessorsStartWhenTheirPredecessorEndsButNotTwiceNorWhileClosing)
{
    useDialup(false);
    CScheduleInfo* first = addEvent("first");
    CScheduleInfo* busy = addEvent("busy");
    CScheduleInfo* next1 = addEvent("next1");
    CScheduleInfo* next2 = addEvent("next2");
    for (CScheduleInfo* successor : {busy, next1, next2}) {
        successor->m_nScheduleKind = kScheduleAfter;
        // For kScheduleAfter, m_tStart holds the predecessor's event id, not a time.
        successor->m_tStart = first->m_dwEventId;
    }
    m_set->Request(busy);
    m_set->Request(first);
    // Forgets the starts made by Request, so that what follows was started by the reap alone.
    m_activated.clear();
    end(first);
    m_set->ReapFinishedTasks();
    // The busy event also follows the first one but is still running, so it is passed over; the
    // other two start in list order.
    EXPECT_EQ(m_activated, (std::vector<std::uint32_t>{next1->m_dwEventId, next2->m_dwEventId}));

    m_set->Request(first);
    m_activated.clear();
    m_set->SetClosing();
    end(first);
    m_set->ReapFinishedTasks();
    EXPECT_TRUE(m_activated.empty());
}

}  // namespace
