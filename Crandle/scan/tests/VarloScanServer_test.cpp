// varlo-scan --engine=server: the engine server on a private bus scans a site served by a
// loopback nginx, the program reports what the server's answers give and lets the server
// store the map; a server that leaves the bus during the store ends the program with the
// reason; without a server the program says so and ends.

#include "ProgramRun.h"

#include "LoopbackPeers.h"
#include "PrivateBus.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sys/inotify.h>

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

// The line of a report that starts with label, or "".
std::string LineOf(const std::string& report, const std::string& label)
{
    const auto at = report.find("\n" + label);
    return at == std::string::npos ? std::string() : report.substr(at + 1, report.find('\n', at + 1) - at - 1);
}

// A report without its first line (which names how the scan was made).
std::string AfterFirstLine(const std::string& report)
{
    return report.substr(std::min(report.size(), report.find('\n')));
}

TEST_F(VarloScanServer, TheServerScansTheSiteAndTheProgramReportsWhatItsAnswersGive)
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
    const std::string map = (second / "server.vts").string();
    ProgramRun server(second, {start, "--workers", "2", "--engine=server", "--save-map", map});
    ASSERT_EQ(server.exitCode(), 0) << server.err();
    EXPECT_NE(server.err().find("varlo-scan: site map stored in " + map), std::string::npos) << server.err();
    const std::string report = server.out();
    EXPECT_EQ(report.substr(0, report.find('\n')).find("Scan of " + start + " through the engine server (process "),
              0u)
        << report;
    // The totals the server counts are the scan's own; the lists say why they are missing.
    for (const char* total : {"  broken links:", "  external links:", "  not checked:"})
        EXPECT_EQ(LineOf(report, total), LineOf(local, total)) << total << "\n" << report << local;
    EXPECT_NE(report.find("): completed\n(lists not shown: the engine server gives no lists of nodes over the bus "
                          "yet)\n\nBroken links (not listed)\n\nBroken anchors (not listed)\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(LineOf(report, "  pages:"), "  pages:           not known") << report;
    EXPECT_NE(report.find("\nOrphans (not known)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n  state 3, duration 00:00:"), std::string::npos) << report;
    EXPECT_EQ(NumberAfter(report, "broken links announced "), broken) << report << local;
    EXPECT_GT(NumberAfter(report, "\n  files done "), 60) << report;
    EXPECT_NE(report.find("\n  links still queued 0, addresses not yet verified 0\n"), std::string::npos) << report;
    // The in-process report is unchanged by the option's existence.
    EXPECT_EQ(local.find("engine server"), std::string::npos);

    // The map the server stored gives the whole report of the in-process scan.
    ProgramRun loaded(second, {"--load-map", map});
    ASSERT_EQ(loaded.exitCode(), 0) << loaded.err();
    EXPECT_EQ(AfterFirstLine(loaded.out()), AfterFirstLine(local));
}

TEST_F(VarloScanServer, AStartPageNotReachedAndAMapThatCannotBeStoredAreReported)
{
    ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
    const std::string closed = "http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/";
    ProgramRun refused(dir, {closed, "--quiet", "--engine", "server"});
    EXPECT_EQ(refused.exitCode(), 2) << refused.out() << refused.err();
    EXPECT_NE(refused.out().find(": could not be reached: "), std::string::npos) << refused.out();
    EXPECT_NE(refused.err().find(" could not be reached: "), std::string::npos) << refused.err();

    // The server cannot make a folder under a file: the program says so and exits 1; the
    // report still comes first.
    testsupport::TempDir site;
    testsupport::writeFile(site / "index.html", "<html><body><a href=\"gone.html\">gone</a></body></html>");
    testsupport::writeFile(site / "file", "");
    const std::string impossible = (site / "file" / "m.vts").string();
    ProgramRun unstored(dir, {(site / "index.html").string(), "--quiet", "--engine", "server", "--save-map", impossible});
    EXPECT_EQ(unstored.exitCode(), 1) << unstored.err();
    EXPECT_NE(unstored.err().find("varlo-scan: the site map could not be stored in " + impossible + ": "),
              std::string::npos)
        << unstored.err();
    EXPECT_EQ(LineOf(unstored.out(), "  broken links:"), "  broken links:    1") << unstored.out();
    EXPECT_FALSE(std::filesystem::exists(impossible));
}

// The process that owns a bus name, 0 while none does.
std::uint32_t OwnerOf(sdbus::IProxy& bus, const std::string& name)
{
    std::uint32_t pid = 0;
    try {
        bus.callMethod("GetConnectionUnixProcessID").onInterface("org.freedesktop.DBus").withArguments(name).storeResultsTo(pid);
    } catch (const sdbus::Error&) {
        return 0;
    }
    return pid;
}

// The name of the next file made in the folder watched by inotify whose name starts with
// prefix; "" when none came within the limit.
std::string NextFileMade(int inotify, const std::string& prefix, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready {inotify, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return {};
        const ssize_t length = ::read(inotify, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            if (name.starts_with(prefix))
                return name;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Stops the process and waits until it is stopped: a SIGSTOP may take a moment to land on a
// process running on another processor.
bool Freeze(pid_t pid)
{
    ::kill(pid, SIGSTOP);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(VarloScanServer, AServerThatLeavesTheBusDuringAStoreEndsTheProgramWithTheReason)
{
    scantest::ServedSite served(10000);
    ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
    auto connection = sdbus::createSessionBusConnection();
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    testsupport::TempDir maps;
    const std::string map = (maps / "m.vts").string();

    // The server is frozen as soon as its temporary file of the map appears and killed
    // once the file shows the store unfinished; a run whose store ended first proves
    // nothing and is made again.
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, maps.path().c_str(), IN_CREATE), 0);
        ProgramRun scan(dir, {served.peer.url("/index.html"), "--workers", "8", "--quiet", "--engine=server",
                              "--save-map", map});
        std::uint32_t server = 0;
        const auto deadline = std::chrono::steady_clock::now() + scantest::kProgramPatience;
        while (!(server = OwnerOf(*bus, "org.varlo.Crandle")) && scan.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(server, 0u) << scan.err();
        // The 10,000-page scan comes before the store: on a loaded machine it takes minutes.
        const std::string temporary = NextFileMade(watch, ".m.vts.", 4 * scantest::kProgramPatience);
        ::close(watch);
        ASSERT_NE(temporary, "") << scan.err();
        ASSERT_TRUE(Freeze(static_cast<pid_t>(server)));
        const bool storing = std::filesystem::exists(maps / temporary) && !std::filesystem::exists(map);
        ::kill(static_cast<pid_t>(server), SIGKILL);
        if (!storing) {
            scan.exitCode();
            std::filesystem::remove(map);
            continue;
        }
        // The program notices the server's name gone instead of waiting for the store's event.
        EXPECT_EQ(scan.exitCode(), 1) << scan.err();
        EXPECT_NE(scan.err().find("varlo-scan: the site map could not be stored in " + map +
                                  ": the engine server went away while it stored the file"),
                  std::string::npos)
            << scan.err();
        EXPECT_NE(LineOf(scan.out(), "  broken links:"), "") << scan.out();
        EXPECT_FALSE(std::filesystem::exists(map));
        return;
    }
    FAIL() << "no store lasted long enough to stop the server inside it";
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
