#pragma once

// A client's engine object: created through the engine server's class object (the session
// bus starts the server when none runs), reached through the generated proxies of every
// engine interface, released when this object goes. Calls go to the server's own
// connection, never to the well-known name: when the server has gone they fail at once with
// RPC_E_DISCONNECTED instead of starting a new server that knows nothing of the object.
//
//     CCrandleClient engine(*connection);
//     int status = 0;
//     HRESULT hr = engine.call([](auto& e) { return e.GetScanStatus(); }, status);
//
// Give it a connection of your own (sdbus::createSessionBusConnection()): a proxy made
// without one talks to the system bus.

#include "ClassObject_proxy.h"
#include "IConnectionPoint_proxy.h"
#include "ICrandleDisp_proxy.h"
#include "ICrandle_proxy.h"
#include "IFields_proxy.h"
#include "IScannerTools_proxy.h"
#include "ISite1Manager_proxy.h"
#include "IWebSiteModified_proxy.h"

#include "com/HResult.h"
#include "com/bus/BusStatus.h"

#include <cstdint>
#include <memory>
#include <string>

class CCrandleProxy final
    : public sdbus::ProxyInterfaces<org::varlo::Crandle::ICrandle_proxy, org::varlo::Crandle::ICrandleDisp_proxy,
                                    org::varlo::Crandle::ISite1Manager_proxy, org::varlo::Crandle::IScannerTools_proxy,
                                    org::varlo::Crandle::IWebSiteModified_proxy, org::varlo::Crandle::IFields_proxy,
                                    org::varlo::Crandle::IConnectionPoint_proxy> {
public:
    CCrandleProxy(sdbus::IConnection& connection, const std::string& server, const std::string& path)
        : ProxyInterfaces(connection, server, path)
    {
        registerProxy();
    }
    ~CCrandleProxy() { unregisterProxy(); }

    // StartScan(text) of ICrandle and StartScan() of ICrandleDisp as one overload set.
    // (refresh is on ICrandle and ISite1Manager with one signature: name the interface.)
    using org::varlo::Crandle::ICrandle_proxy::StartScan;
    using org::varlo::Crandle::ICrandleDisp_proxy::StartScan;
};

// A file path as a client sends it to the engine server, which runs in a working folder of
// its own and refuses relative paths: absolute against the client's working folder, without
// "." and ".." steps. An empty path stays empty.
std::string BusFilePath(const std::string& path);

class CCrandleClient {
public:
    static constexpr const char* kBusName = "org.varlo.Crandle";
    static constexpr const char* kClassObjectPath = "/org/varlo/Crandle";

    explicit CCrandleClient(sdbus::IConnection& connection);
    // The engine object at path of the server, made by someone else (a reporter bound to a
    // client's object): reached through the same proxies, never released by this client.
    CCrandleClient(sdbus::IConnection& connection, const std::string& server, const std::string& path);
    // Releases the object; a server that has gone is no error.
    ~CCrandleClient();
    CCrandleClient(const CCrandleClient&) = delete;
    CCrandleClient& operator=(const CCrandleClient&) = delete;

    // The outcome of the creation: S_OK, or why there is no object.
    HRESULT status() const { return m_status; }
    const std::string& serverName() const { return m_server; }
    const std::string& objectPath() const { return m_path; }
    CCrandleProxy& engine() { return *m_proxy; }

    // One call on the engine object: its status, its further results in outs (BusCall).
    template <class Call, class... Outs>
    HRESULT call(Call&& callOnEngine, Outs&... outs)
    {
        if (!m_proxy)
            return m_status;
        return platform::com::bus::BusCall([&] { return callOnEngine(*m_proxy); }, outs...);
    }

    // The process id of the server that holds the object.
    HRESULT serverProcessId(std::uint32_t& pid);
    // Exports nothing itself: advises a sink exported on a connection (CSubscriberHost).
    HRESULT advise(const std::string& sinkBus, const std::string& sinkPath, std::uint32_t& cookie);
    // Releases the object now; later calls answer RPC_E_DISCONNECTED.
    HRESULT release();

private:
    class ClassObject;

    sdbus::IConnection& m_connection;
    HRESULT m_status = E_FAIL;
    std::string m_server;
    std::string m_path;
    std::unique_ptr<CCrandleProxy> m_proxy;
    std::unique_ptr<ClassObject> m_classObject;  // at the server's own connection
};
