#pragma once

// Resolution of a shell shortcut to the path it stands for, in its Linux forms: a symbolic
// link (followed to the end of its chain) or a desktop-entry link file ("[Desktop Entry]"
// with "Type=Link" and "URL="). A "file:" URL gives its decoded path; another URL (a
// network address) is given as it stands.

#include <cstdint>
#include <string>

// True with the target in targetPath when the shortcut resolves to an existing file or
// folder or to a network address; false, targetPath unchanged, as soon as a step fails.
// The window is where a shell would show its questions; this form asks none.
bool ResolveShortcut(std::uintptr_t window, const std::string& shortcutPath, std::string& targetPath);
