#pragma once

// Real peers on the loopback interface for the tests of the internet, fetch and mail layers: an
// HTTP(S) server with the routes the tests need (and any a test adds), an authenticating
// forwarding proxy, an FTP server run by pyftpdlib, and test certificates made with the
// openssl command. Each peer starts in its constructor on a free port of 127.0.0.1 and
// stops in its destructor.

#include "SilentPeer.h"
#include "TestEnvironment.h"

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace loopback {

// Runs a program with its arguments (no shell); its exit code, -1 when it could not run.
int runProgram(const std::vector<std::string>& argv);

// Starts a server program (no shell) that prints the port it listens on as its first line;
// the port. pid receives its process, which ends with the test process. Throws, naming what,
// when it does not start or report.
std::uint16_t startPortReportingServer(const std::vector<std::string>& argv, const std::string& what, pid_t& pid);

// A port on 127.0.0.1 that nothing listens on.
std::uint16_t closedPort();

// A socket listening on a free port of 127.0.0.1 (the port in port), for a peer of a test's
// own; throws, naming who, when there is none.
int listenOnLoopback(std::uint16_t& port, const char* who, int backlog = 64);

std::string base64(const std::string& text);

// A certificate authority made for the test, a server certificate it signed for the name
// "localhost" only, and a self-signed certificate for "localhost" and 127.0.0.1.
class TestCertificates {
public:
    TestCertificates();

    std::filesystem::path caFile() const { return m_dir / "ca.pem"; }
    std::filesystem::path signedCert() const { return m_dir / "server.pem"; }
    std::filesystem::path signedKey() const { return m_dir / "server.key"; }
    std::filesystem::path selfSignedCert() const { return m_dir / "self.pem"; }
    std::filesystem::path selfSignedKey() const { return m_dir / "self.key"; }

private:
    testsupport::TempDir m_dir;
};

struct RecordedRequest {
    std::string method;
    std::string target;
    std::string body;
    httplib::Headers headers;
    int remotePort = 0;

    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string header(const std::string& name) const;
};

// Routes:
//   GET  /text          "hello world" with Content-Length and Last-Modified
//   GET  /redirect      302 to /text
//   POST /echo          the request body, with the request's Content-Type in X-Echo-Type
//   GET  /chunked       a body sent in several chunks without Content-Length
//   GET  /endless       a chunked body that never ends (a line every few milliseconds)
//   GET  /stall         headers, then no data until the peer stops
//   GET  /cookie        sets two cookies
//   GET  /status/NNN    answers with status NNN
//   GET  /auth          401 unless Basic credentials user:secret come along
// A test may add routes of its own; its handlers call record() to appear in requests().
class HttpPeer {
public:
    struct Tls {
        std::filesystem::path cert;
        std::filesystem::path key;
    };
    using Routes = std::function<void(httplib::Server& server, HttpPeer& peer)>;

    explicit HttpPeer(const Routes& extra = {});
    explicit HttpPeer(const Tls& tls, const Routes& extra = {});
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::vector<RecordedRequest> requests() const;
    // Distinct client connections seen so far.
    std::size_t connectionCount() const;
    std::size_t hits(const std::string& path) const;
    void record(const httplib::Request& request);
    // True once the peer is shutting down: endless handlers end then.
    bool stopping() const { return m_stopping; }

private:
    void install();

    std::unique_ptr<httplib::Server> m_server;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    std::vector<RecordedRequest> m_requests;
    std::thread m_thread;
};

// An HTTP proxy that answers 407 unless the request carries Basic credentials user:password
// in Proxy-Authorization, and forwards GET and HEAD requests to the origin otherwise, with
// the client's User-Agent and "Via: 1.1 test-proxy".
class ProxyPeer {
public:
    ProxyPeer(std::string user, std::string password);
    ~ProxyPeer();
    ProxyPeer(const ProxyPeer&) = delete;
    ProxyPeer& operator=(const ProxyPeer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::size_t requestCount() const;
    // Requests that carried a Proxy-Authorization header (right or wrong).
    std::size_t authorizedCount() const;
    std::size_t forwardedCount() const;

private:
    std::string m_expected;
    httplib::Server m_server;
    std::uint16_t m_port = 0;
    mutable std::mutex m_lock;
    std::size_t m_requests = 0;
    std::size_t m_authorized = 0;
    std::size_t m_forwarded = 0;
    std::thread m_thread;
};

// pyftpdlib serving a temporary root folder to one user, whose password is checked even for
// the user "anonymous" (who may only read). With bytesPerSecond the data connections send
// and receive at most that many bytes a second, so a test can act while a transfer runs.
// A port other than 0 is taken instead of a free one (the constructor throws when it is busy).
class FtpPeer {
public:
    FtpPeer(std::string user, std::string password, std::size_t bytesPerSecond = 0, std::uint16_t port = 0);
    ~FtpPeer();
    // Kills the server at once (SIGKILL), as a crashed or lost server: every connection drops.
    void killNow();
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    std::uint16_t port() const { return m_port; }
    const std::filesystem::path& root() const { return m_root.path(); }

private:
    testsupport::TempDir m_root;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

}  // namespace loopback
