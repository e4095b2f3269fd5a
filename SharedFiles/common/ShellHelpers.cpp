/*
 * Passes folder browsing and running a file on to their helpers; the parameter text is first split
 * into words, and the unnamed number is ignored.
 */
#include "ShellHelpers.h"

#include "FolderBrowser.h"
#include "ShellCommands.h"

#include <vector>

bool BrowseForFolder(std::string& folder, const std::string& title, std::uintptr_t ownerWindow)
{
    return UtlBrowseForFolder(folder, title, ownerWindow);
}

bool RunShellCommand(const std::string& file, const std::string& parameters, int, const char* verb, pid_t* process)
{
    return ShellOpenFile(file, SplitCommandWords(parameters), process, verb);
}
