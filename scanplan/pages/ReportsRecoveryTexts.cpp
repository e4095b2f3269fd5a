/*
 * Supplies the default folders and the input checks for the Reports and Recovery pages.
 * CheckSiteMapFile tests the file name first and then passes the path to CheckAndCreateFolder,
 * which can create folders on disk, so a badly named file is refused before that.
 */
#include "ReportsRecoveryTexts.h"

#include "FilePath.h"
#include "FolderCreation.h"
#include "SiteInfoFolders.h"

#include <charconv>

namespace reports_recovery {

std::string EditorDataFolder()
{
    return UserDataHome() + "/varlo/";
}

std::string DefaultReportFolder()
{
    return EditorDataFolder() + "HTML Reports";
}

std::string SiteMapFilter(const std::string& applicationName)
{
    return applicationName + " Site Maps (*.vts)|*.vts";
}

std::string TrimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // For " ab " first is 1 and the last non-blank is 2, giving length 2. The second search cannot
    // fail, as a non-blank was found above.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool ParseFieldNumber(const std::string& text, int& number)
{
    const std::string digits = TrimBlanks(text);
    if (digits.empty()) {
        number = 0;
        return true;
    }
    const char* end = digits.data() + digits.size();
    int value = 0;
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // "12x" stops before the end and a value too large for int sets the error; both leave number
    // untouched. "-5" is accepted, so callers must check the sign themselves.
    if (error != std::errc() || stop != end)
        return false;
    number = value;
    return true;
}

PageCheck CheckAndCreateFolder(const std::string& path, bool dropLastPart, int control)
{
    if (!IsAbsoluteFilePath(path))
        return PageCheck::Fail(control, kInvalidPath);
    switch (AskCreateMissingFolder(path, dropLastPart)) {
    case 0:
        return PageCheck::Ok();
    case 1:
        // Folders made here stay even when the sheet is cancelled afterwards.
        if (CreateFolderPathEx(path, dropLastPart))
            return PageCheck::Ok();
        return PageCheck::Fail(control, kCannotCreateFolder);
    default:
        // The user said No, or was shown why the folder cannot be examined.
        return PageCheck::Fail(control, std::string());
    }
}

PageCheck CheckSiteMapFile(const std::string& path, const char* emptyMessage, int control)
{
    if (path.empty())
        return PageCheck::Fail(control, emptyMessage);
    const std::string extension = kSiteMapExtension;
    // The length test must come first, or the unsigned subtraction would wrap for a short path.
    // ".VTS" is refused.
    if (path.size() < extension.size() || path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        return PageCheck::Fail(control, kNotASiteMapFile);
    // Passing true leaves out the file name, so that no folder is created under that name.
    return CheckAndCreateFolder(path, true, control);
}

}  // namespace reports_recovery
