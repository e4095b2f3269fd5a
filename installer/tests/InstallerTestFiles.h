#pragma once

// File-tree helpers of the installer tests, with their command runner and file wait: a snapshot of a tree (every entry with its kind,
// mode, content checksum or link target) to compare before and after, and a guard that makes
// a file or folder unchangeable for a test whoever runs it.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace installer_test {

namespace fs = std::filesystem;

inline std::uint64_t Checksum(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        hash = (hash ^ static_cast<unsigned char>(*it)) * 1099511628211ull;
    return hash;
}

// Relative path -> "dir <mode>", "file <mode> <checksum>" or "link <target>"; the root
// itself is left out, and so are the entries named in skip (relative to root).
inline std::map<std::string, std::string> Snapshot(const fs::path& root, const std::vector<std::string>& skip = {})
{
    std::map<std::string, std::string> entries;
    if (!fs::exists(fs::symlink_status(root)))
        return entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (std::find(skip.begin(), skip.end(), relative) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        const std::string mode = std::to_string(info.st_mode & 07777);
        if (S_ISLNK(info.st_mode))
            entries[relative] = "link " + fs::read_symlink(it->path()).string();
        else if (S_ISDIR(info.st_mode))
            entries[relative] = "dir " + mode;
        else
            entries[relative] = "file " + mode + " " + std::to_string(Checksum(it->path()));
    }
    return entries;
}

// The paths only (folders with a final "/"), sorted, for trees whose generated files may be
// rewritten.
inline std::vector<std::string> Listing(const fs::path& root)
{
    std::vector<std::string> paths;
    for (const auto& [path, kind] : Snapshot(root))
        paths.push_back(path + (kind.starts_with("dir") ? "/" : ""));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Makes a file or folder unchangeable until the object goes: the immutable flag for root
// (whom access rights do not stop), the write rights taken away for anyone else.
class Unwritable {
public:
    explicit Unwritable(fs::path path) : m_path(std::move(path))
    {
        struct stat info {};
        ::stat(m_path.c_str(), &info);
        m_mode = info.st_mode & 07777;
        if (::geteuid() == 0)
            m_immutable = SetImmutable(true);
        else
            m_active = ::chmod(m_path.c_str(), m_mode & ~0222) == 0;
    }
    ~Unwritable()
    {
        if (m_immutable)
            SetImmutable(false);
        else if (m_active)
            ::chmod(m_path.c_str(), m_mode);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    // False when the file system cannot make it so (no immutable flag there).
    bool active() const { return m_active || m_immutable; }
    // True when even its owner cannot change it back without undoing this (root's flag).
    bool immutable() const { return m_immutable; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    fs::path m_path;
    mode_t m_mode = 0;
    bool m_active = false;
    bool m_immutable = false;
};

// Runs a shell command line with its output appended to log; the exit code, -1 when it did
// not end normally.
inline int RunCommand(const std::string& command, const fs::path& log)
{
    const int status = std::system((command + " >>'" + log.string() + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the file exists, with a generous limit for a loaded machine; false on the limit.
inline bool WaitForFile(const fs::path& file)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace installer_test
