#pragma once

// The receiving side of the engine's events, as an advised client (or the transport that
// reaches one in another process) implements it. Each sink is called from one delivery
// thread of its own, one call at a time, in the order the events were fired; a sink may
// call back into the engine from its handler.

#include "com/HResult.h"

#include <cstdint>
#include <string>

class ISubscriberSink {
public:
    virtual ~ISubscriberSink() = default;

    // One fired event for one subscribed window: the window, its message number, the two
    // parameters and the event's text (the site text of event 3, otherwise empty).
    virtual HRESULT SentSubscriberEvent(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                        std::uint32_t lParam, const std::string& text) = 0;
    // One progress message as XML text.
    virtual HRESULT SentProgressDetails(const std::string& progressXml) = 0;
};
