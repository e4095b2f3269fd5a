// The per-user install of the desktop program used on its own: with a PATH and an environment
// that name no build folder, the installed desktop program scans the bundled sample without a
// display and writes its site map and HTML report set, and the installed monitor runs an
// analysis event that asks for HTML reports; both start the installed engine server on a
// private bus and load the installed components and templates. The uninstall then leaves
// nothing of it in the prefix, nor the installed engine server's registration with the bus.

#include "EventFolders.h"
#include "EventStore.h"
#include "InstallerTestFiles.h"
#include "NginxPeer.h"
#include "Patience.h"
#include "ScheduleInfo.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using installer_test::Listing;
using installer_test::RunCommand;

// The programs running from a file below the folder (their /proc/PID/exe).
std::vector<std::string> ProgramsRunningFrom(const fs::path& folder)
{
    std::vector<std::string> programs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::error_code unreadable;
        const fs::path program = fs::read_symlink(entry.path() / "exe", unreadable);
        if (!unreadable && program.string().starts_with(folder.string() + "/"))
            programs.push_back(entry.path().filename().string() + " " + program.string());
    }
    return programs;
}

// Waits until no program of the folder runs; those still running at the limit.
std::vector<std::string> AwaitNoProgramsFrom(const fs::path& folder)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60) * testsupport::kPatienceFactor;
    std::vector<std::string> running = ProgramsRunningFrom(folder);
    while (!running.empty() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        running = ProgramsRunningFrom(folder);
    }
    return running;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Stores an analysis event of the site that writes its HTML reports into the folder.
void StoreAnalysisWithReports(const std::string& name, const std::string& startPage, const fs::path& reports)
{
    ASSERT_TRUE(InitEventsFolder());
    g_eventList.push_back(std::make_unique<CScheduleInfo>());
    CScheduleInfo& event = *g_eventList.back();
    event.m_strName = name;
    event.m_nEventType = kEventAnalyzeSite;
    event.m_strSite = startPage;
    CStartupParms parameters;
    parameters.m_sStartURI = startPage;
    parameters.DeriveHomePageType();
    EXPECT_TRUE(event.m_siteSettings.StoreSettings(parameters));
    event.m_nMailRule = 0;
    event.m_bReportToFolder = 1;
    event.m_strReportFolder = reports.string();
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();
}

TEST(InstalledPrograms, TheInstalledDesktopAndMonitorScanAndReportWithoutTheBuildThenTheUninstallRemovesAll)
{
    const testsupport::IsolatedEnvironment environment;
    const fs::path root = environment.root();
    const fs::path prefix = root / "prefix";
    const fs::path work = root / "work";
    const fs::path log = root / "commands.log";
    fs::create_directories(work);

    ASSERT_EQ(RunCommand("cmake --install '" VARLO_BUILD_DIR "' --component desktop --prefix '" + prefix.string() + "'",
                         log),
              0)
        << testsupport::readFile(log);
    // What the programs need came along, and every installed file is in the prefix and listed.
    std::ifstream list(prefix / "share/varlo/installed-files.txt");
    std::vector<std::string> listed;
    for (std::string file; std::getline(list, file);)
        if (!file.empty())
            listed.push_back(file);
    for (const std::string& file : listed) {
        EXPECT_TRUE(file.starts_with(prefix.string() + "/")) << file;
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    for (const char* file : {"bin/varlo-desktop", "bin/varlo-monitor", "bin/varlo-crandle", "lib/varlo/libVaReporter.so",
                             "lib/varlo/libPomvira.so", "lib/varlo/libscanplan.so", "lib/varlo/libVSFtpInfo.so",
                             "share/varlo/template/summary.xsl", "share/varlo/template/tplsummary.htm",
                             "share/varlo/template/mail-broken-links.txt", "share/varlo/template/mail-new-pages.txt",
                             "share/systemd/user/varlo-monitor.service"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), (prefix / file).string()), listed.end()) << file;

    // The debug key that allows the desktop's unattended switches, made as tools/bootstrap does.
    ASSERT_EQ(RunCommand("'" VARLO_BUILD_DIR "/bin/varlo-debug-key'", log), 0) << testsupport::readFile(log);

    // From here on the programs know only the prefix: no build folder on PATH, no session
    // bus and no display.
    const testsupport::ScopedEnv path("PATH", (prefix / "bin").string() + ":/usr/bin:/bin");
    const testsupport::ScopedEnv home("HOME", (root / "home").string());
    const testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "");
    const testsupport::ScopedEnv noDisplay("DISPLAY", "");
    const std::string inWork = "cd '" + work.string() + "' && exec ";

    fs::copy(VARLO_SOURCE_DIR "/samples", work, fs::copy_options::recursive);
    const fs::path desktopLog = root / "desktop.log";
    EXPECT_EQ(RunCommand(inWork + "varlo-desktop -nogui -scan:site.spln -savemap:out/site.vts -report:out/report "
                                  "-type:4 -ratcodes",
                         desktopLog),
              0)
        << testsupport::readFile(desktopLog);
    const std::string desktopOutput = testsupport::readFile(desktopLog);
    EXPECT_NE(desktopOutput.find("the engine server runs on a private message bus of this run"), std::string::npos)
        << desktopOutput;
    EXPECT_GT(fs::file_size(work / "out/site.vts"), 0u);
    const fs::path report = work / "out/report";
    for (const char* page : {"summary.html", "problems.html", "broken.html", "orphans.html", "sitestats.html",
                             "images/VARLOHeader.jpg"})
        EXPECT_TRUE(fs::is_regular_file(report / page)) << page << "\n" << desktopOutput;
    if (fs::is_regular_file(report / "broken.html")) {
        EXPECT_NE(testsupport::readFile(report / "broken.html").find("missing.html"), std::string::npos);
    }

    // The monitor's analysis of the sample on a loopback web server with HTML reports, once
    // by name: 1, the sample has problems.
    loopback::NginxPeer site;
    fs::copy(work / "site", site.www(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    StoreAnalysisWithReports("sample", site.url("/index.html"), work / "monitor-report");
    const fs::path monitorLog = root / "monitor.log";
    EXPECT_EQ(RunCommand(inWork + "varlo-monitor -run:sample", monitorLog), 1) << testsupport::readFile(monitorLog);
    const std::string monitorOutput = testsupport::readFile(monitorLog);
    EXPECT_NE(monitorOutput.find(",Warning,Analyze site,sample\n"), std::string::npos) << monitorOutput;
    for (const char* page : {"summary.htm", "broken.html", "problems.html", "images/VARLOHeader.jpg"})
        EXPECT_TRUE(fs::is_regular_file(work / "monitor-report" / page))
            << page << "\n" << monitorOutput << Joined(Listing(work / "monitor-report"));

    // The private buses ended with their runs, and the engine servers with them.
    EXPECT_EQ(Joined(AwaitNoProgramsFrom(prefix)), "");

    // The installed engine server registered with the session bus: the uninstall takes that
    // back too.
    ASSERT_EQ(RunCommand(inWork + "varlo-crandle -RegServer", log), 0) << testsupport::readFile(log);
    const fs::path service = root / "data/dbus-1/services/org.varlo.Crandle.service";
    EXPECT_NE(testsupport::readFile(service).find((prefix / "bin/varlo-crandle").string()), std::string::npos);

    ASSERT_EQ(RunCommand("bash '" VARLO_SOURCE_DIR "/tools/uninstall-desktop' '" + prefix.string() + "'", log), 0)
        << testsupport::readFile(log);
    EXPECT_EQ(Listing(prefix), std::vector<std::string>{}) << testsupport::readFile(log);
    EXPECT_FALSE(fs::exists(service));
}

}  // namespace
