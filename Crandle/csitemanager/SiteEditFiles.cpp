/*
 * Carries out file changes as a chain of steps that can be undone until commit(). The constructor
 * settles a canonical root, against which paths are checked. The changing calls go through
 * begin_step(), which enters a step in the on-disk journal and then in m_journal; the file
 * operation follows, and cancel_step() takes the entry back if that fails. commit() marks the
 * journal and lets finish() drop the kept old entries, while rollback() feeds the list backwards
 * to undo(). RecoverInterrupted() rebuilds steps from journals left on disk and uses the same
 * finish() and undo().
 */
#include "SiteEditFiles.h"

#include "UriUtils.h"
#include "VarloRunTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads errno, so it must run straight after the failing call, before another call can overwrite
// the value.
std::string errnoText(const char* what, const fs::path& path)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The password database is asked when HOME is unset or empty. The result is canonical where
// possible, because the constructor compares it with a canonical root.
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
    // EINVAL can mean a file system that does not support the flag, and ENOSYS a kernel without
    // the call. Other errors, EEXIST among them, go to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: test, then rename (edits run while no crawl runs).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        // Set by hand so that callers see the same errno as from renameat2 and can word their
        // message for an occupied destination.
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// A name beside path that no entry has.
fs::path hiddenNameFor(const fs::path& path)
{
    // With process id 41, deleting a.html tries .varlo-deleted-41-0-a.html first and
    // .varlo-deleted-41-1-a.html if that is taken.
    for (int attempt = 0;; ++attempt) {
        fs::path candidate = path.parent_path() /
                             (".varlo-deleted-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + "-" +
                              path.filename().string());
        struct stat st {};
        // lstat counts a dangling link as an entry, where stat would report the name as free.
        if (::lstat(candidate.c_str(), &st) != 0)
            return candidate;
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    // write may take fewer bytes than offered: if it takes 4 of 10, the view shrinks to the
    // remaining 6 and the loop goes on.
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

// A name beside target, in the edits' own pattern, that no entry has yet (chosen before the
// file is made, so that the journal can name it first).
fs::path editNameFor(const fs::path& target, const char* what)
{
    std::random_device random;
    for (;;) {
        // Two 32-bit values at eight hex digits each give 16 characters and the ending zero, which
        // fit in 24.
        char unique[24];
        std::snprintf(unique, sizeof(unique), "%08x%08x", random(), random());
        fs::path candidate = target.parent_path() / (".varlo-edit-" + std::to_string(::getpid()) + "-" + unique +
                                                     "-" + what);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0)
            return candidate;
    }
}

// Creates the file temporary (it must not exist) with bytes and mode, flushed to the disk.
bool writeNewFile(const fs::path& temporary, std::string_view bytes, mode_t mode)
{
    // O_EXCL makes the call fail if an entry has the name, even a link. The file starts as 0600 so
    // that other users cannot read the bytes before the final mode is set.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // fchmod sets the mode exactly, where a mode given to open would be cut by the umask. The sync
    // comes before the caller's rename, so that the target's name is not given to bytes still
    // missing on the disk.
    const bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close may change errno, which the callers turn into their message.
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return ok;
}

bool hasEntry(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A second name for the file at path: a hard link, or a copy where the file system has none.
bool keepSecondName(const fs::path& path, const fs::path& backup)
{
    // A link is enough to keep the old bytes, because the target is later replaced by a rename and
    // not written in place.
    if (::link(path.c_str(), backup.c_str()) == 0)
        return true;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct stat st {};
    return in && ::stat(path.c_str(), &st) == 0 && writeNewFile(backup, bytes, st.st_mode & 07777);
}

// The page may be rewritten: a regular file with a write permission for someone, which this
// process may write (root may write any file, so the permission bits are asked too).
bool mayRewrite(const fs::path& target, std::string& why)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return true;  // a new file
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file: " + target.string();
        errno = EINVAL;
        return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0) {
        why = "the file is read-only: " + target.string();
        errno = EACCES;
        return false;
    }
    return true;
}

// The index is the value of Step::Kind, so the words must stay in the enum's order. They are
// written to the journal and matched again by RecoverInterrupted(), whose search relies on there
// being four.
const char* kindName(int kind)
{
    static constexpr const char* names[] = {"moved", "folder", "hidden", "written"};
    return names[kind];
}

}  // namespace

// On a refusal m_root stays empty and m_whyUnusable holds the reason; usable(), inside() and
// resolve() take the empty root as the sign.
CSiteEditFiles::CSiteEditFiles(const std::string& root)
{
    std::string text = root;
    if (text.rfind("file://", 0) == 0) {
        text.erase(0, 7);
        percentDecode(text);
    }
    std::error_code ec;
    // Links are resolved here, so the two comparisons below also catch a root that reaches "/" or
    // the home folder through a link.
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
    // After commit() the list is empty and nothing is undone; an edit abandoned by an early return
    // is taken back here.
    rollback();
}

bool CSiteEditFiles::usable(std::string& why) const
{
    why = m_whyUnusable;
    return !m_root.empty();
}

// Compares path text alone, so links and dots have to be resolved beforehand. With the root
// /srv/site, /srv/site/a/b gives a/b and passes, while /srv/site2 gives ../site2 and fails, though
// a plain prefix test would accept it. The root itself does not count as inside.
bool CSiteEditFiles::inside(const fs::path& path) const
{
    if (m_root.empty() || path == m_root)
        return false;
    const fs::path relative = path.lexically_relative(m_root);
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

// Resolves the folder's links but keeps the last name as given, so that move() and remove() act on
// a link and not on what it points to. path may hold a refused location after a false return.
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
    // /srv/site/pages/../img/ becomes /srv/site/img/, whose filename is empty; the branch below
    // then takes img as the name and /srv/site as the folder.
    const fs::path lexical = fs::path(local).lexically_normal();
    fs::path name = lexical.filename();
    fs::path folder = lexical.parent_path();
    if (name.empty()) {  // a trailing "/"
        name = folder.filename();
        folder = folder.parent_path();
    }
    std::error_code ec;
    // The weak form accepts folders that do not exist yet, which make_folders() can create later.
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
    // A path with no entry, or with one that is not a link, is its own target. A link is followed
    // because the rename in write_step() would otherwise put a file in the link's place.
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

// Makes parents first: for a/b with neither present, the call for b makes a before b. Each new
// folder is a step of its own, so rollback() removes b before a. After a failure, parents already
// made stay in the list for rollback().
bool CSiteEditFiles::make_folders(const fs::path& folder, std::string& why)
{
    if (folder == m_root)
        return true;
    if (!inside(folder)) {
        why = "outside the site's root: " + folder.string();
        return false;
    }
    struct stat st {};
    // lstat does not follow links, so a link standing where a folder is wanted is refused even if
    // it leads to one.
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        why = "not a folder: " + folder.string();
        return false;
    }
    if (!make_folders(folder.parent_path(), why))
        return false;
    if (!begin_step({Step::MadeFolder, folder, {}, {}}, why))
        return false;
    if (::mkdir(folder.c_str(), 0755) != 0) {
        why = errnoText("cannot make the folder", folder);
        cancel_step();
        return false;
    }
    return true;
}

bool CSiteEditFiles::move(const fs::path& from, const fs::path& to, std::string& why)
{
    if (!inside(from) || !inside(to) || from == to) {
        why = "a move must stay inside the site's root: " + from.string() + " to " + to.string();
        return false;
    }
    // inside() refuses the root itself, so a destination directly below the root needs the second
    // comparison.
    if (!inside(to.parent_path()) && to.parent_path() != m_root) {
        why = "outside the site's root: " + to.string();
        return false;
    }
    // Moving /srv/site/a to /srv/site/a/b gives the relative path b and is refused; moving it to
    // /srv/site/c gives ../c and passes. This comes before make_folders(), which could otherwise
    // make folders inside the one being moved.
    const fs::path relative = to.lexically_relative(from);
    if (!relative.empty() && *relative.begin() != "..") {
        why = "a folder cannot move into itself: " + to.string();
        return false;
    }
    // Folder steps enter the journal ahead of the move, so on the way back the entry leaves a new
    // folder before rmdir runs on it.
    if (!make_folders(to.parent_path(), why) || !begin_step({Step::Moved, to, from, {}}, why))
        return false;
    if (!renameNoReplace(from, to)) {
        why = errno == EEXIST ? "the destination exists already: " + to.string()
                              : errnoText("cannot move", from) + " to " + to.string();
        cancel_step();
        return false;
    }
    return true;
}

bool CSiteEditFiles::copy(const fs::path& from, const fs::path& to, std::string& why)
{
    if (!inside(to)) {
        why = "outside the site's root: " + to.string();
        return false;
    }
    // The source is read and the destination tested before make_folders(), so that a copy refused
    // for either leaves no new folders. The rename in write_step() guards the destination once
    // more.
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
    return write_step(to, bytes, mode, true, why);
}

bool CSiteEditFiles::remove(const fs::path& target, std::string& why)
{
    if (!inside(target)) {
        why = "outside the site's root: " + target.string();
        return false;
    }
    // The hidden name is chosen first because the journal has to hold it before the rename. The
    // rename serves files and folders alike and can be reversed in one call.
    const fs::path hidden = hiddenNameFor(target);
    if (!begin_step({Step::Hidden, target, hidden, {}}, why))
        return false;
    if (!renameNoReplace(target, hidden)) {
        why = errnoText("cannot delete", target);
        cancel_step();
        return false;
    }
    return true;
}

bool CSiteEditFiles::write(const fs::path& path, std::string_view bytes, std::string& why)
{
    fs::path target;
    if (!write_target(path, target, why) || !mayRewrite(target, why))
        return false;
    // An existing file keeps its permission bits and needs no folders made; a new one gets 0644.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return write_step(target, bytes, st.st_mode & 07777, false, why);
    return make_folders(target.parent_path(), why) && write_step(target, bytes, 0644, false, why);
}

// Both names are journalled, then the temporary file is written, the old file gets its second
// name, and a rename puts the new file in place. Until that rename the target keeps its old
// content, so a failure on the way needs no restoring.
bool CSiteEditFiles::write_step(const fs::path& target, std::string_view bytes, mode_t mode, bool noReplace,
                                std::string& why)
{
    const fs::path temporary = editNameFor(target, "new");
    // The backup stays empty when the target must not or does not exist; undo() then removes the
    // target instead of restoring it.
    const fs::path backup = !noReplace && hasEntry(target) ? editNameFor(target, "old") : fs::path();
    if (!begin_step({Step::Written, target, temporary, backup}, why))
        return false;
    bool done = writeNewFile(temporary, bytes, mode);
    if (!done)
        why = errnoText("cannot write in the folder of", target);
    if (done && !backup.empty() && !keepSecondName(target, backup)) {
        why = errnoText("cannot keep the old file of", target);
        done = false;
    }
    if (done && !(noReplace ? renameNoReplace(temporary, target) : std::rename(temporary.c_str(), target.c_str()) == 0)) {
        why = errno == EEXIST ? "the destination exists already: " + target.string() : errnoText("cannot replace", target);
        done = false;
    }
    // Removes what this step made and takes the step back, keeping errno over the cleanup calls.
    if (!done) {
        const int savedErrno = errno;
        ::unlink(temporary.c_str());
        if (!backup.empty())
            ::unlink(backup.c_str());
        cancel_step();
        errno = savedErrno;
    }
    return done;
}

// The disk comes first: when the line cannot be written, the caller must not take the step, since
// recovery would not know of it. Empty paths are written too, because RecoverInterrupted() expects
// four fields in a step line.
bool CSiteEditFiles::begin_step(Step step, std::string& why)
{
    if (!m_disk.append(m_root, {kindName(step.kind), step.path.string(), step.other.string(), step.backup.string()},
                       why))
        return false;
    m_journal.push_back(std::move(step));
    return true;
}

// Drops the newest step, so it must run before another step is begun. The cancel line makes
// recovery drop the same one.
void CSiteEditFiles::cancel_step()
{
    m_journal.pop_back();
    std::string why;
    // The journal's line of the step stays; undoing a step never taken changes nothing.
    if (!m_disk.append(m_root, {"cancel"}, why))
        RuntimeError("CSiteEditFiles: %s", why.c_str());
}

bool CSiteEditFiles::read(const fs::path& target, std::string& bytes, std::string& why) const
{
    fs::path resolved;
    std::error_code ec;
    // Unlike resolve(), this follows the last name too, so a link that leads out of the root is
    // refused.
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

bool CSiteEditFiles::undo(const Step& step, std::string& why)
{
    // Cleared so that the callers' message does not show an error left from earlier work.
    errno = 0;
    switch (step.kind) {
    case Step::Moved:
        // Moved back unless the move was never made.
        return !hasEntry(step.path) || hasEntry(step.other) || renameNoReplace(step.path, step.other);
    case Step::MadeFolder:
        // rmdir takes an empty folder only, so a folder that others have put files in stays and
        // the undo reports failure.
        return !hasEntry(step.path) || ::rmdir(step.path.c_str()) == 0;
    case Step::Hidden:
        // Renamed back when the hidden entry exists and the old name is free.
        return !hasEntry(step.other) || hasEntry(step.path) || renameNoReplace(step.other, step.path);
    case Step::Written:
        // The temporary file still there: the target was not replaced.
        if (hasEntry(step.other)) {
            if (::unlink(step.other.c_str()) != 0)
                return false;
            return step.backup.empty() || !hasEntry(step.backup) || ::unlink(step.backup.c_str()) == 0;
        }
        // With the temporary file gone, the target counts as replaced, and renaming the backup
        // over it brings the old file back in one call.
        if (!step.backup.empty())
            return !hasEntry(step.backup) || std::rename(step.backup.c_str(), step.path.c_str()) == 0;
        // A new file: it goes.
        return !hasEntry(step.path) || ::unlink(step.path.c_str()) == 0;
    }
    why = "unknown step";
    return false;
}

// Moves and new folders leave nothing to clear away. Running this again on a finished step does no
// harm, since missing entries are accepted, which lets recovery repeat a commit that was cut
// short.
void CSiteEditFiles::finish(const Step& step)
{
    std::error_code ec;
    if (step.kind == Step::Hidden)
        fs::remove_all(step.other, ec);
    else if (step.kind == Step::Written && !step.backup.empty() && hasEntry(step.backup) &&
             ::unlink(step.backup.c_str()) != 0)
        ec = std::error_code(errno, std::generic_category());
    if (ec)
        RuntimeError("CSiteEditFiles::commit() could not delete %s: %s",
                     (step.kind == Step::Hidden ? step.other : step.backup).c_str(), ec.message().c_str());
}

void CSiteEditFiles::commit()
{
    std::string why;
    // The mark is written before the first deletion. If the process ends between deletions,
    // recovery finds it and goes on finishing, where undoing would look for old entries that are
    // already gone.
    if (!m_disk.mark_committed(why))
        RuntimeError("CSiteEditFiles::commit() %s", why.c_str());
    for (const Step& step : m_journal)
        finish(step);
    m_journal.clear();
    m_disk.remove();
}

void CSiteEditFiles::rollback()
{
    bool undoneAll = true;
    // Later steps build on earlier ones: after making folder a and moving x into it, x has to
    // leave before a can be removed. A failed undo is logged and the older steps are still tried.
    while (!m_journal.empty()) {
        const Step step = std::move(m_journal.back());
        m_journal.pop_back();
        std::string why;
        if (!undo(step, why)) {
            undoneAll = false;
            RuntimeError("CSiteEditFiles::rollback() could not undo the change of %s: %s", step.path.c_str(),
                         why.empty() ? std::strerror(errno) : why.c_str());
        }
    }
    // A journal of changes not all undone stays for the next start to try again.
    if (undoneAll)
        m_disk.remove();
}

void CSiteEditFiles::RecoverInterrupted()
{
    CSiteEditJournal::recover([](const fs::path& root, const std::vector<CSiteEditJournal::Fields>& lines,
                                 bool committed) {
        // Only entries below the root the journal names are touched.
        const auto below = [&](const fs::path& path) {
            // These paths come from a file, so dots are normalized before the comparison. An empty
            // path passes because a folder step has no other or backup.
            const fs::path relative = path.lexically_normal().lexically_relative(root);
            return path.empty() || (!relative.empty() && *relative.begin() != ".." && relative.is_relative());
        };
        std::vector<Step> steps;
        for (const CSiteEditJournal::Fields& line : lines) {
            if (line[0] == "cancel") {
                if (!steps.empty())
                    steps.pop_back();
                continue;
            }
            int kind = 0;
            // The word hidden stops the search at 2, the value of Step::Hidden; an unknown word
            // leaves 4.
            while (kind < 4 && line[0] != kindName(kind))
                ++kind;
            if (kind == 4 || line.size() != 4 || !below(line[1]) || !below(line[2]) || !below(line[3])) {
                RuntimeError("CSiteEditFiles::RecoverInterrupted() an edit journal of %s has a step it cannot "
                             "read: %s", root.c_str(), line[0].c_str());
                // Lines are parsed to the end before a change is made, so one bad step keeps the
                // whole journal from being acted on, and false keeps its file.
                return false;
            }
            steps.push_back({static_cast<Step::Kind>(kind), line[1], line[2], line[3]});
        }
        bool done = true;
        if (committed) {
            for (const Step& step : steps)
                finish(step);
        } else {
            for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
                std::string why;
                if (!undo(*it, why)) {
                    done = false;
                    RuntimeError("CSiteEditFiles::RecoverInterrupted() could not undo the change of %s: %s",
                                 it->path.c_str(), why.empty() ? std::strerror(errno) : why.c_str());
                }
            }
        }
        RuntimeWarning(crGeneral2, "An edit of the site %s was interrupted; it has been %s.", root.c_str(),
                       committed ? "completed" : "undone");
        return done;
    });
}
