/*
 * Records how a run of an event ended and manages the files that belong to the event.
 * SetResultFromCode turns an exit code into the stored result and its counters, and for an
 * analysis with a code other than 0 also sums up the result text, which must therefore be on disk
 * by then. AddHistoryEntry puts the outcome into the event log. The path methods derive every file
 * name from the event id alone, so the writing, reading and deleting code agree without storing
 * names.
 */
#include "ScheduleInfo.h"

#include "EventFolders.h"
#include "EventLog.h"
#include "VarloRunTime.h"
#include "WorkFiles.h"
#include "framework/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes 0 and 103 both count as success, and 104 as a warning. A code without a case, such as the
// -1 of a comparison that was not made, becomes kResultNotCompleted.
int resultOfExitCode(int exitCode)
{
    switch (exitCode) {
    case 0:
    case 103: return kResultSuccess;
    case 104: return kResultWarning;
    case 100: return kResultUnreachable;
    case 101: return kResultNoBaseline;
    case 102: return kResultNoComparison;
    case 105: return kResultLogToolNotStarted;
    case 106: return kResultLogToolFailed;
    case 107: return kResultLogsMissing;
    case 108: return kResultNoCrashFile;
    case 109: return kResultResumeFailed;
    case 110: return kResultRecoveryNotLoaded;
    case 111: return kResultConnectionLost;
    default: return kResultNotCompleted;
    }
}

std::string statusText(unsigned statusId)
{
    switch (statusId) {
    case kStatusStarting: return "Starting";
    case kStatusDone: return "Done";
    case kStatusNotCompleted: return "Task execution was not completed";
    default: break;
    }
    std::string text;
    platform::framework::LoadStringResource(statusId, text);
    return text;
}

// An empty file is read successfully and gives empty bytes; false means only that the file could
// not be opened.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string idFileName(const char* format, std::uint32_t id)
{
    char name[64];
    std::snprintf(name, sizeof name, format, id);
    return GetEventsFolder() + name;
}

// True when folder (canonical) is root or lies below it.
bool isInside(const std::filesystem::path& folder, const std::filesystem::path& root)
{
    auto f = folder.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (f == folder.end() || *f != *r)
            return false;
    }
    return true;
}

// Deletes a regular file whose folder lies inside one of the roots; a symbolic link, any
// other kind of file and every path elsewhere are left alone.
void deleteListedFile(const std::string& line, const std::vector<std::filesystem::path>& roots)
{
    namespace fs = std::filesystem;
    const fs::path path(line);
    std::error_code error;
    // Only the parent folder is resolved, so links and ".." in it are followed before it is
    // compared with the roots, while the last name stays as listed and a link there is still seen
    // as a link. A relative path gives an empty folder and is refused.
    const fs::path folder = path.is_absolute() ? fs::canonical(path.parent_path(), error) : fs::path();
    const fs::path name = path.filename();
    bool allowed = !folder.empty() && !error && !name.empty() && name != "." && name != "..";
    if (allowed) {
        allowed = false;
        for (const fs::path& root : roots)
            allowed = allowed || isInside(folder, root);
    }
    if (!allowed) {
        RuntimeWarning(kGROUP_ALL, "The file list names %s, outside the monitor's folders: not deleted\n", line.c_str());
        return;
    }
    // The file is examined and removed relative to this open folder, so both steps refer to the
    // same directory even if its path is renamed in between.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(info.st_mode))
            ::unlinkat(dir, name.c_str(), 0);
        else
            RuntimeWarning(kGROUP_ALL, "The file list names %s, not a regular file: not deleted\n", line.c_str());
    }
    ::close(dir);
}

}  // namespace

// Code 104 adds a warning; 100 adds a failure and sets the unseen flag; an unknown code changes
// none of the three counters.
void CScheduleInfo::SetResultFromCode(int exitCode)
{
    m_nResult = resultOfExitCode(exitCode);
    if (m_nEventType == kEventAnalyzeSite && exitCode != 0) {
        UpdateResultChecksum();
    } else {
        // Both sums are cleared, so the next analysis that does compute one starts with a previous
        // sum of 0.
        m_dwChecksum = 0;
        m_dwPreviousChecksum = 0;
    }
    if (m_nResult == kResultSuccess) {
        ++m_nSuccesses;
    } else if (m_nResult == kResultWarning) {
        ++m_nWarnings;
    } else if (m_nResult != kResultNotCompleted) {
        ++m_nFailures;
        m_bUnseenFailure = 1;
    }
}

// Moves the current sum to the previous one and adds up the bytes after the first line. With
// "head", "A" and "B" on three CR LF lines the sum is 65 + 10 + 66 + 10 = 151. If the file cannot
// be read or has no line end, the new sum stays 0.
void CScheduleInfo::UpdateResultChecksum()
{
    m_dwPreviousChecksum = m_dwChecksum;
    m_dwChecksum = 0;
    std::string bytes;
    if (!readWholeFile(ResultTextPath(), bytes))
        return;
    const std::size_t header = bytes.find('\n');
    if (header == std::string::npos)
        return;
    // Line ends count as one newline, whether the file has CR LF or LF.
    for (std::size_t i = header + 1; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        m_dwChecksum += static_cast<unsigned char>(bytes[i]);
    }
}

bool CScheduleInfo::ReadResultDetails(std::string& text) const
{
    text.clear();
    if (m_nResult == kResultStopped || m_nResult == kResultTimeout || m_nResult == kResultNoSiteMap ||
        m_nResult == kResultNoReportFolder || m_nEventType == kEventCheckServer || m_nEventType == kEventAnalyzeLogs)
        return false;
    if (!readWholeFile(ResultTextPath(), text))
        return false;
    // Cuts the text at its first NUL character; without one, find gives npos and min keeps the
    // full size.
    text.resize(std::min(text.size(), text.find('\0')));
    return true;
}

void CScheduleInfo::AddHistoryEntry(unsigned statusId, std::int64_t now) const
{
    // For kStatusDone the text comes from the event's result, so the result has to be set before
    // this call.
    const std::string status = statusId == kStatusDone ? GetShortResultText() : statusText(statusId);
    AppendEventLog(m_dwEventId, JoinEventLogFields({FormatEventTime(now), status, GetTypeName(), m_strName}));
}

std::string CScheduleInfo::SiteMapPath() const
{
    return idFileName("~t%x.vts", m_dwEventId);
}

std::string CScheduleInfo::ResultTextPath() const
{
    // The id is decimal here but hexadecimal in the other names: event 26 has "~t26.txt" beside
    // "~t1a.vts".
    return idFileName("~t%u.txt", m_dwEventId);
}

std::string CScheduleInfo::RecoveryFilePath(int site) const
{
    return idFileName("~t%x", m_dwEventId) + "-" + std::to_string(site) + ".rec";
}

std::string CScheduleInfo::ReportPagePath(std::string_view suffix) const
{
    return idFileName("~t%x", m_dwEventId) + std::string(suffix) + ".htm";
}

std::string CScheduleInfo::FileListPath() const
{
    return idFileName("~t%x.tsl", m_dwEventId);
}

// Also removes the file list, so DeleteListedFiles has to run first or the files named in it stay
// behind. Report pages are kept when m_bReportToFolder is set. A missing file is no error.
void CScheduleInfo::DeleteWorkingFiles() const
{
    std::vector<std::string> files = {SiteMapPath(), ResultTextPath(), RecoveryFilePath(0), RecoveryFilePath(1)};
    if (!m_bReportToFolder) {
        for (const char* suffix : {"", "_a", "_d", "_m"})
            files.push_back(ReportPagePath(suffix));
    }
    files.push_back(FileListPath());
    for (const std::string& file : files)
        ::unlink(file.c_str());
}

void CScheduleInfo::DeleteListedFiles() const
{
    const std::string listPath = FileListPath();
    std::ifstream list(listPath, std::ios::binary);
    if (!list)
        return;
    // The roots are resolved in the same way as the folders of the listed files, otherwise a link
    // in the data path would make the comparison fail. A root that does not exist is left out, and
    // with no roots every line is refused.
    std::vector<std::filesystem::path> roots;
    for (const std::string& root : {GetEventsFolder(), GetTempWorkFolder()}) {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::canonical(root, error);
        if (!error)
            roots.push_back(canonical);
    }
    for (std::string line; std::getline(list, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty())
            deleteListedFile(line, roots);
    }
    list.close();
    ::unlink(listPath.c_str());
}
