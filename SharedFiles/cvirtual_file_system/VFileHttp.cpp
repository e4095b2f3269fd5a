// The HTTP and HTTPS side of the virtual file: the shared session and connection table, one
// request with its redirects and credential retries, the header queries and the error
// tables.

#include "VFile.h"

#include "FetchErrorCodes.h"
#include "HelperSwitches.h"
#include "InternetState.h"
#include "LinkAttribute.h"
#include "LinkRewrite.h"
#include "LinkTextCoding.h"
#include "Logger.h"
#include "PasswordScrambling.h"
#include "RuntimeScope.h"
#include "SessionIdRules.h"
#include "TextMatch.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "inet/Connection.h"
#include "inet/FtpClient.h"
#include "inet/HttpDate.h"
#include "inet/HttpRequest.h"
#include "registry/Registry.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>

using vfile_detail::InternetState;
using platform::inet::Status;

namespace {

// setHeaderBuffer cuts a header value to this many characters, so a value of 600 characters keeps
// its first 511.
constexpr std::size_t kHeaderValueLimit = 511;
// Compared before the count is raised: ten redirects in a row are followed, and the eleventh ends
// the chain.
constexpr int kMaxRedirects = 10;
constexpr const char* kAttemptMarker = "VTSAdd";
// authenticate cuts and rewrites the number by this fixed width, so the marker and the "%4d"
// format there must keep adding up to ten characters.
constexpr std::size_t kAttemptSuffixLength = 10;  // "VTSAdd" and a number of four columns
constexpr const char* kMonitorKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\MonitorSettings";
constexpr const char* kEmptyServerType = "Unnamed server";

// True for a realm such as "StaffVTSAdd   1". The marker alone is compared; the four columns after
// it may hold anything.
bool hasAttemptSuffix(const std::string& realm)
{
    return realm.size() >= kAttemptSuffixLength &&
           realm.compare(realm.size() - kAttemptSuffixLength, 6, kAttemptMarker) == 0;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Uses the steady clock, so setting the system time during a request does not distort the result.
std::int64_t millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// host[:port] of a URI, without user information.
std::string serverTextOf(const CUri& uri)
{
    std::string text(uri.host());
    // The port is added just when the URI writes one, so "example.com" and "example.com:80" give
    // different texts and therefore different connection keys.
    if (!uri.port().empty())
        text.append(":").append(uri.port());
    return text;
}

// The name of the operating system the program runs on ("Linux"), for the agent text.
std::string SystemPlatformName()
{
    struct utsname names {};
    // A failed call or an empty name falls back to a fixed text, so the agent text does not end in
    // empty brackets.
    if (uname(&names) != 0 || names.sysname[0] == '\0')
        return "Linux";
    return names.sysname;
}

}  // namespace

// ---- process-wide settings ----

bool CVFile::is_own_server(const CUri& uri)
{
    std::string server = serverTextOf(uri);
    std::uint16_t port = 0;
    // Splits in place: server loses its port and any brackets, and port becomes 0 for a plain http
    // URI without a port, or 443 for https.
    split_server_port(std::string(uri.scheme()), server, port);
    return InternetState::instance().isOwnHost(server, port, uri.isSecure());
}

// makeRequest calls this at the start of each request, before connectionFor hands the session to a
// new connection.
bool CVFile::open_internet_session()
{
    return InternetState::instance().openSession();
}

// Has to be called before the first request. Once the session is open the new settings are refused
// with an error and the old ones stay in force.
void CVFile::set_proxy(const FetchProxySettings& proxy, CError& error)
{
    auto& state = InternetState::instance();
    if (state.sessionOpen()) {
        error.set(CError::INTERNET_CONNECTION_ALREADY_ESTABLISHED, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        return;
    }
    state.proxy = proxy;
}

bool CVFile::has_no_proxy()
{
    return InternetState::instance().proxy.m_sProxyAddress.empty();
}

// Replaces the whole table. A null or empty array leaves a single root entry with no user name and
// password, so the table still has one entry; authenticate uses the table's size as its limit for
// retries.
void CVFile::set_realms(const CRealmArray* realms, CError& error)
{
    (void)error;
    auto& state = InternetState::instance();
    state.realms.RemoveAll();
    if (!realms || realms->IsEmpty())
        state.realms.Add(CRealm(kRootRealm, "", ""));
    else
        state.realms = *realms;
}

// Hands out a copy of the table, so changes to it do not reach the shared one until set_realms is
// called.
int CVFile::get_realms(CRealmArray& realms)
{
    realms = InternetState::instance().realms;
    return static_cast<int>(realms.GetSize());
}

void CVFile::set_trust(const FetchTrust& trust)
{
    InternetState::instance().trust = trust;
}

// Stores the kind and the matching agent text. Kind 0 builds the text from the program's own name
// and platform; the other listed kinds use fixed browser texts, chosen by whether the platform
// reports itself as NT.
void CVFile::set_user_agent(int agentKind)
{
    auto& state = InternetState::instance();
    state.agentKind = agentKind;
    const bool nt = IsWindowsNT() != 0;
    switch (agentKind) {
    case 0: state.userAgent = GetAgentName() + " (" + SystemPlatformName() + ")"; break;
    case 1:
        state.userAgent = nt ? "Mozilla/2.0 (compatible; MSIE 3.02; Windows NT)"
                             : "Mozilla/2.0 (compatible; MSIE 3.02; Windows 95)";
        break;
    case 2: state.userAgent = nt ? "Mozilla/3.0 (WinNT; I)" : "Mozilla/3.0 (Win95; I)"; break;
    case 4:
        state.userAgent = nt ? "Mozilla/4.0 (compatible; MSIE 4.0; Windows NT)"
                             : "Mozilla/4.0 (compatible; MSIE 4.0; Windows 95)";
        break;
    case 5: state.userAgent = nt ? "Mozilla/4.0 (WinNT; I)" : "Mozilla/4.0 (Win95; I)"; break;
    case 6:
        state.userAgent = nt ? "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT)"
                             : "Mozilla/4.0 (compatible; MSIE 5.0; Windows 95)";
        break;
    // A kind without a case, such as 3, keeps the agent text that was set before.
    default: break;
    }
}

int CVFile::agent_kind()
{
    return InternetState::instance().agentKind.load();
}

std::string CVFile::user_agent()
{
    return InternetState::instance().userAgent;
}

// The kinds listed here are the ones whose text in set_user_agent contains "MSIE"; a new kind of
// that sort has to be added in both places.
bool CVFile::agent_is_MSIE()
{
    const int kind = agent_kind();
    return kind == 1 || kind == 4 || kind == 6;
}

void CVFile::init_UA_OS_header()
{
    // makeRequest appends this text directly to the other request headers, so it must bring its
    // own line end.
    InternetState::instance().extraHeader = IsWindowsNT() ? "UA-OS: Windows NT\r\n" : "UA-OS: Windows 95\r\n";
}

void CVFile::trace_internet_options()
{
    const auto session = InternetState::instance().session();
    // Without an open session there are no settings to report, and nothing is traced.
    if (!session)
        return;
    const platform::inet::SessionSettings& settings = session->settings();
    RuntimeTrace(crGeneral2, "option %d: connect timeout value: %d\n", 1, static_cast<int>(settings.connectTimeout.count()));
    RuntimeTrace(crGeneral2, "option %d: data send timeout value: %d\n", 2, static_cast<int>(settings.sendTimeout.count()));
    RuntimeTrace(crGeneral2, "option %d: data receive timeout value: %d\n", 3,
                 static_cast<int>(settings.receiveTimeout.count()));
}

// Connections are made from the session, so they leave the table before the session is closed.
void CVFile::shut_down()
{
    flush_HTTP_handles();
    InternetState::instance().closeSession();
}

// A reader holds its connection through a shared pointer of its own, so one that is in use
// outlives its removal from the table.
void CVFile::flush_HTTP_handles()
{
    InternetState::instance().clearConnections();
}

int CVFile::open_connection_count()
{
    return InternetState::instance().connectionCount();
}

std::string CVFile::server_type()
{
    return InternetState::instance().serverType();
}

void CVFile::reset_server_type()
{
    InternetState::instance().resetServerType();
}

// Milliseconds taken by the latest request that went out on a newly added connection. makeRequest
// stores it when connectionFor has set m_bFirstConnection.
std::int32_t CVFile::first_connection_time()
{
    return InternetState::instance().firstConnectionTime.load();
}

// Milliseconds taken by the latest request of whichever reader finished last, since the value is
// shared by the process.
std::int32_t CVFile::last_request_time()
{
    return InternetState::instance().lastRequestTime.load();
}

// Cuts the port off server and returns it separately. "example.com:8080" gives "example.com" and
// 8080, and "[::1]:8080" gives "::1" and 8080. Without a port the result is 443 for https and 0
// otherwise, where 0 means that none was named.
void CVFile::split_server_port(const std::string& scheme, std::string& server, std::uint16_t& port)
{
    const std::size_t colon = server.rfind(':');
    const std::size_t bracket = server.rfind(']');
    // A colon counts as the port separator only behind the closing bracket. In "[::1]" the last
    // colon lies inside the brackets, so it belongs to the address.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const std::string digits = server.substr(colon + 1);
        server.erase(colon);
        unsigned long value = 0;
        // stoul throws on text without a leading number and on numbers too large for it. Both end
        // as port 0, as do an empty port and a value above 65535.
        try {
            value = digits.empty() ? 0 : std::stoul(digits);
        } catch (...) {
            value = 0;
        }
        port = static_cast<std::uint16_t>(value <= 65535 ? value : 0);
    } else {
        port = UTL::StartsWithNoCase(scheme, "https") ? 443 : 0;
    }
    // Done after the port is cut off, because only then is the bracket the last character.
    if (server.size() >= 2 && server.front() == '[' && server.back() == ']')
        server = server.substr(1, server.size() - 2);
}

// Both results are cleared first, so a missing key leaves them empty. The answer depends on the
// user name alone; an empty password still counts as credentials.
bool CVFile::get_monitor_credentials(std::string& userName, std::string& password)
{
    userName.clear();
    password.clear();
    std::unique_ptr<platform::registry::Key> key;
    if (platform::registry::Key::open(platform::registry::Root::CurrentUser, kMonitorKey,
                                      platform::registry::Access::Read, key) != platform::registry::Status::Ok)
        return false;
    const std::string scrambleKey = PasswordScrambleKey();
    ReadScrambledRegValue(userName, scrambleKey, *key, "LogFile1");
    ReadScrambledRegValue(password, scrambleKey, *key, "LogFile2");
    return !userName.empty();
}

// ---- per reader ----

void CVFile::prepare_request()
{
    // Starts the counters and histories for one call from outside. The redirects and retries
    // inside that call must not come through here: their limits work because these values live on
    // from one request to the next.
    m_nRealmIndex = 0;
    m_nReadPosition = 0;
    m_nBufferedLength = 0;
    m_nRedirectCount = 0;
    // 0 means that the one retry after a 407 is still available.
    m_nProxyRealm = 0;
    m_sContentType.clear();
    m_nBytesRead = 0;
    m_redirectSources.clear();
    // 0 marks a slot without a recorded status; followRedirect ignores such a slot when it settles
    // the result of a chain.
    m_statusHistory.fill(0);
    m_bCredentialsSent = false;
}

// Takes the connection out of the shared table as well, so the next request with the same key
// builds a new one. With m_bHttpOpen false, header queries report an invalid state instead of
// reading an old response.
void CVFile::release_connection()
{
    m_pConnection.reset();
    if (!m_sConnectionKey.empty())
        InternetState::instance().removeConnection(m_sConnectionKey);
    m_pHttp->dropConnections();
    m_bHttpOpen = false;
}

void CVFile::set_stop_state(int state, CError& error)
{
    (void)error;
    // makeRequest resets the state under the same lock, so its reset cannot fall between setting
    // the state and passing the stop on to the clients.
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_nStopState = state;
    if (state == 1) {
        // The owning thread closes what is open once its pending wait has ended.
        m_pHttp->requestStop();
        if (m_pFtp)
            m_pFtp->requestStop();
    }
}

// Turns a transport status into the caller's error and records the outcome with the request data.
// The more specific texts are tried first: a stop, then the server's reply, then a known reason,
// and last the location alone.
void CVFile::setInternetError(Status status, const char* operation, CError& error)
{
    // A stop comes before everything else, since the status that an interrupted request ends with
    // may look like an ordinary network failure.
    if (m_nStopState.load() == 1 || status == Status::Stopped) {
        error.set(CError::REMOTE_CONNECTION_CANCELLED, "CVFile", operation, m_sLocation);
    } else {
        const int code = ErrorCodeOfInternetStatus(status);
        if (code == CError::GENERAL_INTERNET_ERROR && status == Status::ServerRefused) {
            // The reply comes from the FTP client if this reader has one, otherwise from the HTTP
            // client.
            const std::string reply = m_pFtp ? m_pFtp->lastResponseText() : m_pHttp->lastResponseText();
            const std::string detail = m_sLocation + " - " + reply;
            RuntimeWarning(crGeneral2, "general internet error: %s\n", detail.c_str());
            error.set(code, "CVFile", operation, detail);
        } else if (const std::string_view reason = InternetAnswerReason(status); !reason.empty()) {
            error.set(code, "CVFile", operation, m_sLocation + " - " + std::string(reason));
        } else {
            error.set(code, "CVFile", operation, m_sLocation);
        }
    }
    m_requestData.SetOutcomeFromError(error);
}

// Only 200 clears the error here. Callers test isSuccess first, so other 2xx codes such as 204 are
// not looked up as errors.
void CVFile::setHttpError(int status, CError& error)
{
    if (status == 200) {
        error.clear();
        return;
    }
    const HttpStatusError mapped = ErrorOfHttpStatus(status);
    if (mapped.code == CError::BAD_INTERNET_STATUS_CODE)
        RuntimeWarning(crGeneral2, "Unhandled http error code: %d", status);
    error.set(mapped.code, "CVFile", mapped.message, m_sLocation);
}

// ---- the request ----

std::unique_ptr<CUri> CVFile::open_web_element(CUri& uri, CError& error, int method)
{
    CRuntimeScope scope(crGeneral2, "CVFile::open_web_element");
    if (uri.kind == kUriKindFtp) {
        // A document of an FTP site comes through the FTP layer.
        open_FTP_document(uri, error);
        return nullptr;
    }
    // Called once per page, ahead of the whole chain of redirects and retries.
    prepare_request();
    // The result is null when the page came from uri itself, and the address reached when a
    // redirect was followed.
    std::unique_ptr<CUri> result = connect_and_make_HTTP_request(uri, error, method, kRootRealm, false, true);
    // Pages and Flash files are loaded at once; other types stay unread on the open request. The
    // prefix test also accepts "text/html; charset=utf-8".
    if (error.is_ok() && (UTL::StartsWithNoCase(m_sContentType, "text/html") || UTL::FindNoCase("flash", m_sContentType) >= 0)) {
        load_file_data_into_buffer(0);
        // A body that could not be read is the caller's failure too.
        if (m_ownError.is_error())
            error = m_ownError;
    }
    return result;
}

// Checks an address without loading its body and without recording the server type for its first
// request. It can start with the monitor credentials setting, which open_web_element does not
// offer.
std::unique_ptr<CUri> CVFile::verify_web_element(CUri& uri, CError& error, int method, bool useMonitorCredentials)
{
    CRuntimeScope scope(crGeneral2, "CVFile::verify_web_element");
    prepare_request();
    return connect_and_make_HTTP_request(uri, error, method, kRootRealm, useMonitorCredentials, false);
}

// Asks with HEAD, so no body is transferred, and judges by the recorded status instead of the
// error. 404 and 410 report the document as deleted; otherwise true means that time holds a
// positive date.
bool CVFile::get_remote_last_modified(CUri& uri, bool useMonitorCredentials, std::int32_t& time, bool& deleted)
{
    time = 0;
    prepare_request();
    CError scratch;
    const std::unique_ptr<CUri> finalUri = connect_and_make_HTTP_request(uri, scratch, kHead, kRootRealm,
                                                                         useMonitorCredentials, false);
    const int status = m_requestData.GetStatusCode();
    if (status == 404 || status == 410) {
        deleted = true;
        return false;
    }
    deleted = false;
    // A successful response without a usable date has left -1 here, so the answer is then false.
    time = m_nLastModified;
    return time > 0;
}

std::unique_ptr<CUri> CVFile::connect_and_make_HTTP_request(CUri& uri, CError& error, int method,
                                                            const std::string& realm, bool useMonitorCredentials,
                                                            bool readServerType)
{
    // makeRequest has many exits; going through this wrapper records the final error with the
    // request data for each of them. Redirects and retries also return through it, so the
    // outermost level writes last.
    std::unique_ptr<CUri> result = makeRequest(uri, error, method, realm, useMonitorCredentials, readServerType);
    m_requestData.SetOutcomeFromError(error);
    return result;
}

std::shared_ptr<const platform::inet::Connection> CVFile::connectionFor(const CUri& uri, const std::string& realm,
                                                                        CError& error)
{
    (void)error;
    auto& state = InternetState::instance();
    const std::string serverText = serverTextOf(uri);
    // The realm is part of the key, so a retry under another realm gets a connection with other
    // credentials while the first one stays in the table.
    m_sConnectionKey = std::string(uri.scheme()) + "://" + serverText + realm;
    m_bFirstConnection = false;
    // A connection found here keeps the credentials it was made with; the realm table is not
    // searched and m_nRealmIndex does not move.
    if (auto found = state.findConnection(m_sConnectionKey))
        return found;

    std::string host = serverText;
    std::uint16_t port = 0;
    split_server_port(std::string(uri.scheme()), host, port);
    const bool secure = uri.isSecure();

    std::string userName;
    std::string password;
    if (realm == kProxyRealm) {
        // The proxy's credentials travel with the session, to the proxy alone; this realm
        // only gives the retried request a connection of its own.
    } else {
        // The attempt suffix just makes the key different: "StaffVTSAdd   2" looks up the entry
        // "Staff".
        std::string name = realm;
        if (hasAttemptSuffix(name))
            name.erase(name.size() - kAttemptSuffixLength);
        const CRealmArray& realms = state.realms;
        // The search begins at the reader's current index and stops on the matching entry. If none
        // matches, the index ends at the table's size, which makes authenticate give up after the
        // next 401.
        for (; m_nRealmIndex < static_cast<int>(realms.GetSize()); ++m_nRealmIndex) {
            const CRealm& entry = realms[static_cast<std::size_t>(m_nRealmIndex)];
            if (entry.m_sRealm == name) {
                userName = entry.m_sUserName;
                password = entry.m_sPassword;
                break;
            }
        }
        // The root realm's search must not use up the table: the realm named by a later 401 is
        // looked up from the first entry.
        if (realm == kRootRealm)
            m_nRealmIndex = 0;
    }
    const bool own = state.isOwnHost(host, port, secure);
    if (!own) {
        // Credentials go to the scan's own hosts only.
        userName.clear();
        password.clear();
    }
    auto connection = std::make_shared<platform::inet::Connection>(
        state.session(), secure ? platform::inet::Scheme::Https : platform::inet::Scheme::Http, host, port, userName,
        password);
    // The setting for untrusted certificates applies to the scan's own hosts; for other hosts it
    // is switched off whatever the setting says.
    connection->setAcceptUntrustedCertificates(own && state.trust.m_bAcceptUntrustedCertificates);
    // The result tells makeRequest whether this request's duration is also stored as the first
    // connection time.
    m_bFirstConnection = state.addConnection(m_sConnectionKey, connection);
    return connection;
}

// Reads the headers of a successful response into the reader's fields while the request is still
// open.
void CVFile::readResponseFacts(CError& error, bool readServerType)
{
    if (m_nStopState.load() == 1)
        return;
    auto& state = InternetState::instance();
    if (state.claimFirstResponse() && readServerType)
        get_server_type(error);
    get_web_element_length(error);
    obtain_web_element_last_modified(error);
    get_web_element_content_type(error);
    // A missing header is no failure of the page. The queries above set an error for it and record
    // it as the outcome; clearing it here lets the wrapper record success again.
    error.clear();
}

// One request (steps below), then by its status: success records the response's facts;
// 301, 302, 303, 307 and 308 are followed; 401 is answered with realm or monitor credentials; a 407 is
// retried once on a connection of its own. Redirect count, status history and redirect
// sources belong to the reader, so their limits hold for a whole chain.
std::unique_ptr<CUri> CVFile::makeRequest(CUri& uri, CError& error, int method, const std::string& realm,
                                          bool useMonitorCredentials, bool readServerType)
{
    CRuntimeScope scope(crGeneral2, "CVFile::connect_and_make_HTTP_request");
    auto& state = InternetState::instance();
    m_sBodyDigest.clear();
    const char* verb = method == kHead ? "HEAD" : method == kGet ? "GET" : method == kPost ? "POST" : "Don't know";
    RuntimeTrace(crGeneral2, "URL: %s\r\nMethod: %s\r\n", uri.fullOriginal().c_str(), verb);

    // A descriptor left from an earlier use of this reader is closed first; -1 marks that none is
    // open.
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    CError scratch;
    // Trouble in closing the previous request goes to scratch, so that it does not count as a
    // failure of the new one.
    closeRequest(scratch);
    m_bBuffered = false;
    m_nReadTime = 0;
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_nStopState = 0;
    }
    // The error texts name this location. It changes with each redirect, so they name the address
    // that failed and not the one first asked for.
    m_sLocation = uri.fullOriginal();

    if (!open_internet_session()) {
        setInternetError(Status::Failed, "open.InternetOpen", error);
        return nullptr;
    }

    // Redirect targets come through here too, so a chain that leaves the site's servers ends with
    // this error before anything is sent to the foreign host.
    if (m_bOwnServersOnly && !is_own_server(uri)) {
        RuntimeWarning(crGeneral2, "CVFile: %s is not on one of the site's servers; not requested", uri.fullOriginal().c_str());
        error.set(CError::INVALID_DESTINATION, "CVFile", "not one of the site's servers", uri.fullOriginal());
        return nullptr;
    }
    m_pConnection = connectionFor(uri, realm, error);
    // Stays set for the rest of the chain; authenticate uses it to tell refused credentials from a
    // first demand for some.
    if (m_pConnection && m_pConnection->hasCredentials())
        m_bCredentialsSent = true;
    if (!m_pConnection || m_nStopState.load() == 1) {
        // If the reason is a stop, setInternetError reports a cancelled connection instead of this
        // status.
        setInternetError(Status::CannotConnect, "open.InternetConnect", error);
        return nullptr;
    }

    // A request needs an absolute path: an empty one becomes "/", and "a/b.htm" becomes
    // "/a/b.htm".
    std::string target = uri.path().empty() ? std::string("/") : std::string(uri.path());
    if (target.front() != '/')
        target.insert(0, "/");
    // A bare space would end the target early in the request line. The query is appended later, so
    // this touches the path alone.
    PercentEncodeChar(target, ' ', 1);
    std::string headers;
    std::string body;
    // For a POST the query is the form data and travels as the body; for the other methods it
    // stays in the target behind a "?".
    if (method == kPost) {
        body = uri.query();
        headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    } else if (!uri.query().empty()) {
        target.append("?").append(uri.query());
    }
    m_sRequestTarget = target;

    // Starts as Stopped so that a stop arriving before the open below is reported as such.
    Status status = Status::Stopped;
    // The request headers as sent are kept only for the trace below.
    m_pHttp->keepSentHeaders(IsLoggerOn());
    if (m_nStopState.load() != 1)
        status = m_pHttp->open(*m_pConnection, verb, target, platform::inet::HttpVersion::Http10);
    if (status == Status::Ok)
        m_bHttpOpen = true;
    m_bHeadRequest = method == kHead;
    if (isManagingCookies()) {
        std::string cookie;
        uri.cookieHeader(cookie);
        if (!cookie.empty()) {
            // The stored text may or may not carry the header's name; it is added just when
            // missing.
            if (!UTL::StartsWithNoCase(cookie, "Cookie:"))
                cookie.insert(0, "Cookie: ");
            headers += cookie + "\r\n";
        }
    }
    headers += state.extraHeader;
    if (!m_bHttpOpen || m_nStopState.load() == 1) {
        RuntimeTrace(crGeneral2, "HttpOpenRequest Failed: %s\r\n", m_pHttp->errorText().c_str());
        // The open may have succeeded before a stop was noticed. Ok would then be no error to
        // report, so Stopped takes its place.
        setInternetError(status == Status::Ok ? Status::Stopped : status, "open.HttpOpenRequest", error);
        return nullptr;
    }

    m_requestData.SetRequestStartTime(m_requestClock.now());
    // The clock starts right before sending, so the time covers the exchange with the server and
    // not the setup above.
    const auto sent = std::chrono::steady_clock::now();
    RuntimeTrace(crGeneral2, "requesting page %s", target.c_str());
    status = m_pHttp->send(headers, body);
    if (status != Status::Ok) {
        setInternetError(status, "open.HttpSendRequest ", error);
        RuntimeTrace(crGeneral2, "HttpSendRequest failed:\r\n%s", m_pHttp->errorText().c_str());
        return nullptr;
    }
    if (IsLoggerOn())
        RuntimeTrace(crGeneral2, "HttpSendRequest Succeeded:\r\n%s\r\n", raw_headers_of(true).c_str());
    // The header text is made only for a trace that is written.
    if (RuntimeWouldReport(rlStamped, crGeneral2))
        RuntimeTrace(crGeneral2, "%s", raw_headers_of(false).c_str());
    // Done before the status is judged, so cookies that come with a redirect or a 401 are taken as
    // well; followRedirect passes the new cookie state on to the target.
    if (isManagingCookies())
        uri.takeCookies(m_pHttp->rawHeaders());

    m_requestData.SetResponseTime(m_requestClock.now());
    m_nRequestTime = static_cast<std::int32_t>(std::min<std::int64_t>(millisecondsSince(sent), INT32_MAX));
    if (m_bFirstConnection)
        state.firstConnectionTime = m_nRequestTime;
    state.lastRequestTime = m_nRequestTime;

    if (m_nStopState.load() == 1) {
        setInternetError(Status::Stopped, "open.HttpQueryInfo", error);
        return nullptr;
    }
    const int code = m_pHttp->statusCode();
    // Without a positive status there is no usable answer, and the request counts as failed.
    if (code <= 0) {
        RuntimeTrace(crGeneral2, "HttpQueryInfo failed: %s\r\n", m_pHttp->lastResponseText().c_str());
        setInternetError(Status::Failed, "open.HttpQueryInfo", error);
        return nullptr;
    }
    m_requestData.SetStatusCode(code);
    // The slot is the number of redirects followed so far. A 302 followed by a 200 fills slot 0
    // with 302 and slot 1 with 200. A retry after a 401 stays on its level and overwrites the same
    // slot.
    if (m_nRedirectCount >= 0 && m_nRedirectCount < static_cast<int>(m_statusHistory.size()))
        m_statusHistory[static_cast<std::size_t>(m_nRedirectCount)] = code;

    if (isSuccess(code)) {
        readResponseFacts(error, readServerType);
        error.clear();
        // Null tells the caller that uri itself delivered the page.
        return nullptr;
    }
    // The error is set before the cases below, which clear or replace it when they go on with
    // another request.
    setHttpError(code, error);
    switch (code) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308: return followRedirect(uri, error, method, code);
    case 401: return authenticate(uri, error, method, realm, useMonitorCredentials);
    case 407:
        // The flag is raised before the retry, so a second 407 in the same chain falls through to
        // the error. Without a proxy user name there is nothing to offer, and no retry is made.
        if (m_nProxyRealm == 0 && !state.proxy.m_sProxyUserName.empty()) {
            m_nProxyRealm = 1;
            m_nRealmIndex = 0;
            error.clear();
            CError ignored;
            close(ignored, false);
            // Removes the refused connection from the table before the retry asks for one under
            // the proxy realm's key.
            release_connection();
            return connect_and_make_HTTP_request(uri, error, method, kProxyRealm, useMonitorCredentials, true);
        }
        return nullptr;
    default: return nullptr;
    }
}

// Works out where the redirect leads, requests that address through connect_and_make_HTTP_request,
// and settles status and error when the deeper levels have returned. The result is the last
// address reached, or null when the redirect gave no target that could be used.
std::unique_ptr<CUri> CVFile::followRedirect(CUri& uri, CError& error, int method, int status)
{
    if (uri.fullOriginal().find(".map?1,1") != std::string::npos) {
        // A server-side image map answers its clicks with redirects: the map itself is fine.
        m_requestData.SetStatusCode(200);
        error.clear();
        return nullptr;
    }
    // Has to be read now: the request for the target closes this response.
    std::string location = obtain_new_location(error);
    UnescapeLinkText(location);
    // A scheme without "//" is taken as a relative address. "http:page.htm" becomes "page.htm" and
    // is resolved against uri further down.
    if (UTL::StartsWithNoCase(location, "http:") && !UTL::StartsWithNoCase(location, "http://"))
        location.erase(0, 5);
    else if (UTL::StartsWithNoCase(location, "https:") && !UTL::StartsWithNoCase(location, "https://"))
        location.erase(0, 6);

    // A redirect that names no place counts as a missing page. The 404 goes into the history too,
    // because the level above takes its result from there.
    if (location.empty()) {
        m_requestData.SetStatusCode(404);
        setHttpError(404, error);
        if (m_nRedirectCount < static_cast<int>(m_statusHistory.size()))
            m_statusHistory[static_cast<std::size_t>(m_nRedirectCount)] = 404;
        return nullptr;
    }
    // The errors below end the chain with this redirect's status. The status history is
    // cleared from here on, so that no level above puts the status of a redirect in their
    // place.
    // A target that cannot be reached makes the redirect a broken link, not a lost server.
    const auto unreachable = [&] {
        return error.code_of() == CError::INTERNET_CANNOT_CONNECT || error.code_of() == CError::NAME_NOT_RESOLVED_ERROR;
    };
    const auto endChain = [&](const std::string& reason) {
        error.set(CError::INVALID_DESTINATION, "CVFile", "connect_and_make_http_request", reason);
        // Example: after three redirects the level above looks at slot 3, finds 0 there and leaves
        // the error set here alone.
        for (auto at = static_cast<std::size_t>(std::max(m_nRedirectCount, 0)); at < m_statusHistory.size(); ++at)
            m_statusHistory[at] = 0;
    };
    if (m_nRedirectCount >= kMaxRedirects) {
        endChain(std::string(kTooManyRedirects));
        return nullptr;
    }
    // Raised before the next request, so that its status lands in the next slot and the limit
    // counts the whole chain.
    ++m_nRedirectCount;
    error.clear();
    // The cookie state this response produced goes on to the target; if there is none, the state
    // that uri came with is used.
    const std::uint32_t cookieState = uri.newCookieState() != 0 ? uri.newCookieState() : uri.cookieState;

    // Nothing is read from an address a web site cannot send its visitors to (file:,
    // javascript:, data:, ...), and the redirect is no good link.
    if (const std::size_t colon = location.find(':');
        colon != std::string::npos && IsSchemeText(std::string_view(location).substr(0, colon)) &&
        !UTL::StartsWithNoCase(location, "http:") && !UTL::StartsWithNoCase(location, "https:") &&
        !UTL::StartsWithNoCase(location, "ftp:") && !UTL::StartsWithNoCase(location, "mailto:")) {
        endChain(std::string(kUnusableRedirect) + ": " + location);
        return nullptr;
    }
    if (UTL::StartsWithNoCase(location, "ftp:")) {
        std::unique_ptr<CUri> target = createURIObject(location, {}, uri.lowerCase);
        // The HTTP request is closed before the FTP layer takes over the reader.
        CError ignored;
        close(ignored, false);
        open_anonymous_FTP(location, error);
        if (unreachable())
            endChain("redirect to " + location + ", which could not be reached: " + FailureReasonOf(error));
        return target;
    }
    if (!UTL::StartsWithNoCase(location, "http")) {
        // An address of another known scheme is handed back without a request. The error was
        // cleared above, so the redirect does not count as broken.
        if (HasKnownScheme(location))
            return createURIObject(location, {}, uri.lowerCase);
        std::string resolved;
        const unsigned flags = uriUtils::resolveRelativePath(uri.fullOriginal(), location, resolved, std::string());
        // Either of the tested flag bits, or an empty result, means that the address could not be
        // resolved; the link is then put together from scheme, host and path.
        if ((flags & 0x11) != 0 || resolved.empty()) {
            RuntimeTrace(crGeneral2, "connect_and_make_HTTP_request was unable to resolve the redirected uri %s with %s.",
                         location.c_str(), uri.fullOriginal().c_str());
            RuntimeTrace(crGeneral2, "connect_and_make_HTTP_request is attempting to resolve uri old way.");
            std::string hostText(uri.host());
            std::string server = serverTextOf(uri);
            std::uint16_t port = 0;
            split_server_port(std::string(uri.scheme()), server, port);
            // 0 means no port was named and 443 is what https gives without one, so neither is
            // written. "example.com:8080" keeps its port.
            if (port != 0 && port != 443)
                hostText += ":" + std::to_string(port);
            BuildAbsoluteLink(resolved, location, uri.scheme(), hostText, uri.path());
        }
        location = resolved;
    }

    // An address that redirects a second time in one chain closes a loop. With A to B and back to
    // A, the second redirect from A is caught here.
    if (m_redirectSources.count(uri.fullOriginal()) != 0) {
        error.set(CError::INVALID_DESTINATION, "CVFile", "Redirected URI is duplicate: causes endless recursion.",
                  "UNKNOWN");
        RuntimeWarning(crGeneral2,
                       "CVFile::connect_and_make_HTTP_request - Redirected URI is duplicate: causes endless recursion = '%s'",
                       uri.fullOriginal().c_str());
        return nullptr;
    }
    m_redirectSources.insert(uri.fullOriginal());
    // 307 and 308 repeat the request as it was; the others turn a POST into a GET (303
    // asks for that, and browsers do it for 301 and 302).
    int nextMethod = method;
    if (method == kPost && status != 307 && status != 308) {
        RuntimeTrace(crGeneral2, "Redirection found using POST...  requesting resulting URL using GET.");
        nextMethod = kGet;
    }
    std::unique_ptr<CUri> target = createURIObject(location, {}, uri.lowerCase, false, cookieState);
    // The target must be a valid HTTP address; anything else is recorded as a page not found.
    if (!target || target->kind != kUriKindHttp || target->validity == 0) {
        m_requestData.SetStatusCode(404);
        return nullptr;
    }
    // A POST repeated at the new place sends the same body (the form data of the query).
    if (nextMethod == kPost)
        target->setQuery(uri.query());
    // The target starts anew in the root realm and without the monitor credentials, whatever the
    // redirecting address needed.
    std::unique_ptr<CUri> deeper = connect_and_make_HTTP_request(*target, error, nextMethod, kRootRealm, false, true);
    // The level nearest the failure replaces the error, so the levels above no longer see an
    // unreachable host and keep its text.
    if (unreachable())
        endChain("redirect to " + location + ", which could not be reached: " + FailureReasonOf(error));

    // The chain's last response decides the error; a page reached through redirects is
    // recorded with the status of the last redirect.
    const std::size_t depth = static_cast<std::size_t>(m_nRedirectCount);
    if (m_nRedirectCount >= 1 && depth < m_statusHistory.size()) {
        const int finalStatus = m_statusHistory[depth];
        if (finalStatus >= 1 && finalStatus <= 999) {
            RuntimeTrace(crGeneral2, "  Replacing old code %d with new code %d at %d redirects, history[0] = %d %d %d %d",
                         m_requestData.GetStatusCode(), finalStatus, m_nRedirectCount, m_statusHistory[0],
                         m_statusHistory[1], m_statusHistory[2], m_statusHistory[3]);
            if (isSuccess(finalStatus))
                error.clear();
            else
                setHttpError(finalStatus, error);
            m_requestData.SetStatusCode(isSuccess(finalStatus) ? m_statusHistory[depth - 1] : finalStatus);
        }
    }
    // The address reached furthest down wins; if the target answered without a redirect, it is the
    // target itself.
    return deeper ? std::move(deeper) : std::move(target);
}

// Answers a 401 by repeating the request on a connection with other credentials, and restores the
// original error where it gives up.
std::unique_ptr<CUri> CVFile::authenticate(CUri& uri, CError& error, int method, const std::string& realm,
                                           bool useMonitorCredentials)
{
    auto& state = InternetState::instance();
    const CError kept = error;
    error.clear();
    std::string host = serverTextOf(uri);
    std::uint16_t port = 0;
    split_server_port(std::string(uri.scheme()), host, port);
    if (!state.isOwnHost(host, port, uri.isSecure())) {
        // A foreign server gets no credentials, so asking again is pointless.
        error = kept;
        return nullptr;
    }

    if (useMonitorCredentials) {
        std::string userName;
        std::string password;
        if (!get_monitor_credentials(userName, password))
            error = kept;
        if (m_pConnection) {
            auto withCredentials = std::make_shared<platform::inet::Connection>(
                m_pConnection->session(), m_pConnection->scheme(), m_pConnection->host(), m_pConnection->port(),
                userName, password);
            withCredentials->setAcceptUntrustedCertificates(m_pConnection->acceptsUntrustedCertificates());
            // The replacement sits under the unchanged key, so the retry with the same realm finds
            // it in connectionFor.
            state.replaceConnection(m_sConnectionKey, withCredentials);
        }
        CError ignored;
        close(ignored, false);
        // The flag is passed as false, so a second 401 goes to the realm table instead of
        // repeating this branch.
        return connect_and_make_HTTP_request(uri, error, method, realm, false, true);
    }
    get_authentication_scheme(error);
    // Without a readable WWW-Authenticate header the error stays set, and the check below then
    // allows no retry.
    const std::string headerRealm = get_realm(error);
    int attempt = 0;
    std::string retryRealm;
    if (hasAttemptSuffix(realm)) {
        int previous = 0;
        try {
            previous = std::stoi(realm.substr(realm.size() - 4));
        } catch (...) {
            previous = 0;
        }
        // Example: a 401 for "Staff" under its own name leads to "StaffVTSAdd   1", and another
        // one to "StaffVTSAdd   2". Each name is a new key and so a new connection.
        attempt = previous + 1;
        char number[16];
        // Padded to four columns, so the suffix keeps the length that hasAttemptSuffix expects.
        std::snprintf(number, sizeof number, "%4d", attempt);
        retryRealm = realm.substr(0, realm.size() - 4) + number;
    } else {
        retryRealm = headerRealm;
        if (retryRealm == realm)
            retryRealm += "VTSAdd   1";
    }
    const int realmCount = static_cast<int>(state.realms.GetSize());
    // Two limits end the retries: the index reaches the table's size when the realm has no entry,
    // and the attempt number must stay below that size. With three entries, a refusal of "VTSAdd
    // 2" gives attempt 3 and no further request.
    if (error.is_ok() && m_nRealmIndex < realmCount && attempt < realmCount) {
        CError ignored;
        close(ignored, false);
        return connect_and_make_HTTP_request(uri, error, method, retryRealm, false, true);
    }
    error = kept;
    // A 401 after credentials were offered refused them; one without asks for some.
    if (m_bCredentialsSent)
        error.set(CError::SERVER_UNAUTHORIZED_ERROR, "CVFile", "connect_and_make_http_request",
                  m_sLocation + " - " + std::string(kPasswordRefused));
    return nullptr;
}

// ---- header queries ----

void CVFile::setHeaderBuffer(const std::string& value)
{
    // The header queries share this buffer and overwrite it, so a value that must last has to be
    // copied, as the content type is.
    m_sHeaderBuffer.assign(value, 0, kHeaderValueLimit);
}

void CVFile::get_web_element_length(CError& error)
{
    // 0 also stands for a length the server did not state.
    m_nDocumentLength = 0;
    if (!m_bHttpOpen) {
        error.set(CError::GOOFY_REQUEST, "CVFile", "get_web_element_length", "UNKNOWN");
        return;
    }
    std::string value;
    const Status status = m_pHttp->header("Content-Length", value);
    if (status != Status::Ok) {
        setInternetError(status, "open.HttpQueryInfoLength", error);
        return;
    }
    setHeaderBuffer(value);
    std::uint64_t length = 0;
    // Reading stops at the first character that is no digit: "1234, 1234" gives 1234, and text
    // without a leading digit gives 0.
    for (char c : m_sHeaderBuffer) {
        if (c < '0' || c > '9')
            break;
        // Limited after each digit, so the sum cannot overflow however long the number is:
        // 5000000000 ends as 2147483647.
        length = std::min<std::uint64_t>(length * 10 + static_cast<unsigned>(c - '0'), INT32_MAX);
    }
    m_nDocumentLength = static_cast<std::int32_t>(length);
}

void CVFile::obtain_web_element_last_modified(CError& error)
{
    // -1 means that there is no usable date.
    m_nLastModified = -1;
    std::string value;
    const Status status = m_bHttpOpen ? m_pHttp->header("Last-Modified", value) : Status::InvalidState;
    std::int64_t seconds = 0;
    // A date that cannot be parsed is treated like a missing header, although the header itself
    // was read.
    if (status != Status::Ok || !platform::inet::parseHttpDate(value, seconds)) {
        RuntimeTrace(crGeneral2, "obtain_web_element_last_modified failed:\n%s\r\n", m_pHttp->lastResponseText().c_str());
        setInternetError(status == Status::Ok ? Status::HeaderNotFound : status, "open.HttpQueryInfoLastModified", error);
        return;
    }
    setHeaderBuffer(value);
    // A date outside the range of the 32-bit field is stored as unknown instead of being cut to a
    // wrong value.
    m_nLastModified = seconds >= 0 && seconds <= INT32_MAX ? static_cast<std::int32_t>(seconds) : -1;
}

// If the header is missing, the type stays empty from prepare_request, and open_web_element then
// loads no body.
void CVFile::get_web_element_content_type(CError& error)
{
    std::string value;
    const Status status = m_bHttpOpen ? m_pHttp->header("Content-Type", value) : Status::InvalidState;
    if (status != Status::Ok) {
        setInternetError(status, "open.HttpQueryInfoLastModified", error);
        return;
    }
    setHeaderBuffer(value);
    m_sContentType = m_sHeaderBuffer;
}

// Records the type for the whole process and returns 1 if the header was there, even if empty; a
// missing header is recorded as "Unknown".
int CVFile::get_server_type(CError& error)
{
    auto& state = InternetState::instance();
    std::string value;
    const Status status = m_bHttpOpen ? m_pHttp->header("Server", value) : Status::InvalidState;
    if (status != Status::Ok) {
        state.setServerType("Unknown");
        setInternetError(status, "open.HttpQueryInfo", error);
        return 0;
    }
    setHeaderBuffer(value);
    state.setServerType(m_sHeaderBuffer.empty() ? kEmptyServerType : m_sHeaderBuffer);
    return 1;
}

// Fills m_sHeaderBuffer with the header as sent and lowered with a lower-case copy of the same
// length, so a position found in one is valid in the other.
bool CVFile::readAuthenticateHeader(CError& error, std::string& lowered)
{
    std::string value;
    const Status status = m_bHttpOpen ? m_pHttp->header("WWW-Authenticate", value) : Status::InvalidState;
    if (status != Status::Ok) {
        setInternetError(status, "open.HttpQueryInfo", error);
        return false;
    }
    setHeaderBuffer(value);
    lowered = m_sHeaderBuffer;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return true;
}

std::string CVFile::get_realm(CError& error)
{
    std::string lowered;
    if (!readAuthenticateHeader(error, lowered))
        return {};
    // The value of the realm parameter, which follows the scheme name.
    const std::size_t at = lowered.find("realm");
    // Searched in the lower-case copy but cut from the original, because connectionFor compares
    // realm names with their case.
    std::string parameter = at == std::string::npos ? m_sHeaderBuffer : m_sHeaderBuffer.substr(at);
    std::string realm;
    parse_primary_link(realm, parameter, error);
    // Trouble in parsing the value is dropped; for the caller an error means that the header
    // itself could not be read.
    error.clear();
    return realm;
}

std::string CVFile::get_authentication_scheme(CError& error)
{
    std::string lowered;
    if (!readAuthenticateHeader(error, lowered))
        return {};
    const std::size_t realmAt = lowered.find("realm");
    // Takes what stands before the parameter: 'basic realm="staff"' has "realm" at 6 and gives
    // "basic". A header without a realm is taken whole, and one that begins with it gives an empty
    // scheme.
    std::string scheme = realmAt == std::string::npos ? lowered : lowered.substr(0, realmAt == 0 ? 0 : realmAt - 1);
    const std::size_t end = scheme.find_last_not_of(" \t");
    scheme.erase(end == std::string::npos ? 0 : end + 1);
    return scheme;
}

// Returns an empty text when the header is missing, which followRedirect turns into a 404.
std::string CVFile::obtain_new_location(CError& error)
{
    std::string value;
    const Status status = m_bHttpOpen ? m_pHttp->header("Location", value) : Status::InvalidState;
    if (status != Status::Ok) {
        setInternetError(status, "open.HttpQueryInfo", error);
        return {};
    }
    setHeaderBuffer(value);
    RuntimeTrace(crGeneral2, "REDIRECTION ..obtain_new_location returned \"%s\"\r\n", m_sHeaderBuffer.c_str());
    return m_sHeaderBuffer;
}

// Gives the target as makeRequest sent it, path and query without the host, cut to the header
// limit.
std::string CVFile::get_request_URI(CError& error)
{
    if (!m_bHttpOpen) {
        setInternetError(Status::InvalidState, "open.HttpQueryInfo", error);
        return {};
    }
    setHeaderBuffer(m_sRequestTarget);
    return m_sHeaderBuffer;
}

std::string CVFile::get_raw_headers(CError& error)
{
    if (!m_bHttpOpen) {
        setInternetError(Status::InvalidState, "open.HttpQueryInfo", error);
        return {};
    }
    // The redacted form: the raw text carries cookies, which only the cookie store sees.
    setHeaderBuffer(m_pHttp->receivedHeadersForTrace());
    return m_sHeaderBuffer;
}

// Returns the full text without the limit of get_raw_headers and leaves the shared header buffer
// untouched, so tracing does not disturb a value read before.
std::string CVFile::raw_headers_of(bool requestHeaders) const
{
    if (requestHeaders)
        return "Raw request headers:\r\n" + m_pHttp->sentHeadersForTrace();
    return "Raw returned headers:\r\n" + m_pHttp->receivedHeadersForTrace();
}
