#pragma once

// The engine object: one per object a client creates, living in the engine server. It owns
// one site manager at a time, the scan parameters in their two forms, the client's event
// subscriptions (replayed into every site manager it makes) and its advised sinks, each with
// its own queue and delivery thread, so no scan thread ever waits for a client. It knows
// nothing of the bus: CCrandleBusObject carries its calls.
//
// Threads: the server calls it from the bus thread; its scan thread prepares a start, its
// operations thread carries out a stop. Both belong to the object and end before it does.
// The current site manager is reached under a lock, and methods that need one answer
// E_FAIL while there is none.

#include "SiteEngine.h"
#include "SubscriberConnections.h"

#include "StartupParameters.h"
#include "StartupParms.h"
#include "com/HResult.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSiteManager;

class CCrandle : public ISiteEngine {
public:
    static constexpr const char* kDefaultUserId = "VARLOScanner";
    // Codes a subscription record keeps at most.
    static constexpr int kMaxSubscriptionCodes = 100;

    CCrandle();
    // Stops a start in preparation and a running scan, ends the object's threads and drops
    // what its sinks still have queued.
    ~CCrandle() override;
    CCrandle(const CCrandle&) = delete;
    CCrandle& operator=(const CCrandle&) = delete;

    // ---- ICrandle: frame, subscriptions, user information ----
    HRESULT Startup();
    HRESULT SetSubscribeList(std::uint32_t window, int cMax, const std::vector<int>& codes);
    HRESULT CancelSubscription(std::uint32_t window, int code);
    HRESULT SetSinkActive(std::uint32_t window);
    HRESULT SetSinkInActive(std::uint32_t window);
    HRESULT SetUserInfo(const std::string& userId, const std::string& path);
    HRESULT GetUserInfo(std::string& userId, std::string& path);

    // ---- the connection point ----
    // Adds a sink with its own queue; its cookie, or 0 for no sink.
    std::uint32_t Advise(std::shared_ptr<ISubscriberSink> sink);
    HRESULT Unadvise(std::uint32_t cookie);

    // ---- scans ----
    // Parameters as XML (defaults where the text says nothing), then StartScan().
    HRESULT StartScan(const std::string& scanPlans);
    // Replaces the site manager, hands it the subscriptions and starts the scan thread.
    HRESULT StartScan();
    HRESULT StopScan();
    HRESULT StopScanInitialization();
    HRESULT GetScanStatus(int& status) const;
    HRESULT GetScanPlans(std::string& scanPlans);
    HRESULT get_connect_failed(int& failed) const;
    HRESULT SetScanOptionRecord(const std::array<int, 9>& values);

    // ---- scan parameters, continuing a scan, smart rescan ----

    // ---- site-map files and the operations thread ----

    // ---- site-map queries ----

    // ISite1Manager::DoSiteComparison (CrandleComparison.cpp): compares the site maps of two
    // engine objects of this process (baseline, compared; either may be null) as the archived
    // CComparisonInOut request asks, and archives the answer. E_FAIL (completed 0) when the
    // comparison could not run; then this object's site manager reads state 11 all the same.
    HRESULT DoSiteComparison(CCrandle* baseline, CCrandle* compared, const std::vector<std::uint8_t>& request,
                             std::vector<std::uint8_t>& answer);

    // Stops the start in preparation and the scan, and waits for the object's threads: what
    // the server does before it releases an object whose client is gone.
    void StopEverything();

    // ---- ISiteEngine ----
    CSubscriberConnections* subscriber_connections() override { return &m_connections; }
    platform::ipc::MessageTargetRegistry* message_targets() override { return nullptr; }
    std::uint8_t uri_options() const override { return 0; }
    FetchProxySettings proxy_settings() const override;
    void SerializeSiteMap(CArchive& ar) override;
    void add_web_service_file(const std::string& url) override;
    void end_process(int exitCode) override;

    // The key of a user's settings below the machine root, and the folder a user's files
    // default to; the user id must be valid (IsValidUserId).
    static std::string UserKeyPath(const std::string& userId);
    static std::string DefaultUserPath(const std::string& userId);
    // Letters, digits, '-' and '_', 1 to 64 characters: an id that names one plain folder.
    static bool IsValidUserId(const std::string& userId);

private:
    struct SubscriptionRecord {
        std::uint32_t window = 0;
        std::vector<int> codes;
    };

    std::shared_ptr<CSiteManager> siteManager() const;
    void replaceSiteManager(std::shared_ptr<CSiteManager> manager);
    void replaySubscriptions(CSiteManager& manager);
    void joinScanThread();
    void runScanThread(std::shared_ptr<CSiteManager> manager, int siteKind, FetchProxySettings proxy);
    void joinOperationsThread();

    // Declared first so that it goes last: the site managers fire into it.
    CSubscriberConnections m_connections;

    mutable std::mutex m_siteLock;
    std::shared_ptr<CSiteManager> m_pSiteManager;

    // The parameter records: changed by the bus thread only, read by the site manager.
    CStartupParms m_params;
    TStartupParameters m_paramsXml;
    std::array<int, 9> m_scanInitValues {};

    std::mutex m_subscriptionLock;  // the records and the cookies
    std::vector<SubscriptionRecord> m_subscriptions;
    std::vector<std::uint32_t> m_cookies;

    std::string m_userId = kDefaultUserId;
    std::vector<std::string> m_webServiceFiles;
    std::mutex m_webServiceLock;

    std::atomic<int> m_connectFailed {0};
    std::thread m_scanThread;
    std::thread m_operationsThread;
    std::atomic<bool> m_operationBusy {false};

    // State of the scan parameters, continuing and smart rescan.

    // State of the site-map files and the operations thread.

    // State of the site-map queries.
};
