#pragma once

// The folder browser and the shell's "run this file" of the common helpers.

#include <cstdint>
#include <string>
#include <sys/types.h>

// Lets the user choose a folder through the installed folder browser (FolderBrowser.h);
// empties folder first; true with the chosen folder.
bool BrowseForFolder(std::string& folder, const std::string& title, std::uintptr_t ownerWindow = 0);

// Runs or opens file with the verb (ShellOpenFile, ShellCommands.h); parameters is one
// text, split at blanks outside double quotes. showCommand is accepted for the callers'
// sake. True once started; with process given, the caller receives the child's id and must
// wait for it.
bool RunShellCommand(const std::string& file, const std::string& parameters, int showCommand, const char* verb,
                     pid_t* process = nullptr);
