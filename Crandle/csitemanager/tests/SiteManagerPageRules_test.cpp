/*
 * Checks how page rules are filed, keyed and joined into compound verdicts. A rule path becomes a
 * key under the start address, and that key, which may hold a wildcard, ties the rule to the pages
 * it judges. The scan tests write a small folder site, file rules and compounds on the manager,
 * run the crawl and read the statuses from the link graph. Rules go in before the scan starts, and
 * compounds are read only after the completion event. One further test leaves the crawl out and
 * calls the compound evaluation directly.
 */
#include <gtest/gtest.h>

#include "../../MasterExpander/tests/CrawlTestSupport.h"

#include "FolderSiteScan.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "TextMatch.h"
#include "UriFactory.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace crawltest;

namespace {

// Takes the path by value because GenerateAssertionKey rewrites its argument, so each call starts
// from the text the test wrote.
std::string keyOf(CSiteManager& manager, std::string path)
{
    std::string key;
    EXPECT_TRUE(manager.GenerateAssertionKey(path, key)) << path;
    return key;
}

// Each compound rule's status by its name.
std::map<std::string, std::int32_t> compoundStatusesOf(CSiteManager& manager)
{
    // The map is keyed by name, so two compounds of the same name would leave just the later
    // status. Names must differ within a test.
    std::map<std::string, std::int32_t> statuses;
    for (const CCompoundExpression& rule : manager.link_graph().compound_expressions())
        statuses[rule.m_sName] = rule.m_nStatus;
    return statuses;
}

}  // namespace

// The manager is built once and params is changed afterwards; the later checks rely on the manager
// seeing those changes through the pointer it was given.
TEST(SiteManagerPageRules, RulePathsBecomeKeysUnderTheStartAddress)
{
    testsupport::IsolatedEnvironment environment;
    CStartupParms legacy;
    TStartupParameters params;
    params.start_URI = "http://127.0.0.1:8080/site/index.html";
    params.case_sensitive = 1;
    CSiteManager manager {nullptr, &legacy, &params};

    // A leading slash does not mean the server root: both spellings land in the start page's
    // folder, /site/. Leading backslashes are dropped in the same way.
    EXPECT_EQ(keyOf(manager, "page.htm"), keyOf(manager, "/page.htm"));
    EXPECT_EQ(keyOf(manager, "page.htm"), normalizeUriText("http://127.0.0.1:8080/site/page.htm", false));
    EXPECT_EQ(keyOf(manager, "\\docs\\"), keyOf(manager, "docs\\"));
    // An empty path stands for the whole start folder, so the key ends in a star directly after
    // /site/.
    EXPECT_EQ(keyOf(manager, ""), normalizeUriText("http://127.0.0.1:8080/site/*", false));
    EXPECT_NE(keyOf(manager, "/Docs/A.htm"), keyOf(manager, "/docs/a.htm"));

    // The path is normalised in place as the key was made from it.
    std::string path = "/docs/";
    std::string key;
    ASSERT_TRUE(manager.GenerateAssertionKey(path, key));
    EXPECT_EQ(path, "docs/*");
    EXPECT_TRUE(MatchWildcard(normalizeUriText("http://127.0.0.1:8080/site/docs/deep/b.htm", false), key, true))
        << key;
    EXPECT_FALSE(MatchWildcard(normalizeUriText("http://127.0.0.1:8080/site/other/b.htm", false), key, true))
        << key;

    params.case_sensitive = 0;
    EXPECT_EQ(keyOf(manager, "/Docs/A.htm"), keyOf(manager, "/docs/a.htm"));

    // An address of its own with no scheme: no key, and the rule is not filed.
    params.start_URI = "";
    path = "page.htm";
    EXPECT_FALSE(manager.GenerateAssertionKey(path, key));
    // A non-null result marks a rule that was not filed; null, as the fixture below expects, marks
    // one that was.
    EXPECT_NE(manager.add_page_rule("page.htm", std::make_unique<CAssertionNode>()), nullptr);
}

namespace {

// A folder site scanned by the crawl workers with page rules filed before the scan starts.
class PageRuleScanTest : public FolderScanTest {
protected:
    PageRuleScanTest() : FolderScanTest(2) {}
    // The manager must exist before the test body runs, because rules are filed on it ahead of
    // startScan.
    void SetUp() override { makeManager(); }

    void page(const std::string& name, const std::string& body)
    {
        testsupport::writeFile(dir.path() / name, "<html><head><title>" + name + "</title></head><body>" + body +
                                                      "</body></html>");
    }

    // A rule that passes when its page's text holds target.
    CAssertionNode& rule(const std::string& name, const std::string& path, const std::string& target)
    {
        auto made = std::make_unique<CAssertionNode>();
        made->m_sName = name;
        made->m_nFlags = CAssertionNode::kContentText | CAssertionNode::kMustBePresent;
        made->m_sTarget = target;
        made->m_sPage = path;
        // The reference is taken before the move, since made is empty afterwards. It lets a test
        // read the rule's status later, for as long as the manager keeps the rule.
        CAssertionNode& kept = *made;
        EXPECT_EQ(manager->add_page_rule(path, std::move(made)), nullptr) << path;
        return kept;
    }

    void compound(const std::string& name, const std::vector<CAssertionNode*>& rules, std::int32_t op)
    {
        // Operators go between operands, so n rules need n - 1 operators: {nowhere, absent} is
        // added as operand, operator, operand. A single rule gets no operator.
        CCompoundExpression made(name);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (i > 0)
                made.AddOperator(op);
            made.AddOperand(*rules[i]);
        }
        manager->add_compound_page_rule(made);
    }

    std::map<std::string, std::int32_t> compoundStatuses() { return compoundStatusesOf(*manager); }

    // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well. The wait is needed because startScan returns while the crawl may still be
    // running.
    void scanToTheEnd()
    {
        const CError error = startScan();
        ASSERT_FALSE(error.is_error()) << error.name_of() << " " << error.text4_of();
        ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    }

};

}  // namespace

TEST_F(PageRuleScanTest, CompoundRulesTakeTheVerdictsOfThePagesAtTheEndOfTheScan)
{
    page("index.html", "<a href=\"a.html\">a</a> <a href=\"docs/b.html\">b</a> <a href=\"docs/c.html\">c</a>");
    page("a.html", "Hello world");
    std::filesystem::create_directories(dir.path() / "docs");
    page("docs/b.html", "Hello again");
    page("docs/c.html", "nothing here");

    // The target "hello" is found in "Hello world", so letter case does not count here. This rule
    // and the next name the same page, once with a leading slash and once without.
    CAssertionNode* hello = &rule("hello", "/a.html", "hello");
    CAssertionNode* absent = &rule("absent", "a.html", "goodbye");
    CAssertionNode* docs = &rule("docs", "/docs/", "hello");  // c.html fails it
    // No page links to none.html, so this rule never meets a page to judge.
    CAssertionNode* nowhere = &rule("nowhere", "/none.html", "hello");
    using Op = CExpressionOperator;
    compound("both", {hello, absent}, Op::kAnd);
    compound("either", {absent, hello}, Op::kOr);
    compound("alone", {hello}, Op::kAnd);
    compound("folder", {docs}, Op::kAnd);
    compound("folder or hello", {docs, hello}, Op::kOr);
    compound("missing or absent", {nowhere, absent}, Op::kOr);
    compound("hello and missing", {hello, nowhere}, Op::kAnd);
    compound("missing or hello", {nowhere, hello}, Op::kOr);
    EXPECT_EQ(compoundStatuses().at("both"), CAssertionNode::kNotEvaluated);

    ASSERT_NO_FATAL_FAILURE(scanToTheEnd());
    // A rule that was never evaluated counts as not passed: "missing or absent" fails on both
    // sides, while "missing or hello" passes through hello alone.
    const std::map<std::string, std::int32_t> expected = {
        {"both", CAssertionNode::kFailed},
        {"either", CAssertionNode::kPassed},
        {"alone", CAssertionNode::kPassed},
        {"folder", CAssertionNode::kFailed},
        {"folder or hello", CAssertionNode::kPassed},
        {"missing or absent", CAssertionNode::kFailed},
        {"hello and missing", CAssertionNode::kFailed},
        {"missing or hello", CAssertionNode::kPassed},
    };
    EXPECT_EQ(compoundStatuses(), expected);
    // The compounds treat this rule as failed, but its own status is left untouched.
    EXPECT_EQ(nowhere->m_nStatus, CAssertionNode::kNotEvaluated);
    EXPECT_EQ(hello->m_nStatus, CAssertionNode::kPassed);
    EXPECT_EQ(docs->m_nStatus, CAssertionNode::kFailed);
}

TEST_F(PageRuleScanTest, RuleTextsOfTheParametersAreCheckedOnTheirPagesAndJoinedAtTheEnd)
{
    page("index.html", "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a>");
    page("a.html", "Hello world");
    page("b.html", "Hello again");
    // Every page holds "html"; only a.html holds "world".
    const std::string single = "\r\fworld\f17\fWorld\f/a.html\r\fworld on b\f17\fworld\fb.html"
                               "\r\feverywhere\f16401\fhello";
    // In these texts \r opens a rule and \f parts its fields. A compound gives its name, then its
    // operands written out in full with an operator word between them, in capitals or small
    // letters. The site-wide operand has no page field.
    const std::string compound = "\r\fboth\fworld\f17\fworld\f/a.html\fAND\fworld on b\f17\fworld\fb.html"
                                 "\r\feither\fworld on b\f17\fworld\fb.html\for\fworld\f17\fworld\f/a.html"
                                 "\r\fsite\feverywhere\f16401\fhello\fand\fworld\f17\fworld\f/a.html";
    manager->prepare_page_rules(ParsePageRuleTexts(single, compound));
    ASSERT_NO_FATAL_FAILURE(scanToTheEnd());
    const std::map<std::string, std::int32_t> expected = {
        {"both", CAssertionNode::kFailed},
        {"either", CAssertionNode::kPassed},
        {"site", CAssertionNode::kFailed},  // index.html fails the site-wide rule
    };
    // "world" passes on a.html and fails on b.html, so "both" fails and "either" passes.
    EXPECT_EQ(compoundStatuses(), expected);
}

// Nothing is crawled, so the verdicts come from the evaluation alone. The rule with a page path
// cannot be tied to a page and counts as failed, which the Or in "page or all" makes up for.
TEST(SiteManagerPageRules, ACompoundRuleOverARuleWithoutAPageFails)
{
    testsupport::IsolatedEnvironment environment;
    CStartupParms legacy;
    TStartupParameters params;  // no start address: no rule path gives a key
    CSiteManager manager {nullptr, &legacy, &params};
    manager.prepare_page_rules(ParsePageRuleTexts(
        "", "\r\fpage or all\fpage\f17\fx\f/a.htm\for\fall\f16401\fx\r\fpage\fpage\f17\fx\f/a.htm"
            "\r\fall\fall\f16401\fx"));
    manager.evaluate_compound_rules();
    const std::map<std::string, std::int32_t> expected = {
        {"page or all", CAssertionNode::kPassed},  // no page failed the site-wide rule
        {"page", CAssertionNode::kFailed},
        {"all", CAssertionNode::kPassed},
    };
    EXPECT_EQ(compoundStatusesOf(manager), expected);
}
