/*
 * Drives HttpRequest against small servers on the loopback address and compares what the caller is
 * told with what the servers received. A request is opened on a Connection, sent, and then read
 * until a read succeeds with zero bytes; the helpers readBody and fetch wrap those steps. The
 * fixture supplies an HTTP peer, a session and a connection, while raw socket servers supply exact
 * answers, sudden hang-ups and a record of the bytes sent. Several tests keep one request object
 * through many exchanges, so that anything left over from one would show in the next.
 */
#include "HttpDate.h"
#include "HttpRequest.h"
#include "LoopbackPeers.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform::inet;

namespace {

// Uses EXPECT rather than ASSERT because a fatal assertion can be used only in a function
// returning void. After a failed open the caller still gets whatever the pointer holds.
std::shared_ptr<Session> openSession(const SessionSettings& settings = {})
{
    std::shared_ptr<Session> session;
    EXPECT_EQ(Session::open(settings, session), Status::Ok);
    return session;
}

// Reads the rest of the body in pieces of the given size.
Status readBody(HttpRequest& request, std::string& body, std::size_t piece = 4096)
{
    std::vector<char> buffer(piece);
    for (;;) {
        std::size_t got = 0;
        const Status status = request.read(buffer.data(), buffer.size(), got);
        // Success with zero bytes marks the end of the body; success with more bytes goes round
        // again. On an error the pieces already appended stay in body, which the test of a body
        // cut short relies on.
        if (status != Status::Ok || got == 0)
            return status;
        body.append(buffer.data(), got);
    }
}

// GoogleTest builds a new fixture for each test, so the peer's request list and hit counts start
// empty and can be checked as exact numbers.
class HttpRequestTest : public ::testing::Test {
protected:
    // Stops at the first step that fails and returns its status, so Ok means the body was read to
    // its end. It says nothing about the HTTP status code, which the tests check separately.
    Status fetch(const std::string& method, const std::string& target, std::string& body,
                 HttpVersion version = HttpVersion::Http11)
    {
        body.clear();
        Status status = request.open(connection, method, target, version);
        if (status == Status::Ok)
            status = request.send();
        if (status == Status::Ok)
            status = readBody(request, body);
        return status;
    }

    // The order of these members matters: connection is built from session and the peer's port, so
    // both must come before it. Destruction runs the other way, so request goes first and the peer
    // last.
    loopback::HttpPeer peer;
    std::shared_ptr<Session> session = openSession();
    Connection connection{session, Scheme::Http, "127.0.0.1", peer.port()};
    HttpRequest request;
};

TEST_F(HttpRequestTest, GetGivesStatusHeadersAndBody)
{
    std::string body;
    ASSERT_EQ(fetch("GET", "/text", body), Status::Ok);
    EXPECT_EQ(request.statusCode(), 200);
    EXPECT_EQ(request.statusText(), "OK");
    EXPECT_EQ(request.lastResponseText(), "HTTP/1.1 200 OK");
    EXPECT_EQ(body, "hello world");

    std::string value;
    // The peer's line is spelled Content-Length, as the raw headers below show, so finding it in
    // lower case proves that names are matched without regard to case.
    EXPECT_EQ(request.header("content-length", value), Status::Ok);
    EXPECT_EQ(value, "11");
    EXPECT_EQ(request.header("Content-Type", value), Status::Ok);
    EXPECT_EQ(value, "text/plain");
    ASSERT_EQ(request.header("Last-Modified", value), Status::Ok);
    std::int64_t modified = 0;
    ASSERT_TRUE(parseHttpDate(value, modified));
    EXPECT_EQ(modified, 784903526);
    EXPECT_EQ(request.header("X-Not-There", value), Status::HeaderNotFound);
    // A failed lookup must empty the output. The variable still held the Last-Modified text from
    // the lookup before, which a caller could otherwise take for the missing header's value.
    EXPECT_EQ(value, "");

    const std::string raw = request.rawHeaders();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix: the status line comes first in the raw headers.
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("\r\nContent-Length: 11\r\n"), std::string::npos) << raw;
}

TEST_F(HttpRequestTest, RedirectIsReportedAndNotFollowed)
{
    std::string body;
    ASSERT_EQ(fetch("GET", "/redirect", body), Status::Ok);
    EXPECT_EQ(request.statusCode(), 302);
    std::string location;
    EXPECT_EQ(request.header("Location", location), Status::Ok);
    EXPECT_EQ(location, "/text");
    EXPECT_EQ(body, "moved");
    // The hit count is the real proof that the redirect was not followed; the status and body
    // checked above come from the redirect answer itself.
    EXPECT_EQ(peer.hits("/text"), 0u);
}

TEST_F(HttpRequestTest, PostSendsHeadersAndBodyUnchanged)
{
    const struct {
        std::string headers;
        // The second row builds its body with an explicit length of 9. From the bare literal the
        // string would end at the embedded zero byte after 3 characters, and the zero and the
        // closing line break would go untested.
        std::string body;
        std::string type;
    } cases[] = {
        {"Content-Type: application/x-www-form-urlencoded\r\n", "a=1&b=two", "application/x-www-form-urlencoded"},
        {"Content-Type: application/octet-stream\r\nX-Extra: 1\r\n", std::string("bin\0ary\r\n", 9),
         "application/octet-stream"},
        {"", "", "application/x-www-form-urlencoded"},
    };
    for (const auto& c : cases) {
        // One request object is opened again for each row without a close in between, so the
        // second row's X-Extra line has a chance to leak into the third request.
        ASSERT_EQ(request.open(connection, "POST", "/echo"), Status::Ok);
        ASSERT_EQ(request.send(c.headers, c.body), Status::Ok);
        std::string body;
        ASSERT_EQ(readBody(request, body), Status::Ok);
        EXPECT_EQ(request.statusCode(), 200);
        EXPECT_EQ(body, c.body);
        std::string type;
        request.header("X-Echo-Type", type);
        // The third row sends neither headers nor a body, yet the form type is expected: a POST
        // that names no Content-Type goes out with this default.
        EXPECT_EQ(type, c.type);
    }
    const auto recorded = peer.requests();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[1].header("X-Extra"), "1");
    EXPECT_FALSE(recorded[0].hasHeader("X-Extra"));
    EXPECT_FALSE(recorded[2].hasHeader("X-Extra")) << "the headers of an earlier request are not sent again";
    // libcurl can add an Expect: 100-continue line to a POST by itself and then wait for the
    // server's go-ahead. This short form post must go out without it.
    EXPECT_FALSE(recorded[0].hasHeader("Expect"));
}

TEST_F(HttpRequestTest, HeadGivesHeadersAndNoBody)
{
    std::string body;
    ASSERT_EQ(fetch("HEAD", "/text", body), Status::Ok);
    EXPECT_EQ(request.statusCode(), 200);
    EXPECT_EQ(body, "");
    std::string length;
    // The length describes the body a GET would bring, the 11 bytes of "hello world". The client
    // must report it without waiting for those bytes, since a HEAD answer carries none.
    EXPECT_EQ(request.header("Content-Length", length), Status::Ok);
    EXPECT_EQ(length, "11");
    EXPECT_EQ(peer.requests().at(0).method, "HEAD");
}

TEST_F(HttpRequestTest, ChunkedBodyWithoutLengthIsReadInSmallPieces)
{
    ASSERT_EQ(request.open(connection, "GET", "/chunked"), Status::Ok);
    ASSERT_EQ(request.send(), Status::Ok);
    std::string value;
    EXPECT_EQ(request.header("Content-Length", value), Status::HeaderNotFound);
    std::string body;
    // The 38 bytes arrive as chunks of 12, 7 and 19, so pieces of at most 5 bytes cannot line up
    // with the chunk ends. At least eight reads are needed before the one that reports the end.
    ASSERT_EQ(readBody(request, body, 5), Status::Ok);
    EXPECT_EQ(body, "first chunk;second;and the third chunk");
    // Starts at 1 so that the check for 0 below fails unless the read at the end really stores a
    // count.
    std::size_t got = 1;
    char byte;
    EXPECT_EQ(request.read(&byte, 1, got), Status::Ok) << "reading past the end keeps answering the end";
    EXPECT_EQ(got, 0u);
}

TEST_F(HttpRequestTest, StopFromAnotherThreadEndsTheRead)
{
    // A body that keeps coming and one that never starts: either way the read ends.
    for (const char* target : {"/endless", "/stall"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(request.open(connection, "GET", target), Status::Ok);
        ASSERT_EQ(request.send(), Status::Ok);
        char buffer[64];
        std::size_t got = 0;
        // One read that brings data shows that the endless body is flowing before the stop comes.
        // The stalled target gets no such read, because it would wait for a body that does not
        // start.
        if (std::string(target) == "/endless") {
            ASSERT_EQ(request.read(buffer, sizeof buffer, got), Status::Ok);
            ASSERT_GT(got, 0u);
        }
        // The stop may land before, during or between the reads below. The test holds for any of
        // these, so it needs no timing between the two threads.
        std::thread stopper([this] { request.requestStop(); });
        Status status = Status::Ok;
        while (status == Status::Ok)
            status = request.read(buffer, sizeof buffer, got);
        // Joined before the checks, because the lambda uses the fixture and a std::thread
        // destroyed while still joinable ends the process.
        stopper.join();
        EXPECT_EQ(status, Status::Stopped);
        EXPECT_TRUE(request.stopRequested());
        // The stop is lasting: a further read gives Stopped again instead of resuming the body,
        // until the next open clears the request.
        EXPECT_EQ(request.read(buffer, sizeof buffer, got), Status::Stopped);
    }
    // The next request starts afresh.
    std::string body;
    EXPECT_EQ(fetch("GET", "/text", body), Status::Ok);
    EXPECT_FALSE(request.stopRequested());
    EXPECT_EQ(body, "hello world");
}

TEST_F(HttpRequestTest, QuietServerTimesOut)
{
    // The time-out belongs to the session, so this test opens a session of its own and reaches the
    // fixture's peer through a second Connection.
    SessionSettings settings;
    settings.receiveTimeout = std::chrono::milliseconds(200);
    const Connection impatient(openSession(settings), Scheme::Http, "127.0.0.1", peer.port());
    ASSERT_EQ(request.open(impatient, "GET", "/stall"), Status::Ok);
    // The sending succeeds because the peer does deliver its headers; the 200 ms run out later,
    // while the body is awaited. In the test that follows, where no headers come, send itself
    // reports the time-out.
    ASSERT_EQ(request.send(), Status::Ok);
    std::string body;
    EXPECT_EQ(readBody(request, body), Status::TimedOut);
}

TEST_F(HttpRequestTest, ServerThatNeverAnswersTimesOutWhetherSentHeadersAreKeptOrNot)
{
    // A listener that never accepts: the connection is made and the request sent, but no
    // answer ever comes. Without its sent headers kept, a request counts its sending as
    // traffic in another way; the receive time-out must end the wait either way.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, so the system picks a free one; getsockname then writes the
    // chosen port back into the same structure for the Connection below.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    // The kernel completes incoming connections into this backlog without an accept. A backlog of
    // 4 leaves room for the two requests the loop makes.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    SessionSettings settings;
    settings.receiveTimeout = std::chrono::milliseconds(200);
    const Connection silent(openSession(settings), Scheme::Http, "127.0.0.1", ntohs(address.sin_port));
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        // Set before open, and still in force for the fetch that follows on the same object, which
        // is what the last check of the round looks at.
        request.keepSentHeaders(keep);
        ASSERT_EQ(request.open(silent, "GET", "/"), Status::Ok);
        EXPECT_EQ(request.send(), Status::TimedOut);
        // The same object goes on to a server that answers.
        std::string body;
        EXPECT_EQ(fetch("GET", "/text", body), Status::Ok);
        EXPECT_EQ(body, "hello world");
        // The request line must be found in the sent headers when they are kept and must be absent
        // when they are not, so one comparison with keep covers both rounds.
        EXPECT_EQ(request.sentHeadersForTrace().find("GET /text HTTP/1.1") != std::string::npos, keep);
    }
    ::close(listener);
}

TEST_F(HttpRequestTest, CookiesAreExposedButNeverKeptOrTraced)
{
    std::string body;
    ASSERT_EQ(fetch("GET", "/cookie", body), Status::Ok);
    std::string first, second, none;
    // The last argument picks one of several headers with the same name, counting from 0. The peer
    // sends two cookies, so index 2 is past the end and reports HeaderNotFound.
    EXPECT_EQ(request.header("Set-Cookie", first, 0), Status::Ok);
    EXPECT_EQ(request.header("Set-Cookie", second, 1), Status::Ok);
    EXPECT_EQ(request.header("Set-Cookie", none, 2), Status::HeaderNotFound);
    EXPECT_EQ(first, "session=abc123; Path=/");
    EXPECT_EQ(second, "theme=dark; Path=/");
    // The caller's view keeps the cookie text whole. Redaction applies to the copy meant for the
    // trace, which keeps the header's name so that a reader can still see a cookie was set.
    EXPECT_NE(request.rawHeaders().find("abc123"), std::string::npos);

    const std::string traced = request.receivedHeadersForTrace();
    EXPECT_EQ(traced.find("abc123"), std::string::npos) << traced;
    EXPECT_NE(traced.find("Set-Cookie: [redacted]\r\n"), std::string::npos) << traced;

    ASSERT_EQ(fetch("GET", "/text", body), Status::Ok);
    // Index 1 is the second request of this test. It runs on the same object and session that
    // received the cookies, so a cookie store in either would show up here.
    EXPECT_FALSE(peer.requests().at(1).hasHeader("Cookie"));
}

TEST_F(HttpRequestTest, ErrorStatusesAreAnsweredNotFailed)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {{401, "Unauthorized"}, {404, "Not Found"}, {500, "Internal Server Error"}};
    for (const auto& c : cases) {
        std::string body;
        // Ok means that an answer arrived and its body was read. A 404 or 500 is therefore not an
        // error of the request, and callers have to look at statusCode to tell.
        ASSERT_EQ(fetch("GET", "/status/" + std::to_string(c.code), body), Status::Ok);
        EXPECT_EQ(request.statusCode(), c.code);
        EXPECT_EQ(request.statusText(), c.text);
        EXPECT_EQ(body, "status body");
    }
}

TEST_F(HttpRequestTest, ClosedPortCannotConnect)
{
    const Connection nowhere(session, Scheme::Http, "127.0.0.1", loopback::closedPort());
    // Opening succeeds although nobody listens on the port: open makes no connection, so an
    // unreachable server is first reported by send.
    ASSERT_EQ(request.open(nowhere, "GET", "/"), Status::Ok);
    EXPECT_EQ(request.send(), Status::CannotConnect);
    EXPECT_FALSE(request.errorText().empty());
    // With no answer there is no status code, and 0 stands for that.
    EXPECT_EQ(request.statusCode(), 0);
}

TEST_F(HttpRequestTest, SuccessiveRequestsReuseOneConnection)
{
    for (HttpVersion version : {HttpVersion::Http11, HttpVersion::Http10}) {
        // A new server for each version starts its counts at zero, so three requests and one
        // connection can be checked exactly.
        loopback::HttpPeer server;
        const Connection target(session, Scheme::Http, "127.0.0.1", server.port());
        HttpRequest worker;
        for (const char* path : {"/text", "/redirect", "/text"}) {
            ASSERT_EQ(worker.open(target, "GET", path, version), Status::Ok);
            ASSERT_EQ(worker.send(), Status::Ok);
            std::string body;
            // Reading to the end is part of the reuse: a connection can carry the next request
            // once the current answer has been taken off it completely.
            ASSERT_EQ(readBody(worker, body), Status::Ok);
        }
        EXPECT_EQ(server.requests().size(), 3u);
        // Under HTTP/1.0 a connection closes after the answer unless the client asks otherwise,
        // hence the Keep-Alive line expected below. HTTP/1.1 keeps connections open by default and
        // needs no such line.
        EXPECT_EQ(server.connectionCount(), 1u);
        for (const auto& sent : server.requests())
            EXPECT_EQ(sent.header("Connection"), version == HttpVersion::Http10 ? "Keep-Alive" : "");
    }

    // One object switching between versions asks for keep-alive only in HTTP/1.0.
    for (HttpVersion version : {HttpVersion::Http10, HttpVersion::Http11, HttpVersion::Http10}) {
        std::string body;
        ASSERT_EQ(fetch("GET", "/text", body, version), Status::Ok);
    }
    const auto sent = peer.requests();
    // The loop above talked to servers of its own, so the fixture's peer has seen exactly these
    // three requests, in the order they were sent.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("Connection"), "Keep-Alive");
    EXPECT_EQ(sent[1].header("Connection"), "");
    EXPECT_EQ(sent[2].header("Connection"), "Keep-Alive");
}

// A worker that traces no headers keeps its handle set up between plain requests; whatever
// came before, each request goes out as asked, with nothing of an earlier one.
TEST_F(HttpRequestTest, RequestsInAnyOrderGoOutAsAskedOnAKeptHandle)
{
    HttpRequest worker;
    worker.keepSentHeaders(false);
    const Connection withUser(session, Scheme::Http, "127.0.0.1", peer.port(), "user", "secret");
    const struct {
        const char* method;
        const char* target;
        // Also decides whether credentials are expected: the step through withUser must carry an
        // Authorization line, and the steps through connection must not.
        const Connection* via;
        std::string sent;      // the body sent
        std::string answer;    // the body expected
        // Checked for routed steps. The DELETE step leaves 0 here because it skips that check.
        int status;
        bool abandon = false;  // the body is left unread after its first piece
        bool routed = true;    // false: the peer answers without recording the request
    } steps[] = {
        {"GET", "/text", &connection, "", "hello world", 200},
        {"HEAD", "/text", &connection, "", "", 200},
        {"GET", "/text", &connection, "", "hello world", 200},
        {"GET", "/status/404", &connection, "", "", 404},
        {"POST", "/echo", &connection, "a=1", "a=1", 200},
        {"GET", "/text", &connection, "", "hello world", 200},
        {"DELETE", "/text", &connection, "", "", 0, false, false},
        {"GET", "/text", &connection, "", "hello world", 200},
        {"GET", "/endless", &connection, "", "", 200, true},
        {"HEAD", "/text", &connection, "", "", 200},
        {"GET", "/auth", &withUser, "", "welcome", 200},
        {"GET", "/auth", &connection, "", "", 401},
        {"GET", "/text", &connection, "", "hello world", 200},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.method) + " " + step.target);
        const std::size_t before = peer.requests().size();
        ASSERT_EQ(worker.open(*step.via, step.method, step.target), Status::Ok);
        ASSERT_EQ(worker.send({}, step.sent), Status::Ok);
        if (!step.routed) {
            // This answer adds nothing to the record, so the unchanged count confirms the step's
            // routed flag. Its body is still read to the end, and the GET after it shows that the
            // DELETE method does not stick.
            EXPECT_EQ(peer.requests().size(), before);
            std::string body;
            ASSERT_EQ(readBody(worker, body), Status::Ok);
            continue;
        }
        EXPECT_EQ(worker.statusCode(), step.status);
        // The last request the server saw is this step's (a challenge answered comes after
        // the one it answered).
        ASSERT_GT(peer.requests().size(), before);
        const auto seen = peer.requests().back();
        EXPECT_EQ(seen.method, step.method);
        EXPECT_EQ(seen.target, step.target);
        EXPECT_EQ(seen.body, step.sent);
        // The step after the login asks for the same target without a user and must get 401, so
        // credentials left on the kept handle would show both here and in the status.
        EXPECT_EQ(seen.hasHeader("Authorization"), step.via == &withUser);
        if (step.abandon) {
            // Takes at most 16 bytes of the endless body and moves on. The HEAD that follows is
            // then opened while this answer is still unfinished, and must neither hang nor receive
            // its remains.
            char piece[16];
            std::size_t got = 0;
            ASSERT_EQ(worker.read(piece, sizeof piece, got), Status::Ok);
            continue;
        }
        std::string body;
        ASSERT_EQ(readBody(worker, body), Status::Ok);
        // For the 401 and 404 steps the body is read but not compared; their answer fields are
        // empty although the peer may send some text.
        if (step.status == 200) {
            EXPECT_EQ(body, step.answer);
        }
    }
}

// A kept handle is given the path and query of a request to the origin of the one before
// alone; every target still goes out as a handle set up afresh sends it, whatever libcurl
// makes of it (dot segments, fragments, empty queries), also after a turn to another origin.
TEST_F(HttpRequestTest, KeptHandleSendsEachTargetAsAFreshOneDoes)
{
    const auto anyPath = [](httplib::Server& server, loopback::HttpPeer& self) {
        // Recorded whether the peer routes the target or not.
        server.set_pre_routing_handler([&self](const httplib::Request& req, httplib::Response&) {
            self.record(req);
            // Unhandled lets the routing go on after the recording, so the request still reaches
            // the catch-all below and gets its answer.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    };
    loopback::HttpPeer first(anyPath), second(anyPath);
    const Connection toFirst(session, Scheme::Http, "127.0.0.1", first.port());
    const Connection toSecond(session, Scheme::Http, "127.0.0.1", second.port());
    // Both objects live through all the steps and differ in one setting: kept does not keep its
    // sent headers, which lets it hold on to its handle, while fresh stays with the default.
    HttpRequest kept, fresh;
    kept.keepSentHeaders(false);
    const struct {
        const Connection* via;
        const char* target;
    } steps[] = {
        {&toFirst, "/a.html"},      {&toFirst, "/dir/b.html?x=1"},  {&toSecond, "/c%20d.html"},
        {&toSecond, "/e?q=a&c=/d"}, {&toFirst, "/f/./g/../h.html"}, {&toFirst, "/i.html#part"},
        {&toFirst, "/j.html?"},     {&toFirst, "/k l?m n"},         {&toSecond, "//twice/x"},
        {&toSecond, "/l.html"},     {&toFirst, "/.."},              {&toFirst, "/m.html"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.target);
        std::string targets[2];
        for (HttpRequest* worker : {&fresh, &kept}) {
            // Hides the fixture's peer on purpose; the fixture's own server takes no part in this
            // test.
            const loopback::HttpPeer& peer = step.via == &toFirst ? first : second;
            const std::size_t before = peer.requests().size();
            ASSERT_EQ(worker->open(*step.via, "GET", step.target), Status::Ok);
            ASSERT_EQ(worker->send(), Status::Ok);
            std::string body;
            ASSERT_EQ(readBody(*worker, body), Status::Ok);
            ASSERT_EQ(peer.requests().size(), before + 1);
            // The comparison serves as an index: false puts the target sent by fresh in slot 0,
            // and true puts the one sent by kept in slot 1.
            targets[worker == &kept] = peer.requests().back().target;
        }
        EXPECT_EQ(targets[1], targets[0]);
    }
}

TEST_F(HttpRequestTest, ServerCredentialsAnswerTheChallengeAndAreNotTraced)
{
    std::string body;
    // Without credentials the challenge is handed to the caller as an ordinary answer, with its
    // WWW-Authenticate header readable.
    ASSERT_EQ(fetch("GET", "/auth", body), Status::Ok);
    EXPECT_EQ(request.statusCode(), 401);
    std::string challenge;
    EXPECT_EQ(request.header("WWW-Authenticate", challenge), Status::Ok);
    EXPECT_EQ(challenge, "Basic realm=\"test\"");

    const Connection withUser(session, Scheme::Http, "127.0.0.1", peer.port(), "user", "secret");
    // The credentials belong to the Connection, so the same request object, just refused, gets
    // through once it is opened on a connection that has them.
    ASSERT_EQ(request.open(withUser, "GET", "/auth"), Status::Ok);
    ASSERT_EQ(request.send(), Status::Ok);
    body.clear();
    ASSERT_EQ(readBody(request, body), Status::Ok);
    EXPECT_EQ(request.statusCode(), 200);
    EXPECT_EQ(body, "welcome");
    const std::string traced = request.sentHeadersForTrace();
    EXPECT_NE(traced.find("Authorization: [redacted]"), std::string::npos) << traced;
    // Basic authentication sends user and password merely base64 encoded, which anyone can turn
    // back, so the encoded form must stay out of the trace as well.
    EXPECT_EQ(traced.find(loopback::base64("user:secret")), std::string::npos) << traced;

    const Connection wrongUser(session, Scheme::Http, "127.0.0.1", peer.port(), "user", "guess");
    ASSERT_EQ(request.open(wrongUser, "GET", "/auth"), Status::Ok);
    ASSERT_EQ(request.send(), Status::Ok);
    // A wrong password ends with the 401 as the answer: send returns Ok and does not go on
    // answering the challenge without end.
    EXPECT_EQ(request.statusCode(), 401);
}

TEST_F(HttpRequestTest, TargetIsEncodedOrRefused)
{
    std::string body;
    ASSERT_EQ(fetch("GET", "/text?q=a b\xC3\xA9", body), Status::Ok);
    // The space becomes %20 and the two UTF-8 bytes C3 A9 become %C3%A9, byte by byte, while the
    // question mark and equals sign keep their meaning and pass unchanged.
    EXPECT_EQ(peer.requests().at(0).target, "/text?q=a%20b%C3%A9");

    // A line break in the target would end the request line and start a header line of its own, so
    // open refuses it. A target without its leading slash and a method containing a space are
    // refused at the same point.
    EXPECT_EQ(request.open(connection, "GET", "/text\r\nX-Injected: 1"), Status::InvalidArgument);
    EXPECT_EQ(request.open(connection, "GET", "text"), Status::InvalidArgument);
    EXPECT_EQ(request.open(connection, "GE T", "/text"), Status::InvalidArgument);
    ASSERT_EQ(request.open(connection, "GET", "/text"), Status::Ok);
    EXPECT_EQ(request.send("X-No-Colon\r\n"), Status::InvalidArgument);
    // The refused calls must not reach the server: the one request on record is the fetch at the
    // top of this test.
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST_F(HttpRequestTest, OperationsOutOfOrderAreRefused)
{
    char buffer[8];
    std::size_t got = 0;
    EXPECT_EQ(request.read(buffer, sizeof buffer, got), Status::InvalidState);
    EXPECT_EQ(request.send(), Status::InvalidState);
    const Connection ftp(session, Scheme::Ftp, "127.0.0.1", peer.port());
    // A Connection with the Ftp scheme can be built; it is open that turns it down, before
    // anything is sent.
    EXPECT_EQ(request.open(ftp, "GET", "/"), Status::UnsupportedScheme);
    ASSERT_EQ(request.open(connection, "GET", "/text"), Status::Ok);
    ASSERT_EQ(request.send(), Status::Ok);
    // One open allows one send. Repeating a request takes another open, even to the same target.
    EXPECT_EQ(request.send(), Status::InvalidState);
    request.close();
    EXPECT_EQ(request.read(buffer, sizeof buffer, got), Status::InvalidState) << "a closed request has no body";
}

// A server that answers each request with keep-alive headers (or the given raw answer) and
// then hangs up, so that the client's idle connection is dead when its next request comes.
// A listening socket on a free loopback port (port receives it).
int listenOnLoopback(std::uint16_t& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The conditions run left to right and stop at the first failure, so bind is not tried on an
    // invalid descriptor. getsockname comes last because the port is chosen by bind, which was
    // given port 0.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        // Throws because the servers call this from their member initialisers, where no status can
        // be returned. Their threads start later, in the constructor body, so none is running yet.
        throw std::runtime_error("a loopback test server could not listen");
    }
    port = ntohs(address.sin_port);
    return listener;
}

// Serves a fixed number of connections one after another from a single thread. It reads up to the
// blank line that ends the request headers, writes the same prepared answer whatever was asked,
// and closes. The default answer promises keep-alive, so a client has reason to keep a connection
// that is already gone.
class HangingUpServer {
public:
    explicit HangingUpServer(int answers,
                             std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok")
        : m_listener(listenOnLoopback(m_port))
    {
        m_thread = std::thread([this, answers, answer = std::move(answer)] {
            for (int i = 0; i < answers; ++i) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                // The accept fails once the destructor shuts the listener down, which ends the
                // thread even when fewer clients came than answers were planned.
                if (client < 0)
                    return;
                std::string request;
                char buffer[1024];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t got = ::read(client, buffer, sizeof buffer);
                    // Leaves just the reading loop: a client that hangs up early still uses up one
                    // of the planned answers.
                    if (got <= 0)
                        break;
                    request.append(buffer, static_cast<std::size_t>(got));
                }
                [[maybe_unused]] const ssize_t sent = ::write(client, answer.data(), answer.size());
                ::close(client);
            }
        });
    }
    ~HangingUpServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        // The shutdown before this wakes a thread waiting in accept; without it the join could
        // wait forever. The descriptor is closed after the join, so its number cannot be given to
        // another file while the thread may still use it.
        m_thread.join();
        ::close(m_listener);
    }
    std::uint16_t port() const { return m_port; }

private:
    // Must stay declared before m_listener. Members are initialised in this order, so the zero is
    // set first and listenOnLoopback then stores the real port; the other way round the zero would
    // overwrite it.
    std::uint16_t m_port = 0;
    int m_listener;
    std::thread m_thread;
};

TEST_F(HttpRequestTest, ConnectionClosedWhileIdleIsReplaced)
{
    // Every request after the first finds its kept connection closed and opens another.
    HangingUpServer server(3);
    const Connection target(session, Scheme::Http, "127.0.0.1", server.port());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(request.open(target, "GET", "/"), Status::Ok);
        ASSERT_EQ(request.send(), Status::Ok);
        std::string body;
        ASSERT_EQ(readBody(request, body), Status::Ok);
        EXPECT_EQ(request.statusCode(), 200);
        EXPECT_EQ(body, "ok");
        // Give the hang-up time to arrive, so the next request meets a dead connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Reads the rest of the body with readAppend, at most capacity bytes a call: each call must
// grow the body by what it says it received, and a failed one by nothing.
Status readBodyAppending(HttpRequest& request, std::string& body, std::size_t capacity)
{
    for (;;) {
        const std::size_t before = body.size();
        // Starts at 1 so that a failing call which forgets to store a count is caught by the check
        // for 0 below.
        std::size_t got = 1;
        const Status status = request.readAppend(body, capacity, got);
        if (status != Status::Ok) {
            EXPECT_EQ(body.size(), before) << "a failed read appends nothing";
            EXPECT_EQ(got, 0u);
            return status;
        }
        EXPECT_EQ(body.size(), before + got);
        EXPECT_LE(got, capacity);
        if (got == 0)
            return status;
    }
}

TEST_F(HttpRequestTest, BodyAppendedToTheDocumentIsTheBodyReadInPieces)
{
    std::string large(3 << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: ";
    struct Case {
        const char* what;
        std::string answer;
        // The status of the final read. The last row promises 2000000 bytes and hangs up after
        // 700000, which must end as ConnectionReset and not pass for a complete body.
        Status end;
        std::string body;  // all of it: what the pieces of read() give
    };
    const Case cases[] = {
        {"a short body", head + "2\r\n\r\nok", Status::Ok, "ok"},
        {"an empty body", head + "0\r\n\r\n", Status::Ok, ""},
        {"a body of 3 MiB", head + std::to_string(large.size()) + "\r\n\r\n" + large, Status::Ok, large},
        {"a body cut short", head + "2000000\r\n\r\n" + large.substr(0, 700000), Status::ConnectionReset,
         large.substr(0, 700000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A small piece, a larger one and the highest value size_t can hold, which in effect puts
        // no limit on a call to readAppend.
        for (const std::size_t capacity : {std::size_t(1000), std::size_t(65536), std::size_t(-1)}) {
            SCOPED_TRACE(capacity);
            // Both ways of reading, on a server each: the appended body is the body read. An
            // empty document takes what arrived before the read over whole; one that holds
            // text already gets it appended.
            for (const bool appending : {false, true}) {
                for (const std::string kept : {"", "kept:"}) {
                    SCOPED_TRACE(kept);
                    // A new server for each combination, with one answer to give, so nothing from
                    // the round before can be read by mistake.
                    HangingUpServer server(1, c.answer);
                    const Connection target(session, Scheme::Http, "127.0.0.1", server.port());
                    ASSERT_EQ(request.open(target, "GET", "/"), Status::Ok);
                    ASSERT_EQ(request.send(), Status::Ok);
                    std::string body = kept;
                    // readBody allocates a buffer of the size it is given, so the largest capacity
                    // is cut to 1 MiB for it. readAppend takes the capacity as a mere limit and
                    // gets it unchanged.
                    const Status status = appending ? readBodyAppending(request, body, capacity)
                                                    : readBody(request, body, std::min<std::size_t>(capacity, 1 << 20));
                    EXPECT_EQ(status, c.end);
                    if (c.end == Status::Ok) {
                        // Compares inside EXPECT_TRUE so that a failure prints the size reached
                        // and not two strings of 3 MiB.
                        EXPECT_TRUE(body == kept + c.body) << body.size();
                    } else {
                        // What arrived before the cut is handed out first, whichever way.
                        ASSERT_GE(body.size(), kept.size());
                        // How much of the body gets through before the cut is not fixed, so the
                        // test accepts any length up to what was sent and requires those bytes to
                        // be a true beginning of the body, after the text that was there before.
                        EXPECT_LE(body.size(), kept.size() + c.body.size());
                        EXPECT_TRUE(body.starts_with(kept));
                        EXPECT_TRUE(c.body.compare(0, body.size() - kept.size(), body, kept.size()) == 0);
                    }
                    request.close();
                }
            }
        }
    }
}

TEST_F(HttpRequestTest, InterimBlockIsSkippedAndFoldedLinesAreJoined)
{
    HangingUpServer server(1, "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
                              "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Folded: first\r\n  second\r\n\tthird\r\n"
                              "Set-Cookie: id=s3cret\r\nX-Empty:\r\n\r\nok");
    const Connection target(session, Scheme::Http, "127.0.0.1", server.port());
    ASSERT_EQ(request.open(target, "GET", "/"), Status::Ok);
    ASSERT_EQ(request.send(), Status::Ok);
    std::string body;
    ASSERT_EQ(readBody(request, body), Status::Ok);
    EXPECT_EQ(body, "ok");
    EXPECT_EQ(request.statusCode(), 200);
    EXPECT_EQ(request.lastResponseText(), "HTTP/1.1 200 OK");
    // Filled beforehand so that a lookup which leaves the output alone cannot pass for one that
    // sets it.
    std::string value = "stale";
    EXPECT_EQ(request.header("X-Folded", value), Status::Ok);
    // The two continuation lines start with two spaces and with a tab; either kind of indent is
    // replaced by one space in the joined value.
    EXPECT_EQ(value, "first second third");
    EXPECT_EQ(request.header("X-Empty", value), Status::Ok);
    EXPECT_EQ(value, "");
    // The 100 Continue block is followed by the real answer, and its headers must not be mixed
    // into that answer's.
    EXPECT_EQ(request.header("X-Interim", value), Status::HeaderNotFound);
    EXPECT_EQ(value, "");
    // The raw text starts at the final status line, shows the folded header already joined on one
    // line, and stops after the last header without the blank line that follows it on the wire.
    const std::string raw = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Folded: first second third\r\n"
                            "Set-Cookie: id=s3cret\r\nX-Empty:\r\n";
    EXPECT_EQ(request.rawHeaders(), raw);
    EXPECT_EQ(request.receivedHeadersForTrace(),
              "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Folded: first second third\r\n"
              "Set-Cookie: [redacted]\r\nX-Empty:\r\n");
}

// A worker's request object outlives the scan whose session it served: opened for the next
// scan's session it leaves the old share handle before the old session goes (the share's
// lock functions live in the session; sanitizer builds saw them called after it was freed).
TEST_F(HttpRequestTest, ARequestKeptAcrossSessionsLeavesTheOldOneBeforeItGoes)
{
    HttpRequest worker;
    for (int scan = 0; scan < 3; ++scan) {
        auto own = openSession();
        {
            // The Connection was given the session too, so it sits in a block of its own and is
            // gone before own is reset; otherwise it might be what keeps the session alive.
            const Connection target(own, Scheme::Http, "127.0.0.1", peer.port());
            ASSERT_EQ(worker.open(target, "GET", "/text", HttpVersion::Http11), Status::Ok);
            ASSERT_EQ(worker.send(), Status::Ok);
            std::string body;
            ASSERT_EQ(readBody(worker, body), Status::Ok);
            EXPECT_EQ(body, "hello world");
        }
        own.reset();  // the request holds the last reference now
    }
    std::string body;
    // Moves the request to the fixture's session, so the third and last of the short-lived
    // sessions is also left by an open and not by the destructor alone.
    ASSERT_EQ(worker.open(connection, "GET", "/text", HttpVersion::Http11), Status::Ok);
    ASSERT_EQ(worker.send(), Status::Ok);
    ASSERT_EQ(readBody(worker, body), Status::Ok);
    EXPECT_EQ(body, "hello world");
}

TEST_F(HttpRequestTest, WorkersOnSeveralThreadsShareOneSession)
{
    std::vector<std::thread> workers;
    // Each thread counts in its own element, and separate int elements may be written at the same
    // time without a lock. The vector must not change size while the threads run, so it gets its
    // four elements here.
    std::vector<int> okCount(4, 0);
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([this, w, &okCount] {
            // The session and the connection are shared between the threads, but each has its own
            // request object, which holds the state of one exchange at a time.
            HttpRequest own;
            for (int i = 0; i < 5; ++i) {
                std::string body;
                if (own.open(connection, "GET", "/text") == Status::Ok && own.send() == Status::Ok &&
                    readBody(own, body) == Status::Ok && body == "hello world")
                    ++okCount[static_cast<std::size_t>(w)];
            }
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(okCount, std::vector<int>(4, 5));
    // Twenty requests over four connections: each worker goes on using a connection through its
    // five rounds, although all of them share one session.
    EXPECT_EQ(peer.connectionCount(), 4u);
}

// In a fresh process (the death-test child), sessions opened on several threads while the
// library is still being prepared on another thread wait for it and then fetch.
// Keeps the bytes of every request it receives (head and body) and answers each with a
// short body, keeping its connections open.
class RecordingServer {
public:
    RecordingServer() : m_listener(listenOnLoopback(m_port))
    {
        m_acceptor = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0)
                    return;
                // Covers both lists. The new thread may start at once, but it takes this lock only
                // to store a request, so it does not need it to begin reading.
                std::lock_guard lock(m_lock);
                m_clients.push_back(client);
                m_serving.emplace_back([this, client] { serve(client); });
            }
        });
    }
    ~RecordingServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        // After this join the lists of clients and threads no longer grow, so the rest of the
        // destructor can walk them without the lock. Shutting the clients down makes their waiting
        // reads return, which lets the serving threads finish; the descriptors are closed after
        // that.
        m_acceptor.join();
        for (const int client : m_clients)
            ::shutdown(client, SHUT_RDWR);
        for (std::thread& thread : m_serving)
            thread.join();
        for (const int client : m_clients)
            ::close(client);
        ::close(m_listener);
    }
    std::uint16_t port() const { return m_port; }
    std::vector<std::string> requests() const
    {
        // Hands out a copy made under the lock, so a test can look through it while the serving
        // threads go on recording.
        std::lock_guard lock(m_lock);
        return m_requests;
    }

private:
    void serve(int client)
    {
        // Holds the bytes received but not yet made into a request. One read may bring part of a
        // request or run into the next, so the loop looks here first and reads more when no whole
        // request is present.
        std::string pending;
        char buffer[1024];
        for (;;) {
            std::size_t headEnd = pending.find("\r\n\r\n");
            std::size_t length = 0;
            if (headEnd != std::string::npos) {
                const std::size_t field = pending.find("Content-Length: ");
                // The position is checked so that a match in the body is not taken for the header.
                // The number starts 16 characters on, after the name, colon and space, and stoul
                // stops at the line break: "Content-Length: 3" gives 3. Without the field the body
                // counts as empty.
                if (field != std::string::npos && field < headEnd)
                    length = std::stoul(pending.substr(field + 16));
            }
            if (headEnd != std::string::npos && pending.size() >= headEnd + 4 + length) {
                {
                    std::lock_guard lock(m_lock);
                    // Stored before the answer is written, so a client that has its answer can
                    // count on finding its request in the list.
                    m_requests.push_back(pending.substr(0, headEnd + 4 + length));
                }
                // Removes just the request handled; whatever follows it stays as the beginning of
                // the next one.
                pending.erase(0, headEnd + 4 + length);
                const std::string_view answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
                if (::write(client, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
                    return;
                continue;
            }
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                return;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Declared ahead of m_listener because its zero has to be set before listenOnLoopback stores
    // the real port in it.
    std::uint16_t m_port = 0;
    int m_listener;
    std::thread m_acceptor;
    // Mutable so that the const method requests can lock it. It may stand after m_acceptor because
    // the thread is started in the constructor body, when all the members exist.
    mutable std::mutex m_lock;
    std::vector<int> m_clients;
    std::vector<std::thread> m_serving;
    std::vector<std::string> m_requests;
};

TEST(HttpRequestWire, RequestBytesKeepTheirLinesAndOrder)
{
    // The user agent and Accept lines come right after Host, before the caller's lines,
    // whether or not the caller names either of them, on a fresh handle and on a kept one.
    RecordingServer server;
    SessionSettings settings;
    settings.userAgent = "Agent/1.0 (test)";
    // The user agent is a setting of the session, so the rows with and without one need two
    // sessions.
    const auto withAgent = openSession(settings);
    const auto withoutAgent = openSession();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const struct {
        bool agent;
        const char* method;
        HttpVersion version;
        // A caller's line takes the place of the default of the same name, in whatever case it is
        // written: "user-agent: Mine/2" drops the session's agent and appears among the caller's
        // lines. A name with nothing after the colon, as in "User-Agent:", removes the default and
        // is not sent itself.
        std::string headers;
        std::string body;
        std::string expected;  // after the request line and the Host line
    } cases[] = {
        {true, "GET", HttpVersion::Http10, "",
         "", "User-Agent: Agent/1.0 (test)\r\nAccept: */*\r\nConnection: Keep-Alive\r\n\r\n"},
        {true, "GET", HttpVersion::Http11, "X-One: 1\r\nX-Two: 2\r\n",
         "", "User-Agent: Agent/1.0 (test)\r\nAccept: */*\r\nX-One: 1\r\nX-Two: 2\r\n\r\n"},
        {true, "HEAD", HttpVersion::Http11, "Accept: text/html\r\n",
         "", "User-Agent: Agent/1.0 (test)\r\nAccept: text/html\r\n\r\n"},
        {true, "GET", HttpVersion::Http11, "user-agent: Mine/2\r\nX-One: 1\r\n",
         "", "Accept: */*\r\nuser-agent: Mine/2\r\nX-One: 1\r\n\r\n"},
        {true, "GET", HttpVersion::Http11, "User-Agent:\r\n", "", "Accept: */*\r\n\r\n"},
        {true, "POST", HttpVersion::Http11, "Content-Type: application/x-www-form-urlencoded\r\n", "a=1",
         "User-Agent: Agent/1.0 (test)\r\nAccept: */*\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 3\r\n\r\na=1"},
        {false, "GET", HttpVersion::Http10, "X-One: 1\r\n",
         "", "Accept: */*\r\nX-One: 1\r\nConnection: Keep-Alive\r\n\r\n"},
        {true, "GET", HttpVersion::Http11, "", "", "User-Agent: Agent/1.0 (test)\r\nAccept: */*\r\n\r\n"},
    };
    HttpRequest kept;
    kept.keepSentHeaders(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        const Connection connection(c.agent ? withAgent : withoutAgent, Scheme::Http, "127.0.0.1", server.port());
        // Built anew for each row, so it has no history, while kept has been through all the rows
        // before. Both must produce the same bytes.
        HttpRequest fresh;
        for (HttpRequest* request : {&fresh, &kept}) {
            const std::size_t before = server.requests().size();
            ASSERT_EQ(request->open(connection, c.method, "/page", c.version), Status::Ok);
            ASSERT_EQ(request->send(c.headers, c.body), Status::Ok);
            if (std::string_view(c.method) != "HEAD") {
                std::string body;
                ASSERT_EQ(readBody(*request, body), Status::Ok);
            }
            const auto received = server.requests();
            ASSERT_EQ(received.size(), before + 1);
            const std::string line = std::string(c.method) + " /page HTTP/" +
                                     (c.version == HttpVersion::Http10 ? "1.0" : "1.1") + "\r\n";
            // Compares the request from its first byte to its last, so an extra line, a changed
            // order or a different letter case fails, where a lookup by header name would miss it.
            EXPECT_EQ(received.back(), line + host + c.expected);
        }
    }
}

TEST(SessionPreparation, SessionsOpenedWhileTheLibraryIsPreparedFetch)
{
    // In this style GoogleTest starts the test program again for the child and runs this test
    // there, instead of continuing a fork of the present process. The child therefore does not
    // inherit a libcurl that earlier tests have already set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    loopback::HttpPeer peer;
    // The statement runs in the child and reports through its exit code: 0 when all four workers
    // fetched the text, 1 otherwise. std::_Exit ends the process on the spot, without running
    // destructors, so the thread doing the preparation is not joined on the way out.
    EXPECT_EXIT(
        {
            const std::jthread preparing = Session::prepareInBackground();
            std::atomic<int> fetched{0};
            {
                std::vector<std::jthread> workers;
                for (int w = 0; w < 4; ++w) {
                    // Everything a worker needs is local to it except the peer and the atomic
                    // counter. The vector of jthreads joins them at the end of its block, so the
                    // count is final when the exit code is worked out.
                    workers.emplace_back([&] {
                        std::shared_ptr<Session> session;
                        if (Session::open(SessionSettings{}, session) != Status::Ok)
                            return;
                        Connection connection{session, Scheme::Http, "127.0.0.1", peer.port()};
                        HttpRequest request;
                        std::string body;
                        if (request.open(connection, "GET", "/text") == Status::Ok && request.send() == Status::Ok &&
                            readBody(request, body) == Status::Ok && body == "hello world")
                            ++fetched;
                    });
                }
            }
            std::_Exit(fetched == 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
