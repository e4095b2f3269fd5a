#include "Session.h"

#include "TrustStore.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace platform::inet {

namespace {

std::once_flag g_curlInit;
CURLcode g_curlInitResult = CURLE_FAILED_INIT;

// libcurl's global set-up, once per process; a second caller waits for the first.
bool initializeLibrary()
{
    std::call_once(g_curlInit, [] { g_curlInitResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return g_curlInitResult == CURLE_OK;
}

}  // namespace

// The share handle with one lock per kind of shared data, as libcurl asks.
struct Session::Shared {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    // Null where libcurl reads the authorities itself.
    std::unique_ptr<TrustStore> trust;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }

    ~Shared()
    {
        if (share)
            curl_share_cleanup(share);
    }
};

Session::Session(const SessionSettings& settings)
    : m_settings(settings), m_bypass(settings.proxy.bypass), m_shared(std::make_unique<Shared>())
{
}

Session::~Session() = default;

Status Session::open(const SessionSettings& settings, std::shared_ptr<Session>& out)
{
    out.reset();
    if (!initializeLibrary())
        return Status::Failed;

    std::shared_ptr<Session> session(new Session(settings));
    Shared& shared = *session->m_shared;
    shared.share = curl_share_init();
    if (!shared.share)
        return Status::Failed;
    // Connections are not shared between threads (libcurl does not support that); each
    // request object keeps its own pool, so one worker reuses its connections.
    if (curl_share_setopt(shared.share, CURLSHOPT_LOCKFUNC, &Shared::lock) != CURLSHE_OK ||
        curl_share_setopt(shared.share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock) != CURLSHE_OK ||
        curl_share_setopt(shared.share, CURLSHOPT_USERDATA, &shared) != CURLSHE_OK ||
        curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
        curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK)
        return Status::Failed;
    if (TrustStore::Supported())
        shared.trust = std::make_unique<TrustStore>(settings.caFile);
    out = std::move(session);
    return Status::Ok;
}

std::jthread Session::prepareInBackground()
{
    // A failure shows again, and is reported, when a session is opened.
    return std::jthread([] { initializeLibrary(); });
}

bool Session::usesProxyFor(const std::string& host) const
{
    return !m_settings.proxy.address.empty() && !m_bypass.matches(host);
}

void* Session::shareHandle() const
{
    return m_shared->share;
}

TrustStore* Session::trustStore() const
{
    return m_shared->trust.get();
}

}  // namespace platform::inet
