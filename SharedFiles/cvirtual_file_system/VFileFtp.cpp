// The FTP side of the virtual file: a connection per reader (never in the shared HTTP
// table), remote files opened for reading or writing, folders created on upload.

#include "VFile.h"

#include "CrackUrl.h"
#include "FtpSession.h"
#include "InternetState.h"
#include "PathHelpers.h"
#include "RegistryKey.h"
#include "RuntimeScope.h"
#include "Uri.h"
#include "UriUtils.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "inet/Connection.h"
#include "inet/FtpClient.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include <unistd.h>

using platform::inet::Status;
using vfile_detail::InternetState;

namespace {

constexpr const char* kSettingsKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings";
constexpr const char* kAnonymousPasswordValue = "AnonymousFtpPassword";
// An e-mail-like text of 16 characters, as anonymous FTP servers expect.
constexpr const char* kAnonymousPasswordDefault = "anon@example.com";
// Longest folder text connect_FTP keeps in m_sFtpDirectory; a longer one is cut, not refused.
constexpr std::size_t kFolderTextLimit = 1024;
constexpr std::size_t kHomeTextLimit = 260;

// The password of anonymous logins: the user's setting, or its default.
std::string anonymousPassword()
{
    using namespace platform::registry;
    CRegistryKey key(kSettingsKey, Access::Read, Root::CurrentUser, true);
    char buffer[256] = {};
    // A missing value and a stored empty text both lead to the default below.
    if (key.QueryString(kAnonymousPasswordValue, buffer, sizeof buffer) && buffer[0] != '\0')
        return buffer;
    return kAnonymousPasswordDefault;
}

std::string truncated(const std::string& text, std::size_t limit)
{
    return text.size() > limit ? text.substr(0, limit) : text;
}

}  // namespace

// Replaces the reader's FTP connection, or drops it when given null. The pointer changes under
// m_stopLock because a stop request can come from another thread.
void CVFile::setFtpConnection(std::unique_ptr<platform::inet::FtpClient> connection)
{
    // Declared outside the locked block so that the old client outlives it and is closed without
    // the lock; its network exchange would otherwise hold up a thread waiting to set the stop
    // state.
    std::unique_ptr<platform::inet::FtpClient> old;
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        old = std::move(m_pFtp);
        m_pFtp = std::move(connection);
        // A stop requested before this client was installed is passed on here; otherwise the new
        // client would not learn of it.
        if (m_pFtp && m_nStopState.load() == 1)
            m_pFtp->requestStop();
    }
    if (old) {
        old->closeFile();
        old->disconnect();
    }
}

// Opens the session, splits the URL and logs in on a new connection; the object path of the
// URL comes back in objectPath.
void CVFile::ftpConnect(const std::string& url, CError& error, const std::string& userName,
                        const std::string& password, std::string& objectPath)
{
    // Both flags describe a file on the old connection, which is dropped next. Each call logs in
    // anew, even for the same server.
    m_bFtpFileOpen = false;
    m_bFtpWriting = false;
    setFtpConnection(nullptr);
    if (!open_internet_session()) {
        setInternetError(Status::Failed, "open.InternetOpen", error);
        return;
    }
    std::string server;
    std::string scheme;
    if (!crack_URL(url, server, objectPath, scheme, error, agent_kind()))
        return;
    // Credentials come from the caller, never from the URL.
    const std::size_t at = server.rfind('@');
    // The last "@" counts, so "bob:p@ss@host:2121" becomes "host:2121". This comes before the port
    // is split off, so no colon of a user and password part is left in the text.
    if (at != std::string::npos)
        server.erase(0, at + 1);
    std::uint16_t port = 0;
    split_server_port(scheme, server, port);

    auto client = std::make_unique<platform::inet::FtpClient>();
    const platform::inet::Connection connection(InternetState::instance().session(), platform::inet::Scheme::Ftp,
                                                server, port, userName, password);
    // The client is installed before it connects, so that a stop from another thread can reach it
    // while the login is still waiting.
    setFtpConnection(std::move(client));
    // Stays Stopped when a stop is already set, and no connection is tried.
    Status status = Status::Stopped;
    if (m_nStopState.load() != 1)
        status = m_pFtp->connect(connection);
    // A stop that arrived during a successful login also drops the connection. m_pFtp is null
    // after either outcome, which is why callers test it as well as the error.
    if (status != Status::Ok || m_nStopState.load() == 1) {
        setInternetError(status, "open.InternetConnect", error);
        setFtpConnection(nullptr);
    }
}

// Opens the remote file for reading or writing; with sizeFlag the document length becomes
// its listed size.
void CVFile::ftpOpenFile(const std::string& path, bool write, bool sizeFlag, CError& error)
{
    // The size is asked for before the transfer opens, since both use the same connection. A
    // failed lookup goes to a scratch error and does not keep the file from being opened. m_pFtp
    // must not be null here.
    if (sizeFlag) {
        CFtpSession session(*m_pFtp);
        CError ignored;
        m_nDocumentLength = static_cast<std::int32_t>(session.remote_file_size(path, ignored));
    }
    const Status status = write ? m_pFtp->openWrite(path, false) : m_pFtp->openRead(path);
    if (status != Status::Ok) {
        setInternetError(status, "open.FtpOpenRequest", error);
        return;
    }
    m_bFtpFileOpen = true;
    m_bFtpWriting = write;
    error.clear();
}

void CVFile::open_anonymous_FTP(const std::string& url, CError& error)
{
    // The file is opened but not loaded, unlike with open_FTP. As fileFlag is clear, a path that
    // names no file is entered as a folder.
    open_FTP_element(url, false, error, "anonymous", anonymousPassword(), false, false);
}

void CVFile::open_FTP(const std::string& url, bool write, CError& error, const std::string& userName,
                      const std::string& password, bool sizeFlag, bool fileFlag)
{
    CRuntimeScope scope(crGeneral2, "CVFile::open_FTP");
    open_FTP_element(url, write, error, userName, password, sizeFlag, fileFlag);
    m_nReadPosition = 0;
    m_nBufferedLength = 0;
    m_sFtpDirectory.clear();
    // m_bFtpFileOpen is still false when the path was taken as a folder: the open succeeded, but
    // there is nothing to load.
    if (error.is_ok() && !write && m_bFtpFileOpen)
        load_file_data_into_buffer(0);
}

void CVFile::open_FTP_element(const std::string& url, bool write, CError& error, const std::string& userName,
                              const std::string& password, bool sizeFlag, bool fileFlag)
{
    m_sFtpDirectory.clear();
    m_sLocation = url;
    {
        // Must come before ftpConnect, which does not connect while the state is 1. A stop left
        // from earlier work is forgotten; one set from here on ends the new login.
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_nStopState = 0;
    }
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    // Trouble in closing the previous request is kept out of the caller's error, which tells only
    // about this open.
    CError scratch;
    closeRequest(scratch);
    // Marks the new document as not yet loaded; with the flag still set, the next load would empty
    // the buffer instead of reading the file.
    m_bBuffered = false;
    m_nDocumentLength = 0;

    std::string path;
    ftpConnect(url, error, userName, password, path);
    if (error.is_error() || !m_pFtp)
        return;

    // In the folder case the write flag plays no part and m_bFtpFileOpen stays false. A URL
    // without a path enters the root folder.
    if (!LooksLikeFileUrl(path) && !fileFlag) {
        if (path.empty())
            path = "/";
        const Status status = m_pFtp->changeFolder(path);
        if (status == Status::Ok)
            error.clear();
        else
            setInternetError(status, "open.FtpOpenRequest", error);
        return;
    }
    ftpOpenFile(path, write, sizeFlag, error);
}

void CVFile::connect_FTP(const std::string& url, CError& error, const std::string& userName,
                         const std::string& password)
{
    CRuntimeScope scope(crGeneral2, "CVFile::connect_FTP");
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    CError scratch;
    closeRequest(scratch);
    m_bBuffered = false;
    m_sFtpDirectory.clear();
    m_sLocation.clear();
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_nStopState = 0;
    }
    std::string path;
    ftpConnect(url, error, userName, password, path);
    if (error.is_error() || !m_pFtp)
        return;
    // This folder is the base from which create_remote_directories later works out which folders
    // to make.
    m_sFtpDirectory = truncated(m_pFtp->currentFolder(), kFolderTextLimit);
    // create_remote_directories turns backslashes in its path into "/" too, so the two texts can
    // be compared as prefixes.
    std::replace(m_sFtpDirectory.begin(), m_sFtpDirectory.end(), '\\', '/');
}

void CVFile::open_FTP_for_put(const std::string& url, bool write, CError& error, bool sizeFlag)
{
    CRuntimeScope scope(crGeneral2, "CVFile::open_FTP_for_put");
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    CError scratch;
    closeRequest(scratch);
    m_bBuffered = false;
    m_sLocation = url;
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_nStopState = 0;
    }
    std::string server;
    std::string path;
    std::string scheme;
    // Only the path is used. The file goes to the server connect_FTP logged in to, whatever server
    // this URL names.
    if (!crack_URL(url, server, path, scheme, error, agent_kind()))
        return;
    if (!m_pFtp) {
        setInternetError(Status::InvalidState, "open.FtpOpenRequest", error);
        return;
    }
    ftpOpenFile(path, write, sizeFlag, error);
    if (error.is_ok())
        return;
    // Any failure of the first open leads here, not just a missing folder. If the second open
    // fails too, the caller keeps the first error.
    if (create_remote_directories(*m_pFtp, path) == 1) {
        CError again;
        // No size is asked for this time; the document length stays as the first attempt left it.
        ftpOpenFile(path, write, false, again);
        if (again.is_ok())
            error.clear();
    }
}

int CVFile::create_remote_directories(platform::inet::FtpClient& connection, const std::string& path)
{
    std::string rest = path;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // The folders below the FTP directory; a path outside it is taken from the root.
    std::string folder = m_sFtpDirectory.empty() ? "/" : m_sFtpDirectory;
    // The character after the prefix must be "/" or the end: with the directory "/home/web",
    // "/home/web/a/b/c.html" leaves "/a/b/c.html", while "/home/website/x" does not match and is
    // taken from the root. A path without a leading "/" stays relative to the FTP directory.
    if (!m_sFtpDirectory.empty() && m_sFtpDirectory != "/" && rest.rfind(m_sFtpDirectory, 0) == 0 &&
        (rest.size() == m_sFtpDirectory.size() || rest[m_sFtpDirectory.size()] == '/'))
        rest.erase(0, m_sFtpDirectory.size());
    else if (!rest.empty() && rest.front() == '/')
        folder = "/";
    while (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);

    // Each pass takes one folder off the front. From "a/b/c.html" below "/home/web" come
    // "/home/web/a" and "/home/web/a/b"; "c.html" has no slash after it, so the loop ends with the
    // file name untouched.
    for (std::size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
        const std::string segment = rest.substr(0, slash);
        rest.erase(0, slash + 1);
        // Doubled slashes, as in "a//b", give an empty segment that names no folder.
        if (segment.empty())
            continue;
        std::string next;
        AppendPathPart(folder, segment, next);
        folder = next;
        // Entering is tried first, because a server refuses to make a folder that exists.
        if (connection.canEnterFolder(folder))
            continue;
        // Folders made in earlier passes stay on the server when a later one fails.
        if (connection.makeFolder(folder) != Status::Ok) {
            RuntimeTrace(crGeneral2, "CVFile::create_remote_directories() cannot make %s", folder.c_str());
            return 0;
        }
    }
    // The connection is left in the deepest folder.
    connection.changeFolder(folder);
    return 1;
}

void CVFile::close_connection()
{
    if (!m_pFtp)
        return;
    // An open upload is completed first; its failure is the reader's own error.
    closeRequest(m_ownError);
    // Must follow closeRequest: dropping the connection first would discard the result of an
    // unfinished upload.
    setFtpConnection(nullptr);
}

std::string CVFile::FTP_home_directory(const std::string& server, CError& error, const std::string& userName,
                                       const std::string& password)
{
    CRuntimeScope scope(crGeneral2, "CVFile::FTP_home_directory");
    // Logging in replaces any connection the reader had, and close_connection below ends the new
    // one, so the reader has none afterwards.
    connect_FTP("ftp://" + server + "/", error, userName, password);
    std::string home;
    if (error.is_ok() && m_pFtp)
        home = truncated(m_pFtp->homeFolder(), kHomeTextLimit);
    close_connection();
    return home;
}

void CVFile::open_FTP_document(const CUri& uri, CError& error)
{
    CRuntimeScope scope(crGeneral2, "CVFile::open_FTP_document");
    prepare_request();
    m_sContentType.clear();
    m_nCutAt = -1;
    // The site's own server gets the credentials of the scan's root realm; any other server
    // the anonymous login.
    std::string userName = "anonymous";
    std::string password = anonymousPassword();
    auto& state = InternetState::instance();
    std::string host(uri.host());
    if (!uri.port().empty())
        host.append(":").append(uri.port());
    std::uint16_t port = 0;
    split_server_port(std::string(uri.scheme()), host, port);
    // 21 is the standard FTP port and stands in when the address names none, so the host check
    // gets a real port number.
    if (state.isOwnHost(host, port != 0 ? port : 21, false)) {
        const CRealmArray& realms = state.realms;
        for (std::size_t i = 0; i < realms.GetSize(); ++i) {
            // The first root realm with a user name wins; without one the anonymous login stays.
            if (realms[i].m_sRealm == kRootRealm && !realms[i].m_sUserName.empty()) {
                userName = realms[i].m_sUserName;
                password = realms[i].m_sPassword;
                break;
            }
        }
    }
    const std::string url = uri.fullOriginal();
    if (LooksLikeFileUrl(url.substr(url.find("://") + 3))) {
        // fileFlag is set because the test above has already settled that this is a file;
        // open_FTP_element then skips its own folder check.
        open_FTP(url, false, error, userName, password, false, true);
        const std::string lowered = [&] {
            std::string text(uri.path());
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
            return text;
        }();
        const bool page = lowered.ends_with(".html") || lowered.ends_with(".htm");
        // FTP sends no content type, so the extension decides, in any letter case.
        m_sContentType = page ? "text/html" : "application/octet-stream";
        // The load takes no error argument and reports into m_ownError; copying it lets the caller
        // see a file that opened but failed to load.
        if (error.is_ok() && m_ownError.is_error())
            error = m_ownError;
        return;
    }

    // A folder reads as a page that links each of its entries, as a browser shows it.
    open_FTP_element(url, false, error, userName, password, false, false);
    if (error.is_error() || !m_pFtp)
        return;
    std::vector<CFtpFileEntry> entries;
    CFtpSession(*m_pFtp).list_directory(m_pFtp->currentFolder(), entries);
    std::string page = "<html><body>\n";
    for (const CFtpFileEntry& entry : entries) {
        // Listings show a symbolic link as "latest -> v2"; only "latest" is kept. A name without
        // the arrow is kept whole.
        std::string name = entry.m_sName.substr(0, entry.m_sName.find(" -> "));
        percentEncode(name);
        // Added after the encoding so that the slash stays a plain one; a folder "docs" is linked
        // as "docs/".
        if (entry.m_nFolder)
            name += '/';
        page += "<a href=\"" + name + "\">" + name + "</a>\n";
    }
    page += "</body></html>\n";
    m_sContentType = "text/html";
    // The page goes straight into the read buffer. The position, lengths and flags below must
    // match it, because the read methods work from them as they do for a loaded file.
    m_sDocument = std::move(page);
    m_bHasDocument = true;
    m_nReadPosition = 0;
    m_nBufferedLength = static_cast<std::int32_t>(m_sDocument.size());
    m_nBytesRead = m_nBufferedLength;
    m_bBuffered = true;
}
