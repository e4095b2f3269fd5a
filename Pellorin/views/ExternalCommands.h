#pragma once

// The programs the window starts, each as an argument vector (no shell reads them): the
// desktop's handler for documents and addresses, and the desktop program for a site map's
// problems or the log report.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Link labels open only web and mail addresses.
bool IsOpenableLink(std::string_view address);

std::vector<std::string> OpenDocumentCommand(const std::string& pathOrAddress);
// desktopProgram: the desktop program's file (beside the monitor's).
std::vector<std::string> AnalyzeCommand(const std::string& desktopProgram, const std::string& siteMap);
std::vector<std::string> ViewLogReportCommand(const std::string& desktopProgram);

// The event log's line for a desktop program that could not be started.
std::string SpawnFailureLogText(std::int64_t now, int error);

// The desktop program "varlo-desktop": found on PATH, else beside this program; empty when
// neither has it.
std::string DesktopProgramPath();
// Starts the command without waiting for it; 0, or the error number when it could not start.
int StartDetached(const std::vector<std::string>& argv);
