/*
 * Checks what set_page_rules_of does with a list of rules, depending on the key it is given. For a
 * page key, the new rules join the failure records of site-wide rules that the page already holds;
 * for the global caption, they replace the site-wide rules and inherit matching failure counts;
 * for another key, the list stays with the caller. Rules are built by a small helper, and the
 * lists are compared by target text and failure count in list order.
 */
#include "GraphFixture.h"

#include "SiteInfoFolders.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kPage = "http://127.0.0.1/site/index.htm";

// The default status 3 equals CAssertionNode::kNotEvaluated.
std::unique_ptr<CAssertionNode> rule(std::uint32_t flags, const std::string& target, std::int32_t status = 3,
                                     std::int32_t failures = 0)
{
    auto made = std::make_unique<CAssertionNode>();
    made->m_nFlags = flags;
    made->m_sTarget = target;
    made->m_nStatus = status;
    made->m_nFailures = failures;
    return made;
}

std::vector<std::string> targets(const CAssertionNodeList& list)
{
    std::vector<std::string> texts;
    for (const CExpressionElement* element : list)
        texts.push_back(CAssertionNodeList::RuleOf(element)->m_sTarget);
    return texts;
}

std::vector<std::int32_t> failures(const CAssertionNodeList& list)
{
    std::vector<std::int32_t> counts;
    for (const CExpressionElement* element : list)
        counts.push_back(CAssertionNodeList::RuleOf(element)->m_nFailures);
    return counts;
}

using LinkGraphPageRules = GraphFixture;

}  // namespace

TEST_F(LinkGraphPageRules, APageKeepsItsGlobalFailureRecordsAndTakesTheNewRules)
{
    CGraphNode* page = insert(kPage);
    page->page_rules_to_edit().DeleteAll();
    page->page_rules_to_edit().AddTail(rule(0x1, "own failed", CAssertionNode::kFailed));
    page->page_rules_to_edit().AddTail(rule(0x1, "global record", CAssertionNode::kFailed, 1));
    page->page_rules_to_edit().AddTail(rule(0x1, "own passed", CAssertionNode::kPassed));
    // Drops the events of the setup, so the codes compared below come from set_page_rules_of
    // alone.
    m_site.clearEvents();

    CAssertionNodeList given(true);
    given.AddTail(rule(0x1, "new failed", CAssertionNode::kFailed));
    given.AddTail(rule(0x1, "new"));
    m_graph->set_page_rules_of(keyOf(kPage), given);

    EXPECT_TRUE(given.IsEmpty());
    // The failure count decides what stays: "global record" has 1 and is kept in front, while both
    // "own" rules have 0 and go, whatever their status. The new rules follow in the order given.
    EXPECT_EQ(targets(page->page_rules()), (std::vector<std::string> {"global record", "new failed", "new"}));
    EXPECT_EQ(m_site.statisticsCodes(), (std::vector<std::uint32_t> {17, 9}));

    // Any key that is neither a page nor the global caption leaves the list with the caller.
    CAssertionNodeList other(true);
    other.AddTail(rule(0x1, "kept"));
    m_graph->set_page_rules_of("http://127.0.0.1/site/none.htm", other);
    m_graph->set_page_rules_of("", other);
    EXPECT_EQ(other.GetCount(), 1u);
}

TEST_F(LinkGraphPageRules, NewGlobalRulesKeepTheFailureCountsOfTheRulesTheyReplace)
{
    // The caption is the key that sends a list to the site-wide rules, so it has to be loaded
    // before GetGlobalVetticsCaption is used below.
    LoadGlobalVetticsCaption();
    CAssertionNodeList current(true);
    // The flags choose the list: 0x10 goes to m_ContentRules, 0x2000 to m_CheckerRules and 0x1 to
    // m_GlobalRules.
    current.AddTail(rule(0x10, "content", 3, 4));
    current.AddTail(rule(0x2000, "checker", 3, 2));
    current.AddTail(rule(0x1, "plain", 3, 3));
    m_graph->set_global_assertions(current);
    EXPECT_TRUE(current.IsEmpty());
    EXPECT_EQ(targets(m_graph->m_ContentRules), std::vector<std::string> {"content"});
    EXPECT_EQ(targets(m_graph->m_CheckerRules), std::vector<std::string> {"checker"});
    EXPECT_EQ(targets(m_graph->m_GlobalRules), std::vector<std::string> {"plain"});

    CAssertionNodeList given(true);
    given.AddTail(rule(0x10, "content"));
    given.AddTail(rule(0x2000, "checker"));
    given.AddTail(rule(0x1, "plain"));
    given.AddTail(rule(0x1, "new"));
    given.AddTail(rule(0x20, "plain"));   // same target, other group
    given.AddTail(rule(0x3, "content"));  // same target, other flags
    m_graph->set_page_rules_of(GetGlobalVetticsCaption(), given);

    EXPECT_TRUE(given.IsEmpty());
    // Each list holds its rules in reverse order of the given list.
    EXPECT_EQ(targets(m_graph->m_ContentRules), (std::vector<std::string> {"plain", "content"}));
    // The 0x20 rule "plain" lands among the content rules, where no earlier rule has that target,
    // so it starts at 0. "content" with 0x10 matches its predecessor and keeps 4.
    EXPECT_EQ(failures(m_graph->m_ContentRules), (std::vector<std::int32_t> {0, 4}));
    EXPECT_EQ(failures(m_graph->m_CheckerRules), std::vector<std::int32_t> {2});
    EXPECT_EQ(targets(m_graph->m_GlobalRules), (std::vector<std::string> {"content", "new", "plain"}));
    // "content" with flags 0x3 does not take the 4 of the 0x10 rule, and "new" has no predecessor,
    // so both start at 0. "plain" with 0x1 keeps its 3.
    EXPECT_EQ(failures(m_graph->m_GlobalRules), (std::vector<std::int32_t> {0, 0, 3}));
}
