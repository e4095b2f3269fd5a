#include "Transfer.h"

#include "HeaderText.h"
#include "TrustStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::inet::detail {

namespace {

using Clock = std::chrono::steady_clock;

// The received data's room kept between reads; larger room is given back once read. Most
// of a body goes straight to its reader; this room holds what arrives before the reader
// asks (with the headers, or ahead of a slow reader), and a crawl's eight transfers each
// keeping a page's worth of it held 2 MiB the rest of the crawl could not use.
constexpr std::size_t kKeptInboxRoom = 16 * 1024;
// Room reserved at once for a body of announced length that arrives before its reader asks.
constexpr std::size_t kInboxReserveBound = 8 * 1024 * 1024;

Status statusFromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return Status::Ok;
    case CURLE_UNSUPPORTED_PROTOCOL: return Status::UnsupportedScheme;
    case CURLE_URL_MALFORMAT: return Status::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return Status::NameNotResolved;
    case CURLE_COULDNT_CONNECT: return Status::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT: return Status::TimedOut;
    case CURLE_LOGIN_DENIED: return Status::LoginFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR: return Status::CertificateUntrusted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return Status::ConnectionReset;
    case CURLE_ABORTED_BY_CALLBACK: return Status::Stopped;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_WEIRD_SERVER_REPLY: return Status::ServerRefused;
    default: return Status::Failed;
    }
}

// The status of an HTTP transfer that libcurl ended with code, where the code alone names
// the wrong cause: headers past libcurl's limit end as "out of memory" (one long header) or
// as a receive error (all of them together), and an answer without an HTTP status line as
// an unsupported protocol ("HTTP/0.9").
Status httpStatusFromCurl(CURLcode code, std::string_view text, bool headersComplete)
{
    if ((code == CURLE_OUT_OF_MEMORY && !headersComplete) ||
        (code == CURLE_RECV_ERROR && text.find("response headers") != std::string_view::npos))
        return Status::HeadersTooLarge;
    if ((code == CURLE_UNSUPPORTED_PROTOCOL && text.find("HTTP/0.9") != std::string_view::npos) ||
        code == CURLE_WEIRD_SERVER_REPLY)
        return Status::NotHttp;
    return statusFromCurl(code);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.starts_with(prefix);
}

}  // namespace

int statusCodeOf(std::string_view statusLine, std::string* reason)
{
    // "HTTP/1.1 404 Not Found": the code follows the first blank, the reason the second.
    const std::size_t first = statusLine.find(' ');
    if (first == std::string_view::npos)
        return 0;
    int code = 0;
    std::size_t i = first + 1;
    for (int digits = 0; digits < 3 && i < statusLine.size(); ++digits, ++i) {
        const char c = statusLine[i];
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    if (reason)
        *reason = i < statusLine.size() ? std::string(statusLine.substr(i + 1)) : std::string();
    return code;
}

Transfer::Transfer()
{
    m_easy = curl_easy_init();
    m_address = curl_url();
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    createMulti();
}

Transfer::~Transfer()
{
    abort();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    if (m_easy)
        curl_easy_cleanup(m_easy);
    curl_url_cleanup(m_address);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    curl_slist_free_all(m_optionList);
    // m_session goes last: the easy handle was attached to its share handle.
}

std::string Transfer::sentHeaders() const
{
    return redactHeaderText(m_sentHeaders);
}

Status Transfer::fail(Status status, const std::string& text)
{
    m_errorText = text;
    return status;
}

Status Transfer::prepare(const Connection& connection, const std::string& url, TransferKind kind, bool upload)
{
    abort();
    if (!m_easy || !m_multi || m_wakeFd < 0)
        return fail(Status::Failed, "the transfer handles could not be created");
    curl_slist_free_all(m_optionList);
    m_optionList = nullptr;
    m_stop = false;
    m_kind = kind;
    m_upload = upload;
    m_plainRequest = false;
    m_done = false;
    m_result = Status::Ok;
    m_activity = 0;
    m_errorBuffer[0] = '\0';
    m_errorText.clear();
    releaseInbox();
    m_outbox.clear();
    m_outboxPos = 0;
    m_uploadFinished = false;
    m_readPaused = false;
    m_block.clear();
    m_final.clear();
    m_headersReady = false;
    m_challengePending = false;
    m_sentHeaders.clear();
    m_replies.clear();
    m_lastReply.clear();
    m_dataAccepted = false;

    if (!connection.session())
        return fail(Status::InvalidState, "the connection has no session");
    const bool proxied = kind == TransferKind::Http && connection.session()->usesProxyFor(connection.host());
    const bool trustAll = connection.acceptsUntrustedCertificates();
    const HandleSetup setup {connection.session().get(), proxied, trustAll, connection.acceptsOtherNames()};
    // A plain HTTP request after one that ended on the same session with the same settings
    // finds the handle set up as this one needs it: only the address changes. Resetting the
    // handle and setting its options again costs more than the request itself on a fast
    // server. Requests with credentials, traced headers or an upload always start afresh.
    const bool keepSetup = m_setupKept && setup == m_lastSetup && kind == TransferKind::Http && !upload &&
                           !m_keepSentHeaders && !connection.hasCredentials();
    m_setupKept = false;
    m_lastSetup = setup;
    if (keepSetup) {
        m_answerServerChallenge = false;
        m_answerProxyChallenge = false;
        if (!setAddress(url))
            return fail(Status::Failed, "a transfer option was refused");
        m_plainRequest = true;
        return Status::Ok;
    }
    curl_easy_reset(m_easy);
    // The easy handle leaves the previous session's share first: taking the new session may
    // free the old one, whose lock functions the share would call while detaching.
    curl_easy_setopt(m_easy, CURLOPT_SHARE, nullptr);
    m_session = connection.session();
    const SessionSettings& settings = m_session->settings();
    m_idleLimit = upload ? settings.sendTimeout : settings.receiveTimeout;

    CURL* h = m_easy;
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(h, CURLOPT_SHARE, static_cast<CURLSH*>(m_session->shareHandle())));
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorBuffer));
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp"));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onWrite));
    set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this));
    set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::onHeader));
    set(curl_easy_setopt(h, CURLOPT_HEADERDATA, this));
    set(curl_easy_setopt(h, CURLOPT_READFUNCTION, &Transfer::onRead));
    set(curl_easy_setopt(h, CURLOPT_READDATA, this));
    // The debug hook only counts traffic and keeps the request headers; nothing is printed.
    // HTTP transfers that keep no request headers count their traffic without it.
    m_verbose = kind == TransferKind::Ftp || m_keepSentHeaders;
    if (m_verbose) {
        set(curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Transfer::onDebug));
        set(curl_easy_setopt(h, CURLOPT_DEBUGDATA, this));
        set(curl_easy_setopt(h, CURLOPT_VERBOSE, 1L));
    }
    set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count())));
    if (kind == TransferKind::Http) {
        // An FTP session's handle lives across many commands: the limits are the request's.
        const auto rateSeconds = std::chrono::ceil<std::chrono::seconds>(settings.receiveTimeout).count();
        set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.transferLimit.count())));
        set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings.minimumRate)));
        set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(rateSeconds, 1))));
    }
    // (An agent of blanks alone goes as an option: libcurl leaves out a listed header with
    // no value.)
    const bool agentListed = kind == TransferKind::Http && !proxied &&
                             settings.userAgent.find_first_not_of(" \t\r\n") != std::string::npos;
    m_listedAgent = agentListed ? settings.userAgent : std::string();
    if (!settings.userAgent.empty() && !agentListed)
        set(curl_easy_setopt(h, CURLOPT_USERAGENT, settings.userAgent.c_str()));

    // The proxy is chosen here alone: environment variables are never consulted. FTP always
    // goes direct, since its commands cannot pass through an HTTP proxy.
    set(curl_easy_setopt(h, CURLOPT_NOPROXY, ""));
    if (proxied) {
        set(curl_easy_setopt(h, CURLOPT_PROXY, settings.proxy.address.c_str()));
        set(curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
        if (!settings.proxy.user.empty()) {
            set(curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, settings.proxy.user.c_str()));
            set(curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, settings.proxy.password.c_str()));
            set(curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY)));
        }
    } else {
        set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
    }

    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, trustAll ? 0L : 1L));
    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, trustAll || connection.acceptsOtherNames() ? 0L : 2L));
    if (TrustStore* trust = m_session->trustStore())
        ok = ok && trust->attachTo(h);
    else if (!settings.caFile.empty())
        set(curl_easy_setopt(h, CURLOPT_CAINFO, settings.caFile.c_str()));

    if (connection.hasCredentials()) {
        set(curl_easy_setopt(h, CURLOPT_USERNAME, connection.user().c_str()));
        set(curl_easy_setopt(h, CURLOPT_PASSWORD, connection.password().c_str()));
        if (kind == TransferKind::Http)
            set(curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY)));
    }
    m_answerServerChallenge = kind == TransferKind::Http && connection.hasCredentials();
    m_answerProxyChallenge = kind == TransferKind::Http && proxied && !settings.proxy.user.empty();
    if (upload)
        set(curl_easy_setopt(h, CURLOPT_UPLOAD, 1L));
    if (!ok)
        return fail(Status::Failed, "a transfer option was refused");
    m_plainRequest = kind == TransferKind::Http && !upload && !m_verbose && !connection.hasCredentials() &&
                     !m_answerProxyChallenge;
    return Status::Ok;
}

bool Transfer::setAddress(const std::string& url)
{
    // "scheme://host[:port]" ends where the path begins.
    const std::size_t schemeEnd = url.find("://");
    const std::size_t pathStart = schemeEnd == std::string::npos ? std::string::npos : url.find('/', schemeEnd + 3);
    if (m_address && pathStart != std::string::npos) {
        const std::string_view origin(url.data(), pathStart);
        const std::string_view target = std::string_view(url).substr(pathStart);
        const std::size_t queryStart = target.find('?');
        // Parts taken over as given must be what parsing the whole address would make of it:
        // no fragment to cut off, no dot segment to remove, no empty query.
        const bool asParsed = target.find('#') == std::string_view::npos &&
                              target.find("/.") == std::string_view::npos && queryStart + 1 != target.size();
        bool placed = false;
        if (origin == m_addressOrigin && asParsed) {
            const std::string path(target.substr(0, queryStart));
            const std::string query(queryStart == std::string_view::npos ? std::string_view() : target.substr(queryStart + 1));
            placed = curl_url_set(m_address, CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK &&
                     curl_url_set(m_address, CURLUPART_QUERY, query.empty() ? nullptr : query.c_str(), 0) == CURLUE_OK;
        } else if (asParsed) {
            // libcurl's own parse of an address given as text.
            placed = curl_url_set(m_address, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
                     CURLUE_OK;
        }
        m_addressOrigin = placed ? origin : std::string_view();
        if (placed)
            return curl_easy_setopt(m_easy, CURLOPT_CURLU, m_address) == CURLE_OK;
    }
    // Anything else goes as text, and a fault in it shows when the transfer starts.
    return curl_easy_setopt(m_easy, CURLOPT_CURLU, nullptr) == CURLE_OK &&
           curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
}

void Transfer::keepList(curl_slist* list)
{
    curl_slist_free_all(m_optionList);
    m_optionList = list;
}

Status Transfer::start()
{
    if (m_running || m_done)
        return fail(Status::InvalidState, "the transfer was already started");
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        return fail(Status::Failed, "the transfer could not be started");
    m_running = true;
    return Status::Ok;
}

void Transfer::abort()
{
    if (m_running) {
        curl_multi_remove_handle(m_multi, m_easy);
        m_running = false;
    }
    m_done = true;
}

bool Transfer::createMulti()
{
    m_sockets.clear();
    m_timerDue.reset();
    m_multi = curl_multi_init();
    if (!m_multi)
        return false;
    if (curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Transfer::onSocket) != CURLM_OK ||
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this) != CURLM_OK ||
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Transfer::onTimer) != CURLM_OK ||
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this) != CURLM_OK) {
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
        return false;
    }
    return true;
}

void Transfer::dropConnections()
{
    abort();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    createMulti();
}

void Transfer::requestStop()
{
    m_stop = true;
    // The descriptor outlives every multi handle, so no lock is needed against
    // dropConnections(); a wake-up left over from an earlier stop is read and ignored.
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
}

int Transfer::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto& sockets = static_cast<Transfer*>(self)->m_sockets;
    auto it = std::find_if(sockets.begin(), sockets.end(), [socket](const auto& s) { return s.first == socket; });
    if (what == CURL_POLL_REMOVE) {
        if (it != sockets.end())
            sockets.erase(it);
    } else if (it != sockets.end()) {
        it->second = what;
    } else {
        sockets.emplace_back(socket, what);
    }
    return 0;
}

int Transfer::onTimer(CURLM*, long timeoutMs, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    if (timeoutMs < 0)
        t->m_timerDue.reset();
    else
        t->m_timerDue = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
}

CURLMcode Transfer::stepOnSockets(std::chrono::milliseconds wait)
{
    int running = 0;
    if (m_timerDue && *m_timerDue <= Clock::now()) {
        m_timerDue.reset();
        return curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    if (m_timerDue)
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*m_timerDue - Clock::now()));

    // A transfer watches one socket (two while a proxy tunnel is set up); the stop
    // descriptor goes last.
    std::vector<pollfd>& fds = m_pollFds;
    fds.clear();
    for (const auto& [socket, what] : m_sockets) {
        short events = 0;
        if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
            events |= POLLIN;
        if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
            events |= POLLOUT;
        fds.push_back({socket, events, 0});
    }
    fds.push_back({m_wakeFd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
    if (ready < 0)
        return errno == EINTR ? CURLM_OK : CURLM_INTERNAL_ERROR;
    if (fds.back().revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t drained = ::read(m_wakeFd, &count, sizeof count);
    }
    fds.pop_back();
    CURLMcode code = CURLM_OK;
    for (const pollfd& fd : fds) {
        if (fd.revents == 0 || code != CURLM_OK)
            continue;
        int bits = 0;
        if (fd.revents & (POLLIN | POLLHUP | POLLERR))
            bits |= CURL_CSELECT_IN;
        if (fd.revents & POLLOUT)
            bits |= CURL_CSELECT_OUT;
        if (fd.revents & POLLERR)
            bits |= CURL_CSELECT_ERR;
        // The socket list may change under this call; fds is a copy of it.
        code = curl_multi_socket_action(m_multi, fd.fd, bits, &running);
    }
    if (code == CURLM_OK && m_timerDue && *m_timerDue <= Clock::now()) {
        m_timerDue.reset();
        code = curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    return code;
}

void Transfer::collectEnd()
{
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != m_easy)
            continue;
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(m_multi, m_easy);
        m_running = false;
        m_done = true;
        if (code == CURLE_SSL_CACERT_BADFILE && m_session && m_session->trustStore() &&
            !m_session->trustStore()->errorText().empty())
            m_errorText = m_session->trustStore()->errorText();
        else if (code != CURLE_OK)
            m_errorText = m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(code);
        m_result = m_kind == TransferKind::Http ? httpStatusFromCurl(code, m_errorText, m_headersReady)
                                                : statusFromCurl(code);
        if (m_stop)
            m_result = Status::Stopped;
        // The next request may keep the handle's setup only after a plain one that ended
        // well: an abandoned or failed transfer leaves state that a reset clears.
        m_setupKept = m_plainRequest && m_result == Status::Ok && !m_readPaused;
        return;
    }
}

Status Transfer::pump(const std::function<bool()>& satisfied)
{
    Clock::time_point quietSince = Clock::now();
    std::uint64_t seen = m_activity;
    for (;;) {
        if (m_stop) {
            abort();
            m_result = Status::Stopped;
            return fail(Status::Stopped, "stopped on request");
        }
        if (satisfied())
            return Status::Ok;
        if (m_done)
            return m_result;
        if (!m_running)
            return fail(Status::InvalidState, "no transfer is running");

        // HTTP: libcurl's timers and sockets say when it runs next (stepOnSockets below).
        if (m_kind == TransferKind::Ftp) {
            int running = 0;
            if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
                abort();
                m_result = Status::Failed;
                return fail(Status::Failed, "the transfer engine failed");
            }
            collectEnd();
            if (m_done || satisfied())
                continue;
        }

        // Silence is measured once the transfer has exchanged anything at all; before that
        // the connect time-out applies.
        if (m_activity == 0 && !m_verbose)
            noteRequestSent();
        const Clock::time_point now = Clock::now();
        if (m_activity != seen) {
            seen = m_activity;
            quietSince = now;
        }
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - quietSince);
        if (m_activity > 0 && quiet >= m_idleLimit) {
            abort();
            m_result = Status::TimedOut;
            return fail(Status::TimedOut, "no data for " + std::to_string(m_idleLimit.count()) + " ms");
        }
        // libcurl does not always offer the socket of a passive FTP data connection while
        // it connects, so FTP waits are kept short.
        auto wait = std::chrono::milliseconds(m_kind == TransferKind::Ftp ? 20 : 1000);
        if (m_activity > 0)
            wait = std::min(wait, m_idleLimit - quiet);
        if (m_kind == TransferKind::Http) {
            if (stepOnSockets(wait) != CURLM_OK) {
                abort();
                m_result = Status::Failed;
                return fail(Status::Failed, "the transfer engine failed");
            }
            collectEnd();
            continue;
        }
        curl_waitfd stop{m_wakeFd, CURL_WAIT_POLLIN, 0};
        curl_multi_poll(m_multi, &stop, 1, static_cast<int>(std::max<std::int64_t>(wait.count(), 1)), nullptr);
        if (stop.revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(m_wakeFd, &count, sizeof count);
        }
    }
}

void Transfer::noteRequestSent()
{
    long sent = 0;
    if (curl_easy_getinfo(m_easy, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent > 0)
        ++m_activity;
}

Status Transfer::waitForHeaders()
{
    return pump([this] { return m_headersReady || (m_challengePending && m_inboxPos < m_inbox.size()); });
}

Status Transfer::waitForDataStart()
{
    return pump([this] { return m_dataAccepted || m_readPaused || m_inboxPos < m_inbox.size(); });
}

Status Transfer::runToEnd()
{
    return pump([this] {
        consumeInbox(m_inbox.size() - m_inboxPos);
        return false;
    });
}

Status Transfer::read(char* buffer, std::size_t capacity, std::size_t& received)
{
    return handOut(nullptr, buffer, capacity, received);
}

Status Transfer::readAppend(std::string& body, std::size_t capacity, std::size_t& received)
{
    return handOut(&body, nullptr, capacity, received);
}

Status Transfer::handOut(std::string* body, char* buffer, std::size_t capacity, std::size_t& received)
{
    received = 0;
    if (capacity == 0)
        return Status::InvalidArgument;
    // A stopped transfer hands out nothing more, not even what arrived before the stop.
    if (m_stop)
        return fail(Status::Stopped, "stopped on request");
    if (m_inboxPos >= m_inbox.size()) {
        const std::size_t before = body ? body->size() : 0;
        m_direct = body;
        m_directRoom = capacity;
        const Status status = pump([this, body, before] {
            return (body && body->size() != before) || m_inboxPos < m_inbox.size();
        });
        m_direct = nullptr;
        if (status != Status::Ok) {
            if (body)
                body->resize(before);
            return status;
        }
        received = body ? body->size() - before : 0;
        if (received != 0)
            return Status::Ok;
        if (m_inboxPos >= m_inbox.size())
            return m_done ? m_result : Status::InvalidState;
    }
    received = std::min(capacity, m_inbox.size() - m_inboxPos);
    if (body && body->empty() && m_inboxPos == 0 && received == m_inbox.size()) {
        // All received data goes to an empty body: the text changes hands instead of being
        // copied, with the room it was given for the announced length.
        body->swap(m_inbox);
        m_inbox.clear();
        if (m_inbox.capacity() > kKeptInboxRoom)
            std::string().swap(m_inbox);
        return Status::Ok;
    }
    if (body)
        body->append(m_inbox, m_inboxPos, received);
    else
        std::memcpy(buffer, m_inbox.data() + m_inboxPos, received);
    consumeInbox(received);
    return Status::Ok;
}

void Transfer::consumeInbox(std::size_t count)
{
    m_inboxPos += count;
    if (m_inboxPos == m_inbox.size()) {
        // The room stays while more of the body may come into it (it was made for the rest
        // of the body), and goes with the transfer's end.
        if (m_done)
            releaseInbox();
        else
            m_inbox.clear();
        m_inboxPos = 0;
    }
}

void Transfer::releaseInbox()
{
    // The room of a large body is given back: a transfer kept for a whole crawl would
    // otherwise hold the largest page it ever received.
    if (m_inbox.capacity() > kKeptInboxRoom)
        std::string().swap(m_inbox);
    else
        m_inbox.clear();
    m_inboxPos = 0;
}

Status Transfer::write(const char* data, std::size_t length)
{
    if (!m_upload || m_uploadFinished)
        return fail(Status::InvalidState, "no upload is open");
    m_outbox.append(data, length);
    if (m_readPaused) {
        m_readPaused = false;
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
    const Status status = pump([this] { return m_outboxPos >= m_outbox.size(); });
    if (status == Status::Ok && m_done && m_result != Status::Ok)
        return m_result;
    if (status == Status::Ok && m_done && m_outboxPos < m_outbox.size())
        return fail(Status::ConnectionReset, "the upload ended before all data was sent");
    return status;
}

Status Transfer::finishUpload()
{
    if (!m_upload)
        return fail(Status::InvalidState, "no upload is open");
    m_uploadFinished = true;
    if (m_readPaused) {
        m_readPaused = false;
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
    return pump([] { return false; });
}

size_t Transfer::onWrite(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    // A reader waiting with room of its own, and nothing received before these bytes still
    // to hand out: they go straight to it.
    size_t direct = 0;
    if (t->m_direct != nullptr && t->m_inboxPos >= t->m_inbox.size()) {
        direct = std::min(bytes, t->m_directRoom);
        t->m_direct->append(data, direct);
        t->m_directRoom -= direct;
    }
    if (direct < bytes) {
        // Bytes that start the inbox get the room of the rest of an announced body at once
        // (up to a bound), not a growth by doubling that copies them several times.
        curl_off_t length = -1;
        curl_off_t received = 0;
        if (t->m_inbox.empty() &&
            curl_easy_getinfo(t->m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            curl_easy_getinfo(t->m_easy, CURLINFO_SIZE_DOWNLOAD_T, &received) == CURLE_OK) {
            // (The count may or may not hold these bytes yet: the room is at most one piece
            // more than the rest.)
            const auto rest = static_cast<std::size_t>(std::max<curl_off_t>(length - received, 0)) + (bytes - direct);
            t->m_inbox.reserve(std::min(rest, kInboxReserveBound));
        }
        t->m_inbox.append(data + direct, bytes - direct);
    }
    ++t->m_activity;
    return bytes;
}

size_t Transfer::onRead(char* buffer, size_t size, size_t count, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    const size_t room = size * count;
    const size_t left = t->m_outbox.size() - t->m_outboxPos;
    if (left == 0) {
        if (t->m_uploadFinished)
            return 0;
        t->m_readPaused = true;
        return CURL_READFUNC_PAUSE;
    }
    const size_t n = std::min(room, left);
    std::memcpy(buffer, t->m_outbox.data() + t->m_outboxPos, n);
    t->m_outboxPos += n;
    if (t->m_outboxPos == t->m_outbox.size()) {
        t->m_outbox.clear();
        t->m_outboxPos = 0;
    }
    ++t->m_activity;
    return n;
}

size_t Transfer::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    ++t->m_activity;

    if (t->m_kind == TransferKind::Ftp) {
        if (!line.empty()) {
            t->m_replies.emplace_back(line);
            t->m_lastReply = line;
            if (startsWith(line, "125") || startsWith(line, "150"))
                t->m_dataAccepted = true;
        }
        return bytes;
    }

    if (startsWith(line, "HTTP/")) {
        t->m_block.clear();
        t->m_block.add(line);
        t->m_challengePending = false;
        return bytes;
    }
    if (t->m_block.empty())
        return bytes;
    if (line.empty()) {
        const int code = statusCodeOf(t->m_block.line(0));
        if (code >= 200 || code == 0) {
            t->m_final = t->m_block;
            const bool challenge = (code == 401 && t->m_answerServerChallenge) ||
                                   (code == 407 && t->m_answerProxyChallenge);
            // libcurl may answer a challenge itself with the configured credentials; the
            // response is known only once its body starts or the transfer ends.
            if (challenge)
                t->m_challengePending = true;
            else
                t->m_headersReady = true;
        }
        return bytes;
    }
    if ((line.front() == ' ' || line.front() == '\t') && t->m_block.size() > 1) {
        const std::size_t text = line.find_first_not_of(" \t");
        if (text != std::string_view::npos) {
            t->m_block.extendLast(" ");
            t->m_block.extendLast(line.substr(text));
        }
        return bytes;
    }
    t->m_block.add(line);
    return bytes;
}

int Transfer::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    switch (type) {
    case CURLINFO_HEADER_OUT:
        ++t->m_activity;
        // FTP commands include the password; only HTTP request headers are kept.
        if (t->m_kind == TransferKind::Http)
            t->m_sentHeaders.append(data, size);
        break;
    case CURLINFO_HEADER_IN:
    case CURLINFO_DATA_IN:
    case CURLINFO_DATA_OUT: ++t->m_activity; break;
    default: break;
    }
    return 0;
}

}  // namespace platform::inet::detail
