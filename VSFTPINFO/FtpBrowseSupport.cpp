/*
 * Holds the one session and the one browse connection that the dialog's requests share.
 * connect_and_read_home opens the session when needed and must succeed before list_folder or
 * can_enter can reach a server. The public operations that touch the session or connection take
 * the same mutex, so a slow request holds up the others.
 */
#include "FtpBrowseSupport.h"

#include "FtpErrorMapping.h"
#include "FtpHostPort.h"
#include "FtpSession.h"
#include "inet/Connection.h"

using platform::inet::Status;

namespace {

constexpr std::size_t kHomeTextLimit = 260;

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // The last kept position is inclusive, hence the + 1: "/pub\r\n" has first 0 and last 3,
    // giving 4 characters.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

CFtpBrowseSupport& CFtpBrowseSupport::Component()
{
    static CFtpBrowseSupport support;
    return support;
}

// The application title is a text this component does not hold: the agent is the system
// part alone.
CFtpBrowseSupport::CFtpBrowseSupport() : m_sUserAgent(" (Windows NT)"), m_sHeaderText("UA-OS: Windows NT\r\n") {}

CFtpBrowseSupport::~CFtpBrowseSupport() = default;

bool CFtpBrowseSupport::open_session(CError& error)
{
    std::lock_guard guard(m_lock);
    if (m_session)
        return true;
    platform::inet::SessionSettings settings;
    settings.userAgent = m_sUserAgent;
    const Status status = platform::inet::Session::open(settings, m_session);
    if (status != Status::Ok) {
        MapFtpError(error, status, "open.InternetOpen", {});
        return false;
    }
    return true;
}

std::string CFtpBrowseSupport::connect_and_read_home(const std::string& server, const std::string& userName,
                                                     const std::string& password, CError& error)
{
    // open_session takes the mutex itself and has released it on return. It must be called before
    // the guard below, since std::mutex cannot be locked twice by one thread.
    if (!open_session(error))
        return {};
    std::lock_guard guard(m_lock);
    std::string host;
    std::uint16_t port = 0;
    SplitHostPort(server, host, port);
    platform::inet::Connection connection(m_session, platform::inet::Scheme::Ftp, host, port, userName, password);
    connection.setPassiveMode(false);
    auto client = std::make_unique<platform::inet::FtpClient>();
    // The old connection goes before the new attempt and the new client is stored only once
    // connected, so after a failure there is no browse connection at all.
    m_connection.reset();
    const Status status = client->connect(connection);
    if (status != Status::Ok) {
        MapFtpError(error, status, "open.InternetConnect", client->lastResponseText());
        return {};
    }
    m_connection = std::move(client);
    std::string home = Trimmed(m_connection->homeFolder());
    if (home.size() > kHomeTextLimit)
        home.resize(kHomeTextLimit);
    return home;
}

bool CFtpBrowseSupport::list_folder(const std::string& folder, std::vector<CFtpFileEntry>& entries, CError& error)
{
    std::lock_guard guard(m_lock);
    // Cleared before the connection check, so a caller's earlier entries do not survive a failure
    // there.
    entries.clear();
    if (!m_connection) {
        MapFtpError(error, Status::InvalidState, "list", {});
        return false;
    }
    CFtpSession session(*m_connection);
    const Status status = session.list_directory(folder, entries);
    if (status != Status::Ok) {
        MapFtpError(error, status, "list", session.failure_reply());
        return false;
    }
    return true;
}

bool CFtpBrowseSupport::can_enter(const std::string& folder)
{
    std::lock_guard guard(m_lock);
    // Without a connection the answer is false, the same as a refusal, and no error record tells
    // the two apart.
    return m_connection && m_connection->canEnterFolder(folder);
}

void CFtpBrowseSupport::close_connection()
{
    std::lock_guard guard(m_lock);
    m_connection.reset();
}
