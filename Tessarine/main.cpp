// The desktop program varlo-desktop: a scan plan (.spln) or site map (.vts) to open, and the
// switches of unattended runs (see CTSLCommandLineInfo::UsageText). A run with "-nogui" and
// work to do never starts the window toolkit: it runs the site document over the console
// form, without a display.

#include "CTSLApp.h"
#include "ConsoleProgram.h"
#include "PrivateEngineBus.h"
#include "TSLCommandLineInfo.h"

#include <cstdlib>
#include <iostream>

namespace {

// A command line the program cannot follow.
constexpr int kCommandLineExitCode = 2;

// The window toolkit needs an X or Wayland display named in the environment.
bool DisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    CTSLCommandLineInfo info;
    info.Parse(std::vector<std::string>(argv + 1, argv + argc));
    const std::vector<std::string> problems = info.Problems();
    if (!problems.empty()) {
        for (const std::string& problem : problems)
            std::cerr << "varlo-desktop: " << problem << "\n";
        std::cerr << "\n" << CTSLCommandLineInfo::UsageText();
        return kCommandLineExitCode;
    }
    const bool display = DisplayNamed();
    if (info.m_bUsage && (info.m_bNoGui || !display)) {
        std::cout << CTSLCommandLineInfo::UsageText();
        return 0;
    }
    if (info.RunsWithoutDisplay(display)) {
        if (!display && !info.m_bNoGui)
            std::cerr << "varlo-desktop: no display (DISPLAY is not set): the scan runs without a window\n";
        return RunWithoutDisplay(info, std::cout, std::cerr);
    }
    if (!display) {
        std::cerr << "varlo-desktop: this run shows a window and needs a display, but DISPLAY is not set\n";
        return kUnattendedFailureExitCode;
    }
    // A run started by a program ("nodialog") finds the engine server as a run without a
    // display does, so that no box about a missing server waits for a user who is not there.
    std::unique_ptr<CPrivateEngineBus> engineBus;
    if (info.m_bNoDialog && !ReachEngineServer(engineBus, std::cerr))
        return kUnattendedFailureExitCode;

    auto* app = new CTSLApp;
    wxApp::SetInstance(app);
    app->m_cmdInfo = info;
    app->m_sCommandLineFile = info.m_strFileName;
    int argcForWx = 1;
    const int code = wxEntry(argcForWx, argv);
    const int ended = CTSLApp::ProcessExitCode();
    return ended >= 0 ? ended : code;
}
