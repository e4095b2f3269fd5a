#include "EngineServer.h"

#include "Crandle.h"
#include "EngineObject.h"

#include "ClassObject_adaptor.h"
#include "RegistryKey.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "com/HResult.h"

#include <algorithm>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr std::uint32_t kServerTrace = 0x2;
}

// The class object: makes engine objects for its callers and releases them.
class CClassObject final : public sdbus::AdaptorInterfaces<org::varlo::Crandle::ClassObject_adaptor> {
public:
    CClassObject(CEngineServer& server)
        : AdaptorInterfaces(server.connection(), CEngineServer::kClassObjectPath), m_server(server)
    {
        registerAdaptor();
    }
    ~CClassObject() { unregisterAdaptor(); }

private:
    std::tuple<int32_t, sdbus::ObjectPath, std::string> CreateInstance() override
    {
        const std::string caller = m_server.peers().checkCaller(getObject());
        const std::string path = m_server.createObject(caller);
        if (path.empty())
            return {E_FAIL, sdbus::ObjectPath("/"), m_server.connection().getUniqueName()};
        return {S_OK, sdbus::ObjectPath(path), m_server.connection().getUniqueName()};
    }

    std::tuple<int32_t, sdbus::ObjectPath, std::string> CreateDetachedInstance() override
    {
        m_server.peers().checkCaller(getObject());
        const std::string path = m_server.createObject({});
        if (path.empty())
            return {E_FAIL, sdbus::ObjectPath("/"), m_server.connection().getUniqueName()};
        return {S_OK, sdbus::ObjectPath(path), m_server.connection().getUniqueName()};
    }

    int32_t ReleaseInstance(const sdbus::ObjectPath& object) override
    {
        const std::string caller = m_server.peers().checkCaller(getObject());
        return m_server.releaseObject(caller, object) ? S_OK : E_INVALIDARG;
    }

    std::tuple<int32_t, uint32_t> GetServerProcessId() override
    {
        m_server.peers().checkCaller(getObject());
        return {S_OK, static_cast<uint32_t>(::getpid())};
    }

    CEngineServer& m_server;
};

std::chrono::milliseconds CEngineServer::ConfiguredIdleTime()
{
    CRegistryKey key(kSettingsKey, platform::registry::Access::Read, platform::registry::Root::LocalMachine);
    std::uint32_t value = 0;
    if (key.ReadDword(kIdleValue, value))
        return std::chrono::milliseconds(value);
    return kDefaultIdleTime;
}

CEngineServer::CEngineServer(sdbus::IConnection& connection, std::chrono::milliseconds idleTime)
    : m_connection(connection), m_idleTime(idleTime), m_lastActivity(std::chrono::steady_clock::now())
{
    m_peers = std::make_unique<platform::com::bus::CBusPeers>(
        connection, [this](const std::string& name) { clientLost(name); });
    m_classObject = std::make_unique<CClassObject>(*this);
}

CEngineServer::~CEngineServer()
{
    m_classObject.reset();
    // Objects still held (the loop ended some other way) stop their scans here.
    std::map<std::string, Entry> objects;
    {
        std::lock_guard lock(m_mutex);
        objects.swap(m_objects);
    }
    objects.clear();
    buryPending();
}

void CEngineServer::run()
{
    // The idle time runs from here: taking the name and starting up are no idle time.
    noteActivity();
    // The connection's own event loop would sleep while messages that other threads queued
    // wait for the socket; this one also wakes on wake() and then writes them out.
    while (!m_leaving.load()) {
        // Objects released by a call or by a lost client end here, outside the bus's
        // callbacks: their event threads send on this connection, whose lock a callback holds.
        while (!m_leaving.load() && m_connection.processPendingRequest())
            buryPending();
        buryPending();
        if (m_leaving.load())
            break;
        // The idle end is decided here, between calls, once every call that has come is
        // answered: a call being served (a new object being made) can never be cut off by
        // it, nor answered by a server that then ends at once.
        const auto idleLeft = idleTimeLeft();
        if (idleLeft && idleLeft->count() <= 0) {
            RuntimeTrace(kServerTrace, "Engine server: no engine object for %lld ms, ending",
                         static_cast<long long>(m_idleTime.count()));
            break;
        }
        m_waker.Wait(m_connection, idleLeft);
    }
    buryPending();
}

void CEngineServer::wake()
{
    m_waker.Wake();
}

void CEngineServer::leave()
{
    m_leaving = true;
    wake();
}

void CEngineServer::endProcess(int exitCode)
{
    RuntimeTrace(kServerTrace, "Engine server: ending on an engine object's request (exit code %d)", exitCode);
    m_exitCode = exitCode;
    leave();
}

void CEngineServer::noteActivity()
{
    {
        std::lock_guard lock(m_mutex);
        m_lastActivity = std::chrono::steady_clock::now();
    }
    // The bus thread's wait then counts the idle time (or none) afresh.
    wake();
}

std::optional<std::chrono::steady_clock::duration> CEngineServer::idleTimeLeft() const
{
    std::lock_guard lock(m_mutex);
    if (!m_objects.empty())
        return std::nullopt;
    return m_lastActivity + m_idleTime - std::chrono::steady_clock::now();
}

std::string CEngineServer::createObject(const std::string& owner)
{
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        path = std::string(kClassObjectPath) + "/engine" + std::to_string(m_nextId++);
    }
    try {
        auto object = MakeEngineBusObject(*this, path);
        std::lock_guard lock(m_mutex);
        m_objects[path] = Entry{std::move(object), owner};
    } catch (const std::exception& e) {
        RuntimeError("Engine server: an engine object could not be made: %s", e.what());
        return {};
    }
    RuntimeTrace(kServerTrace, "Engine server: %s made for %s", path.c_str(), owner.empty() ? "a script" : owner.c_str());
    noteActivity();
    return path;
}

bool CEngineServer::releaseObject(const std::string& owner, const std::string& path)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(path);
        if (it == m_objects.end() || (!it->second.owner.empty() && it->second.owner != owner))
            return false;
        m_released.push_back(std::move(it->second.object));
        m_objects.erase(it);
    }
    RuntimeTrace(kServerTrace, "Engine server: %s released", path.c_str());
    noteActivity();
    return true;
}

std::vector<std::unique_ptr<IEngineObject>> CEngineServer::takeObjectsOf(const std::string& owner, bool connectionGone)
{
    std::vector<std::unique_ptr<IEngineObject>> taken;
    std::lock_guard lock(m_mutex);
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if (it->second.owner == owner) {
            taken.push_back(std::move(it->second.object));
            it = m_objects.erase(it);
        } else {
            if (connectionGone)
                it->second.object->sinkConnectionLost(owner);
            ++it;
        }
    }
    return taken;
}

void CEngineServer::releaseObjectsOf(const std::string& owner)
{
    std::vector<std::unique_ptr<IEngineObject>> released = takeObjectsOf(owner, false);
    for (auto& object : released)
        object->engine().StopEverything();
    {
        std::lock_guard lock(m_mutex);
        for (auto& object : released)
            m_released.push_back(std::move(object));
    }
    noteActivity();
}

void CEngineServer::buryPending()
{
    std::vector<std::unique_ptr<IEngineObject>> released;
    {
        std::lock_guard lock(m_mutex);
        released.swap(m_released);
    }
    released.clear();
}

CCrandle* CEngineServer::objectAt(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    auto it = m_objects.find(path);
    return it == m_objects.end() ? nullptr : &it->second.object->engine();
}

std::size_t CEngineServer::objectCount() const
{
    std::lock_guard lock(m_mutex);
    return m_objects.size();
}

void CEngineServer::clientLost(const std::string& uniqueName)
{
    std::vector<std::unique_ptr<IEngineObject>> lost = takeObjectsOf(uniqueName, true);
    if (lost.empty())
        return;
    RuntimeTrace(kServerTrace, "Engine server: client %s is gone, releasing its %zu engine object(s)",
                 uniqueName.c_str(), lost.size());
    // Each object stops its scans and ends its threads as it goes, once the loop has left
    // this callback.
    {
        std::lock_guard lock(m_mutex);
        for (auto& object : lost)
            m_released.push_back(std::move(object));
    }
    noteActivity();
}
