/*
 * Copies site entries before a change, puts them back for an undo, and writes new pages.
 * BackupEntry flattens a file, link or folder tree into a list that RestoreEntry replays from
 * front to back, so a folder stands before its contents arrive. File contents are written through
 * writeNewFile, which refuses an occupied path; RestoreOver replaces an existing page by renaming
 * a finished file onto it. Failing operations return false and leave a sentence in why, often
 * built from errno. The undo records themselves are held in memory, the latest at the back.
 */
#include "FileManager.h"

#include "Md5.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads errno when called, so nothing that could change errno may come between the failing call
// and this one.
std::string systemText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// A write may take fewer bytes than asked, so each round goes on from done: of 100000 bytes, if
// the first call takes 65536, the next asks for the remaining 34464. Empty input succeeds without
// a write.
bool writeAllTo(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            // A signal came before any byte was written; the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Writes a new file with O_EXCL and mode; the file is taken away again when the bytes do
// not all reach the disk.
bool writeNewFile(const std::string& path, const std::string& bytes, mode_t mode, std::string& why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        // BackupFile recognises a taken name by the opening words of this message, so the two
        // texts must change together.
        why = errno == EEXIST ? "a file stands already at " + path : systemText("cannot create", path);
        return false;
    }
    // The umask can strip bits from the mode given to open, so fchmod sets it exactly. The fsync
    // brings late disk errors to light before success is reported.
    const bool ok = writeAllTo(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close and unlink may change errno, and the message needs the value of the step that failed.
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        errno = saved;
        why = systemText("cannot write", path);
        ::unlink(path.c_str());
    }
    return ok;
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. stat
// follows a link, so the mode is that of its target.
mode_t modeOf(const std::string& path, mode_t fallback)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

}  // namespace

// Takes over the record, which must not be null because its kind is read for the trace.
void CUOManager::AddOperation(std::unique_ptr<CUndoOperation> operation)
{
    RuntimeTrace(crGeneral1, "CUOManager::AddOperation() adding %d type undo operation", operation->kind);
    m_operations.push_back(std::move(operation));
}

// The record leaves the list and belongs to the caller, who has to add it again if it should stay
// undoable. An empty list gives null.
std::unique_ptr<CUndoOperation> CUOManager::TakeLastOperation()
{
    if (m_operations.empty())
        return nullptr;
    std::unique_ptr<CUndoOperation> last = std::move(m_operations.back());
    m_operations.pop_back();
    return last;
}

// Only names the folder; BackupFile creates it and sets its mode.
std::string CFileManager::BackupFolder()
{
    return UserDataHome() + "/varlo/undo";
}

// Replaces the contents of bytes. After a read error bytes holds what had arrived so far, so it is
// usable only when the result is true.
bool CFileManager::ReadFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the test and the reads concern the
    // same file. A folder can be opened for reading too and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and means success; a negative count is an error.
        if (got <= 0) {
            ::close(fd);
            return got == 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool CFileManager::BackupFile(const std::string& path, CUndoOperation::Backup& backup, std::string& why)
{
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        why = "Unable to back up " + path + " for the undo, therefore not changing it: " +
              (errno ? std::strerror(errno) : "not a readable file");
        return false;
    }
    const std::string folder = BackupFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder is private whoever made it.
    if (ec || ::chmod(folder.c_str(), 0700) != 0) {
        why = "Unable to back up " + path + ": the folder " + folder + " cannot be made private";
        return false;
    }
    const std::string name = fs::path(path).filename().string();
    // For index.html in process 4321 the names tried are 4321-0-index.html, 4321-1-index.html and
    // so on, stepping over copies that already exist.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string candidate =
            folder + "/" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + "-" + name;
        std::string reason;
        if (writeNewFile(candidate, bytes, 0600, reason)) {
            // Clears whatever the caller had filled in. The kind falls back to kFile, which
            // RestoreEntry hands to RestoreFile.
            backup = CUndoOperation::Backup();
            backup.file = path;
            backup.backup = candidate;
            backup.mode = static_cast<unsigned>(modeOf(path, 0644));
            return true;
        }
        // Only a taken name is worth another number; any other failure ends the attempt at once.
        if (reason.rfind("a file stands", 0) != 0) {
            why = "Unable to back up " + path + ": " + reason;
            return false;
        }
    }
    why = "Unable to back up " + path + ": no free name in " + folder;
    return false;
}

// Calls itself for each folder entry. On failure, backups may already hold the entries handled
// before, so the list is then incomplete and must not be taken as a full backup.
bool CFileManager::BackupEntry(const std::string& path, std::vector<CUndoOperation::Backup>& backups, std::string& why)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        why = systemText("Unable to back up", path) + "; nothing was changed.";
        return false;
    }
    CUndoOperation::Backup backup;
    backup.file = path;
    backup.mode = static_cast<unsigned>(st.st_mode & 07777);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            why = "Unable to back up the link " + path + ": " + ec.message() + "; nothing was changed.";
            return false;
        }
        backup.kind = CUndoOperation::Backup::kLink;
        backup.linkTarget = target.string();
        backups.push_back(backup);
        return true;
    }
    if (S_ISREG(st.st_mode)) {
        if (!BackupFile(path, backup, why))
            return false;
        backups.push_back(backup);
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = path + " is neither a file, a folder nor a symbolic link: it could not be put back by an undo, "
                     "so nothing was changed.";
        return false;
    }
    // The folder goes in ahead of its entries because RestoreEntry makes a single level with
    // mkdir: a folder a holding b.html is listed as a, then a/b.html.
    backup.kind = CUndoOperation::Backup::kFolder;
    backups.push_back(backup);
    // The folder's entries in name order, each folder before its own entries.
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.push_back(it->path());
    // A listing that broke off ends the loop just as a complete one does; only ec tells them
    // apart.
    if (ec) {
        why = "Unable to back up the folder " + path + ": " + ec.message() + "; nothing was changed.";
        return false;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries)
        if (!BackupEntry(entry.string(), backups, why))
            return false;
    return true;
}

// symlink, mkdir and writeNewFile each fail on an occupied path, so nothing standing there is
// overwritten.
bool CFileManager::RestoreEntry(const CUndoOperation::Backup& backup, std::string& why)
{
    switch (backup.kind) {
    case CUndoOperation::Backup::kLink:
        if (::symlink(backup.linkTarget.c_str(), backup.file.c_str()) != 0) {
            why = systemText("cannot put back the link", backup.file);
            return false;
        }
        return true;
    case CUndoOperation::Backup::kFolder:
        if (::mkdir(backup.file.c_str(), 0700) != 0 || ::chmod(backup.file.c_str(), backup.mode) != 0) {
            why = systemText("cannot put back the folder", backup.file);
            return false;
        }
        return true;
    default:
        return RestoreFile(backup, why);
    }
}

std::string CFileManager::EntryDigest(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    std::ostringstream out;
    // The mode is written in octal, then the stream returns to decimal for the size: a 5-byte file
    // with mode 0644 starts "file 644 5 ".
    out << std::oct << (st.st_mode & 07777) << std::dec;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        return "link " + fs::read_symlink(path, ec).string();
    }
    if (S_ISREG(st.st_mode)) {
        std::string bytes;
        if (!ReadFile(path, bytes))
            return "unreadable file";
        MD5 md5;
        md5.update(bytes.data(), bytes.size());
        md5.finalize();
        out << " " << bytes.size() << " " << md5.hex_digest();
        return "file " + out.str();
    }
    if (!S_ISDIR(st.st_mode))
        return "other " + out.str();
    // The map sorts by name, so the text does not depend on the order in which the directory lists
    // its entries. Nested digests are included, so a change deep down alters the digest of each
    // folder above it.
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        entries[it->path().filename().string()] = EntryDigest(it->path().string());
    out << (ec ? " unreadable" : "");
    for (const auto& [name, digest] : entries)
        out << "\n" << name << "\t" << digest;
    return "folder " + out.str();
}

bool CFileManager::CreateExclusive(const std::string& path, const std::string& bytes, std::string& why)
{
    return writeNewFile(path, bytes, 0644, why);
}

bool CFileManager::RestoreFile(const CUndoOperation::Backup& backup, std::string& why)
{
    std::string bytes;
    if (!ReadFile(backup.backup, bytes)) {
        why = "The backup " + backup.backup + " of " + backup.file + " cannot be read";
        return false;
    }
    std::error_code ec;
    // Missing parent folders are made again. The error code is not examined, since without the
    // folder writeNewFile fails and gives the reason.
    fs::create_directories(fs::path(backup.file).parent_path(), ec);
    return writeNewFile(backup.file, bytes, static_cast<mode_t>(backup.mode), why);
}

bool CFileManager::RestoreOver(const CUndoOperation::Backup& backup, std::string& why)
{
    const std::string& path = backup.file;
    std::string bytes;
    if (!ReadFile(backup.backup, bytes)) {
        why = "The backup " + backup.backup + " of " + path + " cannot be read";
        return false;
    }
    // A new file beside the page, renamed over it: a failure leaves the page as it is.
    const std::string temporary = fs::path(path).parent_path().string() + "/.varlo-undo-" +
                                  std::to_string(::getpid()) + "-" + fs::path(path).filename().string();
    ::unlink(temporary.c_str());
    if (!writeNewFile(temporary, bytes, static_cast<mode_t>(backup.mode), why))
        return false;
    // The temporary file lies in the page's own folder because rename cannot cross file systems.
    // The page is replaced in one step, so a reader finds either the old or the new contents.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        why = systemText("cannot write", path);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The link "a b&c" becomes "a%20b&c" and then "a%20b&amp;c". A percent sign passes unchanged, so
// escapes already in the link are not encoded twice.
std::string CFileManager::PlaceholderText(const std::string& templateText, const std::string& link)
{
    // Percent-encoding first (bytes that may not stand in a URL), then HTML-escaping, so the
    // link can neither leave its attribute nor add markup.
    static const char* const kHex = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, so that bytes from 0x80 up compare and index correctly: 0xC3 gives %C3.
    for (unsigned char c : link) {
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`') {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    std::string escaped;
    for (char c : encoded) {
        if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    std::string text = templateText;
    static const std::string kKey = "%new_URL%";
    // The search resumes after the inserted text, so a link that itself contains the key is not
    // expanded again and cannot loop forever.
    for (std::size_t at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at + escaped.size()))
        text.replace(at, kKey.size(), escaped);
    // Trailing blank lines go; the last line keeps its line break.
    while (text.size() >= 2 && text.back() == '\n' &&
           (text[text.size() - 2] == '\n' || (text[text.size() - 2] == '\r' && text.size() >= 3 &&
                                              text[text.size() - 3] == '\n'))) {
        // Removes one blank line per round, with its carriage return if it has one: "x\r\n\r\n"
        // becomes "x\r\n".
        text.pop_back();
        if (text.back() == '\r')
            text.pop_back();
    }
    return text;
}

// Percent signs are decoded only in file addresses; in a plain path they are ordinary characters.
// Normalising works on the text alone and resolves no links on disk.
std::string CFileManager::LocalPathOf(const std::string& text)
{
    if (text.rfind("file://", 0) != 0)
        return fs::path(text).lexically_normal().string();
    std::string path;
    for (std::size_t i = 7; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return fs::path(path).lexically_normal().string();
}
