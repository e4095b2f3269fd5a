/*
 * Checks that the event list survives the way through the settings store. SaveTasks writes the
 * global g_eventList under kEventsKey as numbered text values, with setting blocks beside them as
 * Task0000-0 and Task0000-1, and LoadTasks fills the list again. Tests build a list with addEvent,
 * save it, then compare the stored value names or the reloaded events. Others take over events
 * from an older key, kill a process in the middle of saving, or put a value of the wrong type in
 * an event's place.
 */
#include "ChildProcess.h"
#include "EventStore.h"
#include "OldEventBlock.h"
#include "ProfileSection.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

namespace {

// A private store and an empty event list for one test.
class EventStoreTest : public ::testing::Test {
protected:
    void SetUp() override { g_eventList.clear(); }
    void TearDown() override { g_eventList.clear(); }

    // The test framework builds a new fixture object for each test, so what one test stores is not
    // there for the next.
    testsupport::IsolatedEnvironment m_env;
};

// The list owns the event, so the returned reference ends when the list is cleared, which
// reloadedNames does. Blocks are accepted for any event type, including those that do not load
// one.
CScheduleInfo& addEvent(const std::string& name, int type, std::vector<std::uint8_t> block = {},
                        std::vector<std::uint8_t> block2 = {})
{
    auto& event = *g_eventList.emplace_back(std::make_unique<CScheduleInfo>());
    event.m_strName = name;
    event.m_nEventType = type;
    event.m_siteSettings.m_data = std::move(block);
    event.m_siteSettings2.m_data = std::move(block2);
    return event;
}

std::vector<std::string> storedValueNames()
{
    std::unique_ptr<Key> key;
    // The marker keeps a missing key from looking like a key without values.
    if (Key::open(Root::CurrentUser, kEventsKey, Access::Read, key) != Status::Ok)
        return {"<no key>"};
    return key->valueNames();
}

std::vector<std::string> listedNames()
{
    std::vector<std::string> names;
    for (const auto& event : g_eventList)
        names.push_back(event->m_strName);
    return names;
}

// Clearing first means that the names come from the store, not from memory. The reloaded events
// stay in g_eventList for further checks.
std::vector<std::string> reloadedNames()
{
    g_eventList.clear();
    LoadTasks();
    return listedNames();
}

using Names = std::vector<std::string>;
const std::vector<std::uint8_t> kBlockA{1, 2, 3};
const std::vector<std::uint8_t> kBlockB{4, 5};

}  // namespace

// Each case begins on a store with three stale events, each with a block. The names must then
// match exactly, so a leftover such as Task0002-0 fails the case.
TEST_F(EventStoreTest, SavedListsComeBackWithTheirBlocks)
{
    const std::string longText(20000, 'x');
    const struct {
        const char* what;
        std::function<void()> fill;
        Names values;
        Names loaded;
    } cases[] = {
        {"second of three deleted: the former third moves to 1 with its blocks",
         [] {
             addEvent("first", kEventAnalyzeSite, kBlockA);
             addEvent("second", kEventCheckServer);
             addEvent("third", kEventCompareSites, kBlockA, kBlockB);
             // Saving all three first makes the later save shorten a stored list: "third" moves
             // from Task0002 to Task0001 and takes both blocks along.
             SaveTasks();
             g_eventList.erase(std::next(g_eventList.begin()));
         },
         {"Text Form", "Task0000", "Task0000-0", "Task0001", "Task0001-0", "Task0001-1"},
         {"first", "third"}},
        {"an analysis without settings is stored without a block and still loads, with later events",
         [] {
             // No Task0000-0 exists for this event. A load that took the missing block for the end
             // of the list would lose "after it".
             addEvent("empty analysis", kEventAnalyzeSite);
             addEvent("after it", kEventCompareSites, kBlockA, kBlockB);
         },
         {"Text Form", "Task0000", "Task0001", "Task0001-0", "Task0001-1"},
         {"empty analysis", "after it"}},
        {"a launch event after an analysis carries no block",
         [] {
             addEvent("analysis", kEventAnalyzeSite, kBlockA);
             // The block is still written, as Task0001-0, although loading a launch event leaves
             // its settings empty.
             addEvent("launch", kEventLaunch, kBlockB);
         },
         {"Text Form", "Task0000", "Task0000-0", "Task0001", "Task0001-0"},
         {"analysis", "launch"}},
        {"names with commas and line breaks, and a text far over 8 KiB",
         [&] {
             // The comma, the line break and the literal %2C must all come back unchanged, so
             // escaping has to cover its own percent sign too.
             addEvent("a, b\r\nc%2C", kEventCheckServer);
             addEvent(longText, kEventCheckServer);
             addEvent("last", kEventCheckServer);
         },
         {"Text Form", "Task0000", "Task0001", "Task0002"},
         {"a, b\r\nc%2C", longText, "last"}},
        {"an empty list leaves the key with no events", [] {}, {"Text Form"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_eventList.clear();
        // Each case replaces what the one before stored.
        addEvent("stale", kEventAnalyzeSite, kBlockB);
        addEvent("stale", kEventAnalyzeSite, kBlockB);
        addEvent("stale", kEventAnalyzeSite, kBlockB);
        ASSERT_TRUE(SaveTasks());
        g_eventList.clear();
        c.fill();
        ASSERT_TRUE(SaveTasks());
        // The order counts as well: "Text Form" comes first, then each event followed by its
        // blocks.
        EXPECT_EQ(storedValueNames(), c.values);
        EXPECT_EQ(reloadedNames(), c.loaded);
    }
    // The blocks come back where they were stored: a launch event's block is not even read.
    g_eventList.clear();
    addEvent("compare", kEventCompareSites, kBlockA, kBlockB);
    addEvent("launch", kEventLaunch, kBlockA, kBlockB);
    ASSERT_TRUE(SaveTasks());
    // Called only to reload the list; the returned names are not needed.
    reloadedNames();
    ASSERT_EQ(g_eventList.size(), 2u);
    EXPECT_EQ(g_eventList.front()->m_siteSettings.m_data, kBlockA);
    EXPECT_EQ(g_eventList.front()->m_siteSettings2.m_data, kBlockB);
    EXPECT_TRUE(g_eventList.back()->m_siteSettings.IsEmpty());
}

// The key gets no "Text Form" value, and the load then reads the text as plain. There %2C is three
// ordinary characters; decoding it as an escape would turn it into a comma.
TEST_F(EventStoreTest, TextsOfAnEarlierVersionReadInThePlainForm)
{
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(Root::CurrentUser, kEventsKey, Access::ReadWrite, key), Status::Ok);
    CScheduleInfo event;
    event.m_strName = "100%2C sure";
    event.m_nEventType = kEventCheckServer;
    std::string plain;
    EventTextWriter writer(plain, EventTextForm::Plain);
    event.FormatFields(writer, EventPasswordKey());
    ASSERT_EQ(key->writeString("Task0000", plain), Status::Ok);
    LoadTasks();
    ASSERT_EQ(g_eventList.size(), 1u);
    EXPECT_EQ(g_eventList.front()->m_strName, "100%2C sure");
}

// Two events are in memory when the save is refused. Finding only "kept" after the reload shows
// that the refusal left the stored list alone.
TEST_F(EventStoreTest, ReadOnlyStoreKeepsTheSavedList)
{
    addEvent("kept", kEventCheckServer);
    ASSERT_TRUE(SaveTasks());
    addEvent("not saved", kEventCheckServer);
    {
        testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");
        EXPECT_FALSE(SaveTasks());
    }
    EXPECT_EQ(reloadedNames(), Names{"kept"});
}

// Runs as a separate process, started through ChildProcess by the next test. The two lists differ
// in length and in names, so a half-finished save can be told from either.
VARLO_TEST_CHILD(eventSaver)
{
    // Saves a list of three and a list of five events, each with blocks, in turns forever;
    // creates the file args[0] once the first save is done.
    for (int round = 0;; ++round) {
        // Round 1 is reached only after the save of round 0 succeeded, so the file promises the
        // parent a whole list in the store.
        if (round == 1)
            testsupport::writeFile(args.at(0), "saving");
        g_eventList.clear();
        const bool five = round % 2 != 0;
        for (int i = 0; i < (five ? 5 : 3); ++i)
            addEvent((five ? "five " : "three ") + std::to_string(i), kEventCompareSites, kBlockA, kBlockB);
        // Exit code 1 lets the parent tell a failed save from its own kill.
        if (!SaveTasks())
            return 1;
    }
}

// The parent saves nothing itself, so what it reloads was stored by a killed child. Random delays
// over 25 rounds let the kill fall at different points of a save.
TEST_F(EventStoreTest, ASaveKilledAtAnyMomentLeavesAWholeList)
{
    std::mt19937 random(std::random_device{}());
    const Names three{"three 0", "three 1", "three 2"};
    const Names five{"five 0", "five 1", "five 2", "five 3", "five 4"};
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        {
            const std::filesystem::path saving = m_env.root() / "saving";
            // A file left from the round before would end the wait below at once, before the new
            // child has stored its first list.
            std::filesystem::remove(saving);
            testsupport::ChildProcess saver("eventSaver", {saving.string()});
            // Let the saver store its first list, then kill it at a random moment.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(saving) && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(std::filesystem::exists(saving));
            // The remainder is 0 to 19999 microseconds, so the requested delay stays just under 20
            // ms.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            ASSERT_EQ(::kill(saver.pid(), SIGKILL), 0);
            // 128 plus the signal number, 137 for SIGKILL, proves that the child was still saving
            // and did not end by itself.
            EXPECT_EQ(saver.wait(), 128 + SIGKILL);
        }
        const Names loaded = reloadedNames();
        // Either list is right, as the kill may fall before or after the change from one to the
        // other. A mixture such as "five 0", "three 1" or a shortened list is not.
        EXPECT_TRUE(loaded == three || loaded == five) << ::testing::PrintToString(loaded);
        for (const auto& event : g_eventList) {
            EXPECT_EQ(event->m_siteSettings.m_data, kBlockA);
            EXPECT_EQ(event->m_siteSettings2.m_data, kBlockB);
        }
    }
}

// ImportOldEvents must add the older events to the list and also save it. The reload afterwards
// shows the saving, because it empties the list in memory first.
TEST_F(EventStoreTest, OlderEventsAreOfferedOnceAndTakenOver)
{
    EXPECT_FALSE(IsOldScheduleKeyPresent());
    std::unique_ptr<Key> old;
    ASSERT_EQ(Key::create(Root::CurrentUser, kOldEventsKey, Access::ReadWrite, old), Status::Ok);
    // Writes one older event as value number n in the plain form. With blocks set, both of its
    // block values get the same version 6 settings.
    const auto writeOld = [&](std::size_t n, std::uint32_t id, int type, const std::string& name, bool blocks) {
        COldScheduleInfo record;
        record.m_dwEventId = id;
        record.m_nEventType = type;
        record.m_strName = name;
        record.m_strSite = "http:\\\\old.example\\";
        std::string text;
        EventTextWriter writer(text, EventTextForm::Plain);
        record.FormatFields(writer, EventPasswordKey());
        ASSERT_EQ(old->writeString(EventValueName(n), text), Status::Ok);
        if (blocks) {
            const auto block = eventtest::oldBlock(6);
            ASSERT_EQ(old->writeBinary(EventValueName(n) + "-0", block.data(), block.size()), Status::Ok);
            ASSERT_EQ(old->writeBinary(EventValueName(n) + "-1", block.data(), block.size()), Status::Ok);
        }
    };
    // The events already in the list hold id 0x77, which the second old event has too.
    addEvent("present", kEventCheckServer).m_dwEventId = 0x77;
    writeOld(0, 0x55, kEventCompareSites, "old compare", true);
    writeOld(1, 0x77, kEventCheckServer, "old check", false);
    writeOld(2, 0x66, kEventAnalyzeSite, "old analysis without its block", false);
    // "present" is only in memory so far. Had it been saved, the offer would already be gone, as
    // the next test shows.
    EXPECT_TRUE(IsOldScheduleKeyPresent());

    const std::string section = CStartupParms::SiteSectionOf("http://old.example/", 1);
    EXPECT_FALSE(ProfileSection::ForReading(section).IsOpen());
    EXPECT_EQ(ImportOldEvents(), 3u);

    EXPECT_EQ(reloadedNames(), (Names{"present", "old compare", "old check", "old analysis without its block"}));
    // The iterator is taken only now because the reload destroyed the earlier events. It starts at
    // "present" and steps through the three imported ones in their stored order.
    auto at = g_eventList.begin();
    EXPECT_EQ((*++at)->m_dwEventId, 0x55u);
    const CScheduleInfo& compare = **at;
    EXPECT_EQ(compare.m_strSite, "http://old.example/");
    // "present" already holds 0x77, so the imported event gets another id, under which FindEvent
    // must know it. The free id 0x55 was kept.
    EXPECT_NE((*++at)->m_dwEventId, 0x77u);
    EXPECT_NE(FindEvent((*at)->m_dwEventId), nullptr);
    // A missing block does not stop the import; the event arrives with empty settings.
    EXPECT_TRUE((*++at)->m_siteSettings.IsEmpty());
    for (const CEventSite* site : {&compare.m_siteSettings, &compare.m_siteSettings2}) {
        CStartupParms parms;
        ASSERT_EQ(site->LoadSettings(parms), BlockLoad::Loaded);
        EXPECT_EQ(parms.m_sStartURI, "http://old.example/");
        EXPECT_EQ(parms.m_nThreads, 4);
        EXPECT_EQ(parms.m_nLevelLimit, 777);
    }
    // The desktop program now knows the site, with four threads.
    ASSERT_TRUE(ProfileSection::ForReading(section).IsOpen());
    CStartupParms known;
    known.LoadFromRegistry(section);
    EXPECT_EQ(known.m_nThreads, 4);
    EXPECT_EQ(known.m_nLevelLimit, 777);
    // The older key stays, and the offer does not come again.
    EXPECT_FALSE(IsOldScheduleKeyPresent());
    ASSERT_EQ(Key::open(Root::CurrentUser, kOldEventsKey, Access::Read, old), Status::Ok);
}

// "x" is no event text, yet the import is offered, so the offer does not wait for a readable
// event. Saving an empty list is enough to end it.
TEST_F(EventStoreTest, DecliningTheImportAndSavingEndsTheOffer)
{
    std::unique_ptr<Key> old;
    ASSERT_EQ(Key::create(Root::CurrentUser, kOldEventsKey, Access::ReadWrite, old), Status::Ok);
    ASSERT_EQ(old->writeString("Task0000", "x"), Status::Ok);
    EXPECT_TRUE(IsOldScheduleKeyPresent());
    ASSERT_TRUE(SaveTasks());
    EXPECT_FALSE(IsOldScheduleKeyPresent());
}

// A site that the import adds itself gets 4 threads, as the test of the import shows. Reading 9 at
// the end means that the section already there was not overwritten.
TEST_F(EventStoreTest, AnExistingSiteSectionIsLeftAsItIs)
{
    const std::string section = CStartupParms::SiteSectionOf("http://old.example/", 1);
    CStartupParms mine;
    mine.m_sStartURI = "http://old.example/";
    mine.m_nThreads = 9;
    ASSERT_TRUE(mine.SaveToRegistry(section));
    std::unique_ptr<Key> old;
    ASSERT_EQ(Key::create(Root::CurrentUser, kOldEventsKey, Access::ReadWrite, old), Status::Ok);
    COldScheduleInfo record;
    record.m_nEventType = kEventAnalyzeSite;
    std::string text;
    EventTextWriter writer(text, EventTextForm::Plain);
    record.FormatFields(writer, EventPasswordKey());
    const auto block = eventtest::oldBlock(4);
    ASSERT_EQ(old->writeString("Task0000", text), Status::Ok);
    ASSERT_EQ(old->writeBinary("Task0000-0", block.data(), block.size()), Status::Ok);
    EXPECT_EQ(ImportOldEvents(), 1u);
    CStartupParms known;
    known.LoadFromRegistry(section);
    EXPECT_EQ(known.m_nThreads, 9);
}

// The value takes the place of "second" in the store. Loading must leave it out and report it, and
// the next save must carry it over under a free number.
TEST_F(EventStoreTest, AnEventValueOfAnotherTypeIsSkippedWithALineAndKeptByTheNextSave)
{
    const struct {
        const char* what;
        platform::registry::ValueType type;
        std::vector<std::uint8_t> data;
        const char* named;
    } cases[] = {
        {"a number", platform::registry::ValueType::Dword, {7, 0, 0, 0}, "is a number"},
        {"bytes", platform::registry::ValueType::Binary, {'T', 'a', 's', 'k'}, "is bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A save keeps what the case before left that is not a text: begin afresh.
        CleanTasks();
        g_eventList.clear();
        addEvent("first", kEventAnalyzeSite, kBlockA);
        addEvent("second", kEventCheckServer);
        addEvent("third", kEventCompareSites, kBlockA, kBlockB);
        ASSERT_TRUE(SaveTasks());
        {
            std::unique_ptr<Key> key;
            ASSERT_EQ(Key::open(Root::CurrentUser, kEventsKey, Access::ReadWrite, key), Status::Ok);
            ASSERT_EQ(key->setValue("Task0001", c.type, c.data.data(), c.data.size()), Status::Ok);
            // "second" was saved without a block, so one is added by hand; it has to travel with
            // the value it belongs to.
            ASSERT_EQ(key->writeBinary("Task0001-0", kBlockB.data(), kBlockB.size()), Status::Ok);
        }
        g_eventList.clear();
        EventStoreLoad load;
        EXPECT_EQ(LoadTasks(&load), 2u);
        EXPECT_EQ(listedNames(), (Names{"first", "third"}));
        EXPECT_EQ(g_eventList.back()->m_siteSettings2.m_data, kBlockB);
        // A skipped value does not count as a failed load: reading goes on to "third".
        EXPECT_TRUE(load.failure.empty()) << load.failure;
        ASSERT_EQ(load.skipped.size(), 1u);
        EXPECT_NE(load.skipped[0].find("Task0001 " + std::string(c.named)), std::string::npos) << load.skipped[0];

        // The save writes the events, then the value it could not read with its block.
        ASSERT_TRUE(SaveTasks());
        // "first" and "third" now fill Task0000 and Task0001, so the kept value moves from
        // Task0001 to Task0002 and its block follows. Left at the old number, it would collide
        // with "third".
        EXPECT_EQ(storedValueNames(), (Names{"Text Form", "Task0000", "Task0000-0", "Task0001", "Task0001-0",
                                             "Task0001-1", "Task0002", "Task0002-0"}));
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::open(Root::CurrentUser, kEventsKey, Access::Read, key), Status::Ok);
        platform::registry::Value kept;
        ASSERT_EQ(key->queryValue("Task0002", kept), Status::Ok);
        // The raw type and bytes are compared, since a number rewritten as text would load as an
        // event text next time.
        EXPECT_EQ(kept.type, c.type);
        EXPECT_EQ(kept.data, c.data);
        ASSERT_EQ(key->queryValue("Task0002-0", kept), Status::Ok);
        EXPECT_EQ(kept.data, kBlockB);
        // The value is skipped again under its new number, so a further load gives the same two
        // events.
        EXPECT_EQ(reloadedNames(), (Names{"first", "third"}));
    }
}
