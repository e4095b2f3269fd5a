// The lines and blocks the runtime writes, byte for byte.

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <unistd.h>

#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "ipc/LocalNames.h"

using namespace rtest;

namespace {

const std::string kModule = "varlo_common_VarloRunTime_tests";

std::string escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\-])"), R"(\$&)");
}

std::string headerPattern(const std::string& label, const char* level, const char* category)
{
    return "-cvr-\n" + escaped(label) + "\tPID: " + std::to_string(getpid()) +
           R"(\t\tTID:\d+\t\t\d{1,2}-\d{1,2}-\d{4} \d{2}:\d{2}:\d{2}\.\d{3} \| )" + level + " - " + category + "\n";
}

void configure(const char* output, const char* environment = "desktop", const char* window = nullptr)
{
    std::vector<Setting> settings {{"RunTimeEnvironment", std::string(environment)},
                                   {"RunTimeReportType", std::string("trace")},
                                   {"RunTimeReportCategories", kGROUP_ALL},
                                   {"RunTimeOutput", std::string(output)},
                                   {"TargetMailslot", std::string(kSinkSlot)}};
    if (window)
        settings.push_back({"RunTimeLogWindow", std::string(window)});
    writeSettings(settings);
}

}  // namespace

TEST(RuntimeLine, CategoryAndLevelNames)
{
    const struct {
        std::uint32_t category;
        const char* name;
    } cases[] = {
        {0x1, "crGeneral1"},  {0x2, "crScoping"},    {0x8, "crSerialization"}, {0x800, "crMemDelete"},
        {0x1000, "crG13"},    {0x8000, "crG16"},     {0x8001, "crGeneral1"},   {0x80000000u, "crG32"},
        {0, "crG32"},         {kGROUP_ALL, "kGROUP_ALL"}, {0x30, "crThreadControl"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetCategoryName(c.category), c.name) << std::hex << c.category;
    EXPECT_STREQ(GetLevelName(rlFatal), "fatal");
    EXPECT_STREQ(GetLevelName(rlError), "error");
    EXPECT_STREQ(GetLevelName(rlWarning), "warning");
    EXPECT_STREQ(GetLevelName(rlStamped), "stamped");
}

TEST(RuntimeLine, MailslotLinesCarryHeaderTextAndTerminator)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    configure("mailslot");
    RunningRuntime runtime;
    const std::string label = CVarloRunTime::GetComputerNameText() + " - " + kModule;

    RuntimeWarning(crGeneral2 | crSerialization, "disk %d is %s", 3, "full");
    RuntimeError("broken");
    RuntimeTraceDetail(crScoping, "detail");
    GetRuntime()->Report(rlStamped, 0x8001, "direct");

    const auto lines = sink.drain();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(headerPattern(label, "warning", "crGeneral2") + "disk 3 is full\n" + '\0')))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(headerPattern(label, "error", "kGROUP_ALL") + "broken\n" + '\0')));
    EXPECT_EQ(lines[2], std::string("--\ndetail\n") + '\0');
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(headerPattern(label, "stamped", "crGeneral1") + "direct\n" + '\0')));
}

TEST(RuntimeLine, MessagesAreCutToTheirBuffers)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    const std::string longText(5000, 'x');
    for (const char* environment : {"desktop", "server"}) {
        configure("mailslot", environment);
        RunningRuntime runtime;
        RuntimeTrace(crGeneral1, "%s", longText.c_str());
        RuntimeTraceDetail(crGeneral1, "%s", longText.c_str());
        const auto lines = sink.drain();
        ASSERT_EQ(lines.size(), 2u);
        if (std::string(environment) == "desktop") {
            // The message is cut at 4095 characters; the line buffer of 4352 bytes holds it.
            EXPECT_EQ(bodyOf(lines[0]), longText.substr(0, 4095));
            EXPECT_EQ(lines[1], "--\n" + longText.substr(0, 4095) + "\n" + '\0');
        } else {
            // The line buffer of 4096 bytes cuts the line itself, "\n" included.
            EXPECT_EQ(lines[0].size(), 4096u);
            EXPECT_EQ(lines[1], "--\n" + longText.substr(0, 4092) + '\0');
        }
    }
}

TEST(RuntimeLine, LoggerOutputSendsWholeLineBuffers)
{
    testsupport::IsolatedEnvironment env;
    for (const char* environment : {"desktop", "server"}) {
        configure("logger", environment, "Trace Window");
        Listener window = Listener::window("trace window");
        RunningRuntime runtime;
        RuntimeTrace(crScoping, "to the window");
        const auto block = window.next();
        ASSERT_TRUE(block);
        const std::size_t size = std::string(environment) == "desktop" ? 4352 : 4096;
        ASSERT_EQ(block->size(), size);
        const std::string line = block->substr(0, block->find('\0'));
        EXPECT_TRUE(std::regex_match(line, std::regex(headerPattern(kModule, "stamped", "crScoping") + "to the window\n")));
        EXPECT_EQ(block->find_first_not_of('\0', line.size()), std::string::npos);
    }
}

TEST(RuntimeLine, LoggerWindowOpenedLaterReceivesLinesOnceFound)
{
    testsupport::IsolatedEnvironment env;
    configure("logger");
    RunningRuntime runtime;
    RuntimeTrace(crScoping, "dropped");
    Listener window = Listener::window("CVR Manager");
    RuntimeTrace(crScoping, "found");
    const auto block = window.next();
    ASSERT_TRUE(block);
    EXPECT_EQ(bodyOf(*block), "found");
    EXPECT_FALSE(window.next());
}

TEST(RuntimeLine, DebuggerOutputGoesToStandardError)
{
    testsupport::IsolatedEnvironment env;
    configure("debugger");
    RunningRuntime runtime;
    testing::internal::CaptureStderr();
    RuntimeTraceDetail(crScoping, "on stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--\non stderr\n");
}

TEST(RuntimeLine, SecretsAreRedactedBeforeOutput)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    configure("mailslot");
    RunningRuntime runtime;
    RuntimeTraceDetail(crGeneral1, "fetch %s", "http://bob:s3cret@example.com/a?b");
    const auto line = sink.next();
    ASSERT_TRUE(line);
    EXPECT_EQ(bodyOf(*line), "fetch http://example.com/a?b");
}

TEST(RuntimeLine, SystemErrorTexts)
{
    testsupport::IsolatedEnvironment env;
    char buffer[128];
    std::uint32_t size = sizeof buffer;
    EXPECT_TRUE(GetSystemErrorText(ENOENT, buffer, size));
    EXPECT_STREQ(buffer, "No such file or directory");

    size = 5;
    EXPECT_FALSE(GetSystemErrorText(ENOENT, buffer, size));
    EXPECT_STREQ(buffer, "No s");
    EXPECT_EQ(size, 26u);

    size = sizeof buffer;
    EXPECT_TRUE(GetSystemErrorText(123456, buffer, size));
    EXPECT_STREQ(buffer, "Error (No name): 123456");
    EXPECT_EQ(size, 0u);

    Listener sink = Listener::mailslot(kSinkSlot);
    configure("mailslot");
    RunningRuntime runtime;
    GetRuntime()->ReportSystemError(rlWarning, crGeneral2, ENOENT);
    const auto line = sink.next();
    ASSERT_TRUE(line);
    EXPECT_EQ(bodyOf(*line), "Error code: 2\nNo such file or directory");
    size = sizeof buffer;
    GetSystemErrorText(123456, buffer, size);
    const auto warning = sink.next();
    ASSERT_TRUE(warning);
    EXPECT_EQ(bodyOf(*warning), "FormatMessage() failed: " + std::to_string(EINVAL) + "\n");
}

TEST(RuntimeLine, WideTextConversion)
{
    char16_t buffer[16];
    EXPECT_EQ(ToWideText(buffer, sizeof buffer, "abc"), 0);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(ToWideText(buffer, sizeof buffer, "\xc3\xa9\xf0\x9f\x98\x80"), 0);  // e-acute and an emoji
    EXPECT_EQ(std::u16string(buffer), u"\u00e9\U0001F600");
    EXPECT_EQ(ToWideText(buffer, 7, "abc"), 8);
    EXPECT_EQ(ToWideText(buffer, 8, "abc"), 0);
    EXPECT_EQ(ToWideText(buffer, sizeof buffer, "\xc3"), -1);          // cut sequence
    EXPECT_EQ(ToWideText(buffer, sizeof buffer, "\xc0\xaf"), -1);      // overlong form
    EXPECT_EQ(ToWideText(buffer, sizeof buffer, "\xed\xa0\x80"), -1);  // surrogate
    EXPECT_EQ(ToWideText(nullptr, 16, "a"), -1);
    EXPECT_EQ(ToWideText(buffer, sizeof buffer, nullptr), -1);
}

TEST(RuntimeLine, ComputerNames)
{
    testsupport::IsolatedEnvironment env;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string full = host;
    EXPECT_EQ(CVarloRunTime::GetComputerNameText(), full.empty() ? "Unknown" : full.substr(0, full.find('.')));
    const std::size_t dot = full.find('.');
    EXPECT_EQ(CVarloRunTime::GetDomainNameText(), dot == std::string::npos ? "Unknown" : full.substr(dot + 1));
}
