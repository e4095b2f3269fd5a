/*
 * Keeps a text journal of one edit on disk, so that a later process can finish or undo what a
 * killed one left. append() makes the file at the first step, holds a lock on it through the open
 * descriptor and writes one line of tab-separated fields per call; mark_committed() adds the
 * commit line and remove() deletes the file. recover() walks the journal folder, skips files whose
 * lock is held, parses the others and hands their steps to a callback, whose result decides
 * whether the file goes.
 */
#include "SiteEditJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRootLine = "root";
constexpr const char* kCommitLine = "commit";
// A journal being made: not yet a journal of anyone's edit.
constexpr const char* kNewPrefix = ".new-";

// Tabs part the fields and a newline ends a line, and file names may hold both, so they are
// written as a backslash and a letter. Doubling the backslash lets fieldsOfLine() tell a real one
// from an escape.
std::string escapedField(const std::string& field)
{
    std::string text;
    text.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        default: text += c;
        }
    }
    return text;
}

CSiteEditJournal::Fields fieldsOfLine(const std::string& line)
{
    // Starting with one field keeps fields[0] valid even for an empty line. Three tabs give four
    // fields, also when the last ones are empty.
    CSiteEditJournal::Fields fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            // An escaped character other than t or n stands for itself, which turns a doubled
            // backslash back into one.
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool writeWhole(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno != EINTR)
            return false;
        if (written > 0)
            done += static_cast<std::size_t>(written);
    }
    return true;
}

bool readWhole(int fd, std::string& text)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool makePrivateFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    // Judged by the result, so a folder that existed already counts as success.
    return fs::is_directory(folder, ec);
}

}  // namespace

CSiteEditJournal::~CSiteEditJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

fs::path CSiteEditJournal::folder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
    if (state != nullptr && state[0] == '/')
        return fs::path(state) / "varlo" / "site-edits";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "") / ".local" / "state" / "varlo" / "site-edits";
}

bool CSiteEditJournal::write_line(const Fields& fields, std::string& why)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i > 0 ? "\t" : "") + escapedField(fields[i]);
    line += '\n';
    if (writeWhole(m_fd, line))
        return true;
    why = "cannot write the edit's journal " + m_path.string() + ": " + std::strerror(errno);
    return false;
}

bool CSiteEditJournal::append(const fs::path& root, const Fields& fields, std::string& why)
{
    // The file is made on first use, so an edit that takes no step leaves none.
    if (m_fd < 0) {
        const fs::path where = folder();
        if (!makePrivateFolder(where)) {
            why = "cannot make the folder of the edit journals " + where.string();
            return false;
        }
        // Made under a name that recovery leaves alone, locked, given its root, then named
        // as a journal: a recovery never sees a journal whose writer has not locked it.
        std::string name = (where / (std::string(kNewPrefix) + "XXXXXX")).string();
        // The call replaces the X letters in name: .new-Ab12Cd, for example, is later renamed to
        // edit-Ab12Cd.
        m_fd = ::mkostemp(name.data(), O_CLOEXEC | O_APPEND);
        if (m_fd < 0) {
            why = "cannot make the edit's journal in " + where.string() + ": " + std::strerror(errno);
            return false;
        }
        m_path = name;
        const fs::path journal = where / ("edit-" + m_path.filename().string().substr(std::strlen(kNewPrefix)));
        if (::flock(m_fd, LOCK_EX) != 0 || !write_line({kRootLine, root.string()}, why) || ::fsync(m_fd) != 0 ||
            ::rename(m_path.c_str(), journal.c_str()) != 0) {
            if (why.empty())
                why = "cannot make the edit's journal " + journal.string() + ": " + std::strerror(errno);
            ::unlink(m_path.c_str());
            ::close(m_fd);
            // Lets a later append() start afresh and keeps the destructor from closing the
            // descriptor twice.
            m_fd = -1;
            return false;
        }
        m_path = journal;
    }
    return write_line(fields, why);
}

bool CSiteEditJournal::mark_committed(std::string& why)
{
    if (m_fd < 0)
        return true;
    if (!write_line({kCommitLine}, why))
        return false;
    // Step lines are written without a sync, which is enough when just the process dies. The
    // commit line is synced because old entries are deleted after it.
    if (::fdatasync(m_fd) != 0) {
        why = "cannot write the edit's journal " + m_path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void CSiteEditJournal::remove()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

void CSiteEditJournal::recover(
    const std::function<bool(const fs::path& root, const std::vector<Fields>& steps, bool committed)>& handle)
{
    std::error_code ec;
    std::vector<fs::path> journals;
    // Names are collected before the work starts, so deleting journals does not disturb the walk.
    for (auto it = fs::directory_iterator(folder(), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        journals.push_back(it->path());
    std::sort(journals.begin(), journals.end());
    for (const fs::path& path : journals) {
        // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from waiting on a named pipe,
        // which the S_ISREG test then drops.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        // A journal whose lock is held belongs to an edit that is still running.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        std::string text;
        const bool read = readWhole(fd, text);
        // A file still under this prefix had not yet been renamed to a journal, so it holds no
        // steps and is deleted without calling handle.
        const bool abandonedNew = path.filename().string().rfind(kNewPrefix, 0) == 0;
        fs::path root;
        std::vector<Fields> steps;
        bool committed = false;
        std::size_t start = 0;
        while (read && start < text.size()) {
            const std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                break;  // a line cut short by the kill: its step was never begun
            Fields fields = fieldsOfLine(text.substr(start, end - start));
            start = end + 1;
            if (fields[0] == kRootLine && fields.size() == 2 && root.empty())
                root = fields[1];
            else if (fields[0] == kCommitLine)
                committed = true;
            else
                steps.push_back(std::move(fields));
        }
        // The file stays when it could not be read or handle returns false, so a later run can try
        // again.
        if (read && (abandonedNew || root.empty() || handle(root, steps, committed)))
            ::unlink(path.c_str());
        ::close(fd);
    }
}
