// The controller on a private bus, started by the bus from the service file its -RegServer
// wrote, driven by the driver program: the call reaches the controller, waits for the
// desktop run and ends with the run's verdict. The desktop is a stand-in script beside a
// copy of the controller, as the real one is found.

#include "Patience.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "TopWindows.h"
#include "XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// The top-level window of the display whose title is the name, or 0.
Window WindowNamed(Display* display, const std::string& name)
{
    for (const auto& [window, title] : testsupport::ViewableTopWindows(display)) {
        if (title == name)
            return window;
    }
    return 0;
}

// Waits for the window to be shown on the display; 0 when it is not within the limit.
Window AwaitWindow(Display* display, const std::string& name)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60 * testsupport::kPatienceFactor);
    while (std::chrono::steady_clock::now() < limit) {
        if (Window window = WindowNamed(display, name))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Asks the window to close, as the close box of a window manager does.
void CloseWindow(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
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

// The record operations show their dialogs in the controller, on the display of the bus's
// activation environment: the editor for a site analysis, the compare-sites dialog for a
// comparison. Closed, they record nothing. Without a display they answer -1 at once.
TEST_F(ControllerBusTest, RecordDialogsShowOnTheDisplayOfTheBusEnvironment)
{
    testsupport::XvfbDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.whyNot();
    // The editor is found beside the programs, as in an installation.
    fs::create_directories(m_dir.path() / "lib");
    fs::create_symlink(SCANPLAN_LIBRARY, m_dir.path() / "lib" / "libscanplan.so");
    // Made before the bus: a driver still waiting when a check fails ends with the bus.
    std::future<std::pair<int, std::string>> driver;
    testsupport::PrivateBus bus;
    ASSERT_EQ(RunCommand(Quoted(m_controller) + " -RegServer").first, 0);
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);

    const fs::path newPlan = m_dir.path() / "plans" / "new.spln";
    struct Case {
        const char* title;
        std::string arguments;
    } cases[] = {
        {"Scan Parameters", "-record " + Quoted(newPlan)},
        {"Brevant Comparison Verification Point",
         "-compare_record " + Quoted(newPlan) + " " + Quoted(m_dir.path() / "base.vts")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        driver = std::async(std::launch::async, [&] { return drive(c.arguments); });
        Window window = AwaitWindow(x, c.title);
        ASSERT_NE(window, 0u) << "the dialog did not show\n" << bus.log();
        EXPECT_EQ(driver.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
            << "the record answered while its dialog was open";
        CloseWindow(x, window);
        auto [status, output] = driver.get();
        EXPECT_EQ(status, 255) << output;
        EXPECT_FALSE(fs::exists(newPlan));
        EXPECT_FALSE(fs::exists(m_install / "argv")) << "a closed dialog started the desktop";
    }
    XCloseDisplay(x);
}

// Without a display, or with one the window toolkit cannot open, every record answers -1 at
// once and the settings file stays as it was.
TEST_F(ControllerBusTest, RecordWithoutADisplayAnswersAtOnce)
{
    const struct {
        const char* display;
        const char* traced;
    } cases[] = {
        {"", "no DISPLAY in the controller's environment"},
        {":98765", "the window toolkit cannot start on the display :98765"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        testsupport::ScopedEnv display("DISPLAY", c.display);
        testsupport::PrivateBus bus;
        ASSERT_EQ(RunCommand(Quoted(m_controller) + " -RegServer").first, 0);
        testsupport::writeFile(m_plan, "<old/>");
        for (const std::string& arguments :
             {"-record " + Quoted(m_plan), "-compare_record " + Quoted(m_plan) + " " + Quoted(m_dir.path() / "base.vts"),
              "-wp_record http://a.test/ " + Quoted(m_plan)}) {
            SCOPED_TRACE(arguments);
            auto [status, output] = drive(arguments);
            EXPECT_EQ(status, 255) << output;
            EXPECT_EQ(testsupport::readFile(m_plan), "<old/>");
        }
        EXPECT_NE(bus.log().find(c.traced), std::string::npos) << bus.log();
    }
}

// The controller ends when no call has come for its idle time (five seconds), never while a
// call runs; the next call starts it again.
TEST_F(ControllerBusTest, TheControllerEndsWhenIdleAndNotBefore)
{
    testsupport::PrivateBus bus;
    ASSERT_EQ(RunCommand(Quoted(m_controller) + " -RegServer").first, 0);
    auto served = [] {
        return RunCommand("busctl --user status org.varlo.BrevantController >/dev/null").first == 0;
    };
    setDesktopExit(1);
    // A play-back that outlasts the idle time.
    testsupport::writeFile(m_install / "hold", "");
    auto driver = std::async(std::launch::async, [&] { return drive(playBack()); });
    const auto started = std::chrono::steady_clock::now();
    while (!fs::exists(m_install / "argv") && std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(7))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(served()) << "the controller ended while a call ran";
    fs::remove(m_install / "hold");
    EXPECT_EQ(driver.get().first, 0);

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60 * testsupport::kPatienceFactor);
    while (served() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(served()) << "the controller did not end when idle";
    EXPECT_NE(bus.log().find("no call for the idle time, ending"), std::string::npos) << bus.log();
    EXPECT_EQ(drive(playBack()).first, 0);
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
