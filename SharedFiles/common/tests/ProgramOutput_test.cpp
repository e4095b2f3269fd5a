#include <gtest/gtest.h>

#include "ProgramOutput.h"

#include <chrono>

using namespace std::chrono_literals;

TEST(ProgramOutput, CollectsStandardOutputWithArgumentsPassedWhole)
{
    std::string output;
    ASSERT_TRUE(ReadProgramOutput("printf", {"%s|%s\n", "two words", "$HOME;*"}, output, 5s));
    EXPECT_EQ(output, "two words|$HOME;*\n");
}

TEST(ProgramOutput, FailsOnNonZeroExitMissingProgramAndTimeLimit)
{
    std::string output;
    EXPECT_FALSE(ReadProgramOutput("sh", {"-c", "echo partial; echo hidden >&2; exit 3"}, output, 5s));
    EXPECT_EQ(output, "partial\n");  // standard error is not collected
    EXPECT_FALSE(ReadProgramOutput("varlo-no-such-program", {}, output, 5s));
    EXPECT_EQ(output, "");

    // A program that never ends, with or without its output open, is killed at the limit.
    for (const char* script : {"echo started; exec sleep 30", "exec sleep 30 >/dev/null"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ReadProgramOutput("sh", {"-c", script}, output, 300ms)) << script;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << script;
    }
}
