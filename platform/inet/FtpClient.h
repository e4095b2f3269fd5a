#pragma once

// One FTP login and the file and folder operations on it. The client keeps its control
// connection open between operations and remembers a current folder; paths beginning with
// "/" are taken from the server's root, others from the current folder. Paths must not hold
// line breaks or other control bytes (they travel inside FTP commands). A client is used by
// one thread at a time; only requestStop() may be called from another thread.

#include "Connection.h"
#include "FtpListing.h"
#include "InetStatus.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::inet {

namespace detail {
class Transfer;
}

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Logs in; the current folder becomes the folder the server put the user in.
    // Wrong user name or password: LoginFailed.
    Status connect(const Connection& connection);
    // Logs out and closes the control connection; does nothing when not connected.
    void disconnect();
    bool connected() const { return m_connection != nullptr; }

    const std::string& homeFolder() const { return m_home; }
    const std::string& currentFolder() const { return m_current; }
    // Makes the folder current when the server lets the user enter it.
    Status changeFolder(std::string_view folder);
    bool canEnterFolder(std::string_view folder);

    // The entries of a folder (empty text: the current folder) in listing order.
    Status list(std::string_view folder, std::vector<FtpEntry>& entries);
    Status size(std::string_view path, std::uint64_t& bytes);
    Status remove(std::string_view path);
    Status rename(std::string_view from, std::string_view to);
    Status makeFolder(std::string_view path);
    Status removeFolder(std::string_view path);

    Status getToMemory(std::string_view path, std::string& data);
    Status getToFile(std::string_view path, const std::filesystem::path& localFile);
    // With createMissingFolders the folders of the path that do not exist are made first.
    Status putFromMemory(std::string_view path, std::string_view data, bool createMissingFolders);
    Status putFromFile(std::string_view path, const std::filesystem::path& localFile, bool createMissingFolders);

    // A download read piece by piece: received 0 with Ok ends it.
    Status openRead(std::string_view path);
    Status read(char* buffer, std::size_t capacity, std::size_t& received);
    // An upload written piece by piece and completed by finishWrite().
    Status openWrite(std::string_view path, bool createMissingFolders);
    Status write(const char* data, std::size_t length);
    Status finishWrite();
    // Abandons an open download or upload.
    void closeFile();

    // Thread-safe: ends any wait of the client at once with Status::Stopped; stays in force
    // until the next operation starts.
    void requestStop();
    bool stopRequested() const;

    // The server's last reply line ("550 No such file or directory.").
    const std::string& lastResponseText() const;
    const std::string& errorText() const;

private:
    enum class FileMode { None, Reading, Writing };

    Status resolve(std::string_view path, std::string& absolute);
    bool absolutePath(std::string_view path, std::string& out);
    std::string urlFor(const std::string& absolute, bool folder) const;
    Status begin(const std::string& url, bool upload = false);
    Status enterFolder(const std::string& absolute);
    Status runCommands(const std::vector<std::string>& commands);
    Status invalidPath();

    std::unique_ptr<detail::Transfer> m_transfer;
    std::unique_ptr<Connection> m_connection;
    std::string m_home;
    std::string m_current;
    FileMode m_mode = FileMode::None;
    std::string m_ownError;
};

}  // namespace platform::inet
