// Sites that work against the scan: servers that ask for passwords, trickle their answers or
// never end them, and folders whose symbolic links loop or lead out of the site. Each is
// crawled by the command-line scan's session against a loopback server of the test's own
// or a folder; the scan ends, stays small and says what went wrong.

#include "ScanTestSupport.h"

#include "LinkGraph.h"
#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace scantest;
using Clock = std::chrono::steady_clock;

// Each link serves as both the address and the visible text and goes in unescaped, so callers pass
// paths free of quotes and markup. An empty list gives a valid page with no links, which the tests
// use for leaf pages.
std::string linksPage(const std::vector<std::string>& links)
{
    std::string html = "<html><head><title>t</title></head><body>\n";
    for (const std::string& link : links)
        html += "<a href=\"" + link + "\">" + link + "</a>\n";
    return html + "</body></html>\n";
}

// Compares the whole address, so the caller must spell it as the scan reports it. The pointer
// leads into findings and lives no longer than they do. Null means the address was not reported
// broken, which some tests assert.
const ScanFindings::BrokenLink* brokenOf(const ScanFindings& findings, const std::string& url)
{
    for (const auto& broken : findings.brokenLinks) {
        if (broken.url == url)
            return &broken;
    }
    return nullptr;
}

// An address without a warning gives an empty string, so a table of cases can write "" for "no
// warning expected" and compare directly.
std::string warningOf(const ScanFindings& findings, const std::string& url)
{
    for (const auto& [address, warning] : findings.warnings) {
        if (address == url)
            return warning;
    }
    return {};
}

// The resident memory of this process in KiB, from /proc.
long residentKiB()
{
    // The wanted line looks like "VmRSS:     5120 kB". Dropping its first six characters leaves
    // the padded number, and stol skips the leading blanks and stops at the unit, giving 5120.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Sets a number of the machine's internet settings for the scans of the test.
void setInternetSetting(const std::string& name, std::uint32_t value)
{
    // The function returns void because ASSERT_EQ needs that. A failed assertion marks the test as
    // failed but returns from this helper, not from the test that called it.
    std::unique_ptr<platform::registry::Key> key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                              "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings",
                                              platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    ASSERT_EQ(key->writeDword(name, value), platform::registry::Status::Ok);
}

// A server whose /index.html links to /slow.html, which sends its body a few bytes at a time,
// bytesPerSecond a second, and never ends it while the peer runs.
std::unique_ptr<loopback::HttpPeer> tricklingServer(int bytesPerSecond)
{
    // The handlers run long after this function has returned, so they copy bytesPerSecond. They
    // hold the peer by reference, since it owns the server that calls them.
    return std::make_unique<loopback::HttpPeer>([bytesPerSecond](httplib::Server& server, loopback::HttpPeer& peer) {
        server.Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(linksPage({"/slow.html", "/fine.html"}), "text/html");
        });
        server.Get("/fine.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(linksPage({}), "text/html");
        });
        server.Get("/slow.html", [&peer, bytesPerSecond](const httplib::Request& request, httplib::Response& res) {
            // This is the one handler here that records its requests. The stop test polls the hits
            // of this path to learn that a worker has really begun the slow read.
            peer.record(request);
            res.set_chunked_content_provider("text/html", [&peer, bytesPerSecond](std::size_t, httplib::DataSink& sink) {
                // Returning false ends the endless body. Without this check the server's thread
                // would keep writing to a client that still listens, and the peer could not shut
                // down.
                if (peer.stopping())
                    return false;
                // Whole-number division gives the pause between bytes: a rate of 1 sleeps 1000 ms
                // and a rate of 20 sleeps 50 ms. The rate must be at least 1, and above 1000 the
                // pause becomes zero.
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / bytesPerSecond));
                // The body is an unbroken run of "<", so no tag or link ever completes. Passing on
                // the result of the write lets a client that hung up end the response as well.
                return sink.write("<", 1);
            });
        });
    });
}

// A server on 127.0.0.1 that reads each request's head and answers /index.html with a page
// linking to /page.html and every other request with the same bytes, whatever they are,
// then closes the connection.
class RawAnswerPeer {
public:
    // The socket is bound and listening before the constructor returns, so a scan may connect at
    // once: the kernel queues the connection until the thread accepts it. A failure to listen
    // throws before any thread exists.
    explicit RawAnswerPeer(std::string answer) : m_answer(std::move(answer))
    {
        const std::string page = linksPage({"/page.html"});
        m_index = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
                  "\r\nConnection: close\r\n\r\n" + page;
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroing the address leaves the port at 0, which asks the kernel for a free one. The
        // getsockname call below reads back the port it chose, so tests running side by side do
        // not collide.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 16) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the raw peer cannot listen");
        m_port = ntohs(address.sin_port);
        // Started last, because serve() reads the socket and both answers without a lock. They are
        // not changed again until the thread has been joined.
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters: shutdown makes the blocked accept fail, which ends serve(), and the
    // descriptor is closed after the join. Closing it earlier could let its number be reused while
    // the thread still accepts on it.
    ~RawAnswerPeer()
    {
        ::shutdown(m_fd, SHUT_RDWR);  // wakes the accept
        m_thread.join();
        ::close(m_fd);
    }
    // The running thread holds this object's address, so the object must stay where it was built.
    RawAnswerPeer(const RawAnswerPeer&) = delete;
    RawAnswerPeer& operator=(const RawAnswerPeer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    // Connections are served one after another on a single thread, and the listen backlog holds
    // those that arrive meanwhile. The loop ends when accept fails, which is how the destructor
    // stops it.
    void serve()
    {
        for (;;) {
            const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            std::string head;
            char piece[4096];
            // A head may arrive in several pieces, so the search for the blank line runs over
            // everything received so far. If the client closes early, the loop stops and the reply
            // is chosen from what did arrive.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, piece, sizeof piece, 0);
                if (got <= 0)
                    break;
                head.append(piece, static_cast<std::size_t>(got));
            }
            // The blank after the path is part of the match, so a request such as "/index.html?x"
            // or one with another method gets the raw answer instead.
            const std::string& answer = head.starts_with("GET /index.html ") ? m_index : m_answer;
            // One send may take fewer bytes than offered, which is likely with a header of a
            // megabyte, so the loop goes on from where the last one stopped. MSG_NOSIGNAL turns a
            // client that hung up early into an error return; otherwise SIGPIPE would kill the
            // test process.
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t put = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += static_cast<std::size_t>(put);
            }
            ::close(connection);
        }
    }

    std::string m_answer;
    std::string m_index;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

// GoogleTest builds a new fixture for each test, so the files one test writes to www are not seen
// by another. The environment is declared first and therefore outlives the folder.
class HostileSites : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir www;

    // Creates missing parent folders first, so a test can write "sub/inner.html" without making
    // "sub" itself.
    void file(const std::string& path, const std::string& text)
    {
        fs::create_directories((www / path).parent_path());
        testsupport::writeFile(www / path, text);
    }
};

// Runs the same site three times with no, wrong and right credentials in the start address. A
// missing password must give a warning, a refused one a broken link, and the right one neither.
TEST_F(HostileSites, APageBehindAPasswordSaysWhetherOneIsNeededOrWasRefused)
{
    // The pages form a chain: index.html links to page.html, which alone links to inner.html.
    // Finding inner.html therefore proves that the protected page's body was read, not just its
    // status.
    file("index.html", linksPage({"/members/page.html"}));
    file("members/page.html", linksPage({"/members/inner.html"}));
    file("members/inner.html", linksPage({}));
    loopback::NginxPeer::Options options;
    options.root = www.path();
    options.locations = {loopback::NginxPeer::basicAuth("/members/", "Members", "ann", "right-one")};
    loopback::NginxPeer peer(options);
    const std::string page = peer.url("/members/page.html");

    struct Case {
        std::string credentials;
        std::string warning;  // of the page behind the password
        std::string broken;   // the page's status and reason when it is broken
    };
    // At most one of warning and broken is filled in a row. An empty text is checked too: it means
    // that the page must not be reported in that way.
    const Case cases[] = {
        {"", "[401] a password is needed: the page asks for a login the scan was not given", ""},
        {"ann:wrong-one@", "", "[401] the password was refused"},
        {"ann:right-one@", "", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.credentials);
        std::string start = peer.url("/index.html");
        start.insert(start.find("//") + 2, row.credentials);
        FinishedScan scan = runScan(planFor(start, 2));
        ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
        // The page is looked up by its address without credentials, so this also checks that the
        // name and password given with the start address are not repeated in the findings.
        EXPECT_EQ(warningOf(scan.findings, page), row.warning);
        const ScanFindings::BrokenLink* broken = brokenOf(scan.findings, page);
        EXPECT_EQ(broken ? StatusAndReasonText(broken->status, broken->reason) : std::string(), row.broken);
        const std::vector<std::string> pages = pathsOf(scan.findings.pages, peer.baseUrl());
        // Only the right password reads the page and the link on it.
        EXPECT_EQ(contains(pages, "/members/inner.html"), row.credentials == "ann:right-one@");
        EXPECT_EQ(scan.findings.brokenLinks.size(), row.broken.empty() ? 0u : 1u);

        std::ostringstream report;
        PrintScanReport(report, scan.findings, start, "completed");
        // The expected line starts with two blanks and has two more between address and text. As
        // one of the two texts is empty, the other is the one the report must show.
        const std::string line = "  " + page + "  " + (row.broken.empty() ? row.warning : row.broken) + "\n";
        if (!row.warning.empty() || !row.broken.empty()) {
            EXPECT_NE(report.str().find(line), std::string::npos) << report.str();
        }
    }
}

// At one byte a second, data arrives more often than the two-second time-out. A limit that started
// afresh with each byte would never run out, so the scan has to judge the progress of the whole
// answer.
TEST_F(HostileSites, AServerThatTricklesItsAnswerTimesOut)
{
    setInternetSetting("InternetReceiveTimeout", 2000);
    const auto server = tricklingServer(1);
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    const auto started = Clock::now();
    FinishedScan scan = runScan(planFor(base + "/index.html", 2));
    const auto took = Clock::now() - started;
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    const ScanFindings::BrokenLink* slow = brokenOf(scan.findings, base + "/slow.html");
    ASSERT_NE(slow, nullptr);
    EXPECT_NE(slow->reason.find("time-out"), std::string::npos) << slow->reason;
    // The index links to fine.html after the slow page, so this shows that one stuck address does
    // not keep the rest of the site from being crawled.
    EXPECT_TRUE(contains(pathsOf(scan.findings.pages, base), "/fine.html"));
    // Three tries of a couple of seconds each; a server sending a byte a second forever kept
    // the scan running without end.
    EXPECT_LT(took, std::chrono::seconds(40));
}

TEST_F(HostileSites, AStopEndsAReadFromASlowServerAtOnce)
{
    // A server quick enough for every limit, with a body that never ends.
    setInternetSetting("InternetMinimumRate", 1);
    // Twenty bytes a second means one every 50 ms, well above the minimum rate of 1 set above. The
    // read thus stays alive until the stop, rather than failing by itself first.
    const auto server = tricklingServer(20);
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    const ScanPlan plan = planFor(base + "/index.html", 2);
    // The session is driven directly instead of through runScan, because the stop has to come from
    // this thread while the crawl is still running.
    CScanSession session(plan.params, plan.siteKind);
    std::string message;
    ASSERT_TRUE(session.start(message)) << message;
    // Stopping before a worker has reached the slow page would prove nothing, so the test waits
    // for the request first. The deadline keeps a crawl that never gets there from hanging the
    // test, and the assertion after the loop then fails.
    const auto patience = Clock::now() + kScanPatience;
    while (server->hits("/slow.html") == 0 && Clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(server->hits("/slow.html"), 0u);

    const auto stopping = Clock::now();
    session.stop();
    const auto took = Clock::now() - stopping;
    // A stop waited for each worker's read up to its two-minute stop time-out.
    EXPECT_LT(took, std::chrono::seconds(30));
    // The findings are collected after the stop. A read cut short by the user says nothing about
    // the link, so the slow page must not be listed as broken.
    const ScanFindings findings = CollectScanFindings(session.manager());
    EXPECT_EQ(brokenOf(findings, base + "/slow.html"), nullptr);
}

// The links "a", "b" and "sub/up" lead back to the site's folder, while "top", "etc" and "self"
// lead out of it. A walk that followed them would meet the same files under new names, or files of
// the machine.
TEST_F(HostileSites, SymbolicLinksInAFolderNeitherLoopNorLeaveTheSite)
{
    file("index.html", linksPage({"page.html", "sub/inner.html"}));
    file("page.html", linksPage({}));
    file("sub/inner.html", linksPage({}));
    file("sub/orphan.html", linksPage({}));
    // Two links to the same folder make the paths multiply, not just grow: with "a" and "b" alone
    // there are 2 to the power n paths of depth n, over a million at depth 20.
    fs::create_directory_symlink(".", www / "a");
    fs::create_directory_symlink(".", www / "b");
    fs::create_directory_symlink("..", www / "sub" / "up");
    fs::create_directory_symlink("/", www / "top");
    fs::create_directory_symlink("/etc", www / "etc");
    fs::create_directory_symlink("/proc/self", www / "self");

    // The scan runs inside the test's own process, so the growth of resident memory across the
    // call measures what the scan holds on to.
    const long before = residentKiB();
    FinishedScan scan = runScan(planFor(www.path().string(), 2));
    const long grown = residentKiB() - before;
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    const std::string base = "file://" + www.path().string();
    EXPECT_EQ(pathsOf(scan.findings.pages, base),
              (std::vector<std::string> {"/index.html", "/page.html", "/sub/inner.html"}));
    // No page links to orphan.html, so the folder walk must have found it. Listing it once shows
    // that paths such as a/sub/orphan.html did not count as further files.
    EXPECT_EQ(pathsOf(scan.findings.orphans, base), (std::vector<std::string> {"/sub/orphan.html"}));
    EXPECT_TRUE(scan.findings.files.empty()) << ::testing::PrintToString(pathsOf(scan.findings.files, base));
    // Walking the loops or the whole file system took gigabytes.
    EXPECT_LT(grown, 256 * 1024) << "KiB";
}

// Links whose paths pass through symbolic links to the site's own folder (a/b/a/...) name
// the files at their real places: each file is one page, and the crawl ends within the
// test's patience without the memory of ever longer addresses.
TEST_F(HostileSites, LinksThroughSymbolicLinksToTheSiteFolderNameTheRealFiles)
{
    // From the site's folder, "b/a/sub/inner.html" passes through two links back to that folder
    // and so names sub/inner.html. "a/" and "b/a/b/" name the folder itself and must add no page
    // beyond the three files.
    file("index.html", linksPage({"a/page.html", "b/a/sub/inner.html", "a/", "b/a/b/"}));
    file("page.html", linksPage({"a/index.html", "b/page.html", "sub/up/a/sub/inner.html"}));
    // These are relative to "sub": "up/b/page.html" climbs to the site's folder through "up",
    // stays there through "b" and names page.html.
    file("sub/inner.html", linksPage({"../a/b/index.html", "up/b/page.html"}));
    fs::create_directory_symlink(".", www / "a");
    fs::create_directory_symlink(".", www / "b");
    fs::create_directory_symlink("..", www / "sub" / "up");

    const long before = residentKiB();
    FinishedScan scan = runScan(planFor(www.path().string(), 2), std::chrono::seconds(30));
    const long grown = residentKiB() - before;
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    const std::string base = "file://" + www.path().string();
    EXPECT_EQ(pathsOf(scan.findings.pages, base),
              (std::vector<std::string> {"/index.html", "/page.html", "/sub/inner.html"}));
    // Every link on the three pages leads to something that exists, so a broken one here would
    // mean that a path was resolved wrongly.
    EXPECT_TRUE(scan.findings.brokenLinks.empty());
    EXPECT_LT(grown, 256 * 1024) << "KiB";
}

TEST_F(HostileSites, ControlCharactersInFileNamesAreEscapedInTheReport)
{
    // The index links to nothing, so the two oddly named files can come into the report only
    // through the walk of the folder.
    file("index.html", linksPage({}));
    file("clear\x1b[2J\x1b[31mred.html", linksPage({}));
    file("two\nlines.html", linksPage({}));
    FinishedScan scan = runScan(planFor(www.path().string(), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    std::ostringstream out;
    PrintScanReport(out, scan.findings, "file://" + www.path().string() + "/index.html", "completed");
    const std::string report = out.str();
    const std::string base = "file://" + www.path().string();
    // The line breaks at both ends of the searched text pin the address to a line of its own. The
    // escape character 0x1b must appear as %1B and the line feed 0x0a as %0A, while "[" stays as
    // it is.
    EXPECT_NE(report.find("\n  " + base + "/clear%1B[2J%1B[31mred.html\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n  " + base + "/two%0Alines.html\n"), std::string::npos) << report;
    // Line feeds are allowed because they separate the report's lines. The cast matters where char
    // is signed: bytes from 0x80 up, as in UTF-8 text, would be negative there and pass for
    // control characters.
    const auto control = std::find_if(report.begin(), report.end(),
                                      [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; });
    EXPECT_EQ(control, report.end()) << "a raw control character at " << (control - report.begin());
}

// Each redirect is reported under the address that was linked, with a reason that names where it
// led. The short chain is the counterexample: it must be followed to its end and not be reported.
TEST_F(HostileSites, RedirectsThatLeadNowhereAreBrokenLinksThatSayWhy)
{
    const std::uint16_t closed = loopback::closedPort();
    const std::string closedHttp = "http://127.0.0.1:" + std::to_string(closed) + "/moved.html";
    const std::string closedFtp = "ftp://127.0.0.1:" + std::to_string(closed) + "/file.txt";
    // Pairs of a path on the server and the Location it answers with. The first five use schemes
    // that a web site must not lead to; the last two are well formed but point to a port where
    // nothing listens.
    const std::vector<std::pair<std::string, std::string>> moves = {
        {"/to-file", "file:///etc/passwd"},
        {"/to-script", "javascript:alert(1)"},
        {"/to-data", "data:text/html,hello"},
        {"/to-gopher", "gopher://127.0.0.1:70/"},
        {"/to-dict", "dict://127.0.0.1:2628/d:word"},
        {"/to-closed", closedHttp},
        {"/to-closed-ftp", closedFtp},
    };
    // The handlers answer after this set-up function has returned, so they copy the list of links
    // and each target instead of referring to its local variables.
    loopback::HttpPeer server([&moves](httplib::Server& http, loopback::HttpPeer&) {
        std::vector<std::string> links;
        for (const auto& [from, to] : moves)
            links.push_back(from);
        links.push_back("/chain/0");
        links.push_back("/short/0");
        http.Get("/index.html", [links](const httplib::Request&, httplib::Response& res) {
            res.set_content(linksPage(links), "text/html");
        });
        http.Get("/fine.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(linksPage({}), "text/html");
        });
        for (const auto& [from, to] : moves) {
            http.Get(from, [to](const httplib::Request&, httplib::Response& res) {
                res.status = 302;
                res.set_header("Location", to);
            });
        }
        // Twelve redirects in a row, and a short chain of three that ends at a page.
        http.Get(R"(/(chain|short)/(\d+))", [](const httplib::Request& request, httplib::Response& res) {
            // Each hop redirects to the next number until the chain's length is reached. For
            // "chain", hops 0 to 11 answer 302 and hop 11 leads to /fine.html, since 11 + 1 >= 12;
            // for "short", hop 2 already does.
            const std::string chain = request.matches[1];
            const int hop = std::stoi(request.matches[2]);
            res.status = 302;
            res.set_header("Location", hop + 1 >= (chain == "chain" ? 12 : 3)
                                           ? std::string("/fine.html")
                                           : "/" + chain + "/" + std::to_string(hop + 1));
        });
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    FinishedScan scan = runScan(planFor(base + "/index.html", 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);

    struct Case {
        std::string path;
        std::string reason;  // the start of the reason
    };
    const Case cases[] = {
        {"/to-file", "redirect to an address a web site cannot use: file:///etc/passwd"},
        {"/to-script", "redirect to an address a web site cannot use: javascript:alert(1)"},
        {"/to-data", "redirect to an address a web site cannot use: data:"},
        {"/to-gopher", "redirect to an address a web site cannot use: gopher:"},
        {"/to-dict", "redirect to an address a web site cannot use: dict:"},
        {"/to-closed", "redirect to " + closedHttp + ", which could not be reached: the server refused"},
        {"/to-closed-ftp", "redirect to " + closedFtp + ", which could not be reached"},
        {"/chain/0", "too many redirects"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path);
        const ScanFindings::BrokenLink* broken = brokenOf(scan.findings, base + row.path);
        ASSERT_NE(broken, nullptr);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It lets a row leave out the tail of a reason, such as the rest of a data address.
        EXPECT_EQ(broken->reason.rfind(row.reason, 0), 0u) << broken->reason;
        // The status stays the 302 that the linked address itself answered, even where the target
        // could not be reached.
        EXPECT_EQ(broken->status, 302);
    }
    // The eight cases are the seven moves and the long chain, so an equal count means that
    // /short/0 was not reported as broken.
    EXPECT_EQ(scan.findings.brokenLinks.size(), std::size(cases));
    // The index has no link to /fine.html, so it can be among the pages only because a redirect
    // was followed to it.
    EXPECT_TRUE(contains(pathsOf(scan.findings.pages, base), "/fine.html"));

    // A start page that moved to a server that cannot be reached is a broken link too.
    FinishedScan start = runScan(planFor(base + "/to-closed", 1));
    // The start is named by the address the scan was given, not by the one it was redirected to.
    EXPECT_EQ(start.findings.unreachableStart, base + "/to-closed");
    EXPECT_NE(brokenOf(start.findings, base + "/to-closed"), nullptr);
}

// Every row is tried twice: as a page linked from a good index, and as the start page itself. The
// reason must be the same both times.
TEST_F(HostileSites, AnswersThatAreNoHttpOrCarryHugeHeadersSayWhy)
{
    // These lines add up to about 448,000 bytes, from many small headers, where the other
    // oversized answer has a single header value of 1,048,576 bytes.
    std::string cookies;
    for (int i = 0; i < 10000; ++i)
        cookies += "Set-Cookie: cookie" + std::to_string(i) + "=value-of-cookie-" + std::to_string(i) + "\r\n";
    struct Case {
        std::string name;
        std::string answer;
        std::string reason;
    };
    const Case cases[] = {
        {"a header of a megabyte", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\nContent-Length: 0\r\n\r\n",
         "the server's headers are too large"},
        {"ten thousand cookies", "HTTP/1.1 200 OK\r\n" + cookies + "Content-Length: 0\r\n\r\n",
         "the server's headers are too large"},
        {"an SSH banner", "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", "the server did not answer in HTTP"},
        {"a mail server's greeting", "220 mail.example ESMTP ready\r\n", "the server did not answer in HTTP"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new peer for each row, gone with its thread and port at the end of the row. Its index
        // is always proper HTTP, so the crawl gets as far as the page with the raw answer.
        const RawAnswerPeer peer(row.answer);
        FinishedScan scan = runScan(planFor(peer.url("/index.html"), 2));
        ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
        const ScanFindings::BrokenLink* broken = brokenOf(scan.findings, peer.url("/page.html"));
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(broken->reason, row.reason);
        // Status 0 is expected even for the rows whose answer begins with "200 OK": an answer
        // whose headers were not accepted counts as having no status.
        EXPECT_EQ(broken->status, 0);
        // As the start page: the scan says why it could not read it.
        FinishedScan start = runScan(planFor(peer.url("/page.html"), 1));
        EXPECT_EQ(start.findings.unreachableStart, peer.url("/page.html"));
        broken = brokenOf(start.findings, peer.url("/page.html"));
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(broken->reason, row.reason);
    }
}

// The index tests sheer number, with 1,100,000 unclosed tags (3.3 million bytes) before its links.
// The nested page tests depth: a reader that called itself once per level would need a million
// stack frames to reach the link.
TEST_F(HostileSites, ALinkAfterAMillionTagsOrInsideAMillionNestedElementsIsFollowed)
{
    std::string many;
    for (int i = 0; i < 1100000; ++i)
        many += "<b>";
    file("index.html", "<html><body>" + many + "<a href=\"last.html\">last</a><a href=\"nested.html\">n</a>\n");
    std::string nested;
    for (int i = 0; i < 1000000; ++i)
        nested += "<div>";
    nested += "<a href=\"deep.html\">deep</a>";
    for (int i = 0; i < 1000000; ++i)
        nested += "</div>";
    file("nested.html", nested);
    file("last.html", linksPage({}));
    file("deep.html", linksPage({}));

    FinishedScan scan = runScan(planFor(www.path().string(), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    // last.html and nested.html prove that the links behind the many tags were read, and deep.html
    // that the innermost link was. A missed link would leave its file among the orphans, which
    // must be empty.
    EXPECT_EQ(pathsOf(scan.findings.pages, "file://" + www.path().string()),
              (std::vector<std::string> {"/deep.html", "/index.html", "/last.html", "/nested.html"}));
    EXPECT_TRUE(scan.findings.orphans.empty()) << ::testing::PrintToString(scan.findings.orphans);
}

TEST_F(HostileSites, LinksAfterANulByteAreFollowedOverHttpAndInAFolder)
{
    // Built by count because a plain "\0" literal would be taken as an empty C string, and no NUL
    // byte would get into the page.
    const std::string nul(1, '\0');
    // One link stands before the first NUL byte and two after it. The file gone.html is never
    // written, so its report as a broken link proves that the page was read to its last link.
    file("index.html", "<html><body><a href=\"before.html\">b</a>" + nul + "<p>text" + nul + "</p>\n" +
                           "<a href=\"after.html\">a</a>" + nul + "<a href=\"gone.html\">g</a>\n");
    file("before.html", linksPage({}));
    file("after.html", linksPage({}));
    loopback::NginxPeer::Options options;
    options.root = www.path();
    loopback::NginxPeer peer(options);
    // The temporary folder's path may itself contain symbolic links. Resolving it first makes the
    // expected file addresses match those of the real files.
    const std::string folder = fs::canonical(www.path()).string();
    const std::vector<std::pair<std::string, std::string>> crawls = {
        {peer.url("/index.html"), peer.baseUrl()},
        {folder + "/index.html", "file://" + folder},
    };
    for (const auto& [start, base] : crawls) {
        SCOPED_TRACE(start);
        FinishedScan scan = runScan(planFor(start, 2));
        ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
        EXPECT_EQ(pathsOf(scan.findings.pages, base),
                  (std::vector<std::string> {"/after.html", "/before.html", "/index.html"}));
        ASSERT_EQ(scan.findings.brokenLinks.size(), 1u);
        EXPECT_EQ(scan.findings.brokenLinks[0].url, base + "/gone.html");
    }
}

TEST_F(HostileSites, AStopWhileAFolderIsWalkedCancelsTheStart)
{
    file("index.html", linksPage({}));
    // Makes 100 folders of 300 pages, 30,000 files besides the index, so that the walk is long
    // enough to be cut short.
    for (int folder = 0; folder < 100; ++folder) {
        fs::create_directories(www / ("f" + std::to_string(folder)));
        for (int page = 0; page < 300; ++page)
            std::ofstream(www / ("f" + std::to_string(folder)) / (std::to_string(page) + ".html")) << "x";
    }
    const ScanPlan plan = planFor(www.path().string(), 2);
    CScanSession session(plan.params, plan.siteKind);
    std::string message;
    // The callback answers true from its first call, so the start is cancelled as soon as the walk
    // asks. It must then return false and leave the reason in the message.
    EXPECT_FALSE(session.start(message, [] { return true; }));
    EXPECT_NE(message.find("could not start"), std::string::npos) << message;
    // The site has 30,001 files, so a table with fewer than 30,000 entries shows that the walk
    // ended early and did not merely report a failure after finishing.
    EXPECT_LT(session.manager().link_graph().m_SymbolTable.size(), 30000u);
}

}  // namespace
