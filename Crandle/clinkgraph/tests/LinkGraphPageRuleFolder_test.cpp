// The page-rule folder written from a graph and read back into a graph without a scan, and
// the rule copies and rule states the rule editors and reports ask for.

#include "GraphFixture.h"

#include "../../../SharedFiles/AssertionNode/tests/RuleTestHelpers.h"
#include "SiteInfoFolders.h"
#include "VetticFiles.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two pages whose keys give one folder key (the same letters in another order).
const std::string kSiteRoot = "http://127.0.0.1/site/";  // the fixture's site
const std::string kPageAb = kSiteRoot + "ab.htm";
const std::string kPageBa = kSiteRoot + "ba.htm";
const std::string kPlain = kSiteRoot + "plain.htm";
// A target with quotes, a "?" between them, a comma and UTF-8 text.
const std::string kAwkward = "Gr\xC3\xBC\xC3\x9F" "e \"quoted\"?x=\"1\", caf\xC3\xA9";

std::unique_ptr<CAssertionNode> rule(std::uint32_t flags, const std::string& target,
                                     std::int32_t status = CAssertionNode::kNotEvaluated, std::int32_t failures = 0)
{
    return MakeRule("", flags, status, failures, target);
}

// "flags target status failures" of every rule in list order.
std::vector<std::string> describe(const CAssertionNodeList& list)
{
    std::vector<std::string> lines;
    for (const CExpressionElement* element : list) {
        const CAssertionNode* r = CAssertionNodeList::RuleOf(element);
        lines.push_back(std::to_string(r->m_nFlags) + " " + r->m_sTarget + " " + std::to_string(r->m_nStatus) + " " +
                        std::to_string(r->m_nFailures));
    }
    return lines;
}

std::vector<std::string> folderFiles()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(GetVetticFolder(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PageRuleFolder : public GraphFixture {
protected:
    PageRuleFolder()
    {
        InitSiteInfoBaseFolder();
        LoadGlobalVetticsCaption();
        SelectSiteFolderKey(kSite);
    }

    // A graph with no scan, bound to the same site, filled from the folder.
    std::unique_ptr<CLinkGraph> reloaded(std::size_t expectedPages)
    {
        auto graph = std::make_unique<CLinkGraph>();
        graph->m_pSiteManager = &m_site;
        EXPECT_EQ(graph->load_assertions_into_empty_site(kSite), expectedPages);
        return graph;
    }

    static CGraphNode* nodeOf(CLinkGraph& graph, const std::string& key)
    {
        int found = 0;
        return graph.node_of(key, found);
    }
};

}  // namespace

TEST_F(PageRuleFolder, RulesWrittenFromAGraphComeBackIntoAnEmptySite)
{
    CGraphNode* ab = insert(kPageAb);
    CGraphNode* ba = insert(kPageBa);
    CGraphNode* plain = insert(kPlain);
    ab->page_rules_to_edit().AddTail(rule(0x11, kAwkward, CAssertionNode::kPassed));
    ab->page_rules_to_edit().AddTail(rule(0x8001, "h[0-9]+", CAssertionNode::kFailed));
    ba->page_rules_to_edit().AddTail(rule(0x1001, "ab.htm"));
    (void)plain;  // no rules: no file
    CAssertionNodeList globals(true);
    globals.AddTail(rule(0x4011, "\"site\" wide"));
    globals.AddTail(rule(0x6001, "test_checker_module.so"));
    m_graph->set_global_assertions(globals);

    ASSERT_TRUE(m_graph->save_page_rules());

    // One file per page with rules, numbered by folder key; one for the site-wide rules.
    const std::string abFile = VetticFileName(keyOf(kPageAb), 0);
    const std::string baFile = VetticFileName(keyOf(kPageBa), 1);
    EXPECT_EQ(MakeSiteFolderKey(keyOf(kPageAb)), MakeSiteFolderKey(keyOf(kPageBa)));
    std::vector<std::string> expectedFiles = {fs::path(abFile).filename().string(), fs::path(baFile).filename().string(),
                                              fs::path(VetticFileName(GetGlobalVetticsCaption(), 0)).filename().string()};
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(folderFiles(), expectedFiles);
    // Lines end in CR LF and quotes inside a target are written as %22.
    EXPECT_EQ(testsupport::readFile(abFile), keyOf(kPageAb) + "\r\n17,\"Gr\xC3\xBC\xC3\x9F" "e %22quoted%22?x=%221%22, caf\xC3\xA9\"\r\n"
                                              "32769,\"h[0-9]+\"\r\n");
    // Saving cleared the verdicts of the last evaluation.
    EXPECT_EQ(describe(ab->page_rules()), (std::vector<std::string> {"17 " + kAwkward + " 3 0", "32769 h[0-9]+ 3 0"}));

    const std::unique_ptr<CLinkGraph> graph = reloaded(2);
    EXPECT_EQ(graph->m_SymbolTable.size(), 2u);
    CGraphNode* loadedAb = nodeOf(*graph, keyOf(kPageAb));
    CGraphNode* loadedBa = nodeOf(*graph, keyOf(kPageBa));
    ASSERT_NE(loadedAb, nullptr);
    ASSERT_NE(loadedBa, nullptr);
    EXPECT_EQ(describe(loadedAb->page_rules()), describe(ab->page_rules()));
    EXPECT_EQ(describe(loadedBa->page_rules()), describe(ba->page_rules()));
    CAssertionNodeList before(true);
    CAssertionNodeList after(true);
    m_graph->global_assertions_of(before);
    graph->global_assertions_of(after);
    EXPECT_EQ(describe(after), describe(before));
    EXPECT_EQ(describe(graph->m_ContentRules), describe(m_graph->m_ContentRules));
    EXPECT_EQ(describe(graph->m_CheckerRules), describe(m_graph->m_CheckerRules));

    // The reloaded site writes the same folder again, byte for byte.
    const std::string abBytes = testsupport::readFile(abFile);
    const std::string baBytes = testsupport::readFile(baFile);
    ASSERT_TRUE(graph->save_page_rules());
    EXPECT_EQ(testsupport::readFile(abFile), abBytes);
    EXPECT_EQ(testsupport::readFile(baFile), baBytes);
}

TEST_F(PageRuleFolder, SavingWithdrawsTheFailuresOfTheLastScan)
{
    CAssertionNodeList globals(true);
    globals.AddTail(rule(0x4010, "banned"));
    m_graph->set_global_assertions(globals);
    CAssertionNode* global = CAssertionNodeList::RuleOf(*m_graph->m_ContentRules.begin());
    CGraphNode* page = insert(kPlain);
    CGraphNode* other = insert(kPageAb);
    m_graph->record_rule_failure(global, page);
    m_graph->record_rule_failure(global, other);
    page->page_rules_to_edit().AddTail(rule(0x11, "own", CAssertionNode::kFailed));
    ASSERT_EQ(global->m_nFailures, 2);

    ASSERT_TRUE(m_graph->save_page_rules());
    EXPECT_EQ(global->m_nFailures, 0);
    EXPECT_EQ(describe(page->page_rules()), std::vector<std::string> {"17 own 3 0"});
    EXPECT_TRUE(other->page_rules().IsEmpty());
    // The page whose only rule was a failure record gets no file.
    EXPECT_EQ(folderFiles().size(), 2u);
}

TEST_F(PageRuleFolder, CopiesOfPathPatternRulesStayOutOfThePagesFiles)
{
    // A rule of the scan parameters for every page below the site: each queued page gets a
    // copy of it in each scan, so a stored copy would come back beside the next one.
    m_graph->add_single_page_assertion(keyOf(kSiteRoot) + "*", MakeRule("everywhere", 0x11, CAssertionNode::kNotEvaluated,
                                                                       0, "needle", "/*"));
    CGraphNode* page = insert(kPlain);
    CGraphNode* other = insert(kPageAb);
    m_graph->push_unknown_link(page, false);
    m_graph->push_unknown_link(other, false);
    page->page_rules_to_edit().AddTail(rule(0x11, "own"));
    ASSERT_EQ(describe(page->page_rules()), (std::vector<std::string> {"17 needle 3 0", "17 own 3 0"}));

    ASSERT_TRUE(m_graph->save_page_rules());
    EXPECT_EQ(testsupport::readFile(VetticFileName(keyOf(kPlain), 0)), keyOf(kPlain) + "\r\n17,\"own\"\r\n");
    // The page whose only rule is a copy gets no file; the copies stay on the pages.
    EXPECT_EQ(folderFiles().size(), 1u);
    EXPECT_EQ(describe(other->page_rules()), std::vector<std::string> {"17 needle 3 0"});
}

TEST_F(PageRuleFolder, AGraphWithoutRulesLeavesTheFolderEmpty)
{
    // Files of an earlier save go.
    CAssertionNodeList list(true);
    list.AddTail(rule(0x11, "old"));
    ASSERT_EQ(SaveVetticFile(VetticFileName(keyOf(kPlain), 0), keyOf(kPlain), list), 1);
    insert(kPlain);
    ASSERT_TRUE(m_graph->save_page_rules());
    EXPECT_TRUE(folderFiles().empty());
    EXPECT_EQ(reloaded(0)->m_SymbolTable.size(), 0u);
}

TEST_F(PageRuleFolder, LoadingKeepsKnownPagesAndSkipsFilesThatNameNoPage)
{
    CAssertionNodeList list(true);
    list.AddTail(rule(0x11, "from file"));
    ASSERT_EQ(SaveVetticFile(VetticFileName(keyOf(kPlain), 0), keyOf(kPlain), list), 1);
    list.AddTail(rule(0x11, "global"));
    ASSERT_EQ(SaveVetticFile(VetticFileName(GetGlobalVetticsCaption(), 0), GetGlobalVetticsCaption(), list), 1);
    testsupport::writeFile(fs::path(GetVetticFolder()) / "empty.000", "");
    testsupport::writeFile(fs::path(GetVetticFolder()) / ".hidden", "http://127.0.0.1/site/hidden.htm\r\n1,\"x\"\r\n");

    // A page the graph holds already keeps its node and rules.
    CGraphNode* known = insert(kPlain);
    known->page_rules_to_edit().AddTail(rule(0x11, "in graph"));
    EXPECT_EQ(m_graph->load_assertions_into_empty_site(kSite), 0u);
    EXPECT_EQ(m_graph->m_SymbolTable.size(), 1u);
    EXPECT_EQ(describe(known->page_rules()), std::vector<std::string> {"17 in graph 3 0"});
    // The site-wide file replaced the site-wide rules all the same.
    EXPECT_EQ(describe(m_graph->m_ContentRules), (std::vector<std::string> {"17 global 3 0", "17 from file 3 0"}));
}

TEST_F(PageRuleFolder, AMovedFileTakesTheNextFreeNumberAndClosesItsGap)
{
    CAssertionNodeList list(true);
    list.AddTail(rule(0x11, "ab"));
    const std::string abFile = VetticFileName(keyOf(kPageAb), 0);
    ASSERT_EQ(SaveVetticFile(abFile, keyOf(kPageAb), list), 1);
    list.DeleteAll();
    list.AddTail(rule(0x11, "ba"));
    ASSERT_EQ(SaveVetticFile(VetticFileName(keyOf(kPageBa), 1), keyOf(kPageBa), list), 1);

    // ab.htm becomes plain.htm; ba.htm's file moves down to .000.
    ASSERT_TRUE(m_graph->move_page_rule_file(abFile, keyOf(kPlain)));
    CAssertionNodeList read(true);
    EXPECT_EQ(LoadVetticFile(abFile, read), keyOf(kPageBa));
    EXPECT_EQ(LoadVetticFile(VetticFileName(keyOf(kPlain), 0), read), keyOf(kPlain));
    EXPECT_EQ(describe(read), std::vector<std::string> {"17 ab 3 0"});
    EXPECT_EQ(folderFiles().size(), 2u);

    // A file that cannot be read, or one outside the folder, is not moved.
    EXPECT_FALSE(m_graph->move_page_rule_file(VetticFileName(keyOf(kPageAb), 5), keyOf(kPageAb)));
    testsupport::writeFile(fs::path(std::getenv("XDG_DATA_HOME")) / "outside.000", keyOf(kPageAb) + "\r\n1,\"x\"\r\n");
    EXPECT_FALSE(m_graph->move_page_rule_file((fs::path(std::getenv("XDG_DATA_HOME")) / "outside.000").string(),
                                              keyOf(kPageAb)));
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "outside.000"));
    EXPECT_EQ(folderFiles().size(), 2u);
}

TEST_F(PageRuleFolder, RuleCopiesAndStatesOfAPage)
{
    CGraphNode* page = insert(kPlain);
    const std::string key = keyOf(kPlain);
    struct Case {
        std::vector<std::int32_t> statuses;
        int expected;
    };
    const std::vector<Case> cases = {
        {{}, CLinkGraph::kNoRules},
        {{CAssertionNode::kPassed, CAssertionNode::kPassed}, CLinkGraph::kRulesPassed},
        {{CAssertionNode::kPassed, CAssertionNode::kNotEvaluated}, CLinkGraph::kRuleNotEvaluated},
        {{CAssertionNode::kNotEvaluated, CAssertionNode::kFailed, CAssertionNode::kPassed}, CLinkGraph::kRuleFailed},
    };
    for (const Case& c : cases) {
        page->page_rules_to_edit().DeleteAll();
        for (const std::int32_t status : c.statuses)
            page->page_rules_to_edit().AddTail(rule(0x11, "t" + std::to_string(status), status));
        EXPECT_EQ(m_graph->assertion_status_of(key), c.expected) << c.statuses.size();
    }
    EXPECT_EQ(m_graph->assertion_status_of(keyOf(kPageAb)), CLinkGraph::kNoRules);

    // Copies, in reverse order; an alias answers for the page it stands for.
    CGraphNode* alias = insert(kPageAb);
    alias->status = CGraphNode::kAlias;
    alias->set_alias_target(key);
    CAssertionNodeList copies(true);
    copies.AddTail(rule(0x11, "dropped"));
    m_graph->assertions_of(keyOf(kPageAb), copies);
    EXPECT_EQ(describe(copies), (std::vector<std::string> {"17 t2 2 0", "17 t1 1 0", "17 t3 3 0"}));
    EXPECT_EQ(m_graph->assertion_status_of(keyOf(kPageAb)), CLinkGraph::kRuleFailed);
    m_graph->assertions_of(keyOf(kPageBa), copies);
    EXPECT_TRUE(copies.IsEmpty());

    // Copies of the site-wide rules: the plain ones, then content, then custom rules, each
    // put in front.
    CAssertionNodeList globals(true);
    globals.AddTail(rule(0x2001, "module.so"));
    globals.AddTail(rule(0x4011, "text"));
    globals.AddTail(rule(0x1001, "link"));
    m_graph->set_global_assertions(globals);
    m_graph->global_assertions_of(copies);
    EXPECT_EQ(describe(copies),
              (std::vector<std::string> {"8193 module.so 3 0", "16401 text 3 0", "4097 link 3 0"}));
}

TEST_F(PageRuleFolder, AFailureRecordStaysFailedWhenItsPageIsCheckedAgain)
{
    CGraphNode* page = insert(kPlain);
    CAssertionNodeList globals(true);
    globals.AddTail(rule(CAssertionNode::kLinkRule | CAssertionNode::kSiteWide, ""));
    m_graph->set_global_assertions(globals);
    CAssertionNode* global = CAssertionNodeList::RuleOf(*m_graph->m_GlobalRules.begin());
    // A negative link rule without target fails on every page.
    m_graph->check_for_content_global(global, page, true, 7);
    ASSERT_EQ(global->m_nFailures, 1);
    CAssertionNode* record = CAssertionNodeList::RuleOf(*page->page_rules().begin());
    ASSERT_EQ(record->m_nFailures, 1);

    m_graph->check_for_content(record, page, true, 7);
    EXPECT_EQ(record->m_nStatus, CAssertionNode::kFailed);
    EXPECT_EQ(m_graph->assertion_status_of(keyOf(kPlain)), CLinkGraph::kRuleFailed);
    EXPECT_EQ(global->m_nFailures, 1);
}
