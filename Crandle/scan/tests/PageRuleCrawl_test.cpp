// Page rules of every kind on a small site served by nginx: the rule texts of the scan
// parameters are checked on their pages during the crawl (a custom rule through a checker
// module in the configured checker folder), compound rules are joined at the end, and every
// verdict is stored in the site map and comes back unchanged from it.

#include "ScanTestSupport.h"

#include "CheckerModuleLoader.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "NginxPeer.h"
#include "PageRuleTexts.h"
#include "SiteMapFile.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace scantest;

constexpr const char* kChecker = "test_checker_module.so";

std::string page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>\n" + body + "\n</body></html>\n";
}

// One rule as the parameter XML gives it to the texts: name, type, value and page (empty
// for a site-wide rule).
struct RuleText {
    std::string name;
    std::uint32_t flags;
    std::string value;
    std::string page;

    std::string fields() const { return name + "\f" + std::to_string(flags) + "\f" + value + "\f" + page; }
};

// name → status of the rules a page holds; a failure record of a site-wide rule is listed
// as "record: name".
using Verdicts = std::map<std::string, std::int32_t>;

Verdicts verdictsOf(const CGraphNode& node)
{
    Verdicts verdicts;
    for (const CExpressionElement* element : node.page_rules()) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        if (rule)
            verdicts[(rule->m_nFailures == 0 ? "" : "record: ") + rule->m_sName] = rule->m_nStatus;
    }
    return verdicts;
}

// Every verdict of a site map: per page path its rules, the site-wide rules' failure counts
// and the compound rules with their texts.
struct SiteVerdicts {
    std::map<std::string, Verdicts> pages;
    std::map<std::string, std::int32_t> failingPages;
    std::map<std::string, std::string> compounds;  // name → "pass: text" or "fail: text"

    bool operator==(const SiteVerdicts&) const = default;
};

SiteVerdicts verdictsOf(CSiteManager& manager, const std::string& base)
{
    SiteVerdicts site;
    CLinkGraph& graph = manager.link_graph();
    for (const auto& [key, node] : graph.m_SymbolTable) {
        if (!node->page_rules().IsEmpty())
            site.pages[pathOf(std::string(key), base)] = verdictsOf(*node);
    }
    CAssertionNodeList globals(true);
    graph.global_assertions_of(globals);
    for (const CExpressionElement* element : globals) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        site.failingPages[rule->m_sName] = rule->m_nFailures;
    }
    std::vector<CCompoundResult> rows;
    graph.compound_summaries(rows);
    for (const CCompoundResult& row : rows)
        site.compounds[row.m_sName] = row.m_sResult + ": " + row.m_sText;
    return site;
}

std::string describe(const SiteVerdicts& site)
{
    std::string text;
    for (const auto& [path, verdicts] : site.pages) {
        text += path + "\n";
        for (const auto& [name, status] : verdicts)
            text += "  " + name + " = " + std::to_string(status) + "\n";
    }
    for (const auto& [name, count] : site.failingPages)
        text += "site-wide " + name + " fails on " + std::to_string(count) + "\n";
    for (const auto& [name, result] : site.compounds)
        text += "compound " + name + " = " + result + "\n";
    return text;
}

// The rules and compound rules parsed from rule texts, and the records left out.
std::string describe(const CParsedPageRules& parsed)
{
    std::string text;
    for (const auto& rule : parsed.m_Rules)
        text += rule->m_sName + " | " + std::to_string(rule->m_nFlags) + " | " + rule->m_sTarget + " | " +
                rule->m_sPage + "\n";
    for (const CCompoundExpression& compound : parsed.m_Compounds)
        text += compound.m_sName + ": " + compound.GetText() + "\n";
    return text + "skipped " + std::to_string(parsed.m_nSkipped);
}

class PageRuleCrawl : public ::testing::Test {
protected:
    PageRuleCrawl()
    {
        // The checker module lies in a folder of its own that the machine setting names.
        const fs::path checkers = environment.root() / "checkers";
        fs::create_directories(checkers);
        fs::copy_file(fs::path(VARLO_TEST_CHECKER_DIR) / kChecker, checkers / kChecker);
        using namespace platform::registry;
        std::unique_ptr<Key> key;
        EXPECT_EQ(Key::create(Root::LocalMachine, CCheckerModuleLoader::kSettingsKey, Access::ReadWrite, key),
                  Status::Ok);
        EXPECT_EQ(key->writeString(CCheckerModuleLoader::kFolderValueName, checkers.string()), Status::Ok);
    }

    testsupport::IsolatedEnvironment environment;
};

constexpr std::int32_t kPass = CAssertionNode::kPassed;
constexpr std::int32_t kFail = CAssertionNode::kFailed;

}  // namespace

TEST_F(PageRuleCrawl, EveryRuleKindGetsItsVerdictAndTheSiteMapKeepsThem)
{
    testsupport::TempDir www;
    loopback::NginxPeer::Options options;
    options.root = www.path();
    loopback::NginxPeer peer(options);
    const std::string base = peer.url("");

    // The checker module accepts a page whose text holds the page's own address: only a.html.
    testsupport::writeFile(www / "index.html",
                           page("Home", "<p>Welcome home</p><a href=\"a.html\">a</a> <a href=\"b.html\">b</a> "
                                        "<a href=\"docs/c.html\">c</a>"));
    testsupport::writeFile(www / "a.html",
                           page("A", "<p>Hello World, this is " + peer.url("/a.html") + "</p>"
                                     "<form action=\"b.html\" method=\"get\"><input type=\"submit\"></form>"));
    testsupport::writeFile(www / "b.html",
                           page("B", "<p>hello there</p><script type=\"text/javascript\">var x = 1;</script>"));
    fs::create_directories(www.path() / "docs");
    testsupport::writeFile(www / "docs" / "c.html", page("C", "<p>Release 2.5 notes</p>"));

    using R = CAssertionNode;
    const std::vector<RuleText> rules = {
        {"world on a", R::kContentText | R::kMustBePresent, "world", "/a.html"},
        {"world on b", R::kContentText | R::kMustBePresent, "world", "/b.html"},
        {"no error on a", R::kContentText, "error", "a.html"},
        {"no hello on b", R::kContentText, "hello", "b.html"},
        {"World exact", R::kContentText | R::kMustBePresent | R::kCaseSensitive, "World", "/a.html"},
        {"WORLD exact", R::kContentText | R::kMustBePresent | R::kCaseSensitive, "WORLD", "/a.html"},
        {"release in docs", R::kPatternRule | R::kMustBePresent, "release [0-9]+\\.[0-9]+", "/docs/"},
        {"release on a", R::kPatternRule | R::kMustBePresent, "release [0-9]+\\.[0-9]+", "/a.html"},
        {"custom on a", R::kCustomRule | R::kMustBePresent, kChecker, "/a.html"},
        {"custom on b", R::kCustomRule | R::kMustBePresent, kChecker, "/b.html"},
        // A path is never loaded, not even one to the very module: the rule stays unjudged.
        {"custom by path", R::kCustomRule | R::kMustBePresent, (fs::path(VARLO_TEST_CHECKER_DIR) / kChecker).string(),
         "/a.html"},
        {"links to a", R::kLinkRule | R::kMustBePresent, "a.html", "/index.html"},
        {"links to b", R::kLinkRule | R::kMustBePresent, "b.html", "/docs/c.html"},
        {"form on a", R::kHasForm | R::kMustBePresent, "", "/a.html"},
        {"form on b", R::kHasForm | R::kMustBePresent, "", "/b.html"},
        {"script on b", R::kHasJavaScript | R::kMustBePresent, "", "/b.html"},
        {"hello everywhere", R::kSiteWide | R::kContentText | R::kMustBePresent, "hello", ""},
        {"no frames anywhere", R::kSiteWide | R::kHasFrames, "", ""},
        {"custom everywhere", R::kSiteWide | R::kCustomRule | R::kMustBePresent, kChecker, ""},
    };
    const auto rule = [&rules](const std::string& name) {
        for (const RuleText& r : rules) {
            if (r.name == name)
                return r.fields();
        }
        ADD_FAILURE() << name;
        return std::string();
    };
    std::string single;
    for (const RuleText& r : rules)
        single += "\r\f" + r.fields();
    // Compound rules join rules with AND and OR; a negative rule stands for NOT.
    const std::vector<std::pair<std::string, std::vector<std::string>>> compounds = {
        {"a is sound", {rule("world on a"), "AND", rule("custom on a"), "AND", rule("no error on a")}},
        {"b either", {rule("world on b"), "OR", rule("no hello on b")}},
        {"b or a", {rule("world on b"), "OR", rule("world on a")}},
        {"hello site-wide", {rule("hello everywhere")}},
        {"frames or hello, then form", {rule("no frames anywhere"), "OR", rule("hello everywhere"), "AND",
                                        rule("form on b")}},
        {"release and links", {rule("release in docs"), "AND", rule("links to a")}},
    };
    std::string compound;
    for (const auto& [name, items] : compounds) {
        compound += "\r\f" + name;
        for (const std::string& item : items)
            compound += "\f" + item;
    }

    ScanPlan plan = planFor(peer.url("/index.html"), 3);
    plan.params.page_rules = single;
    plan.params.compound_page_rules = compound;
    FinishedScan scan = runScan(plan);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& manager = scan.session->manager();

    SiteVerdicts expected;
    expected.pages = {
        {"/index.html", {{"links to a", kPass}, {"record: hello everywhere", kFail}, {"record: custom everywhere", kFail}}},
        {"/a.html",
         {{"world on a", kPass}, {"no error on a", kPass}, {"World exact", kPass}, {"WORLD exact", kFail},
          {"release on a", kFail}, {"custom on a", kPass}, {"custom by path", CAssertionNode::kNotEvaluated},
          {"form on a", kPass}}},
        {"/b.html",
         {{"world on b", kFail}, {"no hello on b", kFail}, {"custom on b", kFail}, {"form on b", kFail},
          {"script on b", kPass}, {"record: custom everywhere", kFail}}},
        {"/docs/c.html",
         {{"release in docs", kPass}, {"links to b", kFail}, {"record: hello everywhere", kFail},
          {"record: custom everywhere", kFail}}},
    };
    expected.failingPages = {{"hello everywhere", 2}, {"no frames anywhere", 0}, {"custom everywhere", 3}};
    expected.compounds = {
        {"a is sound", "pass: world on a AND custom on a AND no error on a "},
        {"b either", "fail: world on b OR no hello on b "},
        {"b or a", "pass: world on b OR world on a "},
        {"hello site-wide", "fail: hello everywhere "},
        {"frames or hello, then form", "fail: no frames anywhere OR hello everywhere AND form on b "},
        {"release and links", "pass: release in docs AND links to a "},
    };
    const SiteVerdicts scanned = verdictsOf(manager, base);
    EXPECT_EQ(describe(scanned), describe(expected));

    // The site map holds every verdict; the loaded map gives them back, and so does the
    // map stored again from it.
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_EQ(StoreSiteMapBytes(manager, bytes, error), S_OK) << error;
    SiteMapContents loaded;
    ASSERT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), S_OK) << error;
    EXPECT_EQ(describe(verdictsOf(*loaded.manager, base)), describe(expected));
    // The rule texts, form feeds and all, travel in the map's parameters and give the same
    // rules again.
    ASSERT_TRUE(loaded.paramsXml);
    EXPECT_EQ(describe(ParsePageRuleTexts(loaded.paramsXml->page_rules, loaded.paramsXml->compound_page_rules)),
              describe(ParsePageRuleTexts(single, compound)));
    std::vector<std::uint8_t> again;
    ASSERT_EQ(StoreSiteMapBytes(*loaded.manager, again, error), S_OK) << error;
    SiteMapContents reloaded;
    ASSERT_EQ(LoadSiteMapBytes(again, nullptr, reloaded, error), S_OK) << error;
    EXPECT_EQ(describe(verdictsOf(*reloaded.manager, base)), describe(expected));
    for (const char* path : {"/index.html", "/a.html", "/b.html", "/docs/c.html"})
        EXPECT_EQ(loaded.manager->link_graph().assertion_status_of(base + path),
                  manager.link_graph().assertion_status_of(base + path))
            << path;
}
