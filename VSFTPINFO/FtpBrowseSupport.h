#pragma once

// The browse support of the FTP component: one session and one browse connection for the
// whole component, used by the FTP Browse for Folder dialog to read the account's home
// folder, list remote folders and test whether a folder can be entered. Failures land in
// the error record (FtpErrorMapping). Browse connections use active data connections.

#include "Error.h"
#include "FtpFileEntry.h"
#include "inet/FtpClient.h"
#include "inet/Session.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFtpBrowseSupport {
public:
    // The component's browse support.
    static CFtpBrowseSupport& Component();

    CFtpBrowseSupport();
    ~CFtpBrowseSupport();
    CFtpBrowseSupport(const CFtpBrowseSupport&) = delete;
    CFtpBrowseSupport& operator=(const CFtpBrowseSupport&) = delete;

    // Opens the session unless it is open; false on failure.
    bool open_session(CError& error);
    // Connects (replacing the browse connection) and answers the folder the server put the
    // user in; empty, with the error record set, when that fails.
    std::string connect_and_read_home(const std::string& server, const std::string& userName,
                                      const std::string& password, CError& error);
    // The folder's entries: folders first (links that lead to a folder among them, named
    // "name -> folder"), then files ("name -> " for other links). False with the error
    // record set when the folder cannot be listed; an empty folder gives an empty list.
    bool list_folder(const std::string& folder, std::vector<CFtpFileEntry>& entries, CError& error);
    bool can_enter(const std::string& folder);
    // Ends the browse connection (the session stays).
    void close_connection();

    const std::string& user_agent() const { return m_sUserAgent; }
    const std::string& header_text() const { return m_sHeaderText; }

private:
    std::mutex m_lock;
    std::shared_ptr<platform::inet::Session> m_session;
    std::unique_ptr<platform::inet::FtpClient> m_connection;
    std::string m_sUserAgent;
    std::string m_sHeaderText;
};
