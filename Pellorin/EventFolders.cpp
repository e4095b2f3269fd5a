#include "EventFolders.h"

#include "DataFolderNames.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string GetEventsFolder()
{
    return UserDataHome() + "/" + varlo_data::kProductFolder + "/" + varlo_data::kEventsFolder + "/";
}

bool InitEventsFolder()
{
    const std::string folder = GetEventsFolder();
    // Each missing level is made private; existing levels are left as they are.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            RuntimeWarning(kGROUP_ALL, "Can't create the events folder %s: %s\n", level.c_str(), std::strerror(errno));
            return false;
        }
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        RuntimeWarning(kGROUP_ALL, "The events folder %s is not a folder\n", folder.c_str());
        return false;
    }
    // A folder made by an earlier version may be open to others: the events hold site
    // maps and reports of the user's sites.
    if ((info.st_mode & 0077) != 0)
        ::chmod(folder.c_str(), 0700);
    return true;
}

std::string GetEventLogPath()
{
    return UserDataHome() + "/" + varlo_data::kProductFolder + "/" + varlo_data::kEventLogFile;
}
