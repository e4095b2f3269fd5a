#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "RuntimeScope.h"
#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"

using namespace rtest;

namespace {

void configure(const char* reportType, const char* output)
{
    writeSettings({{"RunTimeEnvironment", std::string("desktop")},
                   {"RunTimeReportType", std::string(reportType)},
                   {"RunTimeReportCategories", std::uint32_t {crScoping}},
                   {"RunTimeOutput", std::string(output)},
                   {"TargetMailslot", std::string(kSinkSlot)}});
}

void scopedWork(bool fail)
{
    CRuntimeScope scope(crScoping, "scopedWork", "/src/engine/Work.cpp", 42);
    if (fail)
        throw std::runtime_error("failed");
}

}  // namespace

TEST(RuntimeScope, EntryAndExitLinesWhileTracing)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    configure("trace", "mailslot");
    RunningRuntime runtime;
    {
        CRuntimeScope scope(crScoping, "CLinkGraph::insert");
    }
    EXPECT_THROW(scopedWork(true), std::runtime_error);  // the exit line is written on unwinding too
    {
        CRuntimeScope other(crGeneral1, "outside the mask");
    }
    const auto lines = sink.drain();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("| stamped - crScoping\n"), std::string::npos);
    EXPECT_EQ(bodyOf(lines[0]), "Entering: CLinkGraph::insert");
    EXPECT_TRUE(std::regex_match(bodyOf(lines[1]), std::regex("Exiting: CLinkGraph::insert\n\tRuntime: \\d+ milliseconds")));
    EXPECT_EQ(bodyOf(lines[2]), "Entering: scopedWork\n\tFile: Work.cpp\n\tLine: 42");
    EXPECT_TRUE(std::regex_match(bodyOf(lines[3]), std::regex("Exiting: scopedWork\n\tRuntime: \\d+ milliseconds")));
}

TEST(RuntimeScope, SilentUnlessDetailTracesGoToAnOutput)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    for (auto [reportType, output] : {std::pair{"trace", "none"}, {"warning", "mailslot"}}) {
        configure(reportType, output);
        RunningRuntime runtime;
        CRuntimeScope scope(crScoping, "quiet");
        EXPECT_TRUE(sink.drain().empty()) << reportType << " " << output;
    }
}

TEST(RuntimeScope, ScopeOpenedBeforeTracingWasSwitchedOnWritesNoExitLine)
{
    testsupport::IsolatedEnvironment env;
    Listener sink = Listener::mailslot(kSinkSlot);
    configure("warning", "mailslot");
    RunningRuntime runtime;
    {
        CRuntimeScope scope(crScoping, "long call");
        configure("trace", "mailslot");
        ASSERT_TRUE(rereadUntil(kConfigKey, [] { return CVarloRunTime::GetReportType() == rlDetail; }));
    }
    EXPECT_TRUE(sink.drain().empty());
}
