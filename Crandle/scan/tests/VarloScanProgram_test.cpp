// The varlo-scan program itself: its report on the sample site (as a folder and served by
// nginx), its exit codes, and Ctrl-C in the middle of a scan.

#include "FixtureSite.h"
#include "ProgramRun.h"
#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using scantest::ProgramRun;

// The lines of a report section: those after "title (" up to the next empty line.
std::vector<std::string> sectionOf(const std::string& report, const std::string& title)
{
    std::vector<std::string> lines;
    const auto start = report.find("\n" + title + " (");
    if (start == std::string::npos)
        return lines;
    auto position = report.find('\n', start + 1) + 1;
    while (position < report.size() && report[position] != '\n') {
        const auto end = report.find('\n', position);
        lines.push_back(report.substr(position, end - position));
        position = end + 1;
    }
    return lines;
}

class VarloScanProgram : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
};

TEST_F(VarloScanProgram, TheSampleSiteFolderIsReportedWithItsFaults)
{
    ProgramRun run(dir, {VARLO_SAMPLE_SITE_DIR, "--quiet"});
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.exitCode(), 0) << run.err();
    const std::string report = run.out();
    const std::string site = "file://" + std::filesystem::canonical(VARLO_SAMPLE_SITE_DIR).string();
    EXPECT_NE(report.find(": completed\n"), std::string::npos) << report;
    EXPECT_EQ(sectionOf(report, "Pages").size(), 10u) << report;
    EXPECT_EQ(sectionOf(report, "Files"),
              (std::vector<std::string> {"  " + site + "/img/logo.gif", "  " + site + "/img/team.gif"}));
    const std::vector<std::string> broken = sectionOf(report, "Broken links");
    ASSERT_EQ(broken.size(), 2u) << report;
    EXPECT_EQ(broken[0].rfind("  " + site + "/missing.html", 0), 0u) << broken[0];
    EXPECT_EQ(broken[1], "      linked from " + site + "/index.html");
    EXPECT_EQ(sectionOf(report, "Broken anchors"),
              (std::vector<std::string> {"  " + site + "/product-a.html#price",
                                         "      linked from " + site + "/product-b.html"}));
    EXPECT_EQ(sectionOf(report, "Orphans"), (std::vector<std::string> {"  " + site + "/orphan.html"}));
    EXPECT_TRUE(run.err().empty()) << run.err();
}

TEST_F(VarloScanProgram, TheSampleSiteServedByNginxGivesTheStatusOfItsBrokenLink)
{
    loopback::NginxPeer::Options options;
    options.root = VARLO_SAMPLE_SITE_DIR;
    loopback::NginxPeer peer(options);
    ProgramRun run(dir, {peer.url("/index.html"), "--workers", "3"});
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.exitCode(), 0) << run.err();
    const std::string report = run.out();
    EXPECT_EQ(sectionOf(report, "Pages").size(), 9u) << report;  // the orphan is not reached
    const std::vector<std::string> broken = sectionOf(report, "Broken links");
    ASSERT_EQ(broken.size(), 2u) << report;
    EXPECT_EQ(broken[0], "  " + peer.url("/missing.html") + "  [404]");
    EXPECT_EQ(sectionOf(report, "Broken anchors").size(), 2u) << report;
    EXPECT_NE(report.find("  broken links:    1\n"), std::string::npos) << report;
}

TEST_F(VarloScanProgram, ExitCodesOfBadArgumentsAndOfALostConnection)
{
    {
        ProgramRun run(dir, {"--workers", "3"});
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_NE(run.err().find("usage: varlo-scan"), std::string::npos) << run.err();
        EXPECT_TRUE(run.out().empty());
    }
    {
        ProgramRun run(dir, {(dir / "no-such-folder").string()});
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_NE(run.err().find("no such file or folder"), std::string::npos) << run.err();
    }
    {
        ProgramRun run(dir, {"http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/", "--quiet",
                             "--workers", "1"});
        EXPECT_EQ(run.exitCode(), 2) << run.err();
        EXPECT_NE(run.out().find("connection to the site was lost"), std::string::npos) << run.out();
    }
    {
        // With several workers only one is refused, so the crawl ends as if complete: the
        // program still reports the unreachable site as a failure.
        ProgramRun run(dir, {"http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/", "--quiet",
                             "--workers", "4"});
        EXPECT_EQ(run.exitCode(), 2) << run.err();
        EXPECT_NE(run.out().find("the start page could not be fetched"), std::string::npos) << run.out();
    }
}

TEST_F(VarloScanProgram, CtrlCStopsTheScanAndStillReports)
{
    scantest::ServedSite served(3000);
    loopback::NginxPeer& peer = served.peer;

    ProgramRun run(dir, {peer.url("/index.html"), "--workers", "1"});
    ASSERT_TRUE(run.started());
    // Interrupt once the crawl is under way.
    const auto deadline = std::chrono::steady_clock::now() + scantest::kProgramPatience;
    while (peer.accessLog().size() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(peer.accessLog().size(), 20u) << "the scan did not get going";
    run.interrupt();
    EXPECT_EQ(run.exitCode(), 2) << run.err();
    const std::string report = run.out();
    EXPECT_NE(report.find(": stopped\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nTotals\n"), std::string::npos) << report;
    EXPECT_GE(sectionOf(report, "Pages").size(), 1u);
    EXPECT_LT(sectionOf(report, "Pages").size(), served.site.facts().pages.size());
    EXPECT_NE(run.err().find("scan stopped"), std::string::npos) << run.err();
}

}  // namespace
