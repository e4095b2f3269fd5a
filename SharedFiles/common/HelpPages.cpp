/*
 * Forms a file address from the installed help page and a section, and passes it to the desktop
 * opener. When that fails, the message shows the address, so the user can still open it by hand.
 */
#include "HelpPages.h"

#include "PathHelpers.h"
#include "ShellCommands.h"
#include "framework/MessageBoxRouter.h"

std::string HelpPagesAddress(const std::string& section)
{
    return "file://" + GetProgramDataPath("help/index.html") + "#" + section;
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
