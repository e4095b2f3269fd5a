#include "HelpPages.h"

#include "PathHelpers.h"
#include "ShellCommands.h"
#include "framework/MessageBoxRouter.h"

#include <unistd.h>

std::string HelpPagesAddress(const std::string& section)
{
    // Beside the program in the build, below share/ once installed.
    std::string page = GetAppFolder() + "help/index.html";
    if (::access(page.c_str(), R_OK) != 0)
        page = GetAppFolder() + "../share/varlo/help/index.html";
    return "file://" + page + "#" + section;
}

bool OpenHelpPages(const std::string& section, const std::string& caption)
{
    const std::string address = HelpPagesAddress(section);
    if (ShellOpenFile(address, {}))
        return true;
    platform::framework::ShowMessageBox("The help pages could not be opened:\n" + address, caption,
                                        platform::framework::MB_OK | platform::framework::MB_ICONWARNING);
    return false;
}
