/*
 * Exercises the graph operations that rewrite an existing page's links or its deployment status.
 * Each test files pages through the fixture, links them, then calls change_link or
 * set_deploy_status with keys and inspects the nodes at both ends of the link. A link is recorded
 * twice, on the page that holds it and on its target, so the checks cover outbound, contained and
 * anchored entries together with their inbound counterparts. Failures come back through a CError
 * passed by reference.
 */
#include "GraphFixture.h"

#include "AnchoredLink.h"
#include "Error.h"
#include "GraphNode.h"

#include <memory>
#include <string>

namespace {

// Pages of the fixture's site whose links a repair changes.
class LinkGraphLinkChanges : public GraphFixture {
protected:
    // Builds the text that change_link and set_deploy_status look up: the site prefix plus the
    // name, turned into a graph key. Tests append "#name" to it to address an anchored link.
    std::string key(const std::string& name) { return keyOf(std::string(kSite) + name); }

    void anchor(CGraphNode* from, CGraphNode* to, const std::string& name) { hangAnchor(from, to, name); }

    // Counts by anchor name alone, whatever page the link points to.
    static std::size_t anchorsNamed(const CGraphNode* page, const std::string& name)
    {
        std::size_t count = 0;
        for (const auto& link : page->out_anchors)
            count += link->anchor_of() == name ? 1 : 0;
        return count;
    }
};

TEST_F(LinkGraphLinkChanges, APlainLinkHeldTwiceMovesBothEntriesAndReleasesTheOldTarget)
{
    CGraphNode* page = sitePage("page.htm");
    CGraphNode* old = sitePage("old.htm");
    CGraphNode* fresh = sitePage("new.htm");
    link(page, old);
    // With the link above, page now holds old.htm in two lists, and old.htm needs a second inbound
    // entry to match.
    m_graph->add_contained_link(page, old, {});
    m_graph->add_inbound_link(page, old);
    link(sitePage("index.htm"), page);
    link(sitePage("index.htm"), fresh);

    CError error;
    m_graph->change_link(page, key("old.htm"), key("new.htm"), error);
    EXPECT_FALSE(error.is_error());
    EXPECT_EQ(page->outbound_links.count(fresh), 1u);
    EXPECT_EQ(page->contained_links.count(fresh), 1u);
    EXPECT_FALSE(page->outbound_links.contains(old) || page->contained_links.contains(old));
    // Both moved entries bring their inbound record along, hence 2; the link from index.htm is a
    // different source and is not in this count.
    EXPECT_EQ(fresh->inbound_links.count(page), 2u);
    // Nothing links to the old page any more: it left the graph.
    EXPECT_EQ(filed(std::string(kSite) + "old.htm"), nullptr);
}

TEST_F(LinkGraphLinkChanges, AnUnknownTextIsReportedAndChangesNothing)
{
    CGraphNode* page = sitePage("page.htm");
    CGraphNode* old = sitePage("old.htm");
    link(page, old);
    struct Case {
        std::string from;
        std::string to;
        std::string missing;
    };
    // In turn: a new target that is not filed, an old target that is not filed, and an anchored
    // pair whose new page is not filed. In the last, the reported text includes the anchor part.
    const Case cases[] = {
        {key("old.htm"), key("none.htm"), key("none.htm")},
        {key("gone.htm"), key("old.htm"), key("gone.htm")},
        {key("old.htm") + "#a", key("none.htm") + "#b", key("none.htm") + "#b"},
    };
    for (const Case& c : cases) {
        // A fresh error for each case, so a code left by the previous one cannot satisfy the
        // check.
        CError error;
        m_graph->change_link(page, c.from, c.to, error);
        EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND) << c.from << " -> " << c.to;
        EXPECT_NE(error.text4_of().find(c.missing), std::string::npos) << error.text4_of();
        EXPECT_TRUE(page->outbound_links.contains(old));
        EXPECT_EQ(old->inbound_links.count(page), 1u);
    }
}

TEST_F(LinkGraphLinkChanges, AnAnchoredLinkIsRenamedMovedOrMadePlain)
{
    CGraphNode* page = sitePage("page.htm");
    CGraphNode* target = sitePage("target.htm");
    CGraphNode* other = sitePage("other.htm");
    target->add_anchor_target("offered");
    CError error;

    // Same page: the new name is valid only where the target offers it.
    anchor(page, target, "a");
    m_graph->change_link(page, key("target.htm") + "#a", key("target.htm") + "#offered", error);
    // Must hold before front() is used below, which is undefined on an empty list.
    ASSERT_EQ(anchorsNamed(page, "offered"), 1u);
    EXPECT_EQ(page->out_anchors.front()->state_of(), CAnchoredLink::kValid);
    m_graph->change_link(page, key("target.htm") + "#offered", key("target.htm") + "#absent", error);
    EXPECT_EQ(page->out_anchors.front()->state_of(), CAnchoredLink::kBroken);

    // Another page: the old link leaves its target, the new one is filed at both ends.
    m_graph->change_link(page, key("target.htm") + "#absent", key("other.htm") + "#top", error);
    EXPECT_FALSE(error.is_error());
    EXPECT_EQ(target->in_anchors.size(), 0u);
    ASSERT_EQ(page->out_anchors.size(), 1u);
    // Borrowed from the owning entry in out_anchors, so it is good only while that entry exists;
    // the change to a plain link below ends it.
    CAnchoredLink* moved = page->out_anchors.front().get();
    EXPECT_EQ(moved->m_pTargetPage, other);
    EXPECT_EQ(moved->state_of(), CAnchoredLink::kValid);  // every page offers "top"
    EXPECT_TRUE(other->in_anchors.contains(moved));

    // A plain link: every anchored link of that name goes, the page links to the target.
    anchor(page, other, "top");
    m_graph->change_link(page, key("other.htm") + "#top", key("target.htm"), error);
    EXPECT_FALSE(error.is_error());
    EXPECT_TRUE(page->out_anchors.empty());
    EXPECT_EQ(other->in_anchors.size(), 0u);
    EXPECT_TRUE(page->outbound_links.contains(target));
    EXPECT_TRUE(target->inbound_links.contains(page));
}

TEST_F(LinkGraphLinkChanges, TheDeploymentStatusIsStoredUnlessEmpty)
{
    CGraphNode* page = sitePage("page.htm");
    CError error;
    m_graph->set_deploy_status(key("page.htm"), "staged", error);
    EXPECT_EQ(page->element.rare_texts().deploy, "staged");
    // An empty status leaves "staged" in place and is not an error.
    m_graph->set_deploy_status(key("page.htm"), "", error);
    EXPECT_EQ(page->element.rare_texts().deploy, "staged");
    // Checked before the unknown key below, which sets a code in this same object.
    EXPECT_FALSE(error.is_error());
    m_graph->set_deploy_status(key("none.htm"), "staged", error);
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
}

}  // namespace
