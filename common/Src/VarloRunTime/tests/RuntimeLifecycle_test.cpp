// Starting and stopping the runtime, and its control mailslot.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "ChildProcess.h"
#include "Logger.h"
#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "ipc/LocalNames.h"

using namespace rtest;

// Starts the engine's runtime while the parent holds its control mailslot; the exit code
// tells what happened: 0 started without monitor and still reports, 1 had a monitor,
// 2 start failed, 3 the error line did not arrive.
VARLO_TEST_CHILD(second_engine)
{
    if (!StartRuntime(kComponent, "desktop", nullptr))
        return 2;
    const bool monitor = GetRuntime()->HasMonitor();
    Listener sink = Listener::mailslot("\\\\.\\mailslot\\test\\child");
    GetRuntime()->Error("child error");
    const bool arrived = sink.next().has_value();
    StopRuntime();
    return monitor ? 1 : arrived ? 0 : 3;
}

TEST(RuntimeLifecycle, GetRuntimeThrowsUntilStarted)
{
    testsupport::IsolatedEnvironment env;
    try {
        GetRuntime();
        FAIL() << "no exception";
    } catch (const CVarloRunTime::CRuntimeException& e) {
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_TRUE(std::string(e.GetText()).rfind("Exception: StartRuntime() was not called!\nFile: VarloRunTime.cpp\nLine: ", 0) == 0)
            << e.GetText();
    }
    EXPECT_FALSE(StartRuntime(nullptr, "desktop", nullptr));
    EXPECT_FALSE(StartRuntime("", "desktop", nullptr));
    EXPECT_THROW(GetRuntime(), CVarloRunTime::CRuntimeException);
    // Reporting without a runtime does nothing and does not throw.
    RuntimeError("nowhere");
    RuntimeTrace(kGROUP_ALL, "nowhere");
}

TEST(RuntimeLifecycle, TwoStartsNeedTwoStops)
{
    testsupport::IsolatedEnvironment env;
    ASSERT_TRUE(StartRuntime(kComponent, "desktop", nullptr));
    CVarloRunTime* first = GetRuntime();
    ASSERT_TRUE(StartRuntime(kComponent, nullptr, nullptr));
    EXPECT_EQ(GetRuntime(), first);
    StopRuntime();
    EXPECT_EQ(GetRuntime(), first);
    StopRuntime();
    EXPECT_THROW(GetRuntime(), CVarloRunTime::CRuntimeException);
    StopRuntime();  // one stop too many changes nothing
    EXPECT_THROW(GetRuntime(), CVarloRunTime::CRuntimeException);
}

TEST(RuntimeLifecycle, ControlMailslotNameComesFromTheComponentKey)
{
    testsupport::IsolatedEnvironment env;
    const struct {
        const char* component;
        const char* slot;
    } cases[] = {
        {"Software\\Varlo Software Inc.\\Crandle", "crandle"},
        {"Software\\Varlo Software Inc.\\Crandle\\", "crandle"},
        {"software\\Varlo Software Inc.\\scanplan\\1.0", "scanplan"},
        {"Software\\Varlo Software Inc.\\BrevantController", "brevantc"},
        {"Software\\Varlo Software Inc.\\FTPInfo", "ftpinfo"},
    };
    for (const auto& c : cases) {
        const std::string slot = std::string("\\\\.\\mailslot\\runtime\\") + c.slot;
        RunningRuntime runtime(c.component);
        ASSERT_TRUE(runtime.started());
        EXPECT_TRUE(GetRuntime()->HasMonitor()) << c.component;
        EXPECT_TRUE(std::filesystem::exists(platform::ipc::mailslotSocketPath(slot))) << c.component;
    }
}

TEST(RuntimeLifecycle, ControlMessageInAnyCaseRereadsTheSettings)
{
    testsupport::IsolatedEnvironment env;
    writeSettings({{"RunTimeReportType", std::string("fatal")}});
    RunningRuntime runtime;
    EXPECT_EQ(CVarloRunTime::GetReportType(), rlFatal);

    Listener sink = Listener::mailslot(kSinkSlot);
    writeSettings({{"RunTimeEnvironment", std::string("desktop")},
                   {"RunTimeReportType", std::string("trace")},
                   {"RunTimeReportCategories", std::uint32_t {crScoping}},
                   {"RunTimeOutput", std::string("mailslot")},
                   {"TargetMailslot", std::string(kSinkSlot)}});
    // Messages other than the key path or "ctrace_init" are ignored.
    CVarloRunTime::SendToMailslot("something else", nullptr);
    std::string upper = kConfigKey;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(rereadUntil(upper, [] { return CVarloRunTime::GetReportType() == rlDetail; }));
    EXPECT_FALSE(CVarloRunTime::IsServer());
    RuntimeTrace(crScoping, "now traced");
    RuntimeTrace(crGeneral1, "not in the mask");
    const auto lines = sink.drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(bodyOf(lines[0]), "now traced");

    writeMachineDword("SOFTWARE\\Varlo Software Inc.\\Logger", "Log", 1);
    ASSERT_TRUE(rereadUntil("ctrace_init", [] { return IsLoggerOn(); }));
    writeMachineDword("SOFTWARE\\Varlo Software Inc.\\Logger", "Log", 0);
    ASSERT_TRUE(rereadUntil("ctrace_init", [] { return !IsLoggerOn(); }));
}

TEST(RuntimeLifecycle, LaterStartRedirectsRereadsToItsKey)
{
    testsupport::IsolatedEnvironment env;
    const std::string otherKey = "software\\varlo software inc.\\pellorin\\runtime";
    writeSettings({{"RunTimeReportType", std::string("trace")}});
    RunningRuntime first;
    writeSettings({{"RunTimeReportType", std::string("warning")}}, otherKey);
    RunningRuntime second("Software\\Varlo Software Inc.\\Pellorin");
    EXPECT_EQ(CVarloRunTime::GetReportType(), rlDetail);  // a later start does not read the settings

    // The first key path is no longer a control message; the logger message after it marks
    // that the monitor has handled it.
    CVarloRunTime::SendToMailslot(kConfigKey, nullptr);
    writeMachineDword("SOFTWARE\\Varlo Software Inc.\\Logger", "Log", 1);
    ASSERT_TRUE(rereadUntil("ctrace_init", [] { return IsLoggerOn(); }));
    EXPECT_EQ(CVarloRunTime::GetReportType(), rlDetail);
    ASSERT_TRUE(rereadUntil(otherKey, [] { return CVarloRunTime::GetReportType() == rlWarning; }));
}

TEST(RuntimeLifecycle, SecondProcessRunsWithoutMonitor)
{
    testsupport::IsolatedEnvironment env;
    writeSettings({{"RunTimeReportType", std::string("error")},
                   {"RunTimeOutput", std::string("mailslot")},
                   {"TargetMailslot", std::string("\\\\.\\mailslot\\test\\child")}});
    RunningRuntime runtime;
    ASSERT_TRUE(GetRuntime()->HasMonitor());
    EXPECT_EQ(testsupport::runChild("second_engine"), 0);
}

TEST(RuntimeLifecycle, ThreadsReportWhileSettingsAreReread)
{
    testsupport::IsolatedEnvironment env;
    Listener first = Listener::mailslot("\\\\.\\mailslot\\test\\first");
    Listener second = Listener::mailslot("\\\\.\\mailslot\\test\\second");
    auto configureTarget = [](const char* slot) {
        writeSettings({{"RunTimeReportType", std::string("trace")},
                       {"RunTimeReportCategories", kGROUP_ALL},
                       {"RunTimeOutput", std::string("mailslot")},
                       {"TargetMailslot", std::string(slot)}});
    };
    configureTarget("\\\\.\\mailslot\\test\\first");
    RunningRuntime runtime;
    std::atomic<bool> done {false};
    std::vector<std::thread> reporters;
    for (int t = 0; t < 3; ++t)
        reporters.emplace_back([&] {
            while (!done.load()) {
                RuntimeTraceDetail(crGeneral1, "line");
            }
        });
    std::atomic<int> received {0};
    std::atomic<int> damaged {0};
    std::thread reader([&] {
        auto take = [&](Listener& listener, int waitMs) {
            const auto line = listener.next(waitMs);
            if (line)
                ++(*line == std::string("--\nline\n") + '\0' ? received : damaged);
            return line.has_value();
        };
        while (!done.load()) {
            take(first, 1);
            take(second, 1);
        }
        while (take(first, 0) || take(second, 0)) {
        }
    });
    for (int i = 0; i < 20; ++i) {
        configureTarget(i % 2 ? "\\\\.\\mailslot\\test\\first" : "\\\\.\\mailslot\\test\\second");
        CVarloRunTime::SendToMailslot(kConfigKey, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done = true;
    for (auto& reporter : reporters)
        reporter.join();
    reader.join();
    EXPECT_GT(received.load(), 0);
    EXPECT_EQ(damaged.load(), 0);
}
