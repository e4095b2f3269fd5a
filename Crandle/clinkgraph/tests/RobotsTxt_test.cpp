/*
 * Checks how CRobotsTxt turns robots.txt texts into rules, how those rules shut out addresses, and
 * how get_robots_txt_paths() fills them from servers. The rules form one list of strings: the
 * site's own are bare paths, those of a further server have its address in front, and Allow rules
 * begin with "Allow: ". Parsing without a base starts the list afresh and parsing with a base
 * appends to it, so the site's text has to come first. excludes() compares a text as it stands,
 * while excludes_uri() first settles which server's rules apply to an address. The download tests
 * run real HTTP servers on the loopback interface and reach them through HttpRobotsSource.
 */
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

// An agent line names this scanner when its value is a prefix of this string, ignoring case:
// "varlo" and "VARLO TESSARINE/6" do, "Tessarine" does not.
constexpr const char* kAgent = "VARLO Tessarine/6.0";

// ---- Parsing one text ----

struct ParseCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    // A std::string and not a C string, because one case has a NUL in the middle of its text.
    std::string text;
    // Empty for the site's own text; otherwise the server address put in front of each path.
    std::optional<std::string> base;
    Paths expected;
};

// Has no state of its own: each case builds its own rules, so nothing carries over from one case
// to another.
class RobotsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RobotsParse, TakesTheRulesThatApplyToThisScanner)
{
    const ParseCase& c = GetParam();
    CRobotsTxt rules(kAgent);
    if (c.base)
        rules.parse_robots_txt(c.text, *c.base);
    else
        rules.parse_robots_txt(c.text, std::nullopt);
    EXPECT_EQ(rules.robots_txt_paths(), c.expected);
    // This holds for an empty text and for texts without a rule for us as well: the flag tells
    // that a text was parsed, not that it gave any rules.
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
    {"AgentLinesInARunFormOneGroup", "User-agent: *\nUser-agent: OtherBot\nDisallow: /other\n", std::nullopt,
     {"/other"}},
    {"OtherAgentThenStar", "User-agent: OtherBot\nUser-agent: *\nDisallow: /both\n", std::nullopt, {"/both"}},
    {"EmptyAgentNamesNobody", "User-agent:\nDisallow: /x\n", std::nullopt, {}},
    {"CommentAfterTheAgent", "User-agent: * # everyone\nDisallow: /x\n", std::nullopt, {"/x"}},
    {"EmptyDisallowAddsNothing", "User-agent: *\nDisallow:\nDisallow:   \nDisallow: /a\n", std::nullopt, {"/a"}},
    {"CommentAfterValue", "User-agent: *\nDisallow: /a  # not for robots\nDisallow: # all comment\n",
     std::nullopt, {"/a"}},
    {"CommentsIgnoredAllowKept", "# robots\nUser-agent: *\n# Disallow: /commented\nAllow: /open\nDisallow: /a\n",
     std::nullopt, {"Allow: /open", "/a"}},
    {"DisallowBeforeAnyAgentIgnored", "Disallow: /early\nUser-agent: *\nDisallow: /late\n", std::nullopt, {"/late"}},
    {"BlanksAroundFieldsAndColons", "User-agent : *\n  Disallow: /indented\n\tDisallow\t:/tab\nDisallow: /a\n",
     std::nullopt, {"/indented", "/tab", "/a"}},
    {"IndentedAgentLineJoinsTheGroup", "User-agent: *\n User-agent: OtherBot\nDisallow: /a\n", std::nullopt, {"/a"}},
    {"GroupsNamingUsAreMerged",
     "User-agent: varlo\nDisallow: /a\nUser-agent: *\nDisallow: /star\nUser-agent: VARLO Tess\nAllow: /b\n",
     std::nullopt, {"/a", "Allow: /b"}},
    {"OurEmptyGroupAllowsEverything", "User-agent: *\nDisallow: /\n\nUser-agent: varlo\nDisallow:\n", std::nullopt, {}},
    {"StarGroupsAreMerged", "User-agent: *\nDisallow: /a\nUser-agent: OtherBot\nDisallow: /o\nUser-agent: *\nDisallow: /b\n",
     std::nullopt, {"/a", "/b"}},
    {"OtherRecordsNeitherEndNorJoinAGroup",
     "User-agent: *\nSitemap: http://x.test/s.xml\nDisallow: /a\nCrawl-delay: 5\nDisallow: /b\nNoise\n", std::nullopt,
     {"/a", "/b"}},
    {"PatternsKeptAsWritten", "User-agent: *\nDisallow: /*.pdf$\nDisallow: *.tmp\nAllow: /a$b*\n", std::nullopt,
     {"/*.pdf$", "/*.tmp", "Allow: /a$b*"}},
    {"ServerRulesKeepTheirTrailingSlash", "User-agent: *\nDisallow: /private/\nAllow: /private/pub/\nDisallow: /\n",
     std::string("http://two.test/"), {"http://two.test/private/", "Allow: http://two.test/private/pub/", "http://two.test/"}},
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
    // The second parse without a base drops "/old". The two parses with a base leave "/site" alone
    // and add their own paths behind it.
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
    // The group naming us removes "/star", which came from the same text. "/site" also came from a
    // star group, but of another text, and has to stay.
    rules.parse_robots_txt("User-agent: *\nDisallow: /star\nUser-agent: VARLO\nDisallow: /ours\n",
                           "http://two.test");
    EXPECT_EQ(rules.robots_txt_paths(), (Paths{"/site", "http://two.test/ours"}));
}

TEST(RobotsTexts, RenderedTextAndCount)
{
    CRobotsTxt rules(kAgent);
    std::string text;
    // The result counts the lines of the rendered text and not the rules: a placeholder counts as
    // one line too, so 1 does not prove that there is a rule.
    EXPECT_EQ(rules.GetRobotsText(text), 1);
    EXPECT_EQ(text, "n/a");

    rules.parse_robots_txt("User-agent: OtherBot\nDisallow: /x\n", std::nullopt);
    EXPECT_EQ(rules.GetRobotsText(text), 1);
    // "none" stands for a text that was parsed but holds no rule for us, "n/a" for no text parsed
    // at all.
    EXPECT_EQ(text, "none");

    rules.parse_robots_txt("User-agent: *\nDisallow: /a\nDisallow: /b\n", std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /c\n", "http://two.test");
    EXPECT_EQ(rules.GetRobotsText(text), 3);
    // The lines are joined with CR LF, and none follows the last one.
    EXPECT_EQ(text, "/a\r\n/b\r\nhttp://two.test/c");
}

TEST(RobotsTexts, LoadedPathsRenderWithoutAnyParsing)
{
    CRobotsTxt rules(kAgent);
    // robots_txt_paths() gives access to the list itself, so rules can be put in place without a
    // parse. They are rendered like parsed ones, but once the list is cleared the text is "n/a"
    // again, since nothing was ever parsed.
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
    // Either a path or a whole address; it has to begin the way the stored rule does.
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
    // Covers both ways to have no rules: nothing parsed yet, and a parsed text whose only Disallow
    // is empty.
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
              (Paths{"/private", "http://two.test:8080/tmp", "three.test/x", "http://four.test/", "https://five.test:443/s"}));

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
        // The factory takes the case flag the other way round from excludes_uri(), hence the
        // negation.
        const std::unique_ptr<CUri> uri = createURIObject(c.url, {}, !c.caseSensitive);
        ASSERT_NE(uri, nullptr) << c.url;
        EXPECT_EQ(rules.excludes_uri(*uri, c.caseSensitive, c.site), c.excluded)
            << c.url << " on site " << c.site << " case-sensitive " << c.caseSensitive;
    }
}

TEST(RobotsExclusion, LongestMatchDecidesAndAllowWinsATie)
{
    CRobotsTxt rules(kAgent);
    rules.parse_robots_txt("User-agent: *\n"
                           "Disallow: /private/\n"
                           "Allow: /private/public.html\n"
                           "Disallow: /*.pdf$\n"
                           "Allow: /docs/*.pdf$\n"
                           "Disallow: /tie\n"
                           "Allow: /tie\n"
                           "Disallow: /search?\n"
                           "Disallow: /a*b\n"
                           "Allow: /page$\n"
                           "Disallow: /page\n",
                           std::nullopt);
    rules.parse_robots_txt("User-agent: *\nDisallow: /\nAllow: /open/\n", "http://two.test");
    struct Case {
        const char* path;
        bool caseSensitive;
        bool excluded;
    };
    const Case cases[] = {
        {"/private/secret.html", true, true},
        {"/private/", true, true},
        {"/private/public.html", true, false},      // Allow inside a disallowed folder
        {"/private/public.html.bak", true, false},  // the longer Allow still matches its start
        {"/privateer.htm", true, false},
        {"/file.pdf", true, true},
        {"/deep/dir/file.pdf", true, true},
        {"/file.pdf?x=1", true, false},  // "$" ends the whole address, query included
        {"/file.pdfx", true, false},
        {"/dir/FILE.PDF", true, false},
        {"/dir/FILE.PDF", false, true},
        {"/docs/manual.pdf", true, false},  // the more specific Allow pattern
        {"/tie/x", true, false},            // equal lengths: Allow
        {"/search?q=1", true, true},
        {"/search", true, false},
        {"/a/x/b", true, true},
        {"/ab", true, true},
        {"/a", true, false},
        {"/page", true, false},
        {"/page2", true, true},
        {"/", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.caseSensitive ? " case-sensitive" : " ignoring case"));
        EXPECT_EQ(rules.excludes(c.path, c.caseSensitive), c.excluded);
        // The same path is asked again as an address on the site's own server, where
        // excludes_uri() must come to the same answer as excludes() on the bare path.
        const std::unique_ptr<CUri> uri = createURIObject("http://site.test"s + c.path, {}, !c.caseSensitive);
        ASSERT_NE(uri, nullptr);
        EXPECT_EQ(rules.excludes_uri(*uri, c.caseSensitive, "http://site.test"), c.excluded);
    }
    // A further server's rules decide among themselves.
    for (const auto& [url, excluded] : {std::pair {"http://two.test/x.htm", true}, {"http://two.test/open/x.htm", false},
                                        {"http://two.test/open", true}}) {
        const std::unique_ptr<CUri> uri = createURIObject(url);
        ASSERT_NE(uri, nullptr);
        EXPECT_EQ(rules.excludes_uri(*uri, true, "http://site.test"), excluded) << url;
        // Here the whole address is passed as text, which works because this server's rules are
        // stored with its address in front.
        EXPECT_EQ(rules.excludes(url, true), excluded) << url;
    }
}

TEST(RobotsExclusion, OurOwnGroupComesBeforeTheStarGroup)
{
    CRobotsTxt rules(kAgent);
    // Our group replaces the star group instead of adding to it, so "/all" is open to us even
    // though our own group does not mention it.
    rules.parse_robots_txt("User-agent: OtherBot\nDisallow: /\n\n"
                           "User-agent: *\nDisallow: /all\n\n"
                           "User-agent: varlo\nAllow: /mine/open\nDisallow: /mine\n",
                           std::nullopt);
    EXPECT_FALSE(rules.excludes("/x.htm", true));
    EXPECT_FALSE(rules.excludes("/all/x.htm", true));
    EXPECT_TRUE(rules.excludes("/mine/x.htm", true));
    // The Allow "/mine/open" has 10 characters against 5 for "/mine", so it wins inside the closed
    // folder.
    EXPECT_FALSE(rules.excludes("/mine/open/x.htm", true));

    // No group names this agent, so it falls back to the star group; the rules of OtherBot still
    // do not concern it.
    CRobotsTxt others("SomeOtherScanner/1.0");
    others.parse_robots_txt("User-agent: OtherBot\nDisallow: /\n\nUser-agent: *\nDisallow: /all\n", std::nullopt);
    EXPECT_FALSE(others.excludes("/x.htm", true));
    EXPECT_TRUE(others.excludes("/all/x.htm", true));
}

TEST(RobotsExclusion, AListStoredByAnEarlierVersionExcludesAsBefore)
{
    // Earlier site maps hold Disallow paths only, every one a prefix.
    CRobotsTxt rules(kAgent);
    rules.robots_txt_paths() = {"/private", "/cgi-bin/", "http://two.test:8080/tmp", "http://four.test"};
    const struct {
        const char* url;
        bool excluded;
    } cases[] = {
        {"http://site.test/private/a.htm", true},  {"http://site.test/privateer.htm", true},
        {"http://site.test/cgi-bin/run", true},    {"http://site.test/cgi-bin", false},
        {"http://site.test/public/a.htm", false},  {"http://two.test:8080/tmp/a.htm", true},
        {"http://two.test:8080/x.htm", false},     {"http://four.test/anything", true},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<CUri> uri = createURIObject(c.url);
        ASSERT_NE(uri, nullptr);
        EXPECT_EQ(rules.excludes_uri(*uri, true, "http://site.test"), c.excluded) << c.url;
    }
    std::string text;
    EXPECT_EQ(rules.GetRobotsText(text), 4);
}

// ---- Downloading from servers on the loopback interface ----

// An HTTP server on 127.0.0.1 that answers /robots.txt with a given status and text.
class RobotsPeer {
public:
    RobotsPeer(int status, std::string text) : m_status(status), m_text(std::move(text))
    {
        // The handler keeps a pointer to this object and is called from the server's threads, so
        // the peer must not move or be copied while it runs.
        m_server.Get("/robots.txt", [this](const httplib::Request&, httplib::Response& response) {
            ++m_hits;
            response.status = m_status;
            response.set_content(m_text, "text/plain");
        });
        // The system picks the port, so several peers can run side by side. Binding before the
        // thread starts means the port is already known when server() is first called.
        const int port = m_server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("the robots.txt peer could not bind a port");
        m_port = static_cast<std::uint16_t>(port);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The constructor returns only when the server is running, so a test can send its first
        // request at once.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RobotsPeer()
    {
        // stop() has to come first: it makes listen_after_bind() return, and without that join()
        // would wait forever.
        m_server.stop();
        m_thread.join();
    }
    RobotsPeer(const RobotsPeer&) = delete;
    RobotsPeer& operator=(const RobotsPeer&) = delete;

    // Has no closing slash, so that tests can add "/robots.txt" or a path to it and get the exact
    // strings they expect.
    std::string server() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int hits() const { return m_hits.load(); }

private:
    int m_status;
    std::string m_text;
    httplib::Server m_server;
    std::uint16_t m_port = 0;
    // Atomic because the handler counts on a server thread while the test reads from its own.
    std::atomic<int> m_hits{0};
    std::thread m_thread;
};

// A server text on 127.0.0.1 whose port nothing listens on.
std::string closedServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The empty braces leave the port at 0, which asks bind() for a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // getsockname() writes the port that the system chose back into the address. The socket never
    // calls listen(), and it is closed before the function returns, so a connection to that port
    // is refused.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port for the closed server");
    ::close(fd);
    // The port in the address is in network byte order and has to be converted before it is
    // printed.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The fetch layer as the site manager's download thread offers it: a failed connection or
// an error status lands in the error record, a body is cut to the size asked. Like a
// shared download buffer, the text keeps what it held before and takes an error page too.
class HttpRobotsSource : public IRobotsTxtSource {
public:
    // Leaves the outcome in the error record alone. The text is filled in every case, so a caller
    // that looked only at the text would take an error page or the previous server's rules for
    // this server's.
    void download(const std::string& url, std::size_t maxBytes, std::string& text, CError& error) override
    {
        // Noted before the attempt, so servers that cannot be reached are counted as well.
        urls.push_back(url);
        const std::size_t pathStart = url.find('/', url.find("://") + 3);
        httplib::Client client(url.substr(0, pathStart));
        client.set_connection_timeout(5);
        const httplib::Result result = client.Get(url.substr(pathStart).c_str());
        // No answer came at all. The buffer is left alone here, so the text handed back is that of
        // the download before.
        if (!result) {
            error.set(CError::INTERNET_CANNOT_CONNECT, "CVFile", "open_web_element", url);
        } else {
            // Taken before the status is looked at, so the body of a 404 page ends up in the
            // buffer too.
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
    // Runs inside download(), after the text is handed over, so a test can cancel the scan at the
    // moment between a finished download and its parsing.
    std::function<void()> afterDownload;
};

TEST(RobotsDownload, PathsOfEachServerAreKeptUnderItsName)
{
    RobotsPeer site(200, "User-agent: *\nDisallow: /private\n");
    // Has CR LF line ends and a group for us behind the star group, so a correct result needs the
    // downloaded text to go through the full parse.
    RobotsPeer two(200,
                   "User-agent: *\r\nDisallow: /tmp\r\n\r\nUser-agent: VARLO Tessarine\r\nDisallow: /only-us\r\n");
    CRobotsTxt rules(kAgent);
    HttpRobotsSource source;

    get_robots_txt_paths(rules, site.server(), {two.server()}, source);

    // The site is asked first and the further servers follow in the order given; this order
    // matters because parsing the site's text empties the list.
    EXPECT_EQ(source.urls, (std::vector<std::string>{site.server() + "/robots.txt", two.server() + "/robots.txt"}));
    EXPECT_EQ(rules.robots_txt_paths(), (Paths{"/private", two.server() + "/only-us"}));
    EXPECT_TRUE(rules.excludes("/private/a.htm", true));
    EXPECT_TRUE(rules.excludes(two.server() + "/only-us/b.htm", true));
    // The star rule "/tmp" of this server was replaced by the group that names us.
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

    // Two failures of different kinds come one after the other. After the 404 the source's buffer
    // holds "/from-error-page", and the refused connection hands that same text over again, so the
    // rules stay right only if the error record is obeyed both times.
    get_robots_txt_paths(rules, site.server(), {missing.server(), refused, last.server()}, source);

    // Shows that the 404 server really was asked, and just once, so its missing rules are due to
    // the status.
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

    // The site's text never arrives this time, so the old rules have to go even without a parse
    // that would start the list afresh. The further server is still asked and its rules are kept.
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
    // Set anew after each download. The address is noted at the start of a download, so the count
    // is 1 after the site, which leaves the scan running, and 2 after the second server, which
    // cancels it.
    source.afterDownload = [&source] { source.isCancelled = source.urls.size() == 2; };

    get_robots_txt_paths(rules, site.server(), {two.server(), three.server()}, source);

    // The cancellation is noticed before another request goes out.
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
    // Cancels as soon as the first text has arrived, before it can be parsed.
    source.afterDownload = [&source] { source.isCancelled = true; };

    get_robots_txt_paths(rules, site.server(), {two.server()}, source);

    EXPECT_EQ(two.hits(), 0);
    EXPECT_TRUE(rules.robots_txt_paths().empty());
    // A text was downloaded but never parsed, so the flag stays false, whereas parsing even an
    // empty text sets it.
    EXPECT_FALSE(rules.robots_processed());
}

}  // namespace
