/*
 * Puts a requested path into resolved form, then tests the file and its folder in that form,
 * stopping at the first failure with its reason.
 */
#include "ReportFileTarget.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

bool ResolveReportFile(const std::string& path, std::string& target, std::string& refusal)
{
    target.clear();
    if (path.empty()) {
        refusal = "no file name was given";
        return false;
    }
    if (!fs::path(path).is_absolute()) {
        refusal = "the name is not an absolute path";
        return false;
    }
    std::error_code ec;
    // Links are followed and dot parts removed even when the last parts do not exist yet, so a new
    // file can pass. The root folder has an empty filename and is refused.
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec || resolved.filename().empty()) {
        refusal = "the path does not name a file";
        return false;
    }
    const fs::file_status status = fs::status(resolved, ec);
    // A failed status query gives the type none, which is refused here too.
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
        refusal = "the path names something other than a plain file";
        return false;
    }
    if (status.type() == fs::file_type::regular && ::access(resolved.c_str(), W_OK) != 0) {
        refusal = "the file may not be written";
        return false;
    }
    const fs::path folder = resolved.parent_path();
    if (!fs::is_directory(folder, ec)) {
        refusal = "its folder does not exist";
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        refusal = "its folder may not be written";
        return false;
    }
    target = resolved.string();
    refusal.clear();
    return true;
}
