/*
 * Decides whether a web server answers, by sending one request and judging the status code that
 * comes back. The session is opened on demand under a lock and handed out as a shared pointer, so
 * a check in progress keeps its session even when another thread drops the global one. The address
 * is taken apart in two steps, host and path first, then host and port; the path plays no part in
 * the request.
 */
#include "ServerCheck.h"

#include "HttpRequest.h"
#include "ProxySettings.h"
#include "VarloRunTime.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <strings.h>

using namespace platform::inet;

namespace {

constexpr const char* kUserAgent = "VARLO Pellorin (Windows NT)";

// Guards both g_session and g_caFile; the functions that touch either take it first.
std::mutex g_sessionLock;
std::shared_ptr<Session> g_session;
std::string g_caFile;

std::shared_ptr<Session> CurrentSession()
{
    std::lock_guard lock(g_sessionLock);
    // A failed open leaves the pointer empty, so the next call tries again with freshly read proxy
    // settings. While a session exists, new proxy settings or authorities have no effect on it.
    if (!g_session) {
        CProxySettings proxy;
        proxy.LoadFromRegistry();
        SessionSettings settings;
        settings.userAgent = kUserAgent;
        settings.proxy = {proxy.m_sProxyAddress, proxy.m_sProxyExceptions, proxy.m_sProxyUserName,
                          proxy.m_sProxyPassword};
        settings.connectTimeout = std::chrono::milliseconds(10000);
        settings.sendTimeout = std::chrono::milliseconds(20000);
        settings.receiveTimeout = std::chrono::milliseconds(20000);
        settings.caFile = g_caFile;
        if (Session::open(settings, g_session) != Status::Ok)
            g_session.reset();
    }
    return g_session;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

bool IsAlive(int status)
{
    // A redirect or a refusal for lack of rights still proves that the server works; 404 or 500
    // counts as dead.
    return (status >= 200 && status <= 399) || status == 401 || status == 403;
}

}  // namespace

bool SplitUrl(const std::string& url, std::string& host, std::string& path)
{
    host.clear();
    path.clear();
    std::size_t p = url.find("://");
    if (p == std::string::npos)
        p = url.find(":\\\\");
    if (p == 4)
        host = url.substr(7);
    else if (p == 5 && StartsWithNoCase(url, "http"))
        host = url.substr(8);
    else if (p == 3 && StartsWithNoCase(url, "ftp"))
        host = url.substr(6);
    else
        return false;
    for (char separator : {'/', '\\'}) {
        if (const std::size_t at = host.find(separator); at != std::string::npos) {
            path = host.substr(at);
            host.erase(at);
        }
    }
    return true;
}

void SplitHostPort(std::string& host, std::uint16_t& port)
{
    port = 0;
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos)
        return;
    // Must run before the erase, which removes the digits.
    port = static_cast<std::uint16_t>(std::atoi(host.c_str() + colon + 1));
    host.erase(colon);
}

void SetCheckTrustedAuthorities(std::string pemFile)
{
    std::lock_guard lock(g_sessionLock);
    g_caFile = std::move(pemFile);
}

bool OpenInternetSession()
{
    return CurrentSession() != nullptr;
}

void CloseInternetSession()
{
    std::lock_guard lock(g_sessionLock);
    g_session.reset();
}

bool CheckServerResponse(const std::string& url, std::stop_token stop)
{
    const auto verdict = [&](bool alive) {
        RuntimeTrace(crGeneral1, "Site %s is %s\n", url.c_str(), alive ? "alive" : "dead");
        return alive;
    };
    const std::shared_ptr<Session> session = CurrentSession();
    if (!session)
        return verdict(false);
    std::string host, path;
    SplitUrl(url, host, path);
    std::uint16_t port = 0;
    SplitHostPort(host, port);
    const bool secure = StartsWithNoCase(url, "https");
    Connection connection(session, secure ? Scheme::Https : Scheme::Http, host, port);
    connection.setAcceptOtherNames(true);

    HttpRequest request;
    request.keepSentHeaders(false);
    // Declared after the request and so destroyed before it: the callback cannot run on a request
    // that is gone.
    std::stop_callback onStop(stop, [&request] { request.requestStop(); });
    if (request.open(connection, "GET", "/", HttpVersion::Http10) != Status::Ok) {
        RuntimeTrace(crGeneral1, "HttpOpenRequest failed\n");
        return verdict(false);
    }
    // Passes on again a stop that came before or during the open, ahead of the blocking send.
    if (stop.stop_requested())
        request.requestStop();
    if (const Status status = request.send(); status != Status::Ok) {
        RuntimeTrace(crGeneral1, "HttpSendRequest failed, error = %ld (%lx): %s\n", static_cast<long>(status),
                     static_cast<long>(status), request.errorText().c_str());
        return verdict(false);
    }
    const int code = request.statusCode();
    RuntimeTrace(crGeneral1, "HTTP result is %ld\n", static_cast<long>(code));
    const bool alive = IsAlive(code);
    if (alive) {
        std::string server;
        if (request.header("Server", server) == Status::Ok)
            RuntimeTrace(crGeneral1, "Server type = %s\n", server.c_str());
    }
    request.close();
    return verdict(alive);
}
