#pragma once

// findr::CFindReplace, a finder: searches one text (a local file of the site, a file on the
// site's FTP server, or a text handed over) for a pattern, records each match as a byte
// range, replaces the matches one at a time or all at once and writes the text back.
//
// A large text is searched on a worker thread while the caller waits (a wait hook lets the
// caller paint meanwhile); a small one at once. It is bounded (RegexRun.h): a search that runs past the time limit, or
// grows too complex, is reported as a bad pattern. Local files are read and written only
// below the site's root (CSiteEditFiles): a write goes to a temporary file renamed over the
// page, keeping its mode. Remote files pass through the FTP component byte for byte.

#include <boost/regex_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace findr {

enum FindSourceKind : int {
    kSourceBuffer = 0,      // the creator fills the buffer
    kSourceLocalFile = 1,
    kSourceRemoteFile = 2,
};

enum FindStatus : int {
    kFindNew = 0,
    kFindRunning = 1,
    kFindCompleted = 2,
    kFindAbnormal = 3,
    kFindWorkerDone = 4,
    kFindWaitFailed = 5,
    kFindBadPattern = 6,
    kFindNoText = 7,
};

// A match's byte offsets in the buffer: start, and end (exclusive).
struct FindMatch {
    int start = 0;
    int end = 0;
    bool operator==(const FindMatch&) const = default;
};

// The login of the site's FTP server, as the creator keeps it (the password in plain text in
// memory only; it is never traced).
struct FtpLoginRecord {
    std::string userName;
    std::string password;
    std::string serverName;
    std::string unused;
};

// Files of this many bytes or more are not searched.
inline constexpr std::size_t kMaxFindFileBytes = 10'000'000;
// Texts of this many bytes or more are searched on a worker thread while the caller's wait
// hook runs; smaller ones on the caller's thread.
inline constexpr std::size_t kThreadedSearchBytes = 256 * 1024;
// The default time limit of one search ("Settings" / "FindReplaceTimeLimit", milliseconds).
inline constexpr int kDefaultFindTimeLimitMs = 15'000;

// Each of \ | ( ) [ ] { } ^ $ * + ? . gets a backslash before it, so the text matches itself.
void EscapeRegex(std::string& text);
// A CR before every LF that has none; CR LF pairs and lone CRs stay.
void AddCarriageReturns(std::string& text);

// Compiles an expression in the finder's dialect: Perl's syntax, except that braces are
// literal characters (no counted repeats) and a backslash before a digit stands for the
// digit (no back-references); case is folded only with ignoreCase. Throws
// boost::regex_error.
boost::regex CompileFindExpression(const std::string& expression, bool ignoreCase);

class CFindReplace {
public:
    // The time limit comes from the profile.
    CFindReplace();
    virtual ~CFindReplace();
    CFindReplace(const CFindReplace&) = delete;
    CFindReplace& operator=(const CFindReplace&) = delete;

    // Set up by the creator before the search.
    void setSourceKind(FindSourceKind kind) { m_kind = kind; }
    void setFilePath(const std::string& path) { m_filePath = path; }
    void setBuffer(std::string text) { m_buffer = std::move(text); }
    // The local site's root folder: a local file is read and written only below it.
    void setSiteRoot(const std::string& root) { m_siteRoot = root; }
    void setIgnoreCase(bool on) { m_ignoreCase = on; }
    void setWholeWord(bool on) { m_wholeWord = on; }
    void setSkipTags(bool on) { m_skipTags = on; }
    void setInsideTags(bool on) { m_insideTags = on; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    // Called every few milliseconds on the calling thread while it waits for the search of a
    // large text (without it every text is searched on the calling thread).
    void setWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }

    // Marks the expression as not built and takes the text.
    virtual void setFindText(const std::string& text);
    virtual void setReplaceText(const std::string& text);
    // Builds the expression, gets the text and searches it; true when it completed.
    virtual bool operate();
    virtual void setCrLf(bool on = true) { m_crLf = on; }
    virtual bool isCompleted() const { return m_status == kFindCompleted; }
    virtual bool isBadPattern() const { return m_status == kFindBadPattern; }
    virtual bool isWaitFailed() const { return m_status == kFindWaitFailed; }
    virtual bool isTextMissing() const { return m_status == kFindNoText; }
    virtual const std::string& getFilePath() const { return m_filePath; }
    virtual const std::string& getBuffer() const { return m_buffer; }
    virtual const std::string& getFindText() const { return m_findText; }
    virtual const std::string& getReplaceText() const { return m_replaceText; }
    virtual int getMatchCount() const { return m_matchCount; }
    // Replaces the current match (all: every match, each once); with all false, true when one
    // was replaced and out holds its range as it was. False for no match left.
    virtual bool iterateReplace(FindMatch& out, bool all);
    virtual void clearBuffer();
    virtual const std::vector<FindMatch>& getMatches() const { return m_matches; }
    // A null login leaves the previous one.
    virtual void setRemoteLogin(const FtpLoginRecord* login);

    int getStatus() const { return m_status; }
    int getReportedGroup() const { return m_reportedGroup; }
    // The current match's index into the match list (the list's length: past the last).
    std::size_t getCurrentIndex() const { return m_current; }
    void setCurrentIndex(std::size_t index) { m_current = index; }

    // Write the buffer back; false with the reason in lastError() (nothing is changed then).
    bool putbuffertolocalfile();
    bool putBufferToRemoteFile();
    const std::string& lastError() const { return m_lastError; }

private:
    void buildExpression();
    bool getLocalFileBuffer();
    bool getRemoteFileBuffer();
    // The worker's body.
    void find();

    std::size_t m_current = 0;
    std::string m_findText;
    std::string m_replaceText;
    std::string m_filePath;
    std::string m_buffer;
    FindSourceKind m_kind = kSourceBuffer;
    int m_status = kFindNew;
    const FtpLoginRecord* m_login = nullptr;
    int m_matchCount = 0;
    bool m_expressionBuilt = false;
    bool m_ignoreCase = false;
    bool m_wholeWord = false;
    bool m_skipTags = false;
    bool m_insideTags = false;
    bool m_crLf = false;
    int m_reportedGroup = 0;
    std::vector<FindMatch> m_matches;
    std::mutex m_lock;

    std::string m_siteRoot;
    std::chrono::milliseconds m_timeLimit;
    std::function<void()> m_waitHook;
    bool m_timedOut = false;
    std::string m_lastError;
};

// Moving the current match to the caret (a byte offset; 0 or less: the start). Increment
// moves at least one match on, Select may stay; both then move on while the match starts
// before the caret and wrap to the first match once at most, so a caret past the last match
// lands on the first. The new index; the list's length for an empty list.
std::size_t IncrementAtCaret(const std::vector<FindMatch>& matches, std::size_t current, long caret);
std::size_t SelectAtCaret(const std::vector<FindMatch>& matches, std::size_t current, long caret);

}  // namespace findr
