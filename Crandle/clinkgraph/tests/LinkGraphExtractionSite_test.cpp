// A 20-document site crawled the way the crawl workers do it: each queued node is opened
// with the page parser over its local file and handed to the extraction operation its
// status asks for; the resulting graph is checked list by list, then after an orphan pass
// and the validation of anchored links.

#include "GraphFixture.h"

#include "../../parser/tests/DocxTestWriter.h"
#include "AssertionNode.h"
#include "Error.h"
#include "Filter.h"
#include "GraphNodePtrList.h"
#include "LocalParseSource.h"
#include "Parse.h"
#include "Uri.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSiteFixture = fs::path(VARLO_TEST_SOURCE_DIR) / "fixtures" / "extract-site";

class ExtractSite : public GraphFixture {
protected:
    static std::string url(const std::string& path) { return std::string(kSite) + path; }

    ExtractSite()
    {
        fs::copy(kSiteFixture, m_files.path(), fs::copy_options::recursive);
        docx_test::WriteDocx(m_files / "report.docx",
                             R"(<w:p><w:hyperlink r:id="rId9"><w:r><w:t>Guide</w:t></w:r></w:hyperlink></w:p>)"
                             R"(<w:p><w:fldSimple w:instr=" HYPERLINK &quot;popup.htm&quot; "/></w:p>)",
                             docx_test::ExternalRelationship("rId9", "https://docs.example.org/guide"));
        m_site.urlMining = true;
        m_site.parseWordDocs = true;
        m_site.homePage = url("index.htm");
    }

    // The local file of a node of the site; empty for an address outside it.
    fs::path fileOf(const CGraphNode* node) const
    {
        const std::string address = node->element.uri()->fullOriginal();
        if (address.rfind(kSite, 0) != 0)
            return {};
        return m_files.path() / address.substr(std::string(kSite).size());
    }

    void visit(CGraphNode* node)
    {
        const fs::path file = fileOf(node);
        CParse parser(nullptr, std::make_unique<CLocalParseSource>());
        CError error;
        // No extension of the scan's table gives .docx the Word kind, so its node only asks
        // to be checked; the crawl here reads it as the Word document it is.
        const bool docx = node->status == CGraphNode::kCheckOnly && file.extension() == ".docx";
        switch (node->status) {
        case CGraphNode::kParsePage:
            parser.initialize_file(file.string(), error);
            if (error.is_error()) {
                // A page that cannot be fetched is broken and not parsed.
                node->element.m_nLinkState = 0;
                node->status = CGraphNode::kDone;
                break;
            }
            m_graph->parse_outbound_links(node, parser, error);
            m_parsedPages.push_back(node->key_text());
            break;
        case CGraphNode::kImageMap:
            parser.set_input_mode(CParse::PARSE_MAP_FILE);
            parser.initialize_file(file.string(), error);
            m_graph->parse_map_links(node, parser, error);
            node->status = CGraphNode::kDone;
            ++m_parsed["map"];
            break;
        case CGraphNode::kWordDocument:
        case CGraphNode::kCheckOnly:
            if (node->status == CGraphNode::kWordDocument || docx) {
                parser.set_input_mode(CParse::PARSE_FILE_PATH);
                parser.initialize_file(file.string(), error);
                m_graph->parse_word_links(node, parser, error);
                ++m_parsed["word"];
            } else if (!file.empty()) {
                node->element.m_nLinkState = fs::exists(file) ? 1 : 0;
            }
            node->status = CGraphNode::kDone;
            break;
        default:
            break;
        }
    }

    void crawl()
    {
        CGraphNode* home = insert(url("index.htm"));
        home->status = CGraphNode::kParsePage;
        home->level = 1;
        m_graph->push_unknown_link(home, true);
        while (CGraphNode* node = m_graph->pop_unknown_link())
            visit(node);
    }

    CGraphNode* node(const std::string& path)
    {
        CGraphNode* found = filed(url(path));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }

    std::set<std::string> keys(const CGraphNode::NodeList& list) const
    {
        std::set<std::string> result;
        for (const CGraphNode* target : list)
            result.insert(target->key_text());
        return result;
    }
    std::set<std::string> keysOf(std::initializer_list<const char*> urls)
    {
        std::set<std::string> result;
        for (const char* target : urls)
            result.insert(keyOf(std::string(target).find(':') == std::string::npos ? url(target) : target));
        return result;
    }

    static const CAssertionNode* ruleNamed(const CGraphNode* page, const std::string& name)
    {
        for (const CExpressionElement* element : page->page_rules()) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (rule && rule->m_sName == name)
                return rule;
        }
        return nullptr;
    }

    testsupport::TempDir m_files;
    std::map<std::string, int> m_parsed;
    std::vector<std::string> m_parsedPages;
};

TEST_F(ExtractSite, CrawlBuildsTheLinkListsOfEveryPage)
{
    crawl();
    EXPECT_EQ(m_parsed, (std::map<std::string, int> {{"map", 1}, {"word", 2}}));
    std::vector<std::string> parsed = m_parsedPages;
    std::sort(parsed.begin(), parsed.end());
    const std::set<std::string> pages =
        keysOf({"index.htm", "about.htm", "frames.htm", "nav.htm", "content.htm", "map.htm", "deep/leaf.htm",
                "applet.htm", "forms.htm", "anchors.htm", "refresh.htm", "next.htm", "after.htm", "script.htm",
                "popup.htm", "scripted.htm", "images.htm", "docs.htm", "rules.htm", "cgi-bin/search.cgi"});
    // Each page once; the form's action is a script page, fetched and parsed on an HTTP site.
    EXPECT_EQ(parsed, std::vector<std::string>(pages.begin(), pages.end()));

    EXPECT_EQ(keys(node("index.htm")->outbound_links),
              keysOf({"about.htm", "frames.htm", "map.htm", "applet.htm", "forms.htm", "anchors.htm", "refresh.htm",
                      "script.htm", "images.htm", "docs.htm", "rules.htm", "missing.htm", "http://other.example/",
                      "mailto:webmaster@127.0.0.1"}));
    EXPECT_EQ(node("index.htm")->element.m_sTitle, "Extract & Test Home");
    EXPECT_EQ(keys(node("frames.htm")->frames()), keysOf({"nav.htm", "content.htm"}));
    EXPECT_EQ(keys(node("content.htm")->contained_links), keysOf({"images/logo.gif"}));
    ASSERT_EQ(node("content.htm")->image_alt_texts.size(), 1u);
    EXPECT_EQ(node("content.htm")->image_alt_texts.begin()->text, "Logo");

    // Image maps: the client-side map's areas are links, its "#" map name is not; the
    // server-side map file gives one link per line, resolved against its folder.
    EXPECT_EQ(keys(node("map.htm")->outbound_links), keysOf({"about.htm", "forms.htm", "nav.map"}));
    EXPECT_EQ(keys(node("map.htm")->contained_links), keysOf({"images/map.gif"}));
    EXPECT_EQ(keys(node("nav.map")->outbound_links), keysOf({"index.htm", "about.htm", "deep/leaf.htm"}));
    EXPECT_EQ(node("nav.map")->element.m_nLinkState, 1);

    // The applet's class and archives under its code base; the object as an ActiveX file.
    EXPECT_EQ(keys(node("applet.htm")->contained_links),
              keysOf({"classes/Clock.class", "classes/clock.jar", "classes/extra.jar", "widgets/widget.cab"}));
    EXPECT_EQ(node("widgets/widget.cab")->element.m_nKind, 15);
    EXPECT_EQ(keys(node("forms.htm")->outbound_links), keysOf({"cgi-bin/search.cgi"}));
    EXPECT_EQ(node("cgi-bin/search.cgi")->element.m_nKind, 10);

    // The refresh target is the page's redirection and a contained link; a refresh without
    // an address adds nothing.
    EXPECT_EQ(node("refresh.htm")->alias_target(), url("next.htm"));
    EXPECT_EQ(keys(node("refresh.htm")->contained_links), keysOf({"next.htm"}));
    EXPECT_TRUE(node("refresh.htm")->outbound_links.empty());

    // Script links found by URL mining; the "javascript:" link itself is dropped.
    EXPECT_EQ(keys(node("script.htm")->outbound_links), keysOf({"popup.htm", "scripted.htm"}));

    EXPECT_EQ(keys(node("images.htm")->contained_links), keysOf({"images/logo.gif", "images/map.gif", "images/bg.gif"}));
    EXPECT_EQ(node("images.htm")->element.rare_texts().background, "images/bg.gif");

    // Word documents: the .docx gives its hyperlink and its HYPERLINK field, the binary .doc
    // is verified and gives none.
    EXPECT_EQ(keys(node("report.docx")->outbound_links), keysOf({"https://docs.example.org/guide", "popup.htm"}));
    EXPECT_EQ(node("report.docx")->element.m_nLinkState, 1);
    EXPECT_EQ(node("legacy.doc")->element.m_nLinkState, 1);
    EXPECT_TRUE(node("legacy.doc")->outbound_links.empty());

    // Every parsed page ends verified and done.
    for (const char* page : {"index.htm", "frames.htm", "deep/leaf.htm", "after.htm", "rules.htm"}) {
        EXPECT_EQ(node(page)->status, CGraphNode::kDone) << page;
        EXPECT_EQ(node(page)->element.m_nLinkState, 1) << page;
    }
    EXPECT_EQ(node("missing.htm")->element.m_nLinkState, 0);
}

TEST_F(ExtractSite, PageFlagsReachNodesAndStatisticsEvents)
{
    crawl();
    EXPECT_EQ(node("frames.htm")->element.m_nFlags, CParse::HAS_FRAMES);
    EXPECT_EQ(node("applet.htm")->element.m_nFlags, CParse::HAS_APPLET | CParse::HAS_ACTIVEX);
    EXPECT_EQ(node("forms.htm")->element.m_nFlags, CParse::HAS_FORM);
    EXPECT_EQ(node("script.htm")->element.m_nFlags, CParse::HAS_JAVASCRIPT);

    // One "page parsed" event (code 0, the page flags second) per HTML page; the form's
    // script page sends code 1 instead.
    std::multiset<std::uint32_t> flags;
    int otherPages = 0;
    for (const SiteManagerDouble::Event& event : m_site.events()) {
        if (event.event == CLinkGraph::kStatisticsEvent && event.first == 0)
            flags.insert(event.second);
        if (event.event == CLinkGraph::kStatisticsEvent && event.first == 1)
            ++otherPages;
    }
    EXPECT_EQ(otherPages, 1);
    EXPECT_EQ(flags.size(), 19u);
    EXPECT_EQ(flags.count(CParse::HAS_FRAMES), 1u);
    EXPECT_EQ(flags.count(CParse::HAS_APPLET | CParse::HAS_ACTIVEX), 1u);
    EXPECT_EQ(flags.count(CParse::HAS_FORM), 1u);
    EXPECT_EQ(flags.count(CParse::HAS_JAVASCRIPT), 1u);
    EXPECT_EQ(flags.count(0), 15u);
}

TEST_F(ExtractSite, OrphanPassSetsLevelsAndFindsThePageBehindTheRefresh)
{
    crawl();
    m_graph->update_orphans();
    const std::map<std::string, std::int32_t> levels = {
        {"index.htm", 1}, {"about.htm", 2},     {"frames.htm", 2}, {"nav.htm", 3},       {"content.htm", 3},
        {"map.htm", 2},   {"nav.map", 3},       {"deep/leaf.htm", 4}, {"refresh.htm", 2}, {"next.htm", 3},
        {"images/logo.gif", 3}, {"popup.htm", 3}, {"report.docx", 3}};
    for (const auto& [page, level] : levels)
        EXPECT_EQ(node(page)->level, level) << page;

    // next.htm is only the refresh target (a contained link, stamped but not followed), so
    // the page it links to is an orphan.
    CGraphNodePtrList orphans;
    m_graph->orphan_nodes_of(orphans, CFilter());
    std::set<std::string> orphanKeys;
    for (const CGraphNode* orphan : orphans)
        orphanKeys.insert(orphan->key_text());
    EXPECT_EQ(orphanKeys, keysOf({"after.htm"}));
}

TEST_F(ExtractSite, AnchoredLinksAreValidatedAgainstTheNamesOfTheirPages)
{
    crawl();
    EXPECT_TRUE(node("anchors.htm")->has_anchor("part2"));
    EXPECT_TRUE(node("anchors.htm")->has_anchor("Part Two"));
    m_graph->ValidateAnchorLinks(0xFFFFFFFF);

    std::map<std::string, std::int32_t> states;
    for (const char* page : {"index.htm", "about.htm", "anchors.htm"}) {
        for (const auto& link : node(page)->out_anchors)
            states[std::string(page) + " -> " + link->label_of()] = link->state_of();
    }
    EXPECT_EQ(states, (std::map<std::string, std::int32_t> {{"index.htm -> top", 1},
                                                            {"about.htm -> part2", 1},
                                                            {"about.htm -> nowhere", 0},
                                                            {"anchors.htm -> part2", 1},
                                                            {"anchors.htm -> missing", 0}}));
}

TEST_F(ExtractSite, PageRulesAreDecidedWhenThePageHasBeenRead)
{
    const auto rule = [](const char* name, std::uint32_t flags, const char* target) {
        auto made = std::make_unique<CAssertionNode>();
        made->m_sName = name;
        made->m_nFlags = flags;
        made->m_sTarget = target;
        return made;
    };
    // A site-wide content rule: every page must carry a copyright notice.
    m_graph->m_ContentRules.AddHead(rule("Copyright", CAssertionNode::kContentText | CAssertionNode::kMustBePresent,
                                         "copyright"));
    // The page's own rules, as stored in the site's page-rule files.
    using C = CAssertionNode;
    const std::vector<std::pair<std::uint32_t, std::string>> stored = {
        {C::kContentText | C::kMustBePresent, "notice"},          // in the text: passes
        {C::kContentText, "todo"},                               // in the title: fails
        {C::kContentMarkup | C::kMustBePresent, "<form"},       // never met: fails
        {C::kLinkRule | C::kMustBePresent, "about.htm"},        // linked: passes
        {C::kLinkRule, "missing.htm"},                          // not linked: passes
        {C::kHasFrames | C::kMustBePresent, ""},                // no frames: fails
        {C::kPatternRule | C::kMustBePresent, "no +NOTICE"},    // matches ignoring case
        {C::kPatternRule | C::kCaseSensitive, "no +NOTICE"},    // case-sensitive: no match, passes
        {C::kPatternRule, "(unclosed"},                         // a bad expression decides nothing
    };
    m_site.storedPageRules[keyOf(url("rules.htm"))] = stored;
    crawl();

    std::vector<std::pair<std::string, std::int32_t>> verdicts;
    const CGraphNode* page = node("rules.htm");
    for (const CExpressionElement* element : page->page_rules()) {
        const CAssertionNode* own = CAssertionNodeList::RuleOf(element);
        if (own->m_nFailures == 0)
            verdicts.emplace_back(own->m_sTarget, own->m_nStatus);
    }
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"notice", C::kPassed}, {"todo", C::kFailed},        {"<form", C::kFailed},
        {"about.htm", C::kPassed}, {"missing.htm", C::kPassed}, {"", C::kFailed},
        {"no +NOTICE", C::kPassed}, {"no +NOTICE", C::kPassed}, {"(unclosed", C::kNotEvaluated}};
    EXPECT_EQ(verdicts, expected);

    // The site-wide rule: a failed copy on each page without the notice, none on the pages
    // that have it, and its failure count equal to the pages it failed on.
    ASSERT_NE(ruleNamed(page, "Copyright"), nullptr);
    EXPECT_EQ(ruleNamed(page, "Copyright")->m_nStatus, C::kFailed);
    EXPECT_EQ(ruleNamed(node("index.htm"), "Copyright"), nullptr);
    EXPECT_EQ(ruleNamed(node("about.htm"), "Copyright"), nullptr);
    int failedPages = 0;
    for (const auto& [key, filedNode] : m_graph->m_SymbolTable)
        failedPages += ruleNamed(filedNode.get(), "Copyright") != nullptr ? 1 : 0;
    const CAssertionNode* global = CAssertionNodeList::RuleOf(*m_graph->m_ContentRules.begin());
    EXPECT_EQ(global->m_nFailures, failedPages);
    EXPECT_EQ(failedPages, 18);  // the 20 parsed pages less the two with the notice

    // Statistics code 9 for each failure: three own rules and every site-wide failure.
    const std::vector<std::uint32_t> codes = m_site.statisticsCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 9u), 3 + failedPages);
}

}  // namespace
