// The desktop program varlo-desktop: a scan plan (.spln) or site map (.vts) to open, and the
// switches of unattended runs (see CTSLCommandLineInfo::UsageText). A run with "-nogui" and
// work to do never starts the window toolkit: it runs the site document over the console
// form, without a display.

#include "CTSLApp.h"
#include "ConsoleProgram.h"
#include "TSLCommandLineInfo.h"

#include <cstdlib>
#include <iostream>

namespace {

// A command line the program cannot follow.
constexpr int kCommandLineExitCode = 2;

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
    if (info.m_bUsage && (info.m_bNoGui || !std::getenv("DISPLAY"))) {
        std::cout << CTSLCommandLineInfo::UsageText();
        return 0;
    }
    if (info.RunsWithoutDisplay())
        return RunWithoutDisplay(info, std::cout, std::cerr);

    auto* app = new CTSLApp;
    wxApp::SetInstance(app);
    app->m_cmdInfo = info;
    app->m_sCommandLineFile = info.m_strFileName;
    int argcForWx = 1;
    const int code = wxEntry(argcForWx, argv);
    const int ended = CTSLApp::ProcessExitCode();
    return ended >= 0 ? ended : code;
}
