/*
 * Searches one page by regular expression, edits it in memory and stores it again on disk or over
 * FTP. operate turns the find text into a pattern, loads the page if the buffer is empty and runs
 * find, which leaves its outcome in the status field for operate to translate. Matches are offsets
 * into the shared buffer, so any edit must keep them in step, as iterateReplace does. The buffer
 * outlives a search: a later operate works on the edited text, and the put methods send that same
 * text out. Two free functions choose a match from the caret position.
 */
#include "FindReplace.h"

#include "FtpComponent.h"
#include "ProfileSection.h"
#include "RegexRun.h"
#include "SiteEditFiles.h"
#include "VarloRunTime.h"
#include "com/TaskMemory.h"

#include <boost/regex.hpp>

#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace findr {

namespace {

constexpr std::uint32_t kFindTrace = 1;
// Braces belong here although InFindDialect also escapes them: it copies a backslash pair
// unchanged, so an already escaped "\{" is not escaped twice.
constexpr const char* kEscaped = "\\|()[]{}^$*+?.";
// The wait's time-out code, as traced when a search ran past its limit.
constexpr unsigned kWaitTimedOut = 0x102;

// The cast to unsigned makes a failure code, which is negative as an HRESULT, print as its usual
// eight digits, for example 80004005.
std::string HexStatus(HRESULT status)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(status));
    return text;
}

// Braces outside bracket expressions become literal ("a{2}" is "a", "{", "2", "}"), and a
// backslash before a digit stands for the digit ("\\1" is "1", no back-reference).
std::string InFindDialect(const std::string& expression)
{
    std::string out;
    out.reserve(expression.size() + 8);
    bool inList = false;
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        // Escapes are handled before the list state is looked at, so "\]" inside a list does not
        // end it. The pair is consumed together, which keeps the second backslash of "\\" from
        // starting an escape of its own. A lone backslash at the very end has no partner and falls
        // through to be copied as it is.
        if (c == '\\' && i + 1 < expression.size()) {
            const char next = expression[++i];
            if (next < '0' || next > '9')
                out += c;
            out += next;
            continue;
        }
        // Inside a list braces are ordinary members and need no backslash: "[{}]{" becomes
        // "[{}]\{".
        if (inList) {
            out += c;
            if (c == ']')
                inList = false;
            continue;
        }
        if (c == '[') {
            out += c;
            // For "[^]a]" the three characters "[^]" are copied here, so the loop resumes at "a"
            // and only the last "]" closes the list.
            inList = true;
            // A "]" first in the list (after an optional "^") is a member, not the end.
            if (i + 1 < expression.size() && expression[i + 1] == '^')
                out += expression[++i];
            if (i + 1 < expression.size() && expression[i + 1] == ']')
                out += expression[++i];
            continue;
        }
        if (c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

// The page may be written: a regular file with a write permission for someone, which this
// process may write.
bool MayWrite(const fs::path& path, std::string& why)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file: " + path.string();
        return false;
    }
    // Both tests are needed: access succeeds for root even when no write bit is set, while the
    // bits alone do not say whether this process is among those allowed to write.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0) {
        why = "the page is read-only: " + path.string();
        return false;
    }
    return true;
}

}  // namespace

// Makes typed text match literally once it is used as a find expression: "a.b" becomes "a\.b".
void EscapeRegex(std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        // strchr also finds the terminating NUL of kEscaped, so without the first test a NUL byte
        // in the text would get a backslash.
        if (c != '\0' && std::strchr(kEscaped, c))
            out += '\\';
        out += c;
    }
    text = std::move(out);
    RuntimeTrace(kFindTrace, "Escaped regex is: %s", text.c_str());
}

// Only a bare line feed gains a carriage return: "a\nb\r\n" becomes "a\r\nb\r\n". Running it again
// changes nothing, which matters because operate applies it on each search, also to a buffer kept
// from the last one.
void AddCarriageReturns(std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    text = std::move(out);
}

// Throws boost::regex_error for a malformed expression; find catches it and reports
// kFindBadPattern.
boost::regex CompileFindExpression(const std::string& expression, bool ignoreCase)
{
    boost::regex::flag_type flags = boost::regex::perl;
    if (ignoreCase)
        flags |= boost::regex::icase;
    return boost::regex(InFindDialect(expression), flags);
}

CFindReplace::CFindReplace()
    : m_timeLimit(ProfileSection::ForReading("Settings").GetInt("FindReplaceTimeLimit", kDefaultFindTimeLimitMs))
{
}

CFindReplace::~CFindReplace() = default;

// Clearing m_expressionBuilt makes the next operate wrap the new text. operate holds the same
// non-recursive lock for the whole search, so a call from another thread waits for its end, and
// the wait hook, which runs inside operate, must not call this or the other locking setters.
void CFindReplace::setFindText(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_expressionBuilt = false;
    m_findText = text;
}

void CFindReplace::setReplaceText(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replaceText = text;
}

// With the buffer empty, the next operate reads the page again from its source; replacements not
// yet written out are lost.
void CFindReplace::clearBuffer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffer.clear();
}

// A null login is ignored and leaves the earlier one in place, so this cannot be used to clear it.
void CFindReplace::setRemoteLogin(const FtpLoginRecord* login)
{
    if (login)
        m_login = login;
}

// Wraps the find text for the chosen options and records which group holds the wanted text. The
// wrapped pattern replaces m_findText, so the flag is needed to keep a second operate from
// wrapping it again.
void CFindReplace::buildExpression()
{
    if (m_expressionBuilt)
        return;
    std::string pattern = m_findText;
    if (m_wholeWord) {
        // The neighbouring characters are matched too, in groups 1 and 3 around the text, so only
        // group 2 is reported. Groups in the user's own expression open later and cannot change
        // that number.
        pattern = "(\\W|^)(" + pattern + ")(\\W|$)";
        m_reportedGroup = 2;
    }
    if (m_skipTags) {
        // A tag is taken whole by the first alternative when the scan reaches its "<", so words
        // within it are not offered to the second. Skipping tags takes precedence if both tag
        // options are set.
        pattern = "(<.*?>)|(" + pattern + ")";
        m_reportedGroup = 2;
    } else if (m_insideTags) {
        pattern = "<[^>]*(" + pattern + ")[^>]*>";
        m_reportedGroup = 1;
    }
    m_findText = pattern;
    m_expressionBuilt = true;
}

bool CFindReplace::getLocalFileBuffer()
{
    m_buffer.clear();
    // Only a file below the site's root, by its resolved path (a link out of the site, a
    // relative path or a folder is no page to search).
    CSiteEditFiles files(m_siteRoot);
    fs::path path;
    std::string why;
    std::error_code error;
    if (!files.usable(why) || !files.resolve(m_filePath, path, why)) {
        RuntimeTrace(kFindTrace, "findr::CFindReplace::getLocalFileBuffer refused %s: %s", m_filePath.c_str(),
                     why.c_str());
        return false;
    }
    // The first resolve judged the path as given. canonical follows the links and fails for a
    // missing file, and the second resolve then judges where the path really leads.
    const fs::path real = fs::canonical(path, error);
    fs::path inside;
    if (error || !files.resolve(real.string(), inside, why)) {
        RuntimeTrace(kFindTrace, "findr::CFindReplace::getLocalFileBuffer refused %s: %s", m_filePath.c_str(),
                     why.empty() ? error.message().c_str() : why.c_str());
        return false;
    }
    struct stat info {};
    // Empty files are refused as well as oversized ones, since an empty buffer means that nothing
    // has been loaded.
    if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uintmax_t>(info.st_size) >= kMaxFindFileBytes)
        return false;
    try {
        if (!files.read(real, m_buffer, why)) {
            RuntimeTrace(kFindTrace, "findr::CFindReplace::getLocalFileBuffer %s", why.c_str());
            m_buffer.clear();
            return false;
        }
    } catch (const std::exception&) {
        RuntimeTrace(kFindTrace,
                     "findr::CFindReplace::getLocalFileBuffer threw exception on reading file. File read failed.");
        m_buffer.clear();
        return false;
    }
    // The file may have grown between the size check and the read.
    if (m_buffer.size() >= kMaxFindFileBytes)
        m_buffer.clear();
    return !m_buffer.empty();
}

// Succeeds only with a non-empty buffer: an empty or oversized download leaves it empty and
// returns false, like a failed one.
bool CFindReplace::getRemoteFileBuffer()
{
    m_buffer.clear();
    if (!m_login)
        return false;
    ComPtr<IFTPFileOps> ops;
    const HRESULT created =
        CreateFtpObject(vsftpinfo::kFTPFileOpsVersionIndependentProgId, vsftpinfo::IID_IFTPFileOps, ops);
    if (FAILED(created)) {
        RuntimeTrace(kFindTrace, "findr::CFindReplace::getRemoteFileBuffer failed CoCreateInstanceEx with HRESULT %s.",
                     HexStatus(created).c_str());
        return false;
    }
    std::uint8_t* content = nullptr;
    std::int32_t size = 0;
    const HRESULT status =
        ops->GetFile(m_login->serverName, m_login->userName, m_login->password, 0, BSTR(), m_filePath, &content, &size);
    if (FAILED(status)) {
        // The content memory is freed on the failure path too; CoTaskMemFree accepts the null it
        // still holds if nothing was allocated.
        CoTaskMemFree(content);
        RuntimeTrace(kFindTrace, "findr::CFindReplace::getRemoteFileBuffer failed to read file with HRESULT %s.",
                     HexStatus(status).c_str());
        return false;
    }
    // The sign is tested before the cast, because a negative size would turn into a huge
    // std::size_t.
    if (content && size > 0 && static_cast<std::size_t>(size) < kMaxFindFileBytes)
        m_buffer.assign(reinterpret_cast<const char*>(content), static_cast<std::size_t>(size));
    CoTaskMemFree(content);
    return !m_buffer.empty();
}

// Runs with m_lock already held by operate, perhaps on the worker thread, so it must not take that
// lock itself. It returns nothing: operate reads m_status and m_timedOut afterwards.
void CFindReplace::find()
{
    try {
        boost::regex expression;
        try {
            expression = CompileFindExpression(m_findText, m_ignoreCase);
        } catch (const boost::regex_error&) {
            RuntimeTrace(kFindTrace,
                         "CFindReplace::find failed because of bad regular expression or a bad starting position.");
            m_status = kFindBadPattern;
            return;
        }
        // Hits are collected locally and moved into m_matches only after a complete run, so a
        // search that is cut short publishes no partial list.
        std::vector<FindMatch> matches;
        const RegexRunEnd end =
            RunRegex(expression, m_buffer, m_reportedGroup, true, std::chrono::steady_clock::now() + m_timeLimit,
                     [&](const RegexHit& hit) {
                         // An empty match is not recorded: there is nothing to select or replace.
                         if (!hit.emptyMatch)
                             matches.push_back({static_cast<int>(hit.start), static_cast<int>(hit.end)});
                     });
        if (end != RegexRunEnd::kCompleted) {
            if (end == RegexRunEnd::kTooComplex)
                RuntimeTrace(kFindTrace,
                             "CFindReplace::find failed because of bad regular expression or a bad starting position.");
            // A time-out shares the kFindBadPattern status with a search that was too complex;
            // m_timedOut is what tells them apart.
            m_timedOut = end == RegexRunEnd::kTimedOut;
            m_status = kFindBadPattern;
            return;
        }
        m_matches = std::move(matches);
        m_matchCount = static_cast<int>(m_matches.size());
        m_current = 0;
        m_status = kFindWorkerDone;
    } catch (...) {
        // Left as running: the caller reports the abnormal end.
    }
}

// Returns true when the search ran to its end, even if it found nothing; the match count tells the
// difference.
bool CFindReplace::operate()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = kFindRunning;
    m_timedOut = false;
    buildExpression();
    // A buffer that still has text is searched again without reading the source, which keeps
    // earlier replacements. An empty buffer with any other source kind ends as kFindNoText.
    if (m_buffer.empty()) {
        const bool read = m_kind == kSourceLocalFile    ? getLocalFileBuffer()
                          : m_kind == kSourceRemoteFile ? getRemoteFileBuffer()
                                                        : false;
        if (!read) {
            m_status = kFindNoText;
            return false;
        }
    }
    if (m_buffer.size() > static_cast<std::size_t>(INT_MAX)) {
        m_status = kFindNoText;
        return false;
    }
    // Must come before the search, because inserting characters afterwards would shift the
    // recorded match offsets.
    if (m_crLf)
        AddCarriageReturns(m_buffer);
    m_matches.clear();
    m_matchCount = 0;
    m_current = 0;
    try {
        if (m_buffer.size() < kThreadedSearchBytes || !m_waitHook) {
            // A page this small is searched at once: handing it to a thread costs more than
            // the search (each single search is still bounded by the library's limit).
            find();
        } else {
            // The search ends by itself within its bound, so the thread is always joined.
            std::mutex doneLock;
            std::condition_variable doneSignal;
            bool done = false;
            std::jthread worker([&] {
                find();
                std::lock_guard<std::mutex> doneGuard(doneLock);
                done = true;
                doneSignal.notify_one();
            });
            std::unique_lock<std::mutex> waiting(doneLock);
            // The predicate covers a worker that finishes before the wait begins. Otherwise the
            // hook runs about every 20 ms, with doneLock released so that the worker can report
            // its end meanwhile.
            while (!doneSignal.wait_for(waiting, std::chrono::milliseconds(20), [&] { return done; })) {
                waiting.unlock();
                m_waitHook();
                waiting.lock();
            }
        }
    } catch (const std::system_error& error) {
        m_status = kFindWaitFailed;
        RuntimeError("CFindReplace::operate could not run the search: %s", error.what());
        return false;
    }
    // The worker has been joined by now, so its results can be read without further locking.
    if (m_timedOut) {
        char why[96];
        std::snprintf(why, sizeof why, "the search ran past its time limit of %lld ms",
                      static_cast<long long>(m_timeLimit.count()));
        RuntimeTrace(kFindTrace, "Regex thread failed with error code %x: %s", kWaitTimedOut, why);
        m_matches.clear();
        m_matchCount = 0;
    }
    // kFindWorkerDone passes only between find and operate; callers see kFindCompleted.
    if (m_status == kFindWorkerDone) {
        m_status = kFindCompleted;
        return true;
    }
    // The status is still kFindRunning here if find swallowed an exception.
    if (m_status != kFindBadPattern) {
        m_status = kFindAbnormal;
        RuntimeError("CFindReplace encountered an abnormal error.");
    }
    return false;
}

// Replaces the current match, or each one in turn when all is set, and drops it from the list. The
// replacement is inserted literally, so "$1" stays "$1". No lock is taken here.
bool CFindReplace::iterateReplace(FindMatch& out, bool all)
{
    try {
        do {
            // With all set, the loop goes on until the list is empty and leaves here, so false is
            // then the ordinary end of the run.
            if (m_matches.empty())
                return false;
            if (m_current >= m_matches.size())
                m_current = 0;
            const FindMatch match = m_matches[m_current];
            if (match.start < 0 || match.end < match.start || static_cast<std::size_t>(match.start) > m_buffer.size())
                throw std::out_of_range("match outside the buffer");
            // The caller gets the range of the old text, before the replacement changes its
            // length.
            if (!all)
                out = match;
            const std::size_t start = static_cast<std::size_t>(match.start);
            const std::size_t length = std::min(static_cast<std::size_t>(match.end - match.start), m_buffer.size() - start);
            m_buffer.replace(start, length, m_replaceText);
            // Replacing 4..7 with five characters gives a shift of 2, so a later match at 10..13
            // moves to 12..15. Matches before the current one lie earlier in the text and stay
            // put.
            const int shift = static_cast<int>(m_replaceText.size()) - (match.end - match.start);
            for (std::size_t i = m_current + 1; i < m_matches.size(); ++i) {
                m_matches[i].start += shift;
                m_matches[i].end += shift;
            }
            // After the erase m_current already names the following match, so it is not advanced;
            // past the end it wraps to 0 on the next pass.
            m_matches.erase(m_matches.begin() + static_cast<std::ptrdiff_t>(m_current));
            m_matchCount = static_cast<int>(m_matches.size());
        } while (all);
        return true;
    } catch (const std::exception&) {
        RuntimeError("CFindReplace::iterateReplace caused an exception. Please check the class iterator.");
        return false;
    }
}

bool CFindReplace::putbuffertolocalfile()
{
    m_lastError.clear();
    if (m_filePath.empty()) {
        m_lastError = "the finder has no file";
        return false;
    }
    try {
        CSiteEditFiles files(m_siteRoot);
        fs::path target;
        // The order matters: each step needs the one before, and the first failure stops the
        // chain, leaving its reason in m_lastError. Nothing is written before MayWrite has agreed.
        if (!files.usable(m_lastError) || !files.resolve(m_filePath, target, m_lastError) ||
            !MayWrite(target, m_lastError) || !files.write(target, m_buffer, m_lastError)) {
            RuntimeTrace(kFindTrace, "findr::CFindReplace::putbuffertolocalfile %s", m_lastError.c_str());
            return false;
        }
        // Reached only after a successful write; a failed write or an exception leaves without the
        // commit.
        files.commit();
        return true;
    } catch (const std::exception&) {
        m_lastError = "the file could not be written";
        RuntimeTrace(kFindTrace,
                     "findr::CFindReplace::putbuffertolocalfile threw exception on writing file. File write failed.");
        return false;
    }
}

bool CFindReplace::putBufferToRemoteFile()
{
    m_lastError.clear();
    if (!m_login) {
        m_lastError = "no FTP login";
        return false;
    }
    ComPtr<IFTPFileOps> ops;
    const HRESULT created =
        CreateFtpObject(vsftpinfo::kFTPFileOpsVersionIndependentProgId, vsftpinfo::IID_IFTPFileOps, ops);
    if (FAILED(created)) {
        m_lastError = "the FTP component could not be loaded";
        RuntimeTrace(kFindTrace,
                     "findr::CFindReplace::putBufferToRemoteFile failed CoCreateInstanceEx with HRESULT %s.",
                     HexStatus(created).c_str());
        return false;
    }
    // The buffer's bytes, all of them (NUL bytes and any encoding included).
    const HRESULT status = ops->PutBufferToFile(m_login->serverName, m_login->userName, m_login->password, 0, BSTR(),
                                                m_buffer, m_filePath);
    if (FAILED(status)) {
        m_lastError = "the FTP server did not take the file";
        RuntimeTrace(kFindTrace, "findr::CFindReplace::putBufferToRemoteFile failed to write file with HRESULT %s.",
                     HexStatus(status).c_str());
        return false;
    }
    return true;
}

// Picks the next match after the current one that starts at or beyond the caret, wrapping to 0.
// With starts 5, 20, 40, current 0 and caret 30 the result is 2; with caret 45 it is 0. An empty
// list also gives 0, so the caller must check for matches before using the index.
std::size_t IncrementAtCaret(const std::vector<FindMatch>& matches, std::size_t current, long caret)
{
    if (matches.empty())
        return 0;
    if (current >= matches.size() || caret <= 0)
        return 0;
    std::size_t next = current + 1;
    while (next < matches.size() && matches[next].start < caret)
        ++next;
    return next < matches.size() ? next : 0;
}

// Differs from IncrementAtCaret in that the current match itself may be chosen: with starts 5, 20,
// 40, current 1 and caret 20 this gives 1, the other 2.
std::size_t SelectAtCaret(const std::vector<FindMatch>& matches, std::size_t current, long caret)
{
    if (matches.empty())
        return 0;
    if (current >= matches.size() || caret <= 0)
        return 0;
    std::size_t next = current;
    while (next < matches.size() && matches[next].start < caret)
        ++next;
    return next < matches.size() ? next : 0;
}

}  // namespace findr
