#include "InsertionFixture.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

class OrphanPassLevels : public InsertionFixture {
protected:
    using Kind = LinkKind;
    using Link = SiteLink;
    void build(const std::vector<SiteLink>& links) { buildSite(links); }
    CGraphNode* page(const std::string& name) { return sitePage(name); }
};

TEST_F(OrphanPassLevels, LevelsAreShortestDistancesWhateverTheLinkOrder)
{
    // A depth-first walk taking links in list order would reach d.html, the frame set and
    // the picture through the long chain first.
    build({
        {"index.html", "a.html", Kind::outbound},
        {"a.html", "b.html", Kind::outbound},
        {"b.html", "c.html", Kind::outbound},
        {"c.html", "d.html", Kind::outbound},
        {"c.html", "frameset.html", Kind::outbound},
        {"c.html", "picture.jpg", Kind::contained},
        {"index.html", "d.html", Kind::outbound},
        {"d.html", "picture.jpg", Kind::contained},
        {"index.html", "frameset.html", Kind::frame},
        {"frameset.html", "left.html", Kind::frame},
        {"picture.jpg", "behind-picture.html", Kind::outbound},
        {"island.html", "island-too.html", Kind::outbound},
    });
    m_site.homePage = url("index.html");
    page("picture.jpg")->level = 9;  // met before at a greater depth

    m_graph->update_orphans();

    const struct {
        const char* name;
        bool reached;
        std::int32_t level;
    } expected[] = {
        {"index.html", true, 1},
        {"a.html", true, 2},
        {"b.html", true, 3},
        {"c.html", true, 4},
        {"d.html", true, 2},
        {"picture.jpg", true, 3},
        {"frameset.html", true, 2},
        {"left.html", true, 3},
        {"behind-picture.html", false, CGraphNode::kLevelNotSet},
        {"island.html", false, CGraphNode::kLevelNotSet},
        {"island-too.html", false, CGraphNode::kLevelNotSet},
    };
    for (const auto& e : expected) {
        const CGraphNode* n = filed(url(e.name));
        ASSERT_NE(n, nullptr) << e.name;
        EXPECT_EQ(n->orphan_stamp == m_graph->m_nOrphanPass, e.reached) << e.name;
        EXPECT_EQ(n->level, e.level) << e.name;
    }

    // Levels never go up: a later pass over a longer way keeps the shorter level.
    CGraphNode* home = filed(url("index.html"));
    home->outbound_links.remove_all(filed(url("d.html")));
    m_graph->update_orphans();
    EXPECT_EQ(filed(url("d.html"))->level, 2);
    EXPECT_EQ(filed(url("d.html"))->orphan_stamp, m_graph->m_nOrphanPass);
}

TEST_F(OrphanPassLevels, HundredThousandDeepChainGetsEveryLevel)
{
    constexpr int kDepth = 100000;
    std::vector<CGraphNode*> chain;
    chain.reserve(kDepth);
    chain.push_back(page("p0.html"));
    for (int i = 1; i < kDepth; ++i) {
        chain.push_back(page("p" + std::to_string(i) + ".html"));
        chain[i - 1]->outbound_links.push_back(chain[i]);
        chain[i]->inbound_links.push_back(chain[i - 1]);
    }
    m_site.homePage = url("p0.html");

    m_graph->update_orphans();

    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(chain[i]->level, i + 1) << i;
        ASSERT_EQ(chain[i]->orphan_stamp, 1) << i;
    }
}

TEST_F(OrphanPassLevels, PassRunsWhileWorkersInsertAndRemovePages)
{
    constexpr int kPages = 400;
    std::vector<Link> links;
    std::vector<std::string> names;
    for (int i = 0; i < kPages; ++i)
        names.push_back("p" + std::to_string(i) + ".html");
    for (int i = 0; i + 1 < kPages; ++i)
        links.push_back({names[i].c_str(), names[i + 1].c_str(), Kind::outbound});
    build(links);
    m_site.homePage = url("p0.html");
    CGraphNode* hub = page("p10.html");
    std::vector<std::string> leaves;
    for (int i = 0; i < 300; ++i)
        leaves.push_back("leaf" + std::to_string(i) + ".html");

    std::atomic<bool> done {false};
    std::thread passes([this, &done] {
        while (!done.load())
            m_graph->update_orphans();
    });
    std::thread worker([this, hub, &leaves] {
        // Pages come and go under the pass's feet.
        for (const std::string& leaf : leaves) {
            m_graph->process_raw_link(leaf, TLinkToken {TLinkToken::kLink, ""}, "", url("p10.html"), hub);
            m_graph->process_raw_link("sub-" + leaf, TLinkToken {TLinkToken::kLink, ""}, "", url(leaf),
                                      filed(url(leaf)));
        }
        // Every other leaf drops its link, and its page below leaves the graph.
        for (std::size_t i = 0; i < leaves.size(); i += 2)
            m_graph->clear_links_of(filed(url(leaves[i])));
    });
    worker.join();
    done = true;
    passes.join();

    m_graph->update_orphans();
    const std::int32_t pass = m_graph->m_nOrphanPass;
    EXPECT_EQ(filed(url("p399.html"))->level, 400);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const CGraphNode* leaf = filed(url(leaves[i]));
        ASSERT_NE(leaf, nullptr) << leaves[i];
        EXPECT_EQ(leaf->orphan_stamp, pass) << leaves[i];
        EXPECT_EQ(leaf->level, 12) << leaves[i];
        const CGraphNode* sub = filed(url("sub-" + leaves[i]));
        if (i % 2 == 0) {
            EXPECT_EQ(sub, nullptr) << leaves[i];
        } else {
            ASSERT_NE(sub, nullptr) << leaves[i];
            EXPECT_EQ(sub->level, 13) << leaves[i];
        }
    }
}

class SettledLevels : public OrphanPassLevels {};

TEST_F(SettledLevels, EveryReachedNodeGetsItsShortestDistanceWhateverTheWorkersRecorded)
{
    build({
        {"index.html", "a.html", Kind::outbound},
        {"a.html", "b.html", Kind::outbound},
        {"b.html", "c.html", Kind::outbound},
        {"c.html", "d.html", Kind::outbound},
        {"c.html", "framed.html", Kind::frame},
        {"a.html", "picture.jpg", Kind::contained},
        {"picture.jpg", "behind-picture.html", Kind::outbound},
        {"index.html", "moved.html", Kind::outbound},
        {"new.html", "f.html", Kind::outbound},
        {"island.html", "d.html", Kind::outbound},
    });
    // An anchored link is the only short way to d.html; moved.html answered with a move to
    // new.html, which no page links directly.
    hangAnchor(page("index.html"), page("d.html"), "part");
    page("moved.html")->status = CGraphNode::kAlias;
    page("moved.html")->set_alias_target(keyOf(url("new.html")));
    m_site.homePage = url("index.html");
    // What workers reaching pages through longer ways first left behind, and a level left
    // too low by links that are gone.
    const std::map<std::string, std::int32_t> recorded {
        {"d.html", 5}, {"new.html", 6}, {"f.html", 7}, {"framed.html", 9}, {"b.html", 1},
        {"behind-picture.html", 4}, {"island.html", 8},
    };
    for (const auto& [name, level] : recorded)
        page(name)->level = level;

    std::vector<std::string> counted;
    const std::int32_t deepest = m_graph->settle_levels([&](const CGraphNode& node) {
        counted.push_back(node.element.m_pURI->fullOriginal());
        return node.element.m_pURI->fullOriginal() != url("framed.html");
    });

    const std::map<std::string, std::int32_t> expected {
        {"index.html", 1},  {"a.html", 2},   {"b.html", 3},      {"c.html", 4},
        {"d.html", 2},      {"framed.html", 5}, {"picture.jpg", 3}, {"moved.html", 2},
        {"new.html", 2},    {"f.html", 3},
        // Not reached from the home page: what the crawl recorded stays.
        {"behind-picture.html", 4}, {"island.html", 8},
    };
    for (const auto& [name, level] : expected)
        EXPECT_EQ(filed(url(name))->level, level) << name;
    // The deepest counted level: the frame at 5 is left out by the caller.
    EXPECT_EQ(deepest, 4);
    EXPECT_EQ(counted.size(), 10u);

    // Settling again, or from a graph without a filed home page, changes nothing.
    EXPECT_EQ(m_graph->settle_levels([](const CGraphNode&) { return true; }), 5);
    m_site.homePage = url("nowhere.html");
    EXPECT_EQ(m_graph->settle_levels([](const CGraphNode&) { return true; }), 0);
    EXPECT_EQ(filed(url("framed.html"))->level, 5);
}

TEST_F(SettledLevels, RecordedLevelsOfAnySignStayWhereTheWalkDoesNotReach)
{
    // The walk tells the nodes it has entered by their levels: with every recorded level at
    // zero or above, and with one below zero (a site map of another writer), the reached
    // nodes are settled and every other keeps its level, whatever its sign or size.
    build({
        {"index.html", "a.html", Kind::outbound},
        {"a.html", "b.html", Kind::outbound},
        {"a.html", "picture.jpg", Kind::contained},
        {"index.html", "moved.html", Kind::outbound},
        {"island.html", "b.html", Kind::outbound},
        {"island.html", "shore.html", Kind::outbound},
    });
    page("moved.html")->status = CGraphNode::kAlias;
    page("moved.html")->set_alias_target(keyOf(url("new.html")));
    insert(url("new.html"));
    m_site.homePage = url("index.html");
    const struct {
        std::int32_t reachedBefore;  // b.html's recorded level
        std::int32_t island;
        std::int32_t shore;
    } cases[] = {
        {0, 0, CGraphNode::kLevelNotSet},
        {7, 2147483647, 3},
        {-1, 4, 0},
        {5, -2147483647 - 1, -6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.island);
        page("b.html")->level = c.reachedBefore;
        page("island.html")->level = c.island;
        page("shore.html")->level = c.shore;
        page("new.html")->level = 0;

        EXPECT_EQ(m_graph->settle_levels([](const CGraphNode&) { return true; }), 3);

        const std::map<std::string, std::int32_t> expected {
            {"index.html", 1}, {"a.html", 2},  {"moved.html", 2},       {"new.html", 2},
            {"b.html", 3},     {"picture.jpg", 3}, {"island.html", c.island}, {"shore.html", c.shore},
        };
        for (const auto& [name, level] : expected)
            EXPECT_EQ(filed(url(name))->level, level) << name;
    }
}

TEST_F(SettledLevels, HomePageIsFoundUnderItsKeyWhereTheKeyIsNotItsAddress)
{
    // The site manager names the home page by its address; the graph files it under its key:
    // the path of a local file, the lower-case text on a site that ignores case.
    const struct {
        const char* root;
        const char* home;
        int siteKind;
        bool caseSensitive;
    } sites[] = {
        {"file:///var/www/site/", "file:///var/www/site/index.html", 2, true},
        {"http://127.0.0.1/Site/", "http://127.0.0.1/Site/Index.html", 1, false},
    };
    for (const auto& site : sites) {
        m_graph = std::make_unique<CLinkGraph>();
        m_graph->m_pSiteManager = &m_site;
        m_site.setSiteRoot(site.root);
        m_site.setStartFolder(site.root);
        m_site.siteKind = site.siteKind;
        m_site.caseSensitive = site.caseSensitive;
        const std::string root = site.root;
        CGraphNode* home = insert(site.home);
        CGraphNode* a = insert(root + "a.html");
        CGraphNode* b = insert(root + "b.html");
        link(home, a);
        link(a, b);
        link(home, b);
        ASSERT_NE(keyOf(site.home), site.home);
        m_site.homePage = site.home;
        // A worker reached b.html through a.html first.
        b->level = 3;

        EXPECT_EQ(m_graph->settle_levels([](const CGraphNode&) { return true; }), 2) << site.home;
        EXPECT_EQ(b->level, 2) << site.home;

        m_graph->update_orphans();
        EXPECT_EQ(m_graph->m_nOrphanPass, 1) << site.home;
        EXPECT_EQ(b->orphan_stamp, 1) << site.home;
    }
}

}  // namespace
