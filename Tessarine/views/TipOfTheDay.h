#pragma once

// The tip of the day without a window toolkit: the tip file beside the program (or in the
// installed data folder), one tip a line, and the position of the next tip in the profile
// ("Tip" / "FilePos", the number of lines already shown).

#include <string>

class CTSLCommandLineInfo;

inline constexpr const char* kTipFileName = "varlotips.txt";
// What shows when there is no tip to show.
inline constexpr const char* kNoTipText = "No tips are available: the tip file is missing or empty.";

// The tip file: beside the program, else in the installed data folder.
std::string TipFilePath();
// The next tip of the file and the position moved on; after the last line the first line
// again. A missing or empty file gives kNoTipText and leaves the position alone.
std::string FetchNextTip(const std::string& tipFile);
// "Settings" / "ShowWelcome" (default 1).
bool ShowTipsAtStartup();
void SetShowTipsAtStartup(bool show);
// Whether the tip shows once the main window is up: the switch is set, the run may show
// prompts (attended, not hidden) and the command line starts no work of its own (a scan, a
// script, a comparison or a conversion), which must not wait for a click.
bool TipShowsAtStartup(const CTSLCommandLineInfo& commandLine, bool mayShowPrompts);
