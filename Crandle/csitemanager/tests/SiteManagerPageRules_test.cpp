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

std::string keyOf(CSiteManager& manager, std::string path)
{
    std::string key;
    EXPECT_TRUE(manager.GenerateAssertionKey(path, key)) << path;
    return key;
}

}  // namespace

TEST(SiteManagerPageRules, RulePathsBecomeKeysUnderTheStartAddress)
{
    testsupport::IsolatedEnvironment environment;
    CStartupParms legacy;
    TStartupParameters params;
    params.start_URI = "http://127.0.0.1:8080/site/index.html";
    params.case_sensitive = 1;
    CSiteManager manager {nullptr, &legacy, &params};

    EXPECT_EQ(keyOf(manager, "page.htm"), keyOf(manager, "/page.htm"));
    EXPECT_EQ(keyOf(manager, "page.htm"), normalizeUriText("http://127.0.0.1:8080/site/page.htm", false));
    EXPECT_EQ(keyOf(manager, "\\docs\\"), keyOf(manager, "docs\\"));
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
    EXPECT_FALSE(manager.add_page_rule("page.htm", std::make_unique<CAssertionNode>()));
}

namespace {

// A folder site scanned by the crawl workers with page rules filed before the scan starts.
class PageRuleScanTest : public FolderScanTest {
protected:
    PageRuleScanTest() : FolderScanTest(2) {}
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
        CAssertionNode& kept = *made;
        EXPECT_TRUE(manager->add_page_rule(path, std::move(made))) << path;
        return kept;
    }

    void compound(const std::string& name, const std::vector<CAssertionNode*>& rules, std::int32_t op)
    {
        CCompoundExpression made(name);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (i > 0)
                made.AddOperator(op);
            made.AddOperand(*rules[i]);
        }
        manager->add_compound_page_rule(made);
    }

    std::map<std::string, std::int32_t> compoundStatuses()
    {
        std::map<std::string, std::int32_t> statuses;
        for (const CCompoundExpression& rule : manager->link_graph().compound_expressions())
            statuses[rule.m_sName] = rule.m_nStatus;
        return statuses;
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

    CAssertionNode* hello = &rule("hello", "/a.html", "hello");
    CAssertionNode* absent = &rule("absent", "a.html", "goodbye");
    CAssertionNode* docs = &rule("docs", "/docs/", "hello");  // c.html fails it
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

    const CError error = startScan();
    ASSERT_FALSE(error.is_error()) << error.name_of() << " " << error.text4_of();
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));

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
    EXPECT_EQ(nowhere->m_nStatus, CAssertionNode::kNotEvaluated);
    EXPECT_EQ(hello->m_nStatus, CAssertionNode::kPassed);
    EXPECT_EQ(docs->m_nStatus, CAssertionNode::kFailed);
}
