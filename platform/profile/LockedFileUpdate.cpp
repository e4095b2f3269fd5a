/*
 * Carries out a locked read, edit and replacement of one file. UpdateFileUnderLock locks the file
 * through LockCurrentFile, reads it, gives a copy of the text to the caller's edit and passes a
 * changed result to ReplaceFile. The Descriptor that holds the lock lives until the call returns,
 * so the lock covers all of these steps. Since a rename puts a new inode under the name, a writer
 * that had to wait checks that the inode it locked is still the named one.
 */
#include "LockedFileUpdate.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::profile {

namespace {

// Uses the current errno, so it must be called before cleanup such as unlink() can change it.
std::string SystemText(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // Without this check, moving an object to itself would close the descriptor and keep its
        // number.
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.release();
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives up ownership without closing, so the destructor does not close the number a second
    // time.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Starts at offset 0 wherever the descriptor stood. On failure text may hold the part read so far.
bool ReadAll(int fd, std::string& text)
{
    text.clear();
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// "a/b.ini" gives "a", "/b.ini" gives "/" and "b.ini" gives ".".
std::string FolderOf(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Opens the file (created when missing: created tells) and holds its exclusive lock. A
// writer that replaced the file while this one waited leaves the lock on a file that is no
// longer the one named: then it starts over.
bool LockCurrentFile(const std::string& file, Descriptor& locked, struct stat& status, bool& created,
                     std::string& error)
{
    for (;;) {
        // Reset in each round: a file made in an earlier round may since have been replaced by
        // another writer, and the caller would then remove that writer's file.
        created = false;
        Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid() && errno == ENOENT) {
            // O_EXCL lets only the writer that really made the file see created as true. One that
            // loses the race gets EEXIST and opens the existing file in the next round.
            fd = Descriptor(::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            created = fd.valid();
            if (!fd.valid() && errno == EEXIST)
                continue;
        }
        if (!fd.valid()) {
            error = SystemText("cannot open", file);
            return false;
        }
        int rc;
        while ((rc = ::flock(fd.get(), LOCK_EX)) < 0 && errno == EINTR) {
        }
        if (rc < 0) {
            error = SystemText("cannot lock", file);
            return false;
        }
        struct stat named {};
        if (::fstat(fd.get(), &status) < 0) {
            error = SystemText("cannot read the state of", file);
            return false;
        }
        // If another writer renamed inode 11 over inode 10 while this one waited on 10, the
        // numbers differ. The loop then closes the descriptor, which drops the useless lock, and
        // tries again; a name that has vanished is handled the same way.
        if (::stat(file.c_str(), &named) == 0 && named.st_dev == status.st_dev && named.st_ino == status.st_ino) {
            locked = std::move(fd);
            return true;
        }
    }
}

// Writes the text to a new file beside the target, syncs it and renames it over the target.
bool ReplaceFile(const std::string& file, const std::string& text, mode_t mode, std::string& error)
{
    static std::atomic<unsigned> counter {0};
    // Process id and counter keep names apart between processes and threads. Staying in the
    // target's folder keeps the rename within one file system.
    const std::string temporary =
        file + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        error = SystemText("cannot create", temporary);
        return false;
    }
    // fchmod() sets the mode regardless of the umask; the mask drops the file type bits, so
    // 0100644 becomes 0644. Syncing before the rename keeps the name from pointing to unwritten
    // data after a crash.
    const bool written = ::fchmod(fd.get(), mode & 07777) == 0 && WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    // close() can still report a write error, so its result counts. After an earlier failure it is
    // skipped here and the destructor closes.
    if (!written || ::close(fd.release()) != 0) {
        error = SystemText("cannot write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        error = SystemText("cannot replace", file);
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. The result is not reported, as the new
    // file is already in place.
    Descriptor folder(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return true;
}

}  // namespace

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take fewer bytes than asked: if 4 of 10 are written, the next call starts at
        // offset 4 with 6 left.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadWholeFile(const std::string& file, std::string& text)
{
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.valid() && ReadAll(fd.get(), text);
}

bool UpdateFileUnderLock(const std::string& file, const std::function<bool(std::string&)>& edit, std::string* error)
{
    std::string reason;
    Descriptor locked;
    struct stat status {};
    // Can be true even when locking fails, so the cleanup below covers that case too.
    bool created = false;
    std::string before;
    bool done = false;
    bool changed = false;
    // Nothing to do in this branch: reason is already filled in.
    if (!LockCurrentFile(file, locked, status, created, reason)) {
    } else if (!ReadAll(locked.get(), before)) {
        reason = SystemText("cannot read", file);
    } else {
        // The edit works on a copy, so that before remains for the comparison.
        std::string after = before;
        if (!edit(after)) {
            reason = "the change was refused";
        } else {
            changed = after != before;
            done = !changed || ReplaceFile(file, after, status.st_mode, reason);
        }
    }
    // A file made only to be locked goes again when nothing was written into it.
    if (created && !(changed && done))
        ::unlink(file.c_str());
    // The caller's string is touched only on failure.
    if (!done && error)
        *error = reason;
    return done;
}

}  // namespace platform::profile
