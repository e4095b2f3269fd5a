/*
 * Builds the argument vectors for the programs the window starts, finds the desktop program and
 * starts a command without waiting. A caller takes the path from DesktopProgramPath, passes it to
 * a command builder and hands the result to StartDetached. A non-zero return from there is the
 * error number that SpawnFailureLogText puts into the log line.
 */
#include "ExternalCommands.h"

#include "ScheduleInfo.h"
#include "UrlText.h"
#include "process/ChildProgram.h"
#include "process/CommandRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

bool IsOpenableLink(std::string_view address)
{
    for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
        // The length test refuses a bare scheme: "mailto:" alone fails, "MAILTO:a@b" passes.
        if (StartsWithNoCase(address, scheme) && address.size() > scheme.size())
            return true;
    }
    return false;
}

std::vector<std::string> OpenDocumentCommand(const std::string& pathOrAddress)
{
    return {"xdg-open", pathOrAddress};
}

std::vector<std::string> AnalyzeCommand(const std::string& desktopProgram, const std::string& siteMap)
{
    return {desktopProgram, "-nodialog", "-showproblems", siteMap};
}

std::vector<std::string> ViewLogReportCommand(const std::string& desktopProgram)
{
    return {desktopProgram, "-viewlogreport"};
}

std::string SpawnFailureLogText(std::int64_t now, int error)
{
    char code[32];
    // The number is written in hexadecimal without a prefix, so error 13 appears as "d".
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(error));
    return FormatEventTime(now) + ",Unable to spawn process. Error code is " + code + ", ";
}

std::string DesktopProgramPath()
{
    namespace fs = std::filesystem;
    const char* name = "varlo-desktop";
    if (std::string found = platform::process::FindProgram(name); !found.empty())
        return found;
    std::error_code error;
    // The link names the running program's own file, so the search does not depend on the working
    // directory.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = self.parent_path() / name;
        if (::access(beside.c_str(), X_OK) == 0)
            return beside.string();
    }
    return {};
}

int StartDetached(const std::vector<std::string>& argv)
{
    platform::process::ChildProgram child;
    const int error = child.start(argv);
    if (error == 0)
        child.detach();
    return error;
}
