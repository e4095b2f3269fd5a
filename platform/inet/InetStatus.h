#pragma once

// Outcome of every operation of the internet layer. No exception leaves the layer; each
// operation answers one of these and keeps a readable description of its last failure.

namespace platform::inet {

enum class Status {
    Ok,
    Stopped,               // another thread asked the transfer to stop
    TimedOut,              // no answer within the connect, send or receive time-out
    CannotConnect,         // the server (or proxy) refused or could not be reached
    ConnectionReset,       // the peer closed or broke the connection mid-transfer
    NameNotResolved,       // the host (or proxy) name has no address
    InvalidUrl,            // the address could not be formed from the given parts
    UnsupportedScheme,     // the scheme is not one the layer speaks
    CertificateUntrusted,  // the server's certificate failed verification (issuer or name)
    LoginFailed,           // FTP login refused: wrong user name or password
    ServerRefused,         // an FTP command was refused; the server's reply is kept
    HeaderNotFound,        // the response holds no such header
    HeadersTooLarge,       // the response's headers pass the limit of what is read
    NotHttp,               // the server answered in something other than HTTP
    InvalidState,          // the operation does not fit the object's state (read before send...)
    InvalidArgument,       // an argument would change the request itself (line breaks, control bytes)
    LocalFileError,        // a local file of a transfer could not be read or written
    Failed,                // any other failure
};

// A short English name of the status, for traces and messages.
const char* statusText(Status status);

}  // namespace platform::inet
