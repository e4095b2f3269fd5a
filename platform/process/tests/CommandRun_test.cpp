// Commands run to their end: the environment given, the input, the first error line, a
// program the command leaves running in the background, a limit and a stop.

#include <gtest/gtest.h>

#include "process/CommandRun.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace platform::process;
using namespace std::chrono_literals;

TEST(CommandRun, EnvironmentInputAndTheFirstErrorLine)
{
    setenv("VARLO_RUN_KEPT", "kept", 1);
    setenv("VARLO_RUN_REPLACED", "old", 1);
    CommandRunOptions options;
    options.environment = {{"VARLO_RUN_REPLACED", "new"}, {"VARLO_RUN_ADDED", "a b;c"}};
    options.input = "line one\nline two\n";
    const CommandRunResult result = RunCommand(
        {"/bin/sh", "-c", "echo \"$VARLO_RUN_KEPT $VARLO_RUN_REPLACED $VARLO_RUN_ADDED\"; cat; printf '\\n  \\nfirst problem\\nsecond\\n' >&2; exit 3"},
        options);
    EXPECT_EQ(result.startError, 0);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.output, "kept new a b;c\nline one\nline two\n");
    EXPECT_EQ(result.FirstErrorLine(), "first problem");

    const CommandRunResult missing = RunCommand({"/nonexistent/connect"}, {});
    EXPECT_NE(missing.startError, 0);
    EXPECT_FALSE(missing.exitCode);
}

TEST(CommandRun, AProgramLeftRunningDoesNotHoldTheRunAndTheLimitEndsAHang)
{
    // The link daemon a connect script starts keeps its output open and runs on.
    const auto begin = std::chrono::steady_clock::now();
    const CommandRunResult daemon = RunCommand({"/bin/sh", "-c", "sleep 3 & echo up; exit 0"}, {});
    EXPECT_TRUE(daemon.Succeeded());
    EXPECT_EQ(daemon.output, "up\n");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s);

    CommandRunOptions limited;
    limited.limit = 300ms;
    const CommandRunResult hung = RunCommand({"/bin/sh", "-c", "echo waiting >&2; trap '' TERM; while :; do sleep 1; done"}, limited);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_FALSE(hung.exitCode);
    EXPECT_EQ(hung.FirstErrorLine(), "waiting");

    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    const CommandRunResult stopped = RunCommand({"/bin/sh", "-c", "while :; do sleep 1; done"}, {}, stop.get_token());
    stopper.join();
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.Succeeded());
}
