/*
 * Turns a member path into the host's notation, fills a request file from a template and runs an
 * outside program on it as a child process, on a thread that start() creates. Callers steer that
 * thread through the atomic m_nState: they set a requested state, and run() polls it while the
 * child works. Each way out of run() goes through finish(), which marks the transfer finished and
 * then calls the completion function on the same thread. That thread reads the paths, server,
 * direction and completion function without taking m_lock, so they have to be set before start().
 */
#include "AS400DBMemberTransfer.h"

#include "Directory.h"
#include "MessagePump.h"
#include "OutsidePrograms.h"
#include "PathHelpers.h"
#include "ProgramStart.h"
#include "SiteInfoFolders.h"
#include "VFile.h"
#include "VarloRunTime.h"
#include "WorkFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One read of at most this many bytes fetches the template; text beyond it does not reach the
// request file.
constexpr std::size_t kTemplateLimit = 2047;
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr const char* kClassName = "CAS400DBMemberTransfer";

// The configured program path without the double quotes it is kept in.
std::string Unquoted(std::string path)
{
    // The length check leaves a lone quote as it is. A path of just two quotes becomes empty,
    // which run() reports as no program configured.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

// The error code overload does not throw, so a file that was not there is no problem for the
// caller.
void RemoveFile(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

// Finds the parts by skipping fixed lengths after each dot: 5 for ".LIB/" and 6 for ".FILE/". In
// "QGPL.LIB/QCLSRC.FILE/HELLO.MBR" the first dot is at 4, so the file starts at 9; its dot is at
// 15, so the member starts at 21 and ends at the dot at 26, giving "QGPL/QCLSRC(HELLO)". The
// suffix letters themselves are not checked, and hostFile is left untouched on failure.
bool HostFileTextOf(const std::string& memberPath, std::string& hostFile)
{
    const std::size_t libraryDot = memberPath.find('.');
    if (libraryDot == std::string::npos || libraryDot + 5 > memberPath.size())
        return false;
    const std::size_t fileStart = libraryDot + 5;
    const std::size_t fileDot = memberPath.find('.', fileStart);
    if (fileDot == std::string::npos || fileDot + 6 > memberPath.size())
        return false;
    const std::size_t memberStart = fileDot + 6;
    const std::size_t memberDot = memberPath.find('.', memberStart);
    if (memberDot == std::string::npos)
        return false;
    hostFile = memberPath.substr(0, libraryDot) + "/" + memberPath.substr(fileStart, fileDot - fileStart) + "(" +
               memberPath.substr(memberStart, memberDot - memberStart) + ")";
    return true;
}

std::string DescriptionFileOf(const std::string& localFile)
{
    // Only a dot of the file name counts: a dot in a folder name is no extension.
    const std::size_t slash = localFile.find_last_of("/\\");
    const std::size_t dot = localFile.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return localFile;
    return localFile.substr(0, dot + 1) + "fdf";
}

std::string FillTransferTemplate(const std::string& text, const std::string& remoteFile,
                                 const std::string& localFile, const std::string& descriptionFile,
                                 const std::string& server)
{
    // The order of this table is the order the placeholders must have in a template, because the
    // search only moves forward. The closing percent sign keeps "%LOCALFILE%" from matching the
    // start of "%LOCALFILEFDF%".
    const std::pair<const char*, const std::string*> placeholders[] = {
        {"%REMOTEFILE%", &remoteFile},
        {"%LOCALFILE%", &localFile},
        {"%LOCALFILEFDF%", &descriptionFile},
        {"%SERVER%", &server},
    };
    std::string out = text;
    std::size_t from = 0;
    for (const auto& [placeholder, value] : placeholders) {
        const std::size_t at = out.find(placeholder, from);
        if (at == std::string::npos)
            continue;
        out.replace(at, std::strlen(placeholder), *value);
        // Going on behind the inserted value keeps a path that happens to contain "%SERVER%" from
        // being expanded itself.
        from = at + value->size();
    }
    return out;
}

CAS400DBMemberTransfer::CAS400DBMemberTransfer() = default;

CAS400DBMemberTransfer::CAS400DBMemberTransfer(std::string memberPath, std::string localFile, std::string server)
    : m_sMemberPath(std::move(memberPath)), m_sLocalFile(std::move(localFile)), m_sServer(std::move(server))
{
}

// The join also waits for the completion function to return, which stop() does not, as the
// finished state is set before that call. A transfer must therefore not be destroyed from its own
// completion function, where the thread would join itself.
CAS400DBMemberTransfer::~CAS400DBMemberTransfer()
{
    const int state = m_nState.load();
    if (state != kCreated && state != kFinished)
        stop();
    if (m_thread.joinable())
        m_thread.join();
}

// In the running, requested and finished states this does nothing, so a finished transfer cannot
// be started again.
void CAS400DBMemberTransfer::start()
{
    std::lock_guard guard(m_lock);
    const int state = m_nState.load();
    if (state != kCreated && state != kPaused)
        return;
    // Has to come before the thread is made: run() takes any state other than running as a request
    // to end the program.
    m_nState.exchange(kRunning);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

// Returns on the finished state too, whichever state was awaited, since no other state follows
// from the thread after that.
void CAS400DBMemberTransfer::waitForState(int awaited, bool pump)
{
    while (m_nState.load() != awaited && m_nState.load() != kFinished) {
        if (pump)
            PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CAS400DBMemberTransfer::stop()
{
    RuntimeTrace(crThreadControl, "CAS400DBMemberTransfer stop() - enter\n");
    {
        // The lock is released before the wait, because messages pumped there may call this object
        // again on the same thread and m_lock is not recursive.
        std::lock_guard guard(m_lock);
        if (m_nState.load() != kFinished)
            m_nState.exchange(kStopRequested);
    }
    RuntimeTrace(crThreadControl, "CAS400DBMemberTransfer stop() - waiting for termination\n");
    // A transfer that never started has no thread to finish it.
    if (m_thread.joinable())
        waitForState(kFinished, true);
    else
        m_nState.exchange(kFinished);
    RuntimeTrace(crThreadControl, "CAS400DBMemberTransfer stop() - exit stop\n");
}

void CAS400DBMemberTransfer::pause()
{
    std::lock_guard guard(m_lock);
    const int state = m_nState.load();
    if (state == kPaused || state == kFinished)
        return;
    m_nState.exchange(kPauseRequested);
    // The thread never pauses itself: the wait ends when the run has ended (cancelled).
    if (m_thread.joinable())
        waitForState(kPaused, false);
}

void CAS400DBMemberTransfer::resume()
{
    std::lock_guard guard(m_lock);
    if (m_nState.load() != kFinished)
        m_nState.exchange(kRunning);
}

void CAS400DBMemberTransfer::finish(CError& error)
{
    // Set before the call, so a completion function that asks for state() or calls stop() already
    // finds the transfer finished.
    m_nState.exchange(kFinished);
    if (m_completion)
        m_completion(error);
}

void CAS400DBMemberTransfer::run()
{
    CError error;
    std::string hostFile;
    if (!HostFileTextOf(m_sMemberPath, hostFile)) {
        error.set(CError::AS400_BADINPUTFILE, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        finish(error);
        return;
    }
    const bool download = m_nDirection == kDownload;
    const std::string descriptionFile = DescriptionFileOf(m_sLocalFile);
    const std::string program = Unquoted(download ? GetAs400DownloadProgram() : GetAs400UploadProgram());
    if (program.empty()) {
        error.set(CError::UNABLE_TO_CREATE_PROCESS, kClassName, "start",
                  download ? "no AS/400 receive-to-PC transfer program is configured"
                           : "no AS/400 send-from-PC transfer program is configured");
        finish(error);
        return;
    }
    std::string requestFile;
    AppendPathPart(GetTempWorkFolder(), download ? "temp.tto" : "temp.tfr", requestFile);
    std::string templateFile;
    AppendPathPart(GetTemplateFolder(), download ? "transfer.tto" : "transfer.tfr", templateFile);

    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(requestFile).parent_path(), ignored);
        CVFile request;
        request.open(requestFile, CVFile::kOpenCreate, error);
        if (error.is_error()) {
            finish(error);
            return;
        }
        CVFile source;
        source.open(templateFile, CVFile::kOpenRead, error);
        if (error.is_error()) {
            // Closing gets a record of its own, so the template's error stays the one reported.
            CError ignoredClose;
            request.close(ignoredClose);
            finish(error);
            return;
        }
        std::string text;
        std::int32_t length = static_cast<std::int32_t>(kTemplateLimit);
        std::vector<char> buffer(kTemplateLimit + 1);
        // Goes in as the most bytes to read; the assign below relies on length then holding the
        // count actually read.
        source.read(buffer.data(), length);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
        source.close(error);
        const std::string filled = FillTransferTemplate(text, hostFile, m_sLocalFile, descriptionFile, m_sServer);
        // Drops whatever closing the template left in the record, so the check below judges the
        // write alone.
        error.clear();
        request.write(filled.data(), filled.size(), error);
        CError closeError;
        request.close(closeError);
        if (error.is_error()) {
            RemoveFile(requestFile);
            finish(error);
            return;
        }
    }

    pid_t child = -1;
    if (!StartProgram(program, {requestFile}, &child)) {
        // Taken at once, because removing the request file could change errno.
        const std::string reason = std::strerror(errno);
        RemoveFile(requestFile);
        error.set(CError::UNABLE_TO_CREATE_PROCESS, kClassName, "start", program + ": " + reason);
        finish(error);
        return;
    }
    int status = 0;
    bool exited = false;
    while (m_nState.load() == kRunning) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        // A result of 0 means the child still runs, and an interrupted call is tried again. On any
        // other failure exited stays false, so no exit status is judged below.
        if (done == child || (done < 0 && errno != EINTR)) {
            exited = done == child;
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // A child already collected must not be signalled, as its process number may by then belong to
    // another process.
    if (!exited && m_nState.load() != kRunning) {
        // A stopped or paused run ends the program too: it must not write on afterwards.
        kill(child, SIGTERM);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Only now has the program ended, so it no longer needs the request file.
    RemoveFile(requestFile);
    RemoveFile(descriptionFile);
    // Tested before the exit status, or a child ended by SIGTERM would be reported with code 128 +
    // 15 = 143 and not as cancelled. A stop that arrives just after the program ended also counts
    // as cancelled.
    if (m_nState.load() != kRunning) {
        error.set(CError::AS400_CANCEL, kClassName, "run", "UNKNOWN");
    } else if (exited && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        // A program that failed is no successful transfer, whatever file it left.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A program that exits with 3 is reported as 3, one killed by signal 9 as 128 + 9 = 137.
        error.set(CError::GENERAL_ERROR, kClassName, "run",
                  "the transfer program ended with exit code " + std::to_string(code));
    } else if (download) {
        // Only the error record matters here: looking up the local file puts a file error in it
        // when the program wrote none.
        CDirectory found(m_sLocalFile, error);
    }
    finish(error);
}
