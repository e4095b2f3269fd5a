/*
 * Checks HTTPS requests against TLS servers on the loopback interface: which certificates are
 * accepted, and when a session reads its CA file. Both tests share one set of certificates, held
 * by the fixture for the whole suite. Trust comes from two places: the session carries the CA
 * file, and the connection carries the switch that accepts untrusted certificates. So each check
 * opens a session, builds a connection on it, then calls open and send on a request.
 */
#include "HttpRequest.h"
#include "LoopbackPeers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

using namespace platform::inet;

namespace {

class HttpsRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificates = std::make_unique<loopback::TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }

    static std::unique_ptr<loopback::TestCertificates> certificates;
};

std::unique_ptr<loopback::TestCertificates> HttpsRequestTest::certificates;

TEST_F(HttpsRequestTest, CertificatesAreVerifiedUnlessUntrustedOnesAreAccepted)
{
    loopback::HttpPeer caSigned(loopback::HttpPeer::Tls{certificates->signedCert(), certificates->signedKey()});
    loopback::HttpPeer selfSigned(
        loopback::HttpPeer::Tls{certificates->selfSignedCert(), certificates->selfSignedKey()});

    const struct {
        const char* name;
        loopback::HttpPeer& server;
        const char* host;
        bool testCa;
        bool acceptUntrusted;
        Status expected;
    } cases[] = {
        {"signed by the configured CA", caSigned, "localhost", true, false, Status::Ok},
        {"issuer not in the system store", caSigned, "localhost", false, false, Status::CertificateUntrusted},
        {"name not in the certificate", caSigned, "127.0.0.1", true, false, Status::CertificateUntrusted},
        {"wrong name accepted on request", caSigned, "127.0.0.1", true, true, Status::Ok},
        {"self-signed", selfSigned, "localhost", true, false, Status::CertificateUntrusted},
        {"self-signed accepted on request", selfSigned, "127.0.0.1", false, true, Status::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSettings settings;
        if (c.testCa)
            settings.caFile = certificates->caFile().string();
        // A new session for each row keeps one row's CA file out of the next.
        std::shared_ptr<Session> session;
        ASSERT_EQ(Session::open(settings, session), Status::Ok);
        Connection connection(session, Scheme::Https, c.host, c.server.port());
        connection.setAcceptUntrustedCertificates(c.acceptUntrusted);

        HttpRequest request;
        ASSERT_EQ(request.open(connection, "GET", "/text"), Status::Ok);
        EXPECT_EQ(request.send(), c.expected) << request.errorText();
        if (c.expected == Status::Ok) {
            EXPECT_EQ(request.statusCode(), 200);
            // The length comes from got, so the buffer needs no terminating NUL; the 11 expected
            // bytes fit easily in 64.
            char buffer[64];
            std::size_t got = 0;
            ASSERT_EQ(request.read(buffer, sizeof buffer, got), Status::Ok);
            EXPECT_EQ(std::string(buffer, got), "hello world");
        }
    }
}

// Fetches /text over a connection of its own (a new request object opens a new TLS
// connection) and gives the outcome with libcurl's text.
std::pair<Status, std::string> fetchText(const std::shared_ptr<Session>& session, std::uint16_t port)
{
    Connection connection(session, Scheme::Https, "localhost", port);
    HttpRequest request;
    // send runs only after a successful open, so status and text both describe the first step that
    // failed.
    Status status = request.open(connection, "GET", "/text");
    if (status == Status::Ok)
        status = request.send();
    return {status, request.errorText()};
}

TEST_F(HttpsRequestTest, TheSessionReadsItsAuthoritiesOnceForAllItsConnections)
{
    loopback::HttpPeer server(loopback::HttpPeer::Tls{certificates->signedCert(), certificates->signedKey()});
    testsupport::TempDir dir;
    const std::filesystem::path caFile = dir / "authorities.pem";
    // The test deletes this file later, so it works on a copy and leaves the shared CA file in
    // place.
    std::filesystem::copy_file(certificates->caFile(), caFile);
    SessionSettings settings;
    settings.caFile = caFile.string();
    std::shared_ptr<Session> session;
    ASSERT_EQ(Session::open(settings, session), Status::Ok);

    // Connections from several threads at once, each with a TLS context of its own.
    std::vector<std::pair<Status, std::string>> outcomes(6);
    // outcomes already has its six elements, so references to them stay valid while the threads
    // run. Each thread writes only its own element, and the results are read after join, so no
    // lock is needed.
    std::vector<std::thread> threads;
    for (auto& outcome : outcomes)
        threads.emplace_back([&, port = server.port()] { outcome = fetchText(session, port); });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& [status, text] : outcomes)
        EXPECT_EQ(status, Status::Ok) << text;

    // Once read, the authorities no longer depend on the file; a new session reads it again.
    std::filesystem::remove(caFile);
    const auto [later, laterText] = fetchText(session, server.port());
    EXPECT_EQ(later, Status::Ok) << laterText;

    // Opening still succeeds with the file gone; the loss comes out at the first request, as
    // Failed and not as CertificateUntrusted.
    std::shared_ptr<Session> fresh;
    ASSERT_EQ(Session::open(settings, fresh), Status::Ok);
    const auto [missing, missingText] = fetchText(fresh, server.port());
    EXPECT_EQ(missing, Status::Failed);
    EXPECT_EQ(missingText, "error setting certificate file: " + caFile.string());
}

}  // namespace
