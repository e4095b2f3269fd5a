// The desktop program varlo-desktop: its one argument is a scan plan (.spln) or site map
// (.vts) to open.

#include "CTSLApp.h"

int main(int argc, char** argv)
{
    auto* app = new CTSLApp;
    wxApp::SetInstance(app);
    // Only the file to open is read here; the switches of unattended runs come with the
    // command-line handling.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && app->m_sCommandLineFile.empty())
            app->m_sCommandLineFile = argv[i];
    int argcForWx = 1;
    const int code = wxEntry(argcForWx, argv);
    const int ended = CTSLApp::ProcessExitCode();
    return ended >= 0 ? ended : code;
}
