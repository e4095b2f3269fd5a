/*
 * Forwards events and progress messages to the object a client exported on the bus. Both send
 * methods pass their proxy call to SendToSink, which runs the after-send hook and turns an
 * sdbus::Error into an HRESULT instead of letting it escape to the caller.
 */
#include "BusSubscriberSink.h"

#include "ISubscriber_proxy.h"
#include "VarloRunTime.h"
#include "com/bus/BusStatus.h"

class CBusSubscriberSink::Proxy : public sdbus::ProxyInterfaces<org::varlo::Crandle::ISubscriber_proxy> {
public:
    Proxy(sdbus::IConnection& connection, const std::string& busName, const std::string& path)
        : ProxyInterfaces(connection, busName, path)
    {
        // sdbus-c++ wants registration in the most derived class, once the object is fully built,
        // and the matching unregistration in its destructor.
        registerProxy();
    }
    ~Proxy() { unregisterProxy(); }
};

CBusSubscriberSink::CBusSubscriberSink(sdbus::IConnection& connection, const std::string& busName,
                                       const std::string& path, std::function<void()> afterSend)
    : m_busName(busName), m_afterSend(std::move(afterSend)), m_proxy(std::make_unique<Proxy>(connection, busName, path))
{
}

// Defined here because unique_ptr can delete Proxy only where the type is complete.
CBusSubscriberSink::~CBusSubscriberSink() = default;

namespace {

// Runs one call on the sink; a failure is traced (the client is gone or the bus refused).
template <class Call>
HRESULT SendToSink(Call&& call, const std::function<void()>& afterSend)
{
    try {
        call();
        // Skipped when the call threw; calling an empty std::function would throw too.
        if (afterSend)
            afterSend();
        return S_OK;
    } catch (const sdbus::Error& error) {
        RuntimeError("Trigger not sent:\n%s", error.what());
        return platform::com::bus::StatusOfBusError(error);
    }
}

}  // namespace

HRESULT CBusSubscriberSink::SentSubscriberEvent(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                                std::uint32_t lParam, const std::string& text)
{
    return SendToSink([&] {
        // The casts keep the 32 bits: 0xFFFFFFFF travels as -1.
        m_proxy->SentSubscriberEvent(static_cast<int32_t>(window), static_cast<int32_t>(message),
                                     static_cast<int32_t>(wParam), static_cast<int32_t>(lParam), text);
    }, m_afterSend);
}

HRESULT CBusSubscriberSink::SentProgressDetails(const std::string& progressXml)
{
    return SendToSink([&] { m_proxy->SentProgressDetails(progressXml); }, m_afterSend);
}
