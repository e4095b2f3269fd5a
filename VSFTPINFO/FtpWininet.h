#pragma once

// A small FTP client for the component's transfers, over the internet layer's FtpClient:
// one login (direct, anonymous or through an FTP proxy), a remote file read into a sink or
// written from a source, remote folders tested and created. It lives for one operation of
// FTPFileOps and is used by one thread. Failures answer false (or none) and leave a
// runtime error message naming the operation; passwords never reach a message or trace.

#include "FtpTransferEnds.h"
#include "inet/FtpClient.h"
#include "inet/Session.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CFtpWininet {
public:
    // The port a connection through an FTP proxy goes to.
    static constexpr std::uint16_t kProxyPort = 1555;
    static constexpr std::size_t kBlockSize = 16384;

    CFtpWininet() = default;
    ~CFtpWininet();
    CFtpWininet(const CFtpWininet&) = delete;
    CFtpWininet& operator=(const CFtpWininet&) = delete;

    // 0 (the default): passive data connections.
    void set_not_passive(int notPassive) { m_nNotPassive = notPassive; }

    // Adopts a given session (not owned) or opens one (owned); a given proxy text becomes
    // the proxy. The session, none on failure.
    std::shared_ptr<platform::inet::Session> open(std::shared_ptr<platform::inet::Session> adopt = nullptr,
                                                  const std::optional<std::string>& proxy = std::nullopt);
    // Ends the connection and the owned session.
    void close();
    // Each value given replaces the stored one. True once logged in.
    bool connect(const std::optional<std::string>& server = std::nullopt,
                 const std::optional<std::string>& userName = std::nullopt,
                 const std::optional<std::string>& password = std::nullopt,
                 const std::optional<std::string>& proxy = std::nullopt);
    bool connected() const { return m_connection && m_connection->connected(); }

    // Reads the remote file into the sink; total receives the bytes handed over. Fails when
    // a read fails (the server went away part-way) or the sink refuses a block.
    bool get(const std::string& remotePath, CFtpSink& sink, std::uint64_t& total);
    // Writes the remote file (replacing it) from the source.
    bool put(const std::string& remotePath, CFtpSource& source);

    // Creates the folder (every missing level) unless it exists.
    bool ensure_remote_folder(const std::string& folder);
    // Tests every "/"-ended prefix of path from start on and creates the missing ones,
    // outermost first.
    bool create_remote_folders(std::string path, int start);
    bool remote_path_exists(const std::string& folder);
    // True for a local folder; false for a file; false with a runtime error message for a
    // path that does not exist.
    static bool is_local_folder(const std::string& path);

    // The text of the last failure: the server's reply where it refused, else the layer's
    // description; "Unidentified error" when there is none.
    std::string error_text() const;
    platform::inet::Status last_status() const { return m_lastStatus; }

private:
    bool fail(platform::inet::Status status);

    int m_nNotPassive = 0;
    std::shared_ptr<platform::inet::Session> m_session;
    std::unique_ptr<platform::inet::FtpClient> m_connection;
    bool m_bReading = false;
    bool m_bWriting = false;
    bool m_bOwnsSession = false;
    std::string m_sServer;
    std::string m_sUserName;
    std::string m_sPassword;
    std::string m_sProxy;
    std::uint16_t m_nPort = 0;
    platform::inet::Status m_lastStatus = platform::inet::Status::Ok;
};
