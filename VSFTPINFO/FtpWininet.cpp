/*
 * Runs FTP transfers over one session and one client connection, both kept between calls. get and
 * put log in on demand through connect, which itself opens a session on demand, and then move
 * blocks between the connection and a sink or source. The folder methods do not log in themselves,
 * so they need a successful connect first. A failure must be recorded in m_lastStatus before
 * error_text is called, since that status decides which text comes back.
 */
#include "FtpWininet.h"

#include "FtpHostPort.h"
#include "VarloRunTime.h"
#include "inet/Connection.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::inet::Status;

namespace {

constexpr std::size_t kErrorTextLimit = 255;

// The anonymous login's password: the local user's name followed by "@".
std::string AnonymousPassword()
{
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    std::string name;
    // getpwuid_r answers 0 with a null found when the user has no entry; the password is then just
    // "@". pw_name points into buffer, so it is copied while buffer lives.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    if (name.size() > 255)
        name.resize(255);
    return name + "@";
}

}  // namespace

CFtpWininet::~CFtpWininet()
{
    close();
}

// Records the status and returns false, so a caller can do both in one return statement; it issues
// no message.
bool CFtpWininet::fail(Status status)
{
    m_lastStatus = status;
    return false;
}

std::shared_ptr<platform::inet::Session> CFtpWininet::open(std::shared_ptr<platform::inet::Session> adopt,
                                                           const std::optional<std::string>& proxy)
{
    if (adopt) {
        if (adopt != m_session) {
            // The old connection was made on the old session, so it is dropped before the new one
            // is adopted. Adopting the session already held changes nothing, ownership included.
            m_connection.reset();
            m_session = std::move(adopt);
            m_bOwnsSession = false;
        }
        return m_session;
    }
    if (proxy)
        m_sProxy = *proxy;
    platform::inet::SessionSettings settings;
    settings.userAgent = "CFtpWininet";
    std::shared_ptr<platform::inet::Session> session;
    const Status status = platform::inet::Session::open(settings, session);
    if (status != Status::Ok) {
        m_lastStatus = status;
        RuntimeError("CFtpWininet::open error opening internet: %s", platform::inet::statusText(status));
        return nullptr;
    }
    m_session = std::move(session);
    m_bOwnsSession = true;
    return m_session;
}

void CFtpWininet::close()
{
    if (m_connection) {
        m_connection->closeFile();
        m_connection->disconnect();
        m_connection.reset();
    }
    m_bReading = m_bWriting = false;
    // An adopted session stays stored after close, so a later connect can use it again; after an
    // owned one is released, connect opens a fresh one.
    if (m_bOwnsSession)
        m_session.reset();
    m_bOwnsSession = false;
}

bool CFtpWininet::connect(const std::optional<std::string>& server, const std::optional<std::string>& userName,
                          const std::optional<std::string>& password, const std::optional<std::string>& proxy)
{
    if (server)
        SplitHostPort(*server, m_sServer, m_nPort);
    if (userName)
        m_sUserName = *userName;
    if (password)
        m_sPassword = *password;
    if (proxy)
        m_sProxy = *proxy;
    if (m_sServer.empty())
        return fail(Status::InvalidArgument);
    if (!m_session && !open())
        return false;

    // Local copies take the anonymous and proxy changes, so the stored values stay as given and a
    // second connect does not add the proxy suffix twice.
    std::string user = m_sUserName;
    std::string secret = m_sPassword;
    // Without a user name, a stored password is not used.
    if (user.empty()) {
        user = "anonymous";
        secret = AnonymousPassword();
    }
    std::string host = m_sServer;
    std::uint16_t port = m_nPort;
    // User bob and server host become the login bob@host, sent to the proxy on port 1555.
    if (!m_sProxy.empty()) {
        // The proxy learns the server from the login name.
        user += "@" + m_sServer;
        host = m_sProxy;
        port = kProxyPort;
    }
    platform::inet::Connection connection(m_session, platform::inet::Scheme::Ftp, host, port, user, secret);
    connection.setPassiveMode(m_nNotPassive == 0);
    auto client = std::make_unique<platform::inet::FtpClient>();
    const Status status = client->connect(connection);
    if (status != Status::Ok) {
        m_lastStatus = status;
        // The failed client is held just long enough for error_text to read from it; dropping it
        // again leaves connected() false.
        m_connection = std::move(client);
        const std::string text = error_text();
        m_connection.reset();
        RuntimeError("CFtpWininet::connect error opening connection to %s: %s", host.c_str(), text.c_str());
        return false;
    }
    m_connection = std::move(client);
    m_lastStatus = Status::Ok;
    return true;
}

bool CFtpWininet::get(const std::string& remotePath, CFtpSink& sink, std::uint64_t& total)
{
    total = 0;
    if (!connected() && !connect())
        return false;
    if (m_bReading) {
        RuntimeTrace(crGeneral1, "CFtpWininet::get An FTP file retrieval is already in progress.");
        return fail(Status::InvalidState);
    }
    RuntimeTrace(crGeneral1, "CFtpWininet::get opening %s", remotePath.c_str());
    Status status = m_connection->openRead(remotePath);
    if (status != Status::Ok) {
        m_lastStatus = status;
        RuntimeError("CFtpWininet::get Error opening %s: %s", remotePath.c_str(), error_text().c_str());
        return false;
    }
    // Stays set while the sink runs, so a sink that calls get again on this object is refused
    // instead of mixing two reads.
    m_bReading = true;
    std::vector<char> block(kBlockSize);
    bool accepted = true;
    for (std::size_t got = 0;;) {
        status = m_connection->read(block.data(), block.size(), got);
        // Ok with zero bytes is the end of the file.
        if (status != Status::Ok || got == 0)
            break;
        if (!sink.accept(block.data(), got)) {
            accepted = false;
            break;
        }
        // Counted after the sink took the block, so total leaves out a refused one. Blocks taken
        // before a failure stay in the sink.
        total += got;
    }
    // Both early exits leave the remote file part-read, so it is closed before the flag is
    // cleared.
    if (!accepted || status != Status::Ok)
        m_connection->closeFile();
    m_bReading = false;
    if (status != Status::Ok) {
        m_lastStatus = status;
        RuntimeError("CFtpWininet::get reading %s failed: %s", remotePath.c_str(), error_text().c_str());
        return false;
    }
    if (!accepted)
        return fail(Status::Failed);
    m_lastStatus = Status::Ok;
    return true;
}

bool CFtpWininet::put(const std::string& remotePath, CFtpSource& source)
{
    if (!connected() && !connect())
        return false;
    if (remotePath.empty())
        return fail(Status::InvalidArgument);
    if (m_bWriting) {
        RuntimeTrace(crGeneral1, "CFtpWininet::put - An FTP file retrieval is already in progress.");
        return fail(Status::InvalidState);
    }
    RuntimeTrace(crGeneral1, "CFtpWininet::put opening %s", remotePath.c_str());
    // Checked before openWrite, so a local file that did not open leaves the remote file
    // untouched.
    if (!source.ready())
        return fail(Status::LocalFileError);
    Status status = m_connection->openWrite(remotePath, false);
    if (status != Status::Ok) {
        m_lastStatus = status;
        RuntimeError("CFtpWininet::put error opening %s: %s", remotePath.c_str(), error_text().c_str());
        return false;
    }
    m_bWriting = true;
    std::vector<char> block(kBlockSize);
    for (;;) {
        // Zero stands for the end and for a failed read alike; source.failed() after the loop
        // tells them apart.
        const std::size_t count = source.yield(block.data(), block.size());
        if (count == 0)
            break;
        status = m_connection->write(block.data(), count);
        if (status != Status::Ok)
            break;
    }
    if (status == Status::Ok && source.failed()) {
        // A local file that could not be read to its end is not sent part-way.
        m_connection->closeFile();
        m_bWriting = false;
        return fail(Status::LocalFileError);
    }
    // The upload counts as done only once finishWrite answers Ok; having written the blocks is not
    // enough.
    if (status == Status::Ok)
        status = m_connection->finishWrite();
    else
        m_connection->closeFile();
    m_bWriting = false;
    if (status != Status::Ok) {
        m_lastStatus = status;
        RuntimeError("CFtpWininet::put write to ftp server failed. %s", error_text().c_str());
        return false;
    }
    m_lastStatus = Status::Ok;
    return true;
}

bool CFtpWininet::ensure_remote_folder(const std::string& folder)
{
    if (!m_session)
        return fail(Status::InvalidState);
    // Testing the whole path first saves the walk over each level when the folder is already
    // there.
    if (remote_path_exists(folder))
        return true;
    return create_remote_folders(folder, 0);
}

bool CFtpWininet::create_remote_folders(std::string path, int start)
{
    if (!m_session || path.empty())
        return fail(Status::InvalidArgument);
    if (start < 0)
        return true;
    // With start 0, ./a/b becomes ./a/b/, and the prefixes tested are ./, ./a/ and ./a/b/. With a
    // higher start, a last level without "/" is not tested.
    if (start == 0 && path.back() != '/')
        path += '/';
    for (std::size_t from = static_cast<std::size_t>(start);;) {
        const std::size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            return true;
        const std::string prefix = path.substr(0, slash + 1);
        // The parent of this prefix was found or created in the round before, so one makeFolder
        // call per level is enough.
        if (!remote_path_exists(prefix)) {
            const Status status = m_connection ? m_connection->makeFolder(prefix) : Status::InvalidState;
            if (status != Status::Ok) {
                m_lastStatus = status;
                RuntimeError("Failure to create remote directory in FtpWininet.cpp. %s", error_text().c_str());
                return false;
            }
        }
        from = slash + 1;
    }
}

bool CFtpWininet::remote_path_exists(const std::string& folder)
{
    if (!m_session || !connected()) {
        RuntimeError("CFTPWininet::remotePathExists queried with invalid connection handle. Operation returns false.");
        return false;
    }
    // Entering is tested without moving the client's current folder.
    return m_connection->canEnterFolder(folder);
}

bool CFtpWininet::is_local_folder(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (stat(path.c_str(), &info) != 0) {
        RuntimeError("CFtpWininet::isLocalDirfailed to find path %s", path.c_str());
        return false;
    }
    return S_ISDIR(info.st_mode);
}

std::string CFtpWininet::error_text() const
{
    std::string text;
    if (m_connection) {
        // For these two statuses the server's reply is preferred; an empty one falls back to
        // errorText, then to statusText.
        text = m_lastStatus == Status::ServerRefused || m_lastStatus == Status::LoginFailed
                   ? m_connection->lastResponseText()
                   : m_connection->errorText();
        if (text.empty())
            text = m_connection->errorText();
    }
    if (text.empty() && m_lastStatus != Status::Ok)
        text = platform::inet::statusText(m_lastStatus);
    if (text.size() > kErrorTextLimit)
        text.resize(kErrorTextLimit);
    return text.empty() ? std::string("Unidentified error") : text;
}
