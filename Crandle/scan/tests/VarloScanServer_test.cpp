// varlo-scan --engine=server: the engine server on a private bus scans a site served by a
// loopback nginx and the program reports what the server tells; without a server the
// program says so and ends.

#include "ProgramRun.h"

#include "PrivateBus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace {

using scantest::ProgramRun;

class VarloScanServer : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir dir;
};

// The number right after the pattern label in a report, or -1.
int NumberAfter(const std::string& report, const std::string& label)
{
    std::smatch match;
    if (!std::regex_search(report, match, std::regex(label + "(-?[0-9]+)")))
        return -1;
    return std::stoi(match[1]);
}

TEST_F(VarloScanServer, TheServerScansTheSiteAndTheProgramReportsWhatItTells)
{
    scantest::ServedSite served(60);
    ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
    const std::string start = served.peer.url("/index.html");

    ProgramRun inProcess(dir, {start, "--workers", "2", "--quiet"});
    ASSERT_EQ(inProcess.exitCode(), 0) << inProcess.err();
    const std::string local = inProcess.out();
    const int broken = NumberAfter(local, "\nBroken links \\(");
    ASSERT_GT(broken, 0) << local;

    testsupport::TempDir second;
    ProgramRun server(second, {start, "--workers", "2", "--engine=server"});
    ASSERT_EQ(server.exitCode(), 0) << server.err();
    const std::string report = server.out();
    EXPECT_NE(report.find("Scan of " + start + " through the engine server (process "), std::string::npos) << report;
    EXPECT_NE(report.find("): completed\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nState 3, duration 00:00:"), std::string::npos) << report;
    EXPECT_EQ(NumberAfter(report, "\nBroken links "), broken) << report << local;
    EXPECT_GT(NumberAfter(report, "\nFiles done "), 60) << report;
    EXPECT_NE(report.find("Links still queued 0, addresses not yet verified 0\n"), std::string::npos) << report;
    // The in-process report is unchanged by the option's existence.
    EXPECT_EQ(local.find("engine server"), std::string::npos);
}

TEST_F(VarloScanServer, WithoutARegisteredServerTheProgramSaysSoAndEnds)
{
    scantest::ServedSite served(3);
    ProgramRun run(dir, {served.peer.url("/index.html"), "--engine", "server"});
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_NE(run.err().find("varlo-scan: no engine server is reachable on the session bus"), std::string::npos)
        << run.err();
    EXPECT_EQ(run.out(), "");

    ProgramRun wrong(dir, {served.peer.url("/index.html"), "--engine=remote"});
    EXPECT_EQ(wrong.exitCode(), 1);
    EXPECT_NE(wrong.err().find("--engine takes \"server\" or \"in-process\""), std::string::npos) << wrong.err();
}

}  // namespace
