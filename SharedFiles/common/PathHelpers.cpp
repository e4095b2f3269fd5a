/*
 * Builds and splits paths as text, creates folders and locates the program's own files. The data
 * and library lookups start from the folder of the running executable, taken from /proc/self/exe,
 * and choose between a build layout and an installed one by testing which path exists. The drive
 * questions return fixed answers.
 */
#include "PathHelpers.h"

#include "VarloRunTime.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The path beside the program when it exists or the installed one does not, else the
// installed one.
std::string FirstExisting(const std::filesystem::path& beside, const std::filesystem::path& installed)
{
    // The error code keeps a path that cannot be examined from throwing; it then counts as
    // missing.
    std::error_code error;
    if (std::filesystem::exists(beside, error) || !std::filesystem::exists(installed, error))
        return beside.string();
    return installed.lexically_normal().string();
}

}  // namespace

void AppendPathPart(std::string_view base, std::string_view name, std::string& out)
{
    if (base.empty()) {
        out.assign(name);
    } else {
        const bool baseEnds = isSeparator(base.back());
        const bool nameBegins = !name.empty() && isSeparator(name.front());
        out.assign(base);
        // "a/" and "/b" lose one separator, "a" and "b" gain one, and with one already present the
        // parts join as they are.
        if (baseEnds && nameBegins) {
            out.pop_back();
        } else if (!baseEnds && !nameBegins) {
            out += '/';
        }
        out.append(name);
    }
    // The length test keeps a lone "/" from being emptied.
    if (out.size() >= 2 && isSeparator(out.back())) {
        out.pop_back();
    }
}

bool CreatePathFolders(std::string_view path)
{
    std::string folder;
    std::size_t start = 0;
    if (!path.empty() && path.front() == '/') {
        folder = "/";
        start = 1;
    }
    // Each pass ends at a slash, so "/a//b/c" creates /a and /a/b, skips the empty part and leaves
    // c alone.
    for (std::size_t slash = path.find('/', start); slash != std::string_view::npos; slash = path.find('/', start)) {
        const std::string_view part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty()) {
            continue;
        }
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
        folder.append(part);
        struct stat info {};
        if (stat(folder.c_str(), &info) == 0) {
            continue;
        }
        // EEXIST means the folder appeared after the stat, for example made by another process,
        // and does not count as a failure.
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            // Saved at once, since the trace calls may change errno.
            const int code = errno;
            RuntimeTraceGeneral("File: %s, Line: %d\n", "common", 963);
            RuntimeTraceGeneral("CreateDirectory Error: %d\n", code);
            return false;
        }
    }
    return true;
}

bool IsLogicalDriveRoot(std::string_view text)
{
    return text.empty() || text == "/";
}

bool IsNetworkOrCdromPath(std::string_view)
{
    return false;
}

bool IsRemoteDrivePath(std::string_view)
{
    return false;
}

std::string GetNetworkConnectionName(std::string_view)
{
    return {};
}

void GetShortPath(std::string_view longPath, std::string& shortPath)
{
    shortPath.assign(longPath);
}

std::string GetPathRoot(std::string_view path)
{
    if (path.size() >= 2 && path[1] == ':') {
        return std::string(path.substr(0, 3));
    }
    return "/";
}

std::string GetAppFolder()
{
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a full buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    std::string program(buffer.data(), static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

std::string GetProgramDataPath(const std::string& name)
{
    const std::string folder = GetAppFolder();
    std::string beside;
    AppendPathPart(folder, name, beside);
    std::string installed;
    AppendPathPart(folder + "../share/varlo", name, installed);
    return FirstExisting(beside, installed);
}

std::string GetComponentLibraryPath(const std::string& fileName)
{
    // The folder ends with "/", so the first parent_path drops just that slash: /opt/x/bin/
    // becomes /opt/x/bin, then /opt/x, giving /opt/x/lib.
    const std::filesystem::path lib = std::filesystem::path(GetAppFolder()).parent_path().parent_path() / "lib";
    return FirstExisting(lib / fileName, lib / "varlo" / fileName);
}

std::string GetVorlunePath()
{
    std::string path;
    AppendPathPart(GetAppFolder(), "Vorlune", path);
    return path;
}
