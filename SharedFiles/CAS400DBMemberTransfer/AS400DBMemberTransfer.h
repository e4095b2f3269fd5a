#pragma once

// Copies one AS/400 database member to a local file, or a local file to a member, through
// the host-access product's transfer programs (their paths come from
// GetAs400DownloadProgram and GetAs400UploadProgram): a request file made from the
// template "transfer.tto" (download) or "transfer.tfr" (upload) of the template folder is
// handed to the program, which runs as a child process on a thread of the transfer's own.
// The outcome reaches the completion function, on that thread, as an error record (code 82
// when all went well): 73 for a member path without its three dots, 74 when no program is
// configured or it cannot be started, 75 for a stopped or paused run, 80 when the program
// ends with an exit code other than 0, file errors for the request file, the template and
// a downloaded file that is missing.

#include "Error.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CAS400DBMemberTransfer {
public:
    enum State : int { kCreated = 0, kRunning = 1, kPaused = 2, kPauseRequested = 3, kStopRequested = 4, kFinished = 5 };
    enum Direction : int { kDownload = 1, kUpload = 2 };
    using CompletionFunction = std::function<void(CError& error)>;

    CAS400DBMemberTransfer();
    CAS400DBMemberTransfer(std::string memberPath, std::string localFile, std::string server);
    ~CAS400DBMemberTransfer();
    CAS400DBMemberTransfer(const CAS400DBMemberTransfer&) = delete;
    CAS400DBMemberTransfer& operator=(const CAS400DBMemberTransfer&) = delete;

    // The member in the host's file-system form: "LIB.LIB/FILE.FILE/MEMBER.MBR".
    void set_member_path(const std::string& path) { m_sMemberPath = path; }
    void set_local_file(const std::string& path) { m_sLocalFile = path; }
    void set_server(const std::string& server) { m_sServer = server; }
    // 1 download (the default); any other value upload.
    void set_direction(int direction) { m_nDirection = direction; }
    void set_completion_function(CompletionFunction function) { m_completion = std::move(function); }

    // Starts the transfer thread when the transfer was created (or paused).
    void start();
    // Asks a running transfer to stop and waits until it has finished, letting the caller's
    // user interface handle its messages meanwhile.
    void stop();
    // Asks the transfer to pause; a running program is ended and the run ends as cancelled.
    void pause();
    void resume();
    int state() const { return m_nState.load(); }

private:
    void run();
    void finish(CError& error);
    void waitForState(int awaited, bool pump);

    std::atomic<int> m_nState{kCreated};
    std::string m_sMemberPath;
    std::string m_sLocalFile;
    std::string m_sServer;
    int m_nDirection = kDownload;
    CompletionFunction m_completion;
    std::mutex m_lock;
    std::thread m_thread;
};

// "L/F(M)" for the member path "L.xxxx/F.xxxxx/M.xxx"; false when a dot is missing.
bool HostFileTextOf(const std::string& memberPath, std::string& hostFile);
// The description file: the local file with the extension of its file name replaced by
// "fdf" (unchanged when the file name has no dot).
std::string DescriptionFileOf(const std::string& localFile);
// The template with "%REMOTEFILE%", "%LOCALFILE%", "%LOCALFILEFDF%" and "%SERVER%" each
// replaced once, in that order, each looked for only after the previous one's place.
std::string FillTransferTemplate(const std::string& text, const std::string& remoteFile,
                                 const std::string& localFile, const std::string& descriptionFile,
                                 const std::string& server);
