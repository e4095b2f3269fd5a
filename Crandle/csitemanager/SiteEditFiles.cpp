#include "SiteEditFiles.h"

#include "UriUtils.h"
#include "VarloRunTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string errnoText(const char* what, const fs::path& path)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

fs::path homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* entry = getpwuid(getuid()))
            home = entry->pw_dir;
    }
    std::error_code ec;
    if (home == nullptr || *home == '\0')
        return {};
    fs::path canonical = fs::canonical(home, ec);
    return ec ? fs::path(home) : canonical;
}

// Renames without replacing an existing destination.
bool renameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: test, then rename (edits run while no crawl runs).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// A name beside path that no entry has.
fs::path hiddenNameFor(const fs::path& path)
{
    for (int attempt = 0;; ++attempt) {
        fs::path candidate = path.parent_path() /
                             (".varlo-deleted-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + "-" +
                              path.filename().string());
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0)
            return candidate;
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes bytes to a new temporary file in target's folder with mode; its path, or empty.
fs::path writeTemporary(const fs::path& target, std::string_view bytes, mode_t mode, std::string& why)
{
    std::string pattern = (target.parent_path() / (".varlo-edit-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        why = errnoText("cannot write in the folder of", target);
        return {};
    }
    const bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!ok) {
        errno = savedErrno;
        why = errnoText("cannot write", target);
        ::unlink(pattern.c_str());
        return {};
    }
    return pattern;
}

}  // namespace

CSiteEditFiles::CSiteEditFiles(const std::string& root)
{
    std::string text = root;
    if (text.rfind("file://", 0) == 0) {
        text.erase(0, 7);
        percentDecode(text);
    }
    std::error_code ec;
    fs::path canonical = fs::canonical(text, ec);
    if (text.empty() || ec || !fs::is_directory(canonical, ec)) {
        m_whyUnusable = "the site's root " + root + " is not a folder";
        return;
    }
    if (canonical == canonical.root_path()) {
        m_whyUnusable = "the site's root is the file system's root";
        return;
    }
    if (canonical == homeFolder()) {
        m_whyUnusable = "the site's root is the home folder";
        return;
    }
    m_root = canonical;
}

CSiteEditFiles::~CSiteEditFiles()
{
    rollback();
}

bool CSiteEditFiles::usable(std::string& why) const
{
    why = m_whyUnusable;
    return !m_root.empty();
}

bool CSiteEditFiles::inside(const fs::path& path) const
{
    if (m_root.empty() || path == m_root)
        return false;
    const fs::path relative = path.lexically_relative(m_root);
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

bool CSiteEditFiles::resolve(std::string_view text, fs::path& path, std::string& why) const
{
    if (m_root.empty()) {
        why = m_whyUnusable;
        return false;
    }
    std::string local(text);
    if (local.rfind("file://", 0) == 0) {
        local.erase(0, 7);
        percentDecode(local);
    }
    if (local.empty() || local.front() != '/') {
        why = "not an absolute path: " + std::string(text);
        return false;
    }
    const fs::path lexical = fs::path(local).lexically_normal();
    fs::path name = lexical.filename();
    fs::path folder = lexical.parent_path();
    if (name.empty()) {  // a trailing "/"
        name = folder.filename();
        folder = folder.parent_path();
    }
    std::error_code ec;
    const fs::path resolvedFolder = fs::weakly_canonical(folder, ec);
    if (ec || name.empty() || name == "." || name == "..") {
        why = "not a path of the site: " + std::string(text);
        return false;
    }
    path = resolvedFolder / name;
    if (!inside(path)) {
        why = "outside the site's root: " + std::string(text);
        return false;
    }
    return true;
}

bool CSiteEditFiles::write_target(const fs::path& path, fs::path& target, std::string& why) const
{
    target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        if (inside(path))
            return true;
        why = "outside the site's root: " + path.string();
        return false;
    }
    std::error_code ec;
    target = fs::weakly_canonical(path, ec);
    if (ec || !inside(target)) {
        why = "a link out of the site's root is not written through: " + path.string();
        return false;
    }
    return true;
}

bool CSiteEditFiles::make_folders(const fs::path& folder, std::string& why)
{
    if (folder == m_root)
        return true;
    if (!inside(folder)) {
        why = "outside the site's root: " + folder.string();
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        why = "not a folder: " + folder.string();
        return false;
    }
    if (!make_folders(folder.parent_path(), why))
        return false;
    if (::mkdir(folder.c_str(), 0755) != 0) {
        why = errnoText("cannot make the folder", folder);
        return false;
    }
    m_journal.push_back({Step::MadeFolder, folder, {}, std::nullopt});
    return true;
}

bool CSiteEditFiles::move(const fs::path& from, const fs::path& to, std::string& why)
{
    if (!inside(from) || !inside(to) || from == to) {
        why = "a move must stay inside the site's root: " + from.string() + " to " + to.string();
        return false;
    }
    if (!inside(to.parent_path()) && to.parent_path() != m_root) {
        why = "outside the site's root: " + to.string();
        return false;
    }
    const fs::path relative = to.lexically_relative(from);
    if (!relative.empty() && *relative.begin() != "..") {
        why = "a folder cannot move into itself: " + to.string();
        return false;
    }
    if (!make_folders(to.parent_path(), why))
        return false;
    if (!renameNoReplace(from, to)) {
        why = errno == EEXIST ? "the destination exists already: " + to.string()
                              : errnoText("cannot move", from) + " to " + to.string();
        return false;
    }
    m_journal.push_back({Step::Moved, to, from, std::nullopt});
    return true;
}

bool CSiteEditFiles::copy(const fs::path& from, const fs::path& to, std::string& why)
{
    if (!inside(to)) {
        why = "outside the site's root: " + to.string();
        return false;
    }
    std::string bytes;
    if (!read(from, bytes, why))
        return false;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        why = "the destination exists already: " + to.string();
        return false;
    }
    if (!make_folders(to.parent_path(), why))
        return false;
    struct stat source {};
    const mode_t mode = ::stat(from.c_str(), &source) == 0 ? (source.st_mode & 07777) : 0644;
    const fs::path temporary = writeTemporary(to, bytes, mode, why);
    if (temporary.empty())
        return false;
    if (!renameNoReplace(temporary, to)) {
        why = errno == EEXIST ? "the destination exists already: " + to.string() : errnoText("cannot write", to);
        ::unlink(temporary.c_str());
        return false;
    }
    m_journal.push_back({Step::Written, to, {}, std::nullopt});
    return true;
}

bool CSiteEditFiles::remove(const fs::path& target, std::string& why)
{
    if (!inside(target)) {
        why = "outside the site's root: " + target.string();
        return false;
    }
    const fs::path hidden = hiddenNameFor(target);
    if (!renameNoReplace(target, hidden)) {
        why = errnoText("cannot delete", target);
        return false;
    }
    m_journal.push_back({Step::Hidden, target, hidden, std::nullopt});
    return true;
}

bool CSiteEditFiles::write(const fs::path& path, std::string_view bytes, std::string& why)
{
    fs::path target;
    if (!write_target(path, target, why))
        return false;
    std::optional<std::string> before;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        std::string old;
        if (!read(target, old, why))
            return false;
        before = std::move(old);
    } else if (!make_folders(target.parent_path(), why)) {
        return false;
    }
    if (!replace_file(target, bytes, why))
        return false;
    m_journal.push_back({Step::Written, target, {}, std::move(before)});
    return true;
}

bool CSiteEditFiles::replace_file(const fs::path& target, std::string_view bytes, std::string& why)
{
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    const fs::path temporary = writeTemporary(target, bytes, mode, why);
    if (temporary.empty())
        return false;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        why = errnoText("cannot replace", target);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CSiteEditFiles::read(const fs::path& target, std::string& bytes, std::string& why) const
{
    fs::path resolved;
    std::error_code ec;
    resolved = fs::weakly_canonical(target, ec);
    if (ec || !inside(resolved)) {
        why = "outside the site's root: " + target.string();
        return false;
    }
    std::ifstream in(resolved, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        // An empty file reads nothing and is still read.
        if (in && in.peek() == std::char_traits<char>::eof()) {
            bytes.clear();
            return true;
        }
        why = "cannot read " + target.string();
        return false;
    }
    bytes = std::move(text).str();
    return true;
}

void CSiteEditFiles::commit()
{
    for (const Step& step : m_journal) {
        if (step.kind != Step::Hidden)
            continue;
        std::error_code ec;
        fs::remove_all(step.other, ec);
        if (ec)
            RuntimeError("CSiteEditFiles::commit() could not delete %s: %s", step.other.c_str(),
                         ec.message().c_str());
    }
    m_journal.clear();
}

void CSiteEditFiles::rollback()
{
    while (!m_journal.empty()) {
        const Step step = std::move(m_journal.back());
        m_journal.pop_back();
        bool undone = true;
        std::string why;
        switch (step.kind) {
        case Step::Moved:
            undone = renameNoReplace(step.path, step.other);
            break;
        case Step::MadeFolder:
            undone = ::rmdir(step.path.c_str()) == 0;
            break;
        case Step::Hidden:
            undone = renameNoReplace(step.other, step.path);
            break;
        case Step::Written:
            undone = step.before ? replace_file(step.path, *step.before, why) : ::unlink(step.path.c_str()) == 0;
            break;
        }
        if (!undone)
            RuntimeError("CSiteEditFiles::rollback() could not undo the change of %s: %s", step.path.c_str(),
                         why.empty() ? std::strerror(errno) : why.c_str());
    }
}
