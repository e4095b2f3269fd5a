#pragma once

// The program's help pages: HTML pages beside the program (help/index.html in the build) or
// below the install prefix (share/varlo/help), opened at a section with the desktop's opener.

#include <string>

// The address of the pages' section: "file://<pages>/index.html#<section>".
std::string HelpPagesAddress(const std::string& section);

// Opens the pages at the section; when they cannot be opened a message box with the caption
// says so. False then.
bool OpenHelpPages(const std::string& section, const std::string& caption);
