#include "GraphFixture.h"

#include "Uri.h"
#include "UriFactory.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class LinkGraphExclusion : public GraphFixture {
protected:
    LinkGraphExclusion()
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

TEST_F(LinkGraphExclusion, RobotsRulesComeBeforeExcludePaths)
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

TEST_F(LinkGraphExclusion, LinkTextsAreTestedByPrefixAndPattern)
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

    m_site.caseSensitive = true;
    EXPECT_EQ(m_graph->exclude_this_link("/SRV/SITE/PRIVATE/a.htm"), 0);
}

}  // namespace

namespace {

class LinkGraphExcludePaths : public GraphFixture {
protected:
    void setPaths(bool caseSensitive)
    {
        m_site.caseSensitive = caseSensitive;
        m_graph->robots_txt_paths() = {"/site/private"};
        const std::vector<std::string> paths {"http://127.0.0.1/site/Drafts", "*.PDF", ""};
        m_graph->set_exclude_paths(&paths);
    }

    int excluded(const std::string& url)
    {
        const CElement element = elementOf(url);
        return m_graph->is_excluded_uri(element.uri());
    }
};

}  // namespace

TEST_F(LinkGraphExcludePaths, RobotsPathsComeFirstThenExcludePathsByPrefixOrWildcard)
{
    struct Case {
        bool caseSensitive;
        const char* url;
        int expected;
    };
    const Case cases[] = {
        {false, "http://127.0.0.1/site/private/a.htm", 2},
        {false, "http://127.0.0.1/site/private/report.pdf", 2},  // robots.txt wins
        {false, "http://127.0.0.1/site/drafts/a.htm", 1},        // letter case ignored
        {false, "http://127.0.0.1/site/Drafts/a.htm", 1},
        {false, "http://127.0.0.1/site/doc/report.pdf", 1},      // "*" and an extension
        {false, "http://127.0.0.1/site/doc/report.PDF", 1},
        {false, "http://127.0.0.1/site/index.htm", 0},
        {true, "http://127.0.0.1/site/Drafts/a.htm", 1},
        {true, "http://127.0.0.1/site/drafts/a.htm", 0},
        {true, "http://127.0.0.1/site/doc/report.PDF", 1},
        {true, "http://127.0.0.1/site/doc/report.pdf", 0},
        {true, "http://127.0.0.1/site/private/a.htm", 2},
    };
    for (const Case& c : cases) {
        setPaths(c.caseSensitive);
        EXPECT_EQ(excluded(c.url), c.expected) << c.url << " case-sensitive " << c.caseSensitive;
    }
}

TEST_F(LinkGraphExcludePaths, ExcludePathsAreLowerCasedUnlessCaseSensitiveAndLinkTextsAreTestedAlike)
{
    setPaths(false);
    EXPECT_EQ(m_graph->exclude_paths, (std::vector<std::string> {"http://127.0.0.1/site/drafts", "*.pdf", ""}));
    EXPECT_EQ(m_graph->exclude_this_link("/site/private/a.htm"), 2);
    EXPECT_EQ(m_graph->exclude_this_link("http://127.0.0.1/site/DRAFTS/x.htm"), 1);
    EXPECT_EQ(m_graph->exclude_this_link("files/manual.pdf"), 1);
    EXPECT_EQ(m_graph->exclude_this_link("http://127.0.0.1/site/index.htm"), 0);

    setPaths(true);
    EXPECT_EQ(m_graph->exclude_paths, (std::vector<std::string> {"http://127.0.0.1/site/Drafts", "*.PDF", ""}));
    m_graph->set_exclude_paths(nullptr);
    EXPECT_TRUE(m_graph->exclude_paths.empty());
}

TEST_F(LinkGraphExcludePaths, AFolderIsExcludedWhenAnExcludePathBeginsWithItsPathBelowTheRoot)
{
    m_site.siteString = "http://127.0.0.1/site";
    const std::vector<std::string> paths {"/drafts/old"};
    m_graph->set_exclude_paths(&paths);
    EXPECT_TRUE(m_graph->is_excluded_folder("http://127.0.0.1/site/drafts"));
    EXPECT_TRUE(m_graph->is_excluded_folder("http://127.0.0.1/site/drafts/old"));
    EXPECT_FALSE(m_graph->is_excluded_folder("http://127.0.0.1/site/other"));
    EXPECT_FALSE(m_graph->is_excluded_folder("http://127.0.0.1/site"));
    EXPECT_FALSE(m_graph->is_excluded_folder("http://127.0.0.1/site/"));
}
