#pragma once

// What the FTP Information dialog does with its four fields, without the window: the check
// at OK, "Clear", and the starting path around a run of the folder browser (its file name
// part is kept).

#include "FtpDialogHost.h"

#include <string>

// The message that keeps the dialog open at OK (no server, no user name); empty when it
// may end with OK.
std::string FtpInfoOkMessage(const FtpInfoFields& fields);
// "Clear": four empty fields, handed back as an OK.
void ClearFtpInfoFields(FtpInfoFields& fields);

// The starting path split for "Browse...": the browser's start folder (without a final
// "/") and the file name part that the chosen folder gets back.
struct FtpBrowseStart {
    std::string startFolder;
    std::string fileName;
};
FtpBrowseStart BrowseStartOf(const std::string& startingPath);
// The starting path after the browser ended with OK on chosenFolder (which ends in "/").
std::string StartingPathAfterBrowse(const std::string& chosenFolder, const FtpBrowseStart& start);
