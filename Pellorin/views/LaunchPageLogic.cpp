/*
 * Checks the launch page's program path against the file system and stores the page's two texts in
 * the launch record. Save writes both before it checks, so a refused path stays in the record.
 */
#include "LaunchPageLogic.h"

#include "ScheduleInfo.h"

#include <sys/stat.h>
#include <unistd.h>

bool LaunchPageLogic::IsRunnableFile(const std::string& path)
{
    struct stat info {};
    // A directory can have execute permission too, so the regular file test is needed beside
    // access. stat follows symbolic links, so a link to a program passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

WizardRefusal LaunchPageLogic::Save(CLaunchInfo& launch, const std::string& programPath, const std::string& parameters)
{
    launch.m_strProgramPath = programPath;
    launch.m_strProgramParams = parameters;
    if (programPath.empty())
        return Refuse("Please enter a value for Application Path.");
    if (!IsRunnableFile(programPath))
        return Refuse("Invalid Application Path");
    return std::nullopt;
}
