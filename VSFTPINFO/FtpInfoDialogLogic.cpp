/*
 * Checks and clears the dialog's fields and carries the file name around a browse:
 * "/www/index.htm" starts the browser at "/www", and choosing "/pub/" gives "/pub/index.htm".
 */
#include "FtpInfoDialogLogic.h"

#include "FtpInfoStrings.h"
#include "UrlText.h"

std::string FtpInfoOkMessage(const FtpInfoFields& fields)
{
    if (fields.server.empty())
        return FtpInfoText(IDS_SUPPLY_SERVER);
    if (fields.userName.empty())
        return FtpInfoText(IDS_SUPPLY_USER_NAME);
    return {};
}

void ClearFtpInfoFields(FtpInfoFields& fields)
{
    fields = FtpInfoFields{};
}

FtpBrowseStart BrowseStartOf(const std::string& startingPath)
{
    FtpBrowseStart start;
    std::string folder;
    SplitUrlFolderAndFile(startingPath, folder, start.fileName);
    // Only one separator is removed, so a folder of just "/" becomes empty.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    start.startFolder = folder;
    return start;
}

std::string StartingPathAfterBrowse(const std::string& chosenFolder, const FtpBrowseStart& start)
{
    return chosenFolder + start.fileName;
}
