#pragma once

// The engine side of the command-line scan: the advised sink that hears the site
// manager's events (CScanEventLog), no windows, no cookies of its own, no proxy. The end
// of the process is recorded, not carried out: the program decides its own exit.

#include "ScanEventLog.h"
#include "SiteEngine.h"
#include "SubscriberConnections.h"

#include <atomic>
#include <memory>

class CSiteManager;

class CScanEngine : public ISiteEngine {
public:
    CScanEngine();

    CSubscriberConnections* subscriber_connections() override { return &m_connections; }
    platform::ipc::MessageTargetRegistry* message_targets() override { return nullptr; }
    std::uint8_t uri_options() const override { return 0; }
    FetchProxySettings proxy_settings() const override { return {}; }
    // Writes the site-map file body of the subscribed manager (the recovery saves).
    void SerializeSiteMap(CArchive& ar) override;
    void add_web_service_file(const std::string&) override {}
    void end_process(int exitCode) override { m_endRequested.store(exitCode); }

    // Subscribes the engine's window to every event code of the manager, whose site map
    // the engine then writes.
    void subscribe(CSiteManager& manager);
    CScanEventLog& log() { return *m_log; }
    // Waits until the sink heard what was fired before the call (bounded).
    void flushEvents();
    // The exit code the manager asked the process to end with, or -1.
    int endRequested() const { return m_endRequested.load(); }

private:
    std::shared_ptr<CScanEventLog> m_log = std::make_shared<CScanEventLog>();
    CSubscriberConnections m_connections;
    std::atomic<int> m_endRequested {-1};
    CSiteManager* m_pManager = nullptr;
};
