#include <gtest/gtest.h>

#include <regex>
#include <unistd.h>

#include "Logger.h"
#include "LoggerScope.h"
#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"

using namespace rtest;

namespace {

constexpr const char* kLoggerKey = "SOFTWARE\\Varlo Software Inc.\\Logger";

std::string ctraceBody(const std::string& block)
{
    const std::string text = block.substr(0, block.find('\0'));
    const std::size_t start = text.find("\r\n", 10) + 2;
    return text.substr(start, text.size() - start - 2);
}

}  // namespace

TEST(Logger, SettingsComeFromTheMachineKey)
{
    testsupport::IsolatedEnvironment env;
    LoadLoggerSettings();  // key missing: off, default title
    EXPECT_FALSE(IsLoggerOn());
    EXPECT_EQ(GetLoggerWindowTitle(), "VARLO Runtime Log");

    writeSettings({{"Log", std::uint32_t {1}}, {"Window", std::string("My Log")}}, kLoggerKey);
    LoadLoggerSettings();
    EXPECT_TRUE(IsLoggerOn());
    EXPECT_EQ(GetLoggerWindowTitle(), "My Log");

    // A title of 256 bytes does not fit and counts as missing.
    writeSettings({{"Log", std::uint32_t {0}}, {"Window", std::string(256, 't')}}, kLoggerKey);
    LoadLoggerSettings();
    EXPECT_FALSE(IsLoggerOn());
    EXPECT_EQ(GetLoggerWindowTitle(), "VARLO Runtime Log");

    SetLoggerOn(true);
    EXPECT_TRUE(IsLoggerOn());
    EXPECT_EQ(readDword(true, kLoggerKey, "Log"), 1u);
    EXPECT_EQ(readDword(false, "SOFTWARE\\VARLO", "Log"), 1u);
    SetLoggerOn(false);
    EXPECT_EQ(readDword(true, kLoggerKey, "Log"), 0u);
    EXPECT_EQ(readDword(false, "SOFTWARE\\VARLO", "Log"), 0u);
}

TEST(Logger, TracesArriveAsCtraceBlocks)
{
    testsupport::IsolatedEnvironment env;
    writeSettings({{"Log", std::uint32_t {1}}}, kLoggerKey);
    LoadLoggerSettings();
    RunningRuntime runtime;
    EXPECT_EQ(SendToLoggerWindow("nobody listens"), 0);

    Listener window = Listener::window("VARLO Runtime Log");
    EXPECT_TRUE(LoggerTrace("value %d", 7));
    LoggerTrace("%s", std::string(5000, 'y').c_str());
    const auto blocks = window.drain();
    ASSERT_EQ(blocks.size(), 2u);
    for (const auto& block : blocks) {
        EXPECT_EQ(block.size(), 4096u);
        EXPECT_EQ(block[4095], '\0');
    }
    const std::string header = "-ctrace-\r\nvarlo_common_VarloRunTime_tests\tPID: " + std::to_string(getpid()) +
                               R"(\t\tTID:\d+\t\t\d{1,2}-\d{1,2}-\d{4} \d{2}:\d{2}:\d{2}\.\d{3}\r\n)";
    const std::string first = blocks[0].substr(0, blocks[0].find('\0'));
    EXPECT_TRUE(std::regex_match(first, std::regex(header + "value 7\r\n"))) << first;
    EXPECT_EQ(blocks[0].find_first_not_of('\0', first.size()), std::string::npos);
    // The long message fills the block up to its last byte, cut without the final line end.
    const std::string second = blocks[1].substr(0, blocks[1].find('\0'));
    EXPECT_EQ(second.size(), 4095u);
    EXPECT_EQ(second.substr(second.size() - 10), std::string(10, 'y'));

    SetLoggerOn(false);
    EXPECT_FALSE(LoggerTrace("off"));
    EXPECT_FALSE(window.next());
}

TEST(Logger, SendingToAWindowNeedsTheRuntime)
{
    testsupport::IsolatedEnvironment env;
    Listener window = Listener::window("VARLO Runtime Log");
    LoadLoggerSettings();
    EXPECT_THROW(SendToLoggerWindow("no runtime"), CVarloRunTime::CRuntimeException);
    RunningRuntime runtime;
    EXPECT_EQ(SendToLoggerWindow("with runtime"), 1);
    const auto block = window.next();
    ASSERT_TRUE(block);
    EXPECT_EQ(ctraceBody(*block), "with runtime");
}

TEST(Logger, ScopesTraceAndForceTheSwitch)
{
    testsupport::IsolatedEnvironment env;
    LoadLoggerSettings();
    RunningRuntime runtime;
    Listener window = Listener::window("VARLO Runtime Log");
    {
        CLoggerScope quiet("not written");  // logger off
    }
    EXPECT_FALSE(window.next());
    {
        CLoggerScope force;
        EXPECT_TRUE(IsLoggerOn());
        {
            CLoggerScope scope("CSiteManager::initialize");
        }
        CLoggerScope nested;  // the logger is already on: left on at its end
    }
    EXPECT_FALSE(IsLoggerOn());
    const auto blocks = window.drain();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(ctraceBody(blocks[0]), "Entering: CSiteManager::initialize");
    EXPECT_EQ(ctraceBody(blocks[1]), "Exiting: CSiteManager::initialize");

    SetLoggerOn(true);
    {
        CLoggerScope force;
    }
    EXPECT_TRUE(IsLoggerOn());
    SetLoggerOn(false);
}
