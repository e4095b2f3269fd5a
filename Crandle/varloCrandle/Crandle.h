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
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "com/Stream.h"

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
    // Questions about the site map and small changes to it (ISite1Manager), answered by the
    // site manager and its link graph. Every one answers E_FAIL while the object holds no
    // site manager (GetHomePage: an empty text). Objects arrive as streams holding their
    // archive (a null stream reads as a default object; one that cannot be read answers
    // E_INVALIDARG) and leave as fresh streams. A code a method does not know leaves its
    // output untouched and answers S_OK; errors of the operations travel in the status
    // streams. Node streams name a node of the graph: the graph's own node of that key is
    // the one asked about.
    HRESULT GetElementOf(const std::string& fileName, ComPtr<IStream>& element, ComPtr<IStream>& status);
    HRESULT has_outbound_links(const std::string& url, IStream* filter, int& hasLinks);
    HRESULT has_inbound_links(const std::string& url, IStream* filter, int& hasLinks);
    HRESULT InboundNodesOf(const std::string& url, IStream* filter, ComPtr<IStream>& nodes);
    HRESULT SiteActions(int action);
    HRESULT get_numberlinks(int type, const std::string& url, std::int32_t& count);
    HRESULT GetPageProperties(int prop, const std::string& url, int& condition);
    HRESULT elementProperty(int prop, const std::string& url, const std::string& page, int& condition);
    HRESULT get_total_size(const std::string& url, std::int32_t& size);
    HRESULT is_marked_for_deployment(const std::string& file, int& flag);
    HRESULT IsValid(const std::string& url, int& result);
    HRESULT node_of(const std::string& url, int& exists, ComPtr<IStream>& node);
    HRESULT is_same_link(const std::string& sourceUrl, const std::string& url, int& flag);
    HRESULT remove_node(const std::string& url);
    HRESULT is_netdata_ref(const std::string& shortUrl, const std::string& fullUrl, int& flag);
    HRESULT parse_for_links(IStream* node, ComPtr<IStream>& status);
    HRESULT insert_element(IStream* element, ComPtr<IStream>& status);
    HRESULT GetFileAttribs(int type, const std::string& file, std::int32_t& value);
    HRESULT GetAssertions(int type, const std::string& url, ComPtr<IStream>& rules);
    HRESULT copy_node(IStream* source, IStream* target);
    HRESULT has_broken_links(IStream* node, ComPtr<IStream>& links, int& any);
    HRESULT get_number_outbound_links(IStream* node, std::int32_t& internalCount, std::int32_t& externalCount);
    HRESULT get_average_read_time(float& seconds);
    HRESULT get_average_request_time(float& seconds);
    HRESULT set_active_content_file(const std::string& homePage, int needRead);
    HRESULT CheckLinkStatus(const std::string& path, int& status);
    HRESULT required_action_of(const std::string& url, int& action);
    HRESULT GetSiteRoot(std::string& url);
    HRESULT GetTotalSiteSize(double& size);
    // The scan's start, respectively end: with withDate the long date and the time, else
    // the time of day only.
    HRESULT GetStartTime(int withDate, std::string& text);
    HRESULT GetEndTime(int withDate, std::string& text);
    HRESULT GetScanInfo(int& stage, std::uint32_t& filesDone, std::uint32_t& filesLeft);
    HRESULT GetSiteString(std::string& text);
    HRESULT GetHomeDirectory(std::string& text);
    HRESULT GetHomePage(std::string& text);
    HRESULT ServerTypeString(std::string& text);
    HRESULT GetUserAgent(int& agent);
    HRESULT get_redirected_location(const std::string& url, std::string& location);
    HRESULT rename_node(const std::string& source, IStream* element, const std::string& placeHolder);
    HRESULT GetRobotsText(int& count, std::string& text);
    HRESULT load_assertions_into_empty_site(const std::string& siteString);
    HRESULT SetSiteInfoBaseDr(const std::string& folder);
    HRESULT SiteHasActiveContent(std::int32_t& hasActiveContent);
    HRESULT exclude_this_link(const std::string& key, int& code);
    HRESULT get_place_holders(const std::string& source, ComPtr<IStream>& texts, ComPtr<IStream>& status);
    HRESULT get_return_code(const std::string& url, std::uint32_t& code);
    HRESULT get_unable_to_connect_reason(const std::string& url, std::uint32_t& code);
    HRESULT is_external(const std::string& url, int& flag);
    HRESULT get_actual_download_time(const std::string& url, float& seconds);
    HRESULT PageHasVirus(const std::string& url, std::string& virusName, int& condition);
    HRESULT get_num_robots_txt_excludes(int& count);
    HRESULT get_image_data(const std::string& url, ComPtr<IStream>& image);
    HRESULT FindNodeOfandParse(const std::string& url, int& exists, ComPtr<IStream>& status);
    HRESULT IsAnOrphan(IStream* node, int& answer);
    HRESULT ConvertToSiteRelative(const std::string& parentRoot, std::string& targetUrl, ComPtr<IStream>& status);
    // S_FALSE, type untouched, for an extension the table does not hold.
    HRESULT LookUpExtensionType(const std::string& extension, int& type);
    HRESULT ProcessExternalLinkListForWebVP();
    HRESULT IsAnExtensionType(const std::string& key, int& flag);
    HRESULT Remove_Extension(const std::string& key);
    HRESULT check_if_reverse_aliased(const std::string& key, int& flag);
    HRESULT GetKnownServers(ComPtr<IStream>& names);
    HRESULT SetCrashRecovery(int frequency, const std::string& crashFile);
    HRESULT InitializeGlobalVettics(IStream* rules);
    HRESULT InitializeVettics(const std::string& url, IStream* rules);
    // The distinct non-empty values of a report field over the site, sorted.
    HRESULT GetValuesForField(int field, ComPtr<IStream>& values);
    HRESULT SetPellorinTaskId(std::int32_t taskId);
    HRESULT IsHomePageBroken(int& broken);
    // Reached by no interface: traces and fails.
    HRESULT restart_thread();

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
