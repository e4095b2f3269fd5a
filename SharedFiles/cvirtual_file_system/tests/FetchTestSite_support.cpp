/*
 * Supplies the loopback web site and the settings reset that the fetch tests share. The routes are
 * installed as handlers on an HTTP peer; they record each request before answering, so a test can
 * compare what the client sent with what it got back. The handlers share the peer and a counter
 * object, while the guard works on process-wide state around a test. Small helpers build addresses
 * for the peer and predictable bodies.
 */
#include "FetchTestSite.h"

#include "CookieStore.h"
#include "SessionIdRules.h"
#include "TestEnvironment.h"
#include "UriFactory.h"
#include "VFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vfile_test {

namespace {

// One private settings store (and temporary folder) for the whole test program: every
// reader reads its settings from it.
[[maybe_unused]] ::testing::Environment* const g_store = testsupport::isolateWholeProgram();

const char* kPage = "<html><head><title>Test</title></head><body><a href=\"/moved\">moved</a></body></html>";

}  // namespace

// The letters repeat every 26 bytes, so lost or shifted pieces usually show up in a comparison: a
// size of 28 gives a to z followed by "ab".
std::string patternBody(std::size_t size)
{
    std::string body(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

loopback::HttpPeer::Routes siteRoutes(std::shared_ptr<SiteState> state)
{
    // The shared pointer is captured by value, which keeps the counters alive as long as the
    // handlers. The peer is held by reference and must outlive them.
    return [state](httplib::Server& s, loopback::HttpPeer& peer) {
        auto redirect = [&peer](int status, std::string location) {
            // Status and location are copied into the handler, because the parameters of the
            // enclosing call are gone by the time a request arrives.
            return [&peer, status, location](const httplib::Request& req, httplib::Response& res) {
                peer.record(req);
                res.status = status;
                res.set_header("Location", location);
                res.set_content("moved", "text/html");
            };
        };
        s.Get("/page.html", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.set_header("Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT");
            res.set_content(kPage, "text/html");
        });
        s.Get("/moved", redirect(301, "/page.html"));
        // The chain has no end: /chain/3 leads to /chain/4 and so on, so a client stops only by
        // its own limit. Unlike /loop/a and /loop/b, no address comes back.
        s.Get(R"(/chain/(\d+))", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.status = 302;
            res.set_header("Location", "/chain/" + std::to_string(std::stoi(req.matches[1]) + 1));
        });
        s.Get("/loop/a", redirect(302, "/loop/b"));
        s.Get("/loop/b", redirect(302, "/loop/a"));
        s.Post("/form", redirect(302, "/after"));
        s.Get("/hop/302", redirect(302, "/hop/307"));
        s.Get("/hop/307", redirect(307, "/hop/308"));
        s.Get("/hop/308", redirect(308, "/page.html"));
        s.Get("/hop/303", redirect(303, "/page.html"));
        s.Post("/see-other", redirect(303, "/after"));
        s.Post("/keep", redirect(307, "/echo"));
        s.Post("/keep-permanently", redirect(308, "/echo"));
        s.Get("/after", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.set_content("<html>done</html>", "text/html");
        });
        s.Get("/map.map", redirect(302, "/page.html"));
        s.Get("/nowhere", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.status = 302;
        });
        s.Get(R"(/chunked/(\d+))", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            const std::string body = patternBody(std::stoul(req.matches[1]));
            // The provider is called again with the number of bytes already sent. A body of 100000
            // bytes goes out as 65536 and then 34464, and done() marks the end, which a chunked
            // answer cannot tell from a length.
            res.set_chunked_content_provider("text/html", [body](std::size_t offset, httplib::DataSink& sink) {
                const std::size_t piece = std::min<std::size_t>(65536, body.size() - offset);
                sink.write(body.data() + offset, piece);
                if (offset + piece == body.size())
                    sink.done();
                return true;
            });
        });
        s.Get(R"(/sized/(\d+))", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            const std::string body = patternBody(std::stoul(req.matches[1]));
            // The size is declared up front, so no done() is needed; the server asks until the
            // length is used up. For 10000 bytes the pieces are 4000, 4000 and 2000.
            res.set_content_provider(body.size(), "text/html",
                                     [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         // Small pieces, so that the reader gets the body in parts.
                                         const std::size_t piece = std::min<std::size_t>(4000, length);
                                         sink.write(body.data() + offset, piece);
                                         return true;
                                     });
        });
        s.Get("/broken", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.set_chunked_content_provider("text/html", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset > 0)
                    return false;  // breaks the connection in the middle of the body
                // The first call sends these 13 bytes and the second, with an offset above 0,
                // fails. The client therefore has part of a body when the connection goes.
                sink.write("<html>partial", 13);
                return true;
            });
        });
        s.Get("/endless-page", [&peer, state](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            // Nothing in the body ends it; the provider gives up when the peer is stopping or when
            // a write fails because the client has gone. Without the first check a connected
            // client could hold up the peer's shutdown.
            res.set_chunked_content_provider("text/html", [&peer, state](std::size_t, httplib::DataSink& sink) {
                if (peer.stopping())
                    return false;
                const bool written = sink.write("<p>tick</p>\n", 12);
                // This counts attempts, including one whose write failed, so it can run slightly
                // ahead of what the client received.
                ++state->endlessChunks;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return written;
            });
        });
        s.Get("/realm", [&peer](const httplib::Request& req, httplib::Response& res) {
            // Recording comes before the credentials are looked at, so a refused request and its
            // repeat with credentials both appear in the record.
            peer.record(req);
            if (req.get_header_value("Authorization") == "Basic " + loopback::base64("member:right")) {
                res.set_content("<html>members</html>", "text/html");
                return;
            }
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"members\"");
            res.set_content("who are you", "text/plain");
        });
        s.Get("/to-foreign", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.status = 302;
            // The port comes from the query because a second peer's port is known only when the
            // test runs.
            res.set_header("Location", "http://127.0.0.1:" + req.get_param_value("port") + "/realm");
        });
        s.Get("/to-ftp", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.status = 302;
            // The path is appended directly after the port, so it has to begin with a slash.
            res.set_header("Location", "ftp://127.0.0.1:" + req.get_param_value("port") + req.get_param_value("path"));
        });
        s.Get("/cookie-page", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.set_header("Set-Cookie", "session=abc123; Path=/");
            res.set_content(kPage, "text/html");
        });
        s.Get("/gone", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.status = 410;
        });
    };
}

std::string urlOf(const loopback::HttpPeer& peer, const std::string& path, bool secure)
{
    return std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(peer.port()) + path;
}

std::unique_ptr<CUri> uriOf(const std::string& text)
{
    std::unique_ptr<CUri> uri = createURIObject(text);
    // Throwing here means that callers can use the result without a null check, and a mistyped
    // address fails with its text.
    if (!uri)
        throw std::runtime_error("no URI for " + text);
    return uri;
}

// Shutting down at the start as well keeps a test from inheriting a session that earlier code left
// running.
FetchSettingsGuard::FetchSettingsGuard()
{
    CVFile::shut_down();
}

FetchSettingsGuard::~FetchSettingsGuard()
{
    // The session is shut down before the settings it may be using are changed.
    CVFile::shut_down();
    // A destructor has no way to hand an error back, so failures of the resets are dropped.
    CError ignored;
    CVFile::set_proxy({}, ignored);
    CVFile::set_realms(nullptr, ignored);
    CVFile::set_trust({});
    CVFile::reset_server_type();
    setUriOptions(false);
    // Detaching the store keeps later tests from using one that belonged to the finished test.
    SetCookieStore(nullptr);
}

}  // namespace vfile_test
