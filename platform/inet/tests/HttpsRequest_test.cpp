#include "HttpRequest.h"
#include "LoopbackPeers.h"

#include <gtest/gtest.h>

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
        std::shared_ptr<Session> session;
        ASSERT_EQ(Session::open(settings, session), Status::Ok);
        Connection connection(session, Scheme::Https, c.host, c.server.port());
        connection.setAcceptUntrustedCertificates(c.acceptUntrusted);

        HttpRequest request;
        ASSERT_EQ(request.open(connection, "GET", "/text"), Status::Ok);
        EXPECT_EQ(request.send(), c.expected) << request.errorText();
        if (c.expected == Status::Ok) {
            EXPECT_EQ(request.statusCode(), 200);
            char buffer[64];
            std::size_t got = 0;
            ASSERT_EQ(request.read(buffer, sizeof buffer, got), Status::Ok);
            EXPECT_EQ(std::string(buffer, got), "hello world");
        }
    }
}

}  // namespace
