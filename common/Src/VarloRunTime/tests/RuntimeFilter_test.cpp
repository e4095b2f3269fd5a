// Which messages reach the output, by report type, environment, level and category.

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <unistd.h>

#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"
#include "registry/Registry.h"

using namespace rtest;

namespace {

// Reports one message of each level (category -1) and returns the levels that arrived.
std::string levelsThatArrive(Listener& sink)
{
    RuntimeFatal("m");
    RuntimeError("m");
    RuntimeWarning(kGROUP_ALL, "m");
    RuntimeTrace(kGROUP_ALL, "m");
    RuntimeTraceDetail(kGROUP_ALL, "m");
    std::string levels;
    for (const auto& line : sink.drain()) {
        if (line.rfind("--\n", 0) == 0)
            levels += '4';
        else
            for (auto [name, digit] : {std::pair{"| fatal -", '0'}, {"| error -", '1'}, {"| warning -", '2'}, {"| stamped -", '3'}})
                if (line.find(name) != std::string::npos)
                    levels += digit;
    }
    return levels;
}

class RecordedBoxes {
public:
    RecordedBoxes()
    {
        m_previous = platform::framework::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned flags) {
            boxes.push_back(text + "|" + caption + "|" + std::to_string(flags));
            return 0;
        });
    }
    ~RecordedBoxes() { platform::framework::SetMessageBoxHandler(m_previous); }
    std::vector<std::string> boxes;

private:
    platform::framework::MessageBoxHandler m_previous;
};

}  // namespace

TEST(RuntimeFilter, LevelsReportedByReportTypeAndEnvironment)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    const struct {
        const char* reportType;  // null: value missing
        const char* environment;
        std::uint32_t errorAsWarning;
        const char* levels;
    } cases[] = {
        {"fatal", "desktop", 0, "0"},
        {"fatal", "server", 0, "01"},
        {nullptr, "desktop", 0, "0"},
        {nullptr, "server", 0, "01"},
        {"error", "desktop", 0, "01"},
        {"ERROR", "server", 0, "01"},
        {"anything", "desktop", 0, "01"},
        {"warning", "desktop", 0, "012"},
        {"Warning", "server", 0, "012"},
        {"trace", "desktop", 0, "01234"},
        {"TRACE", "server", 0, "01234"},
        {"stamped", "desktop", 0, "01"},  // level 3 cannot be configured
        // Errors become warnings: filtered out under "error", shown as warnings above it.
        {"error", "desktop", 1, "0"},
        {"warning", "desktop", 1, "022"},
        {"trace", "server", 1, "02234"},
    };
    for (const auto& c : cases) {
        std::vector<Setting> settings {{"RunTimeEnvironment", std::string(c.environment)},
                                       {"RunTimeOutput", std::string("mailslot")},
                                       {"TargetMailslot", std::string(kSinkSlot)},
                                       {"RunTimeReportCategories", std::uint32_t {0}},
                                       {"TreatErrorAsWarning", c.errorAsWarning}};
        if (c.reportType)
            settings.push_back({"RunTimeReportType", std::string(c.reportType)});
        writeSettings(settings);
        RecordedBoxes boxes;
        RunningRuntime runtime;
        EXPECT_EQ(levelsThatArrive(sink), c.levels)
            << (c.reportType ? c.reportType : "(missing)") << " " << c.environment << " " << c.errorAsWarning;
    }
}

TEST(RuntimeFilter, CategoriesPassWhenTheyShareABitWithTheMask)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    const struct {
        std::optional<std::uint32_t> mask;  // nullopt: value missing
        std::uint32_t category;
        bool passes;
    } cases[] = {
        {std::nullopt, crScoping, false}, {std::nullopt, kGROUP_ALL, true}, {0x4, crGeneral2, true},
        {0x4, crScoping, false},          {0x4, 0x6, true},                 {0x4, kGROUP_ALL, true},
        {0x8000, crG16, true},            {0x0, 0x0, false},                {kGROUP_ALL, crMemDelete, true},
    };
    for (const auto& c : cases) {
        std::vector<Setting> settings {{"RunTimeEnvironment", std::string("desktop")},
                                       {"RunTimeReportType", std::string("trace")},
                                       {"RunTimeOutput", std::string("mailslot")},
                                       {"TargetMailslot", std::string(kSinkSlot)}};
        if (c.mask)
            settings.push_back({"RunTimeReportCategories", *c.mask});
        writeSettings(settings);
        RunningRuntime runtime;
        RuntimeWarning(c.category, "w");
        RuntimeTrace(c.category, "t");
        RuntimeTraceDetail(c.category, "d");
        GetRuntime()->Trace(c.category, "member");
        EXPECT_EQ(sink.drain().size(), c.passes ? 4u : 0u) << std::hex << c.category;
        EXPECT_EQ(RuntimeWouldReport(rlStamped, c.category), c.passes);
    }
}

TEST(RuntimeFilter, GeneralTraceNeedsTheFirstCategoryBit)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    for (std::uint32_t mask : {0x1u, 0x2u}) {
        writeSettings({{"RunTimeReportType", std::string("trace")},
                       {"RunTimeOutput", std::string("mailslot")},
                       {"TargetMailslot", std::string(kSinkSlot)},
                       {"RunTimeReportCategories", mask}});
        RunningRuntime runtime;
        RuntimeTraceGeneral("general %d", 1);
        const auto lines = sink.drain();
        if (mask == 0x1) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], std::string("--\ngeneral 1\n") + '\0');
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(RuntimeFilter, NothingIsFormattedWhenOutputIsNone)
{
    testsupport::IsolatedEnvironment env;
    writeSettings({{"RunTimeReportType", std::string("trace")}, {"RunTimeReportCategories", kGROUP_ALL}});
    RunningRuntime runtime;
    EXPECT_EQ(CVarloRunTime::GetOutputKind(), roNone);
    EXPECT_FALSE(RuntimeWouldReport(rlStamped, kGROUP_ALL));
    // A format argument that would crash if formatted shows the message is dropped before.
    RuntimeTrace(kGROUP_ALL, "%s", reinterpret_cast<const char*>(1));
    RuntimeWarning(kGROUP_ALL, "%s", reinterpret_cast<const char*>(1));
}

TEST(RuntimeFilter, FatalMessagesOpenABoxOnTheDesktopOnly)
{
    testsupport::IsolatedEnvironment env;
    for (const char* environment : {"desktop", "server"}) {
        writeSettings({{"RunTimeEnvironment", std::string(environment)}});
        RecordedBoxes boxes;
        RunningRuntime runtime;
        RuntimeFatal("disk %s failed", "C");
        RuntimeError("not boxed");
        if (std::string(environment) == "desktop") {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0], "disk C failed|VARLO RunTime Fatal Error! |" +
                                          std::to_string(platform::framework::MB_OK | platform::framework::MB_ICONERROR));
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST(RuntimeFilter, MissingKeyGivesServerDefaultsAndIsCreated)
{
    testsupport::IsolatedEnvironment env;
    {
        RunningRuntime runtime(kComponent, "");
        EXPECT_TRUE(CVarloRunTime::IsServer());
        EXPECT_EQ(CVarloRunTime::GetReportType(), rlError);
        EXPECT_EQ(CVarloRunTime::GetCategoryMask(), 0u);
        EXPECT_EQ(CVarloRunTime::GetOutputKind(), roNone);
    }
    std::unique_ptr<platform::registry::Key> key;
    EXPECT_EQ(platform::registry::Key::open(platform::registry::Root::LocalMachine, kConfigKey,
                                            platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    // Before any start and after the last stop: server, report type 1, all categories.
    EXPECT_TRUE(CVarloRunTime::IsServer());
    EXPECT_EQ(CVarloRunTime::GetReportType(), rlError);
    EXPECT_EQ(CVarloRunTime::GetCategoryMask(), kGROUP_ALL);
}

TEST(RuntimeFilter, OverlongTextSettingsCountAsMissing)
{
    testsupport::IsolatedEnvironment env;
    writeSettings({{"RunTimeEnvironment", std::string("desktop")},
                   {"RunTimeReportType", std::string("tracetrace")},  // 10 characters: missing, so "fatal"
                   {"RunTimeOutput", std::string("mailslot")},
                   {"TargetMailslot", std::string(261, 'x')}});
    RunningRuntime runtime;
    EXPECT_EQ(CVarloRunTime::GetReportType(), rlFatal);
    Listener sink = Listener::mailslot("\\\\*\\mailslot\\cvrmgr");  // the default target
    RecordedBoxes boxes;
    RuntimeFatal("to the default");
    const auto line = sink.next();
    ASSERT_TRUE(line);
    EXPECT_EQ(bodyOf(*line), "to the default");
}
