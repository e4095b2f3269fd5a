/*
 * Checks which page addresses, link texts and folders a link graph leaves out. The answers for
 * pages and links are codes: 2 for a robots.txt path, 1 for an exclude path, 0 for neither.
 * Folders get a plain yes or no, by a prefix test that runs the other way round.
 */
#include "GraphFixture.h"

#include <string>
#include <vector>

namespace {

class LinkGraphExclusion : public GraphFixture {
protected:
    void setPaths(bool caseSensitive)
    {
        // Must be set before set_exclude_paths, which stores the paths lower-cased or as given
        // depending on this flag.
        m_site.caseSensitive = caseSensitive;
        m_graph->robots_txt_paths = {"/site/private"};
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

TEST_F(LinkGraphExclusion, RobotsPathsComeFirstThenExcludePathsByPrefixOrWildcard)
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
        // Run for each case because the stored list depends on the flag: "*.PDF" is kept as
        // "*.pdf" when case is ignored, so both spellings of report.pdf give 1.
        setPaths(c.caseSensitive);
        EXPECT_EQ(excluded(c.url), c.expected) << c.url << " case-sensitive " << c.caseSensitive;
    }
}

TEST_F(LinkGraphExclusion, ExcludePathsAreLowerCasedUnlessCaseSensitiveAndLinkTextsAreTestedAlike)
{
    setPaths(false);
    EXPECT_EQ(m_graph->exclude_paths, (std::vector<std::string> {"http://127.0.0.1/site/drafts", "*.pdf", ""}));
    EXPECT_EQ(m_graph->exclude_this_link("/site/private/a.htm"), 2);
    EXPECT_EQ(m_graph->exclude_this_link("http://127.0.0.1/site/DRAFTS/x.htm"), 1);
    EXPECT_EQ(m_graph->exclude_this_link("files/manual.pdf"), 1);
    EXPECT_EQ(m_graph->exclude_this_link("http://127.0.0.1/site/index.htm"), 0);

    setPaths(true);
    EXPECT_EQ(m_graph->exclude_paths, (std::vector<std::string> {"http://127.0.0.1/site/Drafts", "*.PDF", ""}));
    // The list is filled at this point, so the check shows that a null pointer clears it.
    m_graph->set_exclude_paths(nullptr);
    EXPECT_TRUE(m_graph->exclude_paths.empty());
}

TEST_F(LinkGraphExclusion, AFolderIsExcludedWhenAnExcludePathBeginsWithItsPathBelowTheRoot)
{
    m_site.siteString = "http://127.0.0.1/site";
    const std::vector<std::string> paths {"/drafts/old"};
    m_graph->set_exclude_paths(&paths);
    // Below the root this folder is "/drafts", with which "/drafts/old" begins, so it counts as
    // excluded.
    EXPECT_TRUE(m_graph->is_excluded_folder("http://127.0.0.1/site/drafts"));
    EXPECT_TRUE(m_graph->is_excluded_folder("http://127.0.0.1/site/drafts/old"));
    EXPECT_FALSE(m_graph->is_excluded_folder("http://127.0.0.1/site/other"));
    // For the root itself nothing, or just a slash, remains; either would begin "/drafts/old", yet
    // the root must stay included.
    EXPECT_FALSE(m_graph->is_excluded_folder("http://127.0.0.1/site"));
    EXPECT_FALSE(m_graph->is_excluded_folder("http://127.0.0.1/site/"));
}
