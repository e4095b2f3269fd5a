/*
 * Exports a sink on a bus connection through a nested adaptor that forwards incoming calls to an
 * ISubscriberSink. The host keeps only a reference to the connection, which must outlive it; the
 * export ends with the host.
 */
#include "SubscriberHost.h"

#include "ISubscriber_adaptor.h"

class CSubscriberHost::Adaptor final : public sdbus::AdaptorInterfaces<org::varlo::Crandle::ISubscriber_adaptor> {
public:
    Adaptor(sdbus::IConnection& connection, const std::string& path, std::shared_ptr<ISubscriberSink> sink)
        : AdaptorInterfaces(connection, path), m_sink(std::move(sink))
    {
        // Registered in the body, after m_sink is set, so that a call arriving at once finds its
        // sink.
        registerAdaptor();
    }
    ~Adaptor() { unregisterAdaptor(); }

private:
    void SentSubscriberEvent(const int32_t& lWnd, const int32_t& nMsg, const int32_t& lParam1, const int32_t& lParam2,
                             const std::string& text) override
    {
        // The bus carries signed values; the casts keep their 32 bits, so -1 arrives as
        // 4294967295.
        m_sink->SentSubscriberEvent(static_cast<std::uint32_t>(lWnd), static_cast<std::uint32_t>(nMsg),
                                    static_cast<std::uint32_t>(lParam1), static_cast<std::uint32_t>(lParam2), text);
    }
    void SentProgressDetails(const std::string& strDetailsAsXML) override { m_sink->SentProgressDetails(strDetailsAsXML); }

    std::shared_ptr<ISubscriberSink> m_sink;
};

CSubscriberHost::CSubscriberHost(sdbus::IConnection& connection, const std::string& path,
                                 std::shared_ptr<ISubscriberSink> sink)
    : m_connection(connection), m_path(path), m_adaptor(std::make_unique<Adaptor>(connection, path, std::move(sink)))
{
}

// Defined here because unique_ptr needs the complete Adaptor to delete it.
CSubscriberHost::~CSubscriberHost() = default;

std::string CSubscriberHost::busName() const
{
    return m_connection.getUniqueName();
}
