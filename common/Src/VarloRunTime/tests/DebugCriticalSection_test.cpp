#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>
#include <vector>

#include "DebugCriticalSection.h"
#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"

using namespace rtest;

namespace {

constexpr const char* kSwitchKey = "Software\\Varlo Software Inc.\\Debug Keys\\CriticalSection";

void configureTracing(std::uint32_t mask)
{
    writeSettings({{"RunTimeEnvironment", std::string("desktop")},
                   {"RunTimeReportType", std::string("trace")},
                   {"RunTimeReportCategories", mask},
                   {"RunTimeOutput", std::string("mailslot")},
                   {"TargetMailslot", std::string(kSinkSlot)}});
}

std::vector<std::string> bodies(Listener& sink)
{
    std::vector<std::string> out;
    for (const auto& line : sink.drain())
        out.push_back(bodyOf(line));
    return out;
}

}  // namespace

TEST(DebugCriticalSection, TracesLocksWhenItsSwitchIsOn)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    configureTracing(crG16);
    writeMachineDword(kSwitchKey, "md5door", 1);
    RunningRuntime runtime;
    const int self = gettid();
    const std::string me = std::to_string(self);

    CDebugCriticalSection section("md5door");
    EXPECT_TRUE(section.IsDebugging());
    section.Lock();
    EXPECT_EQ(section.GetOwner(), self);
    section.LockAt("Graph.cpp", 12);  // the same thread again: a warning
    section.Unlock();
    EXPECT_EQ(section.GetOwner(), 0);  // any unlock clears the owner
    section.UnlockAt("Graph.cpp", 20);
    EXPECT_EQ(section.GetRefCount(), 0);

    const std::vector<std::string> expected = {
        "Section \"md5door\" created by thread " + me,
        "md5door Locked section (" + me + " - 1)",
        "Lock called at File: Graph.cpp - Line: 12 - By md5door\r\nSection currently owned by: " + me,
        "md5door Section being locked again without release by thread \"" + me + "\" Refcount = 2",
        "File: Graph.cpp - Line: 12\r\nmd5door Locked section (" + me + " - 2)",
        "md5door Released section (" + me + " - 1) refcount = 1",
        "Unlock called at File: Graph.cpp - Line: 20\r\nmd5door Released section (0 - 1) Refcount = 0",
    };
    EXPECT_EQ(bodies(sink), expected);

    section.Lock();  // free again: no "owned by" line
    section.Unlock();
    const auto again = bodies(sink);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], "md5door Locked section (" + me + " - 3)");
}

TEST(DebugCriticalSection, SilentWithoutItsSwitchOrOutsideTheMask)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    writeMachineDword(kSwitchKey, "symbol_table_door", 1);
    for (auto [mask, name, lines] : {std::tuple{crG16, "other_door", 1u}, {crGeneral1, "symbol_table_door", 0u}}) {
        configureTracing(mask);
        RunningRuntime runtime;
        CDebugCriticalSection section(name);
        section.Lock();
        section.Lock();
        section.Unlock();
        section.Unlock();
        EXPECT_EQ(sink.drain().size(), lines) << name;  // only the creation line, when in the mask
    }
}

TEST(DebugCriticalSection, ExcludesOtherThreadsAndNests)
{
    testsupport::IsolatedEnvironment env;
    writeMachineDword(kSwitchKey, "graph_door", 1);
    CDebugCriticalSection section("graph_door");
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                section.Lock();
                section.LockAt("Nested.cpp", 1);
                ++counter;
                section.UnlockAt("Nested.cpp", 2);
                section.Unlock();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(section.GetOwner(), 0);
}
