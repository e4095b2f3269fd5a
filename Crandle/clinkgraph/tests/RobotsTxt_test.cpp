#include <gtest/gtest.h>

#include "Error.h"
#include "RobotsTxt.h"
#include "RobotsTxtDownload.h"
#include "Uri.h"
#include "UriFactory.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

constexpr const char* kAgent = "VARLO Tessarine/6.0";

// ---- Parsing one text ----

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<std::string> base;
    Paths expected;
};

class RobotsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RobotsParse, TakesTheDisallowPathsThatApplyToThisScanner)
{
    const ParseCase& c = GetParam();
    CRobotsTxt rules(kAgent);
    if (c.base)
        rules.parse_robots_txt(c.text, *c.base);
    else
        rules.parse_robots_txt(c.text, std::nullopt);
    EXPECT_EQ(rules.robots_txt_paths(), c.expected);
    EXPECT_TRUE(rules.robots_processed());
}

const ParseCase kParseCases[] = {
    {"StarRecord", "User-agent: *\nDisallow: /private\n", std::nullopt, {"/private"}},
    {"FieldsIgnoreCase", "USER-AGENT: *\nDISALLOW: /a\ndisallow: /b\n", std::nullopt, {"/a", "/b"}},
    {"PathsKeepTheirOrderAndTrailingSlash", "User-agent: *\nDisallow: /z/\nDisallow: /a\n", std::nullopt,
     {"/z/", "/a"}},
    {"BaseJoinedWithOneSeparator", "User-agent: *\nDisallow: /private\n", std::string("http://two.test"),
     {"http://two.test/private"}},
    {"BaseEndingInSlash", "User-agent: *\nDisallow: /private\n", std::string("http://two.test/"),
     {"http://two.test/private"}},
    {"BaseAndValueWithoutSlash", "User-agent: *\nDisallow: private\n", std::string("http://two.test"),
     {"http://two.test/private"}},
    {"OurRecordReplacesTheStarRecord",
     "User-agent: *\nDisallow: /star\n\nUser-agent: VARLO Tessarine\nDisallow: /ours\n", std::nullopt, {"/ours"}},
    {"RecordAfterOursEndsTheText",
     "User-agent: varlo\nDisallow: /ours\nUser-agent: *\nDisallow: /star\n", std::nullopt, {"/ours"}},
    {"OurRecordIsAPrefixOfTheAgentName",
     "User-agent: Tessarine\nDisallow: /not-a-prefix\nUser-agent: VARLO TESSARINE/6\nDisallow: /ours\n",
     std::nullopt, {"/ours"}},
    {"OtherAgentDoesNotApply", "User-agent: OtherBot\nDisallow: /other\n", std::nullopt, {}},
    {"SecondOfTwoAgentLinesDecides", "User-agent: *\nUser-agent: OtherBot\nDisallow: /other\n", std::nullopt, {}},
    {"OtherAgentThenStar", "User-agent: OtherBot\nUser-agent: *\nDisallow: /both\n", std::nullopt, {"/both"}},
    {"EmptyAgentDoesNotApply", "User-agent: *\nUser-agent:\nDisallow: /x\n", std::nullopt, {}},
    {"HashInAgentValueIsNotAComment", "User-agent: * # everyone\nDisallow: /x\n", std::nullopt, {}},
    {"EmptyDisallowAddsNothing", "User-agent: *\nDisallow:\nDisallow:   \nDisallow: /a\n", std::nullopt, {"/a"}},
    {"CommentAfterValue", "User-agent: *\nDisallow: /a  # not for robots\nDisallow: # all comment\n",
     std::nullopt, {"/a"}},
    {"CommentAndAllowLinesIgnored", "# robots\nUser-agent: *\n# Disallow: /commented\nAllow: /open\nDisallow: /a\n",
     std::nullopt, {"/a"}},
    {"DisallowBeforeAnyAgentIgnored", "Disallow: /early\nUser-agent: *\nDisallow: /late\n", std::nullopt, {"/late"}},
    {"LeadingBlanksHideTheField", "User-agent: *\n  Disallow: /indented\n\tDisallow: /tab\nDisallow: /a\n",
     std::nullopt, {"/a"}},
    {"IndentedAgentLineIgnored", "User-agent: *\n User-agent: OtherBot\nDisallow: /a\n", std::nullopt, {"/a"}},
    {"ValueTrimmed", "User-agent:\t*\t\nDisallow: \t/a \t\n", std::nullopt, {"/a"}},
    {"CrLfLineEnds", "User-agent: *\r\nDisallow: /a\r\n\r\nDisallow: /b\r\n", std::nullopt, {"/a", "/b"}},
    {"CrOnlyAndLfCrLineEnds", "User-agent: *\rDisallow: /a\n\rDisallow: /b\r\rDisallow: /c", std::nullopt,
     {"/a", "/b", "/c"}},
    {"BlankLinesBetweenRecords", "User-agent: *\n\n\n\nDisallow: /a\n\n\n", std::nullopt, {"/a"}},
    {"LastLineWithoutLineEnd", "User-agent: *\nDisallow: /last", std::nullopt, {"/last"}},
    {"TextEndsAtNul", "User-agent: *\nDisallow: /a\n\0Disallow: /after-nul\n"s, std::nullopt, {"/a"}},
    {"EmptyText", "", std::nullopt, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RobotsParse, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// ---- Several texts: the site's and those of further servers ----

TEST(RobotsTexts, SiteTextStartsAfreshAndServerTextsAppend)
{
    CRobotsTxt rules(kAgent);
    rules.parse_robots_txt("User-agent: *\nDisallow: /old\n", std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /site\n", std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /two\n", "http://two.test");
    rules.parse_robots_txt("User-agent: *\nDisallow: /three\n", "http://three.test");
    EXPECT_EQ(rules.robots_txt_paths(), (Paths{"/site", "http://two.test/two", "http://three.test/three"}));
}

TEST(RobotsTexts, RecordNamingUsDropsOnlyThePathsOfItsOwnText)
{
    CRobotsTxt rules(kAgent);
    rules.parse_robots_txt("User-agent: *\nDisallow: /site\n", std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /star\nUser-agent: VARLO\nDisallow: /ours\n",
                           "http://two.test");
    EXPECT_EQ(rules.robots_txt_paths(), (Paths{"/site", "http://two.test/ours"}));
}

TEST(RobotsTexts, RenderedTextAndCount)
{
    CRobotsTxt rules(kAgent);
    std::string text;
    EXPECT_EQ(rules.GetRobotsText(text), 1);
    EXPECT_EQ(text, "n/a");

    rules.parse_robots_txt("User-agent: OtherBot\nDisallow: /x\n", std::nullopt);
    EXPECT_EQ(rules.GetRobotsText(text), 1);
    EXPECT_EQ(text, "none");

    rules.parse_robots_txt("User-agent: *\nDisallow: /a\nDisallow: /b\n", std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /c\n", "http://two.test");
    EXPECT_EQ(rules.GetRobotsText(text), 3);
    EXPECT_EQ(text, "/a\r\n/b\r\nhttp://two.test/c");
}

TEST(RobotsTexts, LoadedPathsRenderWithoutAnyParsing)
{
    CRobotsTxt rules(kAgent);
    rules.robots_txt_paths() = {"/loaded"};
    std::string text;
    EXPECT_EQ(rules.GetRobotsText(text), 1);
    EXPECT_EQ(text, "/loaded");
    rules.robots_txt_paths().clear();
    rules.GetRobotsText(text);
    EXPECT_EQ(text, "n/a");
}

// ---- Exclusion ----

struct ExclusionCase {
    const char* text;
    bool caseSensitive;
    bool excluded;
};

TEST(RobotsExclusion, PrefixOfAnyPathExcludes)
{
    CRobotsTxt rules(kAgent);
    rules.parse_robots_txt("User-agent: *\nDisallow: /private\nDisallow: /cgi-bin/\n", std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /tmp\n", "http://two.test");

    const ExclusionCase cases[] = {
        {"/private", true, true},
        {"/private/page.htm", true, true},
        {"/privateer.htm", true, true},
        {"/PRIVATE/page.htm", true, false},
        {"/PRIVATE/page.htm", false, true},
        {"/Cgi-Bin/run", false, true},
        {"/cgi-bin", true, false},
        {"/priv", false, false},
        {"/public/private", false, false},
        {"", false, false},
        {"http://two.test/tmp/a.htm", true, true},
        {"HTTP://TWO.TEST/TMP/a.htm", false, true},
        {"/tmp/a.htm", true, false},
    };
    for (const ExclusionCase& c : cases)
        EXPECT_EQ(rules.excludes(c.text, c.caseSensitive), c.excluded) << c.text << " case-sensitive " << c.caseSensitive;
}

TEST(RobotsExclusion, NothingExcludedWithoutPaths)
{
    CRobotsTxt rules(kAgent);
    EXPECT_FALSE(rules.excludes("/anything", true));
    rules.parse_robots_txt("User-agent: *\nDisallow:\n", std::nullopt);
    EXPECT_FALSE(rules.excludes("/anything", false));
}

TEST(RobotsExclusion, UrisAreExcludedOnlyByTheRulesOfTheirOwnServer)
{
    CRobotsTxt rules(kAgent);
    rules.parse_robots_txt("User-agent: *\nDisallow: /private\n", std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /tmp\n", "http://two.test:8080");
    rules.parse_robots_txt("User-agent: *\nDisallow: /x\n", "three.test");
    rules.parse_robots_txt("User-agent: *\nDisallow: /\n", "http://four.test");
    rules.parse_robots_txt("User-agent: *\nDisallow: /s\n", "https://five.test:443/");
    ASSERT_EQ(rules.robots_txt_paths(),
              (Paths{"/private", "http://two.test:8080/tmp", "three.test/x", "http://four.test", "https://five.test:443/s"}));

    struct UriCase {
        const char* url;
        const char* site;
        bool caseSensitive;
        bool excluded;
    };
    const UriCase cases[] = {
        // The site's own paths cover its server only.
        {"http://site.test/private/a.htm", "http://site.test", true, true},
        {"http://SITE.test:80/private/a.htm", "http://site.test", true, true},
        {"http://site.test/PRIVATE/a.htm", "http://site.test", true, false},
        {"http://site.test/PRIVATE/a.htm", "http://site.test", false, true},
        {"http://site.test:8000/private/a.htm", "http://site.test", true, false},
        {"http://two.test:8080/private/a.htm", "http://site.test", true, false},
        {"http://other.test/private/a.htm", "http://site.test", true, false},
        // Without a site string the site's paths cover every server.
        {"http://other.test/private/a.htm", "", true, true},
        // A further server's paths cover that server only: host, port and scheme.
        {"http://two.test:8080/tmp/a.htm", "http://site.test", true, true},
        {"http://Two.Test:8080/tmp", "http://site.test", true, true},
        {"http://two.test/tmp/a.htm", "http://site.test", true, false},
        {"https://two.test:8080/tmp/a.htm", "http://site.test", true, false},
        {"http://site.test/tmp/a.htm", "http://site.test", true, false},
        // A server named without scheme matches either scheme on its default port.
        {"http://three.test/x/a.htm", "http://site.test", true, true},
        {"https://three.test/x/a.htm", "http://site.test", true, true},
        {"http://three.test:81/x/a.htm", "http://site.test", true, false},
        // "Disallow: /" of a further server covers all of it.
        {"http://four.test/", "http://site.test", true, true},
        {"http://four.test/deep/page.htm?q=1", "http://site.test", true, true},
        {"http://four.test.example/page.htm", "http://site.test", true, false},
        {"https://five.test/s/a.htm", "http://site.test", true, true},
        {"http://five.test/s/a.htm", "http://site.test", true, false},
    };
    for (const UriCase& c : cases) {
        const std::unique_ptr<CUri> uri = createURIObject(c.url, {}, !c.caseSensitive);
        ASSERT_NE(uri, nullptr) << c.url;
        EXPECT_EQ(rules.excludes_uri(*uri, c.caseSensitive, c.site), c.excluded)
            << c.url << " on site " << c.site << " case-sensitive " << c.caseSensitive;
    }
}

// ---- Downloading from servers on the loopback interface ----

// An HTTP server on 127.0.0.1 that answers /robots.txt with a given status and text.
class RobotsPeer {
public:
    RobotsPeer(int status, std::string text) : m_status(status), m_text(std::move(text))
    {
        m_server.Get("/robots.txt", [this](const httplib::Request&, httplib::Response& response) {
            ++m_hits;
            response.status = m_status;
            response.set_content(m_text, "text/plain");
        });
        const int port = m_server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("the robots.txt peer could not bind a port");
        m_port = static_cast<std::uint16_t>(port);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RobotsPeer()
    {
        m_server.stop();
        m_thread.join();
    }
    RobotsPeer(const RobotsPeer&) = delete;
    RobotsPeer& operator=(const RobotsPeer&) = delete;

    std::string server() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int hits() const { return m_hits.load(); }

private:
    int m_status;
    std::string m_text;
    httplib::Server m_server;
    std::uint16_t m_port = 0;
    std::atomic<int> m_hits{0};
    std::thread m_thread;
};

// A server text on 127.0.0.1 whose port nothing listens on.
std::string closedServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port for the closed server");
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The fetch layer as the site manager's download thread offers it: a failed connection or
// an error status lands in the error record, a body is cut to the size asked. Like a
// shared download buffer, the text keeps what it held before and takes an error page too.
class HttpRobotsSource : public IRobotsTxtSource {
public:
    void download(const std::string& url, std::size_t maxBytes, std::string& text, CError& error) override
    {
        urls.push_back(url);
        const std::size_t pathStart = url.find('/', url.find("://") + 3);
        httplib::Client client(url.substr(0, pathStart));
        client.set_connection_timeout(5);
        const httplib::Result result = client.Get(url.substr(pathStart).c_str());
        if (!result) {
            error.set(CError::INTERNET_CANNOT_CONNECT, "CVFile", "open_web_element", url);
        } else {
            buffer = result->body.substr(0, maxBytes);
            if (result->status == 404)
                error.set(CError::SERVER_FILE_NOT_FOUND_ERROR, "CVFile", "open_web_element", url);
            else if (result->status != 200)
                error.set(CError::SERVER_RETURNED_ERROR, "CVFile", "open_web_element", url);
        }
        text = buffer;
        if (afterDownload)
            afterDownload();
    }
    bool cancelled() const override { return isCancelled; }

    std::string buffer;
    std::vector<std::string> urls;
    bool isCancelled = false;
    std::function<void()> afterDownload;
};

TEST(RobotsDownload, PathsOfEachServerAreKeptUnderItsName)
{
    RobotsPeer site(200, "User-agent: *\nDisallow: /private\n");
    RobotsPeer two(200,
                   "User-agent: *\r\nDisallow: /tmp\r\n\r\nUser-agent: VARLO Tessarine\r\nDisallow: /only-us\r\n");
    CRobotsTxt rules(kAgent);
    HttpRobotsSource source;

    get_robots_txt_paths(rules, site.server(), {two.server()}, source);

    EXPECT_EQ(source.urls, (std::vector<std::string>{site.server() + "/robots.txt", two.server() + "/robots.txt"}));
    EXPECT_EQ(rules.robots_txt_paths(), (Paths{"/private", two.server() + "/only-us"}));
    EXPECT_TRUE(rules.excludes("/private/a.htm", true));
    EXPECT_TRUE(rules.excludes(two.server() + "/only-us/b.htm", true));
    EXPECT_FALSE(rules.excludes(two.server() + "/tmp/c.htm", true));
}

TEST(RobotsDownload, FailedDownloadSkipsThatServer)
{
    RobotsPeer site(200, "User-agent: *\nDisallow: /private\n");
    RobotsPeer missing(404, "User-agent: *\nDisallow: /from-error-page\n");
    const std::string refused = closedServer();
    RobotsPeer last(200, "User-agent: *\nDisallow: /last\n");
    CRobotsTxt rules(kAgent);
    HttpRobotsSource source;

    get_robots_txt_paths(rules, site.server(), {missing.server(), refused, last.server()}, source);

    EXPECT_EQ(missing.hits(), 1);
    EXPECT_EQ(source.urls.size(), 4u);
    EXPECT_EQ(rules.robots_txt_paths(), (Paths{"/private", last.server() + "/last"}));
}

TEST(RobotsDownload, FailedSiteDownloadLeavesNoPathsOfAnEarlierFetch)
{
    RobotsPeer first(200, "User-agent: *\nDisallow: /old\n");
    RobotsPeer two(200, "User-agent: *\nDisallow: /two\n");
    CRobotsTxt rules(kAgent);
    HttpRobotsSource source;
    get_robots_txt_paths(rules, first.server(), {}, source);
    ASSERT_EQ(rules.robots_txt_paths(), (Paths{"/old"}));

    get_robots_txt_paths(rules, closedServer(), {two.server()}, source);

    EXPECT_EQ(rules.robots_txt_paths(), (Paths{two.server() + "/two"}));
}

TEST(RobotsDownload, CancelledScanStopsBeforeTheNextServer)
{
    RobotsPeer site(200, "User-agent: *\nDisallow: /private\n");
    RobotsPeer two(200, "User-agent: *\nDisallow: /two\n");
    RobotsPeer three(200, "User-agent: *\nDisallow: /three\n");
    CRobotsTxt rules(kAgent);
    HttpRobotsSource source;
    source.afterDownload = [&source] { source.isCancelled = source.urls.size() == 2; };

    get_robots_txt_paths(rules, site.server(), {two.server(), three.server()}, source);

    EXPECT_EQ(three.hits(), 0);
    // The text whose download the cancellation ended is not taken either.
    EXPECT_EQ(rules.robots_txt_paths(), (Paths{"/private"}));
}

TEST(RobotsDownload, CancelledDuringTheSiteDownloadParsesNothing)
{
    RobotsPeer site(200, "User-agent: *\nDisallow: /private\n");
    RobotsPeer two(200, "User-agent: *\nDisallow: /two\n");
    CRobotsTxt rules(kAgent);
    HttpRobotsSource source;
    source.afterDownload = [&source] { source.isCancelled = true; };

    get_robots_txt_paths(rules, site.server(), {two.server()}, source);

    EXPECT_EQ(two.hits(), 0);
    EXPECT_TRUE(rules.robots_txt_paths().empty());
    EXPECT_FALSE(rules.robots_processed());
}

}  // namespace
