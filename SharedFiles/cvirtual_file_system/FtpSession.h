#pragma once

// Folder operations on an FTP connection that its owner (a virtual file after
// CVFile::connect_FTP) opened and will close: listing with links resolved, entering,
// sizes and deletion, as the remote folder browsing uses them.

#include "Error.h"
#include "FtpFileEntry.h"
#include "inet/InetStatus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::inet {
class FtpClient;
}

class CFtpSession {
public:
    explicit CFtpSession(platform::inet::FtpClient& connection) : m_connection(connection) {}

    // The entries of the folder without "." and "..": folders first (links that lead to a
    // folder among them, named "name -> folder"), then files and other links ("name -> "),
    // each group in listing order. A failed listing leaves the list empty and answers why.
    // The current folder is the same afterwards.
    platform::inet::Status list_directory(const std::string& folder, std::vector<CFtpFileEntry>& entries);
    // The server's reply to the command that made the last listing fail.
    const std::string& failure_reply() const { return m_sFailureReply; }
    bool can_enter_directory(const std::string& folder);
    // The listed size of the file (a URL or a path), 0 when it is not listed; the size is
    // taken as 32 bits. The current folder is the same afterwards.
    std::uint32_t remote_file_size(const std::string& urlOrPath, CError& error);
    // Enters the file's folder and deletes the file; true when it was deleted.
    bool delete_remote_file(const std::string& urlOrPath);

private:
    platform::inet::FtpClient& m_connection;
    std::string m_sFailureReply;
};
