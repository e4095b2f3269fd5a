#pragma once

// A client's event sink on the bus: exports org.varlo.Crandle.ISubscriber at a path of the
// given connection and hands each call to the sink, on that connection's event loop (run it,
// e.g. with enterEventLoopAsync). A handler that takes long holds back only this
// connection's later messages; the engine queues for it and goes on. Advise the engine with
// busName() and path().

#include "SubscriberSink.h"

#include <memory>
#include <string>

namespace sdbus {
class IConnection;
}

class CSubscriberHost {
public:
    CSubscriberHost(sdbus::IConnection& connection, const std::string& path, std::shared_ptr<ISubscriberSink> sink);
    ~CSubscriberHost();
    CSubscriberHost(const CSubscriberHost&) = delete;
    CSubscriberHost& operator=(const CSubscriberHost&) = delete;

    std::string busName() const;
    const std::string& path() const { return m_path; }

private:
    class Adaptor;
    sdbus::IConnection& m_connection;
    std::string m_path;
    std::unique_ptr<Adaptor> m_adaptor;
};
