#include <gtest/gtest.h>

#include "Element.h"
#include "SiteManagerDouble.h"
#include "TestEnvironment.h"

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// Every raw link of the fixture pages of a site rooted at a loopback address becomes an
// element; the tables give its kind, link state, external mark and key.

namespace {

constexpr const char* kSiteRoot = "http://127.0.0.1:8080/site/";

std::filesystem::path fixturePage(const std::string& page)
{
    return std::filesystem::path(VARLO_TEST_SOURCE_DIR) / "fixtures" / "site" / page;
}

// The HREF and SRC values of a page, in document order, as a page parser delivers them.
std::vector<std::string> rawLinksOf(const std::string& page)
{
    const std::string html = testsupport::readFile(fixturePage(page));
    static const std::regex attribute(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), attribute); it != std::sregex_iterator(); ++it)
        links.push_back((*it)[1].str());
    return links;
}

struct Classified {
    int kind = 0;
    int state = 0;
    int external = 0;
    std::optional<std::string> key;  // none when no URI was made
};

Classified classify(const std::string& rawLink, const std::string& page, SiteManagerDouble& site)
{
    const std::string parent = std::string(kSiteRoot) + page;
    CElement element(rawLink.c_str(), parent.c_str(), &site, 0);
    Classified out{element.m_nKind, element.m_nLinkState, element.m_bExternal, std::nullopt};
    if (element.uri() != nullptr)
        out.key = element.uri()->normalized();
    return out;
}

struct LinkRow {
    const char* rawLink;
    int kind;
    int state;
    int external;
    const char* key;  // null: the link gives no URI
};

template <class Row>
void expectPageLinks(const std::string& page, const std::vector<Row>& rows)
{
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.emplace_back(row.rawLink);
    ASSERT_EQ(rawLinksOf(page), expected) << "the table lists the links of " << page;
}

void expectRow(const Classified& got, const LinkRow& row)
{
    EXPECT_EQ(got.kind, row.kind);
    EXPECT_EQ(got.state, row.state);
    EXPECT_EQ(got.external, row.external);
    if (row.key == nullptr)
        EXPECT_FALSE(got.key.has_value());
    else
        EXPECT_EQ(got.key.value_or("<no URI>"), row.key);
}

SiteManagerDouble loopbackSite()
{
    SiteManagerDouble site(kSiteRoot);
    site.serverNames = {"www.site-alias.test"};
    return site;
}

}  // namespace

TEST(ElementClassification, LinksOfTheStartPage)
{
    const std::vector<LinkRow> rows = {
        {"style/main.css", 31, 2, 0, "http://127.0.0.1:8080/site/style/main.css"},
        {"about.htm", 1, 2, 0, "http://127.0.0.1:8080/site/about.htm"},
        {"about.htm#team", 1, 2, 0, "http://127.0.0.1:8080/site/about.htm"},
        // A case-insensitive scan keys internal pages in lower case.
        {"Docs/Guide.HTM", 1, 2, 0, "http://127.0.0.1:8080/site/docs/guide.htm"},
        // Server pages.
        {"products.asp", 1, 2, 0, "http://127.0.0.1:8080/site/products.asp"},
        {"catalog.jsp", 1, 2, 0, "http://127.0.0.1:8080/site/catalog.jsp"},
        {"report.cfm", 1, 2, 0, "http://127.0.0.1:8080/site/report.cfm"},
        // Query pages: scripts and unknown files with a query are query pages; pages and
        // images keep their kind.
        {"cgi-bin/search.pl?q=widgets", 10, 2, 0, "http://127.0.0.1:8080/site/cgi-bin/search.pl?q=widgets"},
        {"images/logo.gif?v=2", 3, 2, 0, "http://127.0.0.1:8080/site/images/logo.gif?v=2"},
        {"images/Photo.JPG#x", 4, 2, 0, "http://127.0.0.1:8080/site/images/photo.jpg"},
        {"list.htm?page=2", 1, 2, 0, "http://127.0.0.1:8080/site/list.htm?page=2"},
        {"feed.xyz?x=1", 10, 2, 0, "http://127.0.0.1:8080/site/feed.xyz?x=1"},
        {"data/report.pdf", 6, 2, 0, "http://127.0.0.1:8080/site/data/report.pdf"},
        {"folder/", 0, 2, 0, "http://127.0.0.1:8080/site/folder/"},
        // Same server, outside the site's folder: external, kind from its extension.
        {"/other/page.htm", 1, 2, 1, "http://127.0.0.1:8080/other/page.htm"},
        // One of the scan's server names: internal wherever it points.
        {"http://www.site-alias.test/Welcome.htm", 1, 2, 0, "http://www.site-alias.test/welcome.htm"},
        {"http://www.example.org/paper.pdf", 6, 2, 1, "http://www.example.org/paper.pdf"},
        {"http://www.example.org/cgi/lookup?id=7", 10, 2, 1, "http://www.example.org/cgi/lookup?id=7"},
        {"http://www.example.org/", 0, 2, 1, "http://www.example.org/"},
        // A front-page extension link is internal whatever its host.
        {"http://www.example.org/_vti_bin/shtml.exe/page.htm", 44, 2, 0,
         "http://www.example.org/_vti_bin/shtml.exe/page.htm"},
        {"mailto:Webmaster@Example.COM", 9, 1, 0, "mailto:webmaster@example.com"},
        {"news:comp.infosystems.www", 21, 1, 1, "news:comp.infosystems.www"},
        {"ftp://files.example.com/pub/tool.zip", 16, 2, 1, "ftp://files.example.com/pub/tool.zip"},
        {"telnet://bbs.example.com", 22, 1, 1, "telnet://bbs.example.com/"},
        {"gopher://gopher.example.com/1/menu", 17, 1, 1, "gopher://gopher.example.com/1/menu"},
        // An unknown scheme gives no URI; the element stays as new.
        {"javascript:history.back()", 0, 2, 0, nullptr},
    };
    expectPageLinks("index.htm", rows);
    SiteManagerDouble site = loopbackSite();
    for (const LinkRow& row : rows) {
        SCOPED_TRACE(row.rawLink);
        expectRow(classify(row.rawLink, "index.htm", site), row);
    }
}

TEST(ElementClassification, LinksOfASubFolderPageResolveAgainstIt)
{
    const std::vector<LinkRow> rows = {
        {"intro.htm", 1, 2, 0, "http://127.0.0.1:8080/site/docs/intro.htm"},
        {"../index.htm", 1, 2, 0, "http://127.0.0.1:8080/site/index.htm"},
        {"/site/style/main.css", 31, 2, 0, "http://127.0.0.1:8080/site/style/main.css"},
        {"../../outside.htm", 1, 2, 1, "http://127.0.0.1:8080/outside.htm"},
        {"scripts/menu.js", 29, 2, 0, "http://127.0.0.1:8080/site/docs/scripts/menu.js"},
        // Entities are cleaned up; the key sorts the query parameters.
        {"a.htm?y=2&amp;x=1", 1, 2, 0, "http://127.0.0.1:8080/site/docs/a.htm?x=1&y=2"},
        {"SHOP.ASP?Item=3", 1, 2, 0, "http://127.0.0.1:8080/site/docs/shop.asp?Item=3"},
        // Notes paths inside the site: a database with one segment is a view, with two a
        // document; with a query it is a query page.
        {"../db.nsf/Main", 34, 2, 0, "http://127.0.0.1:8080/site/db.nsf/main"},
        {"../db.nsf/Main/Doc", 33, 2, 0, "http://127.0.0.1:8080/site/db.nsf/main/doc"},
        {"../db.nsf/Main?OpenView", 10, 2, 0, "http://127.0.0.1:8080/site/db.nsf/main?OpenView"},
    };
    expectPageLinks("docs/guide.htm", rows);
    SiteManagerDouble site = loopbackSite();
    for (const LinkRow& row : rows) {
        SCOPED_TRACE(row.rawLink);
        expectRow(classify(row.rawLink, "docs/guide.htm", site), row);
    }
}

TEST(ElementClassification, NotesCommandsOfAnExternalServer)
{
    // keyReduced: every Notes bit set, so that each command with a bit is one object;
    // keyKept: no bit set, the query stays.
    struct NotesRow {
        const char* rawLink;
        int kind;
        const char* keyReduced;
        const char* keyKept;
    };
    const std::vector<NotesRow> rows = {
        {"http://notes.example.com/db.nsf/Main?OpenView&Start=1&Count=30", 34,
         "http://notes.example.com/db.nsf/Main?OpenView", "http://notes.example.com/db.nsf/main?Count=30&OpenView&Start=1"},
        {"http://notes.example.com/db.nsf/Doc?OpenDocument&ExpandSection=1", 33,
         "http://notes.example.com/db.nsf/Doc?OpenDocument", "http://notes.example.com/db.nsf/doc?ExpandSection=1&OpenDocument"},
        {"http://notes.example.com/db.nsf?OpenDatabase", 32, "http://notes.example.com/db.nsf?OpenDatabase",
         "http://notes.example.com/db.nsf?OpenDatabase"},
        // A command followed by "&login" keeps its parameters.
        {"http://notes.example.com/db.nsf?OpenDatabase&Login", 32, "http://notes.example.com/db.nsf?Login&OpenDatabase",
         "http://notes.example.com/db.nsf?Login&OpenDatabase"},
        {"http://notes.example.com/db.nsf/Entry?OpenForm&Seq=2", 35, "http://notes.example.com/db.nsf/Entry?OpenForm",
         "http://notes.example.com/db.nsf/entry?OpenForm&Seq=2"},
        {"http://notes.example.com/db.nsf/Nav?OpenNavigator&Start=1", 36, "http://notes.example.com/db.nsf/Nav?OpenNavigator",
         "http://notes.example.com/db.nsf/nav?OpenNavigator&Start=1"},
        {"http://notes.example.com/db.nsf/Form?ReadForm&Seq=1", 35, "http://notes.example.com/db.nsf/Form?ReadForm",
         "http://notes.example.com/db.nsf/form?ReadForm&Seq=1"},
        {"http://notes.example.com/db.nsf/Doc?EditDocument&Seq=1", 33, "http://notes.example.com/db.nsf/Doc?EditDocument",
         "http://notes.example.com/db.nsf/doc?EditDocument&Seq=1"},
        {"http://notes.example.com/db.nsf/Doc?SaveDocument&Login=1", 33, "http://notes.example.com/db.nsf/doc?Login=1&SaveDocument",
         "http://notes.example.com/db.nsf/doc?Login=1&SaveDocument"},
        // Commands without a bit.
        {"http://notes.example.com/db.nsf/Report?OpenAgent", 38, "http://notes.example.com/db.nsf/report?OpenAgent",
         "http://notes.example.com/db.nsf/report?OpenAgent"},
        {"http://notes.example.com/db.nsf/Main?OpenHelp", 33, "http://notes.example.com/db.nsf/main?OpenHelp",
         "http://notes.example.com/db.nsf/main?OpenHelp"},
        {"http://notes.example.com/db.nsf/Body?OpenElement&FieldElemFormat=jpg", 4,
         "http://notes.example.com/db.nsf/body?FieldElemFormat=jpg&OpenElement",
         "http://notes.example.com/db.nsf/body?FieldElemFormat=jpg&OpenElement"},
        // A bare "Open": the path decides.
        {"http://notes.example.com/db.nsf/Main/Doc?Open", 33, "http://notes.example.com/db.nsf/main/doc?Open",
         "http://notes.example.com/db.nsf/main/doc?Open"},
        {"http://notes.example.com/db.nsf/Main?Open", 34, "http://notes.example.com/db.nsf/main?Open",
         "http://notes.example.com/db.nsf/main?Open"},
        {"http://notes.example.com/db.nsf?Open", 32, "http://notes.example.com/db.nsf?Open",
         "http://notes.example.com/db.nsf?Open"},
        {"http://notes.example.com/db.nsf/$about?Open", 33, "http://notes.example.com/db.nsf/$about?Open",
         "http://notes.example.com/db.nsf/$about?Open"},
        {"http://notes.example.com/db.nsf/$$Search?Open", 35, "http://notes.example.com/db.nsf/$$search?Open",
         "http://notes.example.com/db.nsf/$$search?Open"},
        // Another "Open" command keeps the database kind; a query of no Notes verb is a
        // query page.
        {"http://notes.example.com/db.nsf/Main?OpenFolder", 32, "http://notes.example.com/db.nsf/main?OpenFolder",
         "http://notes.example.com/db.nsf/main?OpenFolder"},
        {"http://notes.example.com/db.nsf/Main?SearchView&Query=x", 10, "http://notes.example.com/db.nsf/main?Query=x&SearchView",
         "http://notes.example.com/db.nsf/main?Query=x&SearchView"},
        {"http://notes.example.com/db.nsf/Main/Doc", 33, "http://notes.example.com/db.nsf/main/doc",
         "http://notes.example.com/db.nsf/main/doc"},
    };
    expectPageLinks("notes.htm", rows);
    for (const int lotusFlags : {0x1FF, 0}) {
        SiteManagerDouble site = loopbackSite();
        site.lotusFlags = lotusFlags;
        for (const NotesRow& row : rows) {
            SCOPED_TRACE(std::string(row.rawLink) + (lotusFlags ? " (all Notes bits)" : " (no Notes bit)"));
            expectRow(classify(row.rawLink, "notes.htm", site),
                      LinkRow{row.rawLink, row.kind, 2, 1, lotusFlags ? row.keyReduced : row.keyKept});
        }
    }
}

TEST(ElementClassification, EachNotesBitReducesOnlyItsCommand)
{
    const struct {
        int bit;
        const char* rawLink;
    } cases[] = {
        {kLotusOpenView, "http://notes.example.com/db.nsf/Main?OpenView&Start=1"},
        {kLotusOpenDocument, "http://notes.example.com/db.nsf/Doc?OpenDocument&Start=1"},
        {kLotusOpenDatabase, "http://notes.example.com/db.nsf?OpenDatabase&Start=1"},
        {kLotusOpenForm, "http://notes.example.com/db.nsf/F?OpenForm&Start=1"},
        {kLotusOpenNavigator, "http://notes.example.com/db.nsf/N?OpenNavigator&Start=1"},
        {kLotusReadForm, "http://notes.example.com/db.nsf/F?ReadForm&Start=1"},
        {kLotusCreateDocument, "http://notes.example.com/db.nsf/F?CreateDocument&Start=1"},
        {kLotusSaveDocument, "http://notes.example.com/db.nsf/F?SaveDocument&Start=1"},
        {kLotusEditDocument, "http://notes.example.com/db.nsf/F?EditDocument&Start=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rawLink);
        SiteManagerDouble site = loopbackSite();
        site.lotusFlags = c.bit;
        const Classified alone = classify(c.rawLink, "notes.htm", site);
        ASSERT_TRUE(alone.key.has_value());
        EXPECT_EQ(alone.key->find("Start"), std::string::npos) << "its own bit reduces the address";
        site.lotusFlags = 0x1FF & ~c.bit;
        const Classified others = classify(c.rawLink, "notes.htm", site);
        ASSERT_TRUE(others.key.has_value());
        EXPECT_NE(others.key->find("Start=1"), std::string::npos) << "the other bits leave it";
    }
}

TEST(ElementClassification, SpacesAreSentUnderEveryBrowserIdentity)
{
    struct AgentRow {
        const char* rawLink;
        int kind;  // under agent 0
        int external;
        int stateAgent0;  // the system's own identity sends spaces as %20, as browsers do
        int stateAgent1;  // an identity that sends them as %20 too
        int stateNoXml;   // no parameters from XML: no identity rules
    };
    const std::vector<AgentRow> rows = {
        {"my page.htm", 1, 0, 2, 2, 2},
        {"plain.htm", 1, 0, 2, 2, 2},
        {"ftp://files.example.com/my file.txt", 16, 1, 2, 2, 2},
        {"http://www.example.org/a b.htm", 1, 1, 2, 2, 2},
    };
    expectPageLinks("agents.htm", rows);
    for (const AgentRow& row : rows) {
        SCOPED_TRACE(row.rawLink);
        SiteManagerDouble site = loopbackSite();
        site.agentNumber = 0;
        Classified got = classify(row.rawLink, "agents.htm", site);
        EXPECT_EQ(got.kind, row.kind);
        EXPECT_EQ(got.external, row.external);
        EXPECT_EQ(got.state, row.stateAgent0) << "agent 0";
        for (const int agent : {2, 5}) {
            site.agentNumber = agent;
            EXPECT_EQ(classify(row.rawLink, "agents.htm", site).state, row.stateAgent0) << "agent " << agent;
        }
        site.agentNumber = 1;
        got = classify(row.rawLink, "agents.htm", site);
        EXPECT_EQ(got.state, row.stateAgent1) << "agent 1";
        site.hasXmlParameters = false;
        EXPECT_EQ(classify(row.rawLink, "agents.htm", site).state, row.stateNoXml) << "no XML parameters";
    }
}

TEST(ElementClassification, LinksOfALocalFolderSite)
{
    struct LocalRow {
        const char* rawLink;
        int kind;
        int parse;  // parsed through the web server
        const char* key;
        int external = 0;  // outside the site's folder
    };
    // Files keep the state of a new element; the key is the decoded path.
    const LocalRow rows[] = {
        {"about.htm", 1, 0, "/srv/site/about.htm"},
        {"Page.ASP", 1, 1, "/srv/site/page.asp"},
        {"search.asp?q=1", 1, 1, "/srv/site/search.asp?q=1"},
        {"logo.gif?v=1", 3, 0, "/srv/site/logo.gif"},  // no web server asked: the file itself
        {"notes.txt?x=1", 10, 1, "/srv/site/notes.txt?x=1"},
        {"/img/a.png", 30, 0, "/srv/site/img/a.png"},
        // Above the site's folder: the file itself, checked as one outside the site.
        {"../../etc/passwd", 0, 0, "/etc/passwd", 1},
    };
    SiteManagerDouble site("file:///srv/site/");
    site.localRoot = "/srv/site";
    site.homePageType = 2;
    site.siteKind = 2;
    for (const LocalRow& row : rows) {
        SCOPED_TRACE(row.rawLink);
        CElement element(row.rawLink, "file:///srv/site/index.htm", &site, 0);
        ASSERT_NE(element.uri(), nullptr);
        EXPECT_EQ(element.m_nKind, row.kind);
        EXPECT_EQ(element.m_bParse, row.parse);
        EXPECT_EQ(element.m_nLinkState, 2);
        EXPECT_EQ(element.m_bExternal, row.external);
        EXPECT_EQ(element.uri()->normalized(), row.key);
    }

    // Without a local root nothing goes through the web server.
    site.localRoot.clear();
    EXPECT_EQ(CElement("Page.ASP", "file:///srv/site/index.htm", &site, 0).m_bParse, 0);
    EXPECT_EQ(CElement("notes.txt?x=1", "file:///srv/site/index.htm", &site, 0).m_bParse, 0);
    // A query then names the file itself; a page's fragment stays for the anchor.
    const CElement styled("theme.css?2022.1", "file:///srv/site/index.htm", &site, 0);
    ASSERT_NE(styled.uri(), nullptr);
    EXPECT_EQ(styled.uri()->normalized(), "/srv/site/theme.css");
    const CElement page("guide.htm?lang=en#top", "file:///srv/site/index.htm", &site, 0);
    ASSERT_NE(page.uri(), nullptr);
    EXPECT_EQ(page.uri()->normalized(), "/srv/site/guide.htm");
    EXPECT_EQ(page.uri()->fragment(), "top");
    EXPECT_EQ(page.m_nKind, 1);

    // A file address cannot belong to a site whose start page is an HTTP address.
    site.homePageType = 1;
    EXPECT_EQ(CElement("about.htm", "file:///srv/site/index.htm", &site, 0).m_nLinkState, 0);
}
