// The controller on a private bus, started by the bus from the service file its -RegServer
// wrote, driven by the driver program: the call reaches the controller, waits for the
// desktop run and ends with the run's verdict. The desktop is a stand-in script beside a
// copy of the controller, as the real one is found.

#include "Patience.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Runs a shell command; its exit status (or -1) and what it wrote to both streams.
std::pair<int, std::string> RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, output};
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

class ControllerBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_install);
        fs::create_directories(m_plan.parent_path());
        m_controller = m_install / "varlo-brevant-controller";
        fs::copy_file(VARLO_BREVANT_CONTROLLER_PROGRAM, m_controller);
        // The stand-in desktop records its arguments, waits while a "hold" file exists and
        // exits with the code in "exit".
        testsupport::writeFile(m_install / "varlo-desktop",
                               "#!/bin/sh\n"
                               "here=$(dirname \"$0\")\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$here/argv.new\"\n"
                               "mv \"$here/argv.new\" \"$here/argv\"\n"
                               "while [ -e \"$here/hold\" ]; do sleep 0.05; done\n"
                               "exit $(cat \"$here/exit\")\n");
        fs::permissions(m_install / "varlo-desktop", fs::perms::owner_all);
        testsupport::writeFile(m_plan, "<ScanPlan>site</ScanPlan>");
    }

    void setDesktopExit(int code) { testsupport::writeFile(m_install / "exit", std::to_string(code) + "\n"); }

    std::pair<int, std::string> drive(const std::string& arguments)
    {
        return RunCommand(std::string("'") + VARLO_BREVANT_DRIVER_PROGRAM + "' " + arguments);
    }
    std::string playBack() const
    {
        return "-playback " + Quoted(m_plan) + " " + Quoted(m_dir.path() / "site.vts") + " " +
               Quoted(m_dir.path() / "defects.log");
    }

    testsupport::IsolatedEnvironment m_environment;
    testsupport::TempDir m_dir;
    fs::path m_install = m_dir.path() / "install";
    fs::path m_controller;
    fs::path m_plan = m_dir.path() / "plans" / "site.spln";
};

TEST_F(ControllerBusTest, DriverPlayBackEndsWithTheDesktopRunsVerdict)
{
    testsupport::PrivateBus bus;
    auto [registered, registerOutput] = RunCommand(Quoted(m_controller) + " -RegServer");
    ASSERT_EQ(registered, 0) << registerOutput;
    EXPECT_TRUE(fs::exists(m_environment.root() / "data" / "dbus-1" / "services" / "org.varlo.BrevantController.service"));

    struct Case {
        const char* name;
        int desktopExit;
        int status;
    } cases[] = {
        {"scan passed", 1, 0},
        {"problems found", 0, 255},
        {"desktop failed", 3, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDesktopExit(c.desktopExit);
        fs::remove(m_install / "argv");
        auto [status, output] = drive(playBack());
        EXPECT_EQ(status, c.status) << output;
        const std::string argv = testsupport::readFile(m_install / "argv");
        EXPECT_NE(argv.find("-scan:" + m_plan.string() + "\n"), std::string::npos) << argv;
        EXPECT_NE(argv.find("-mrvcodes\n"), std::string::npos) << argv;
    }

    // No operation word: no call, 254 and the usage line.
    auto [status, output] = drive("");
    EXPECT_EQ(status, 254);
    EXPECT_NE(output.find("usage"), std::string::npos) << output;
}

TEST_F(ControllerBusTest, TheBusIsServedWhileAPlayBackRuns)
{
    testsupport::PrivateBus bus;
    ASSERT_EQ(RunCommand(Quoted(m_controller) + " -RegServer").first, 0);
    setDesktopExit(1);
    testsupport::writeFile(m_install / "hold", "");
    auto driver = std::async(std::launch::async, [&] { return drive(playBack()); });

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60 * testsupport::kPatienceFactor);
    while (!fs::exists(m_install / "argv") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(m_install / "argv")) << "the desktop was not started";

    // The play-back waits in the desktop run; the controller still answers on the bus.
    auto [code, introspection] = RunCommand("busctl --user introspect org.varlo.BrevantController "
                                            "/org/varlo/BrevantController org.varlo.Brevant.IAutomateBrevant");
    EXPECT_EQ(code, 0) << introspection;
    for (const char* method : {"AnalyzeSiteRecord", "AnalyzeSitePlayBack", "AnalyzeSiteOpen", "CSRecord",
                               "CSPlayBack", "CSOpen", "WebPageRecord", "WebPagePlayBack", "WebPageOpen"})
        EXPECT_NE(introspection.find(std::string(".") + method), std::string::npos) << method;
    EXPECT_EQ(driver.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the play-back answered before its run ended";

    fs::remove(m_install / "hold");
    auto [status, output] = driver.get();
    EXPECT_EQ(status, 0) << output;
}

TEST_F(ControllerBusTest, UnregServerRemovesTheServiceFile)
{
    const fs::path services = m_environment.root();
    auto [registered, output] = RunCommand(Quoted(m_controller) + " -RegServer");
    ASSERT_EQ(registered, 0) << output;
    auto serviceFiles = [&] {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(services))
            count += entry.path().filename() == "org.varlo.BrevantController.service";
        return count;
    };
    EXPECT_EQ(serviceFiles(), 1);
    EXPECT_EQ(RunCommand(Quoted(m_controller) + " /unregserver").first, 0);
    EXPECT_EQ(serviceFiles(), 0);
}

TEST_F(ControllerBusTest, ACallFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a caller as another user needs root (runuser)";
    if (!fs::exists("/usr/sbin/runuser") && !fs::exists("/sbin/runuser"))
        GTEST_SKIP() << "runuser is not installed";
    testsupport::PrivateBus bus(testsupport::PrivateBus::Options{.otherUsers = true});
    ASSERT_EQ(RunCommand(Quoted(m_controller) + " -RegServer").first, 0);
    setDesktopExit(1);
    const std::string call = "dbus-send --bus=" + bus.address() +
                             " --print-reply --dest=org.varlo.BrevantController /org/varlo/BrevantController "
                             "org.varlo.Brevant.IAutomateBrevant.AnalyzeSiteOpen string:" + Quoted(m_dir.path() / "site.vts");

    auto [code, output] = RunCommand("runuser -u nobody -- " + call);
    EXPECT_NE(code, 0) << output;
    EXPECT_NE(output.find("AccessDenied"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(m_install / "argv")) << "a refused call started the desktop";
}

}  // namespace
