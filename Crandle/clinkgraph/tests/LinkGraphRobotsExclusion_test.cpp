/*
 * Checks the verdict the graph gives on addresses and link texts: 2 when a robots.txt rule
 * matches, 1 when only an exclude path does, 0 otherwise. The constructor sets up the site, the
 * exclude paths and two robots.txt texts; one test then asks with a parsed address, the other with
 * the bare link text.
 */
#include "GraphFixture.h"

#include "Uri.h"
#include "UriFactory.h"

#include <memory>
#include <optional>
#include <string>

namespace {

class LinkGraphRobotsExclusion : public GraphFixture {
protected:
    LinkGraphRobotsExclusion()
    {
        m_site.siteString = "http://127.0.0.1";
        m_graph->exclude_paths = {"http://127.0.0.1/site/drafts/", "*.bak", "/srv/site/private/"};
        m_graph->parse_robots_txt("User-agent: *\nDisallow: /site/cgi-bin/\nDisallow: /site/drafts/\n", std::nullopt);
        m_graph->parse_robots_txt("User-agent: *\nDisallow: /tmp\n", std::string_view("http://127.0.0.2:8081"));
    }

    int excludedUri(const std::string& url)
    {
        const std::unique_ptr<CUri> uri = createURIObject(url, {}, !m_site.caseSensitive);
        return m_graph->is_excluded_uri(uri.get());
    }
};

TEST_F(LinkGraphRobotsExclusion, RobotsRulesComeBeforeExcludePaths)
{
    const struct {
        const char* url;
        int excluded;
    } cases[] = {
        {"http://127.0.0.1/site/cgi-bin/run", 2},
        {"http://127.0.0.1/site/drafts/a.htm", 2},  // both match: robots.txt wins
        {"http://127.0.0.1/site/old.BAK", 1},
        {"http://127.0.0.1/site/index.htm", 0},
        {"http://127.0.0.2:8081/tmp/a.htm", 2},
        {"http://127.0.0.2:8081/site/cgi-bin/run", 0},
        {"http://127.0.0.3/site/cgi-bin/run", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(excludedUri(c.url), c.excluded) << c.url;
    EXPECT_EQ(m_graph->is_excluded_uri(nullptr), 0);
}

TEST_F(LinkGraphRobotsExclusion, LinkTextsAreTestedByPrefixAndPattern)
{
    const struct {
        const char* text;
        int excluded;
    } cases[] = {
        {"/site/cgi-bin/run", 2},
        {"http://127.0.0.2:8081/tmp/x", 2},
        {"/srv/site/private/", 1},
        {"/SRV/SITE/PRIVATE/a.htm", 1},
        {"/srv/site/notes.bak", 1},
        {"/srv/site/public/", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_graph->exclude_this_link(c.text), c.excluded) << c.text;

    // The change takes effect without setting exclude_paths again: the same text gave 1 in the
    // table above, when case was ignored.
    m_site.caseSensitive = true;
    EXPECT_EQ(m_graph->exclude_this_link("/SRV/SITE/PRIVATE/a.htm"), 0);
}

}  // namespace
