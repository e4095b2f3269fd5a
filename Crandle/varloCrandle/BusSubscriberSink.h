#pragma once

// An advised sink in a client process, reached over the bus: each event and progress
// message becomes a one-way call (no reply awaited) on the object the client exported.
// The engine calls it from the sink's own delivery thread, so a client that is slow or gone
// delays nobody.

#include "SubscriberSink.h"

#include <functional>
#include <memory>
#include <string>

namespace sdbus {
class IConnection;
}

class CBusSubscriberSink : public ISubscriberSink {
public:
    // afterSend runs after each call has been handed to the connection (the server wakes its
    // bus thread to write out what the bus could not take at once).
    CBusSubscriberSink(sdbus::IConnection& connection, const std::string& busName, const std::string& path,
                       std::function<void()> afterSend);
    ~CBusSubscriberSink() override;

    const std::string& busName() const { return m_busName; }

    HRESULT SentSubscriberEvent(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam, const std::string& text) override;
    HRESULT SentProgressDetails(const std::string& progressXml) override;

private:
    class Proxy;
    std::string m_busName;
    std::function<void()> m_afterSend;
    std::unique_ptr<Proxy> m_proxy;
};
