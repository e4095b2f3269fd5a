/*
 * Maps each status of the internet layer to a fixed English name for traces and messages.
 */
#include "InetStatus.h"

namespace platform::inet {

// The texts are string literals: they stay valid for the whole run, and the caller must not free
// them.
const char* statusText(Status status)
{
    // There is no default label, so compilers that check enum switches can point out a newly added
    // status without a name.
    switch (status) {
    case Status::Ok: return "ok";
    case Status::Stopped: return "stopped";
    case Status::TimedOut: return "timed out";
    case Status::CannotConnect: return "cannot connect";
    case Status::ConnectionReset: return "connection reset";
    case Status::NameNotResolved: return "name not resolved";
    case Status::InvalidUrl: return "invalid URL";
    case Status::UnsupportedScheme: return "unsupported scheme";
    case Status::CertificateUntrusted: return "certificate untrusted";
    case Status::LoginFailed: return "login failed";
    case Status::ServerRefused: return "server refused";
    case Status::HeaderNotFound: return "header not found";
    case Status::HeadersTooLarge: return "headers too large";
    case Status::NotHttp: return "not HTTP";
    case Status::InvalidState: return "invalid state";
    case Status::InvalidArgument: return "invalid argument";
    case Status::LocalFileError: return "local file error";
    case Status::Failed: return "failed";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

}  // namespace platform::inet
