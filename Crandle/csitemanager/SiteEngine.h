#pragma once

// What the site manager uses of the engine that owns it: where its events go, the URI
// options and proxy of the scan, the writer of the whole site-map file (for the save before
// the process ends) and the end of the process itself. The engine outlives its manager.

#include "FetchSettings.h"

#include <cstdint>
#include <string>

class CArchive;
class CSubscriberConnections;

namespace platform::ipc {
class MessageTargetRegistry;
}

class ISiteEngine {
public:
    virtual ~ISiteEngine() = default;

    // The engine's advised sinks and the windows events are posted to; either may be null.
    virtual CSubscriberConnections* subscriber_connections() = 0;
    virtual platform::ipc::MessageTargetRegistry* message_targets() = 0;

    // The engine's URI options byte: bit 0 set when the scan manages cookies.
    virtual std::uint8_t uri_options() const = 0;
    // The proxy of the scan.
    virtual FetchProxySettings proxy_settings() const = 0;

    // Writes the whole site-map file body (the engine's top level and the records inside).
    virtual void SerializeSiteMap(CArchive& ar) = 0;
    // Files the URL text of a web-service file found while a local site is walked.
    virtual void add_web_service_file(const std::string& url) = 0;

    // Ends the process with the exit code once the subscribers had a chance to hear the
    // last event. Does not return in the engine; a test engine may record it and return.
    virtual void end_process(int exitCode) = 0;
};
