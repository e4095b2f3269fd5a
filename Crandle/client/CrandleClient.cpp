/*
 * Asks the server at the well-known name for an engine object, then binds proxies to the
 * connection name that the server answered. A null m_proxy means there is no object to call, and
 * m_status then holds the reason; a null m_classObject beside a live m_proxy marks a client
 * attached to someone else's object. release() and serverProcessId() branch on these pointers.
 */
#include "CrandleClient.h"

#include <filesystem>
#include <system_error>

std::string BusFilePath(const std::string& path)
{
    if (path.empty())
        return path;
    // The error_code form reports failure without throwing. From /home/u, "../a/./b.html" becomes
    // "/home/a/b.html".
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Without a working folder the path goes as it is, and the server says why it refuses it.
    return error ? path : absolute.lexically_normal().string();
}

class CCrandleClient::ClassObject final : public sdbus::ProxyInterfaces<org::varlo::Crandle::ClassObject_proxy> {
public:
    ClassObject(sdbus::IConnection& connection, const std::string& server)
        : ProxyInterfaces(connection, server, CCrandleClient::kClassObjectPath)
    {
        registerProxy();
    }
    ~ClassObject() { unregisterProxy(); }
};

CCrandleClient::CCrandleClient(sdbus::IConnection& connection) : m_connection(connection)
{
    sdbus::ObjectPath path;
    std::string server;
    // A server that is just ending drops the call unanswered: the second try starts a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ClassObject creator(connection, kBusName);
        m_status = platform::com::bus::BusCall([&] { return creator.CreateInstance(); }, path, server);
        // Only a disconnect earns the second try; success or another failure ends the loop at
        // once.
        if (m_status != RPC_E_DISCONNECTED)
            break;
    }
    if (FAILED(m_status))
        return;
    m_server = server;
    m_path = path;
    m_classObject = std::make_unique<ClassObject>(connection, m_server);
    m_proxy = std::make_unique<CCrandleProxy>(connection, m_server, m_path);
}

CCrandleClient::CCrandleClient(sdbus::IConnection& connection, const std::string& server, const std::string& path)
    : m_connection(connection), m_status(S_OK), m_server(server), m_path(path)
{
    m_proxy = std::make_unique<CCrandleProxy>(connection, m_server, m_path);
}

CCrandleClient::~CCrandleClient()
{
    release();
}

HRESULT CCrandleClient::serverProcessId(std::uint32_t& pid)
{
    // An attached client has S_OK in m_status, so it gets E_FAIL here; after a failed creation or
    // a release the stored failure is returned.
    if (!m_classObject)
        return FAILED(m_status) ? m_status : E_FAIL;
    return platform::com::bus::BusCall([&] { return m_classObject->GetServerProcessId(); }, pid);
}

HRESULT CCrandleClient::advise(const std::string& sinkBus, const std::string& sinkPath, std::uint32_t& cookie)
{
    return call([&](CCrandleProxy& engine) { return engine.Advise(sinkBus, sdbus::ObjectPath(sinkPath)); }, cookie);
}

HRESULT CCrandleClient::release()
{
    // A second release, such as the destructor's after an explicit one, stops here and sends
    // nothing.
    if (!m_proxy)
        return S_FALSE;
    m_proxy.reset();
    if (!m_classObject) {
        // An attached client leaves the object to its owner.
        m_status = RPC_E_DISCONNECTED;
        return S_OK;
    }
    const HRESULT hr =
        platform::com::bus::BusCall([&] { return m_classObject->ReleaseInstance(sdbus::ObjectPath(m_path)); });
    m_classObject.reset();
    // Set even when the release call failed, because the proxy is already gone; only the caller
    // sees hr.
    m_status = RPC_E_DISCONNECTED;
    return hr;
}
