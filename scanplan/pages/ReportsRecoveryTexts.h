#pragma once

// The texts, control numbers and default folders of the Reports and Recovery pages, and
// the checks of a folder or site-map file that both pages make before they accept it.

#include "PageLogic.h"

#include <string>

namespace reports_recovery {

// Messages, as the user reads them.
inline constexpr const char* kChooseReportFolder =
    "Please choose the folder where your site HTML reports will be placed.";
inline constexpr const char* kReportFolderMissing = "You must specify a folder where the HTML reports will be created.";
inline constexpr const char* kRecoveryFileMissing =
    "Please enter the location and file name for the recovery site map.\n   ";
inline constexpr const char* kNotASiteMapFile = "Please specify file with extension \".vts\".\n";
inline constexpr const char* kSiteMapFileMissing = "Please enter the location and file name for the site map.\n";
inline constexpr const char* kInvalidPath = "Please enter a valid path.\n";
inline constexpr const char* kCannotCreateFolder = "Unable to create directory in specified location.\n";
inline constexpr const char* kThresholdNotPositive =
    "Please enter a positive value for the slow downloading threshold.";
inline constexpr const char* kProblemsNotPositive =
    "Please enter a positive value for the number of problems per page.";
inline constexpr const char* kNotAnInteger = "Please enter an integer.";

// The file filter of the site-map file dialogs, named after the application.
std::string SiteMapFilter(const std::string& applicationName);

// The extension of a site-map file, compared exactly.
inline constexpr const char* kSiteMapExtension = ".vts";

// The folder in which the editor keeps its default report folder, recovery files and site
// maps: "varlo/" in the user's data folder (where the desktop keeps its site maps and the
// report generator its report settings), with its final "/".
std::string EditorDataFolder();
// The report generator's default report folder: "HTML Reports" in that folder.
std::string DefaultReportFolder();

// The text without the blanks (spaces and tabs) at its ends.
std::string TrimBlanks(const std::string& text);

// The number in a digits-only field: the trimmed text, 0 when empty. False for a text that
// is no decimal number or does not fit an int.
bool ParseFieldNumber(const std::string& text, int& number);

// Checks the folder of a report folder or site-map file and creates it when it is missing
// and the user agrees. Refuses a relative path (control gets the focus); a missing folder
// that the user does not want created fails with no message; one that cannot be created
// fails with its message. dropLastPart leaves out the file name.
PageCheck CheckAndCreateFolder(const std::string& path, bool dropLastPart, int control);

// Checks a site-map file field: empty (emptyMessage), not ending in ".vts", relative, its
// folder missing as CheckAndCreateFolder says.
PageCheck CheckSiteMapFile(const std::string& path, const char* emptyMessage, int control);

}  // namespace reports_recovery
