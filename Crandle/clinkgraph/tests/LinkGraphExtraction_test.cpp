// Link extraction from single pages: which pages are parsed, how a page leaves the parse
// (verified, kept for a stopped scan, cut after a million tokens), meta refresh addresses,
// anchor names under an Internet Explorer agent and Word documents that are missing.

#include "GraphFixture.h"

#include "AssertionNode.h"
#include "Error.h"
#include "MetaRefresh.h"
#include "Parse.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

// Each test makes its page with page(), hands it markup with parse() and then reads the node's
// lists. No server takes part in the markup itself, since the HTML goes in as a string.
class Extraction : public GraphFixture {
protected:
    CGraphNode* page(const std::string& path)
    {
        CGraphNode* node = pageToParse(path);
        // Drops whatever making the node has recorded, so a later check that events() is empty
        // speaks of the parse alone.
        m_site.clearEvents();
        return node;
    }

    void parse(CGraphNode* node, const std::string& html) { parseLinks(node, html); }

    // A set makes the comparison independent of the order in which links were filed. It also folds
    // repeats into one key, so a test that cares about how often a link was filed has to look at
    // list sizes instead.
    std::set<std::string> keys(const CGraphNode::NodeList& list) const
    {
        std::set<std::string> result;
        for (const CGraphNode* target : list)
            result.insert(target->key_text());
        return result;
    }

};

TEST_F(Extraction, PageNotDueForParsingIsSkipped)
{
    CGraphNode* node = page("skip.htm");
    // Only the status keeps this page from being parsed: the markup holds a link and a title, and
    // neither may reach the node, nor may an event be raised.
    node->status = CGraphNode::kCheckOnly;
    parse(node, R"(<a href="a.htm">a</a><title>Skipped</title>)");
    EXPECT_EQ(node->status, CGraphNode::kCheckOnly);
    EXPECT_TRUE(node->outbound_links.empty());
    EXPECT_EQ(node->element.m_sTitle, "");
    EXPECT_TRUE(m_site.events().empty());
}

TEST_F(Extraction, PageParsedWhileTheScanStopsIsLeftToParseAgainAndItsSecondParseFilesEachLinkOnce)
{
    // Set before the parse, so the whole parse runs under the stop. The links are still filed, but
    // the page keeps its kParsePage status and so stays due for another parse.
    m_site.stopRequested = true;
    CGraphNode* node = page("stopped.htm");
    // Three links of three sorts. The first is a plain outbound link, the second an anchored link
    // into a.htm and the third an anchored link of the page to itself. That gives one outbound
    // key, two out_anchors, one in_anchor on the page and one on a.htm.
    const std::string html = R"(<a href="a.htm">a</a><a href="a.htm#x">x</a><a href="#top">top</a>)";
    parse(node, html);
    EXPECT_EQ(node->status, CGraphNode::kParsePage);
    EXPECT_EQ(node->element.m_nLinkState, 2);
    EXPECT_EQ(keys(node->outbound_links), (std::set<std::string> {keyOf(std::string(kSite) + "a.htm")}));
    ASSERT_EQ(node->out_anchors.size(), 2u);

    // The continued scan parses the page again: its anchored links are those of one parse.
    m_site.stopRequested = false;
    // The second parse has to replace what the first one filed. If it only added, out_anchors
    // would hold 4 entries, and the page and a.htm would each show 2 in_anchors instead of 1.
    parse(node, html);
    EXPECT_EQ(node->status, CGraphNode::kDone);
    EXPECT_EQ(node->element.m_nLinkState, 1);
    EXPECT_EQ(keys(node->outbound_links), (std::set<std::string> {keyOf(std::string(kSite) + "a.htm")}));
    EXPECT_EQ(node->out_anchors.size(), 2u);
    EXPECT_EQ(node->in_anchors.size(), 1u);
    CGraphNode* target = filed(std::string(kSite) + "a.htm");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->in_anchors.size(), 1u);
}

// The two links stand at the very ends of the token stream, so both are found only if the parse
// goes on past a million tokens and loses nothing from before that point.
TEST_F(Extraction, PageOfOverAMillionTokensKeepsEveryLink)
{
    CGraphNode* node = page("huge.htm");
    node->element.m_nLinkState = 2;
    std::string html = R"(<a href="first.htm">)";
    // Each "<b>" takes 3 characters and the two links together take 41, so 3 * 1000001 + 64 holds
    // the whole text and the million appends never reallocate.
    html.reserve(3 * 1000001 + 64);
    for (int i = 0; i < 1000000; ++i)
        html += "<b>";
    // Counting each tag as one token, first.htm is number 1 and beyond.htm number 1,000,002.
    html += R"(<a href="beyond.htm">)";
    parse(node, html);
    EXPECT_EQ(keys(node->outbound_links),
              (std::set<std::string> {keyOf(std::string(kSite) + "beyond.htm"), keyOf(std::string(kSite) + "first.htm")}));
    EXPECT_EQ(node->status, CGraphNode::kDone);
}

TEST_F(Extraction, AppletArchivesAndDoubleLinksFollowTheirRules)
{
    CGraphNode* node = page("applet.htm");
    // Code and archive are both resolved against the codebase, which gives classes/a.class and
    // classes/b.jar. The usemap "#low" and the javascript lowsrc add no link, while r-low.gif is
    // filed beside r.gif. The middle literal needs its own delimiter x because the markup contains
    // a bracket followed by a quote, which would end a plain raw string.
    parse(node, R"(<applet code="a.class" codebase="classes" archive="b.jar"></applet>)"
                R"x(<input src="p.gif" usemap="#low"><input src="q.gif" lowsrc="javascript:void(0)">)x"
                R"(<input src="r.gif" lowsrc="r-low.gif">)");
    const auto key = [this](const char* path) { return keyOf(std::string(kSite) + path); };
    EXPECT_EQ(keys(node->contained_links), (std::set<std::string> {key("classes/a.class"), key("classes/b.jar"),
                                                                   key("p.gif"), key("q.gif"), key("r.gif"),
                                                                   key("r-low.gif")}));
}

// The link finders that run after the token loop: script links with URL mining, server-page
// directives on a site of local files, and the page's Quintor entries.
TEST_F(Extraction, ScriptServerPageAndQuintorLinksFollowTheirSwitches)
{
    // One text serves both pages, so any difference between their links comes from the switches
    // and the entry set in between, not from the markup.
    const std::string html = "<script language=\"javascript\">window.open('pop.htm');</script>"
                             "<%@ include file=\"header.jsp\" %>";
    const auto key = [this](const char* path) { return keyOf(std::string(kSite) + path); };

    // With the switches still at the fixture's settings, neither the script's address nor the
    // include directive may give a link.
    CGraphNode* off = page("off.jsp");
    parse(off, html);
    EXPECT_TRUE(off->outbound_links.empty());

    m_site.urlMining = true;
    m_site.parseJavaServerPages = true;
    m_site.siteKind = 2;
    m_site.localRoot = m_environment.root().string();  // active links need a local root
    CGraphNode* on = page("on.jsp");
    // The entry is filed under the page's key, so the node must exist first, and the entry must be
    // set before the parse that picks it up. Its address appears nowhere in the markup, so finding
    // cgi/send.asp among the links proves it came from the entry.
    TQuintorEntry entry(on->key_text());
    entry.AddPath(std::string(kSite) + "cgi/send.asp", "post");
    m_site.setQuintorEntry(entry);
    parse(on, html);
    EXPECT_EQ(keys(on->outbound_links), (std::set<std::string> {key("pop.htm"), key("header.jsp"), key("cgi/send.asp")}));
    CGraphNode* active = filed(std::string(kSite) + "cgi/send.asp");
    ASSERT_NE(active, nullptr);
    // The address taken from the entry is marked as remote on its element.
    EXPECT_EQ(active->element.remote(), 1);
}

// Custom rules call the checker module their target names with the page's URL and text;
// the test module accepts a page whose text holds its own URL.
TEST_F(Extraction, CustomRulesAskTheirCheckerModule)
{
    // The checker folder by default: $XDG_DATA_HOME/varlo/checkers (a private folder here).
    const std::filesystem::path checkers = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "varlo" / "checkers";
    std::filesystem::create_directories(checkers);
    // Without an overwrite option copy_file throws when the target exists, so this relies on the
    // checker folder holding no such module yet.
    std::filesystem::copy_file(std::filesystem::path(VARLO_TEST_CHECKER_DIR) / "test_checker_module.so",
                               checkers / "test_checker_module.so");

    auto global = std::make_unique<CAssertionNode>();
    global->m_nFlags = CAssertionNode::kCustomRule | CAssertionNode::kSiteWide;
    global->m_sTarget = "test_checker_module.so";
    // Taken before the move, which hands the rule over to the graph's list. The plain pointer is
    // good only while that list keeps the rule.
    CAssertionNode* globalRule = global.get();
    m_graph->m_CheckerRules.AddHead(std::move(global));

    // Makes a rule for a single page: it lacks the kSiteWide flag and is added to the page's own
    // rules.
    const auto ownRule = [](const char* target) {
        auto rule = std::make_unique<CAssertionNode>();
        rule->m_nFlags = CAssertionNode::kCustomRule;
        rule->m_sTarget = target;
        return rule;
    };
    // Finds the page's first rule with this target whose failure counter is 0 and returns its
    // status, or -1 when the page has none.
    const auto statusOf = [](CGraphNode* node, const std::string& target) {
        for (CExpressionElement* element : node->page_rules()) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (rule->m_nFailures == 0 && rule->m_sTarget == target)
                return rule->m_nStatus;
        }
        return -1;
    };

    CGraphNode* self = page("self.htm");
    self->page_rules_to_edit().AddHead(ownRule("test_checker_module.so"));
    self->page_rules_to_edit().AddHead(ownRule("absent_module.so"));
    // The text holds the page's own URL, which the test module accepts. The rule naming an absent
    // module must stay unevaluated, since a module that cannot be asked has not judged the page.
    parse(self, "<p>See http://127.0.0.1/site/self.htm</p>");
    EXPECT_EQ(statusOf(self, "test_checker_module.so"), CAssertionNode::kPassed);
    EXPECT_EQ(statusOf(self, "absent_module.so"), CAssertionNode::kNotEvaluated);

    CGraphNode* other = page("other.htm");
    other->page_rules_to_edit().AddHead(ownRule("test_checker_module.so"));
    // Here the same module refuses the page, so the page's own rule fails. The site-wide rule was
    // put to both pages and therefore counts one failure, not two.
    parse(other, "<p>Nothing of its own</p>");
    EXPECT_EQ(statusOf(other, "test_checker_module.so"), CAssertionNode::kFailed);
    EXPECT_EQ(globalRule->m_nFailures, 1);  // only the other page failed the site-wide rule
}

TEST(MetaRefresh, AddressOfTheContent)
{
    struct Case {
        const char* content;
        // Empty when address_of must return false for the content.
        std::optional<std::string> address;
    };
    // The good cases show what is stripped: either kind of quote, blanks around the address but
    // not inside it, a tab after the semicolon, blanks around the equals sign, and everything from
    // a '>' on. Letter case of "url" does not matter. A content with no address, with an empty
    // one, or with a delay that is not a number gives none.
    for (const Case& c : {Case {"5; URL='next.htm'", "next.htm"}, Case {"0;url=  spaced page.htm  ", "spaced page.htm"},
                          Case {"3;\tUrl = \"quoted.htm\"", "quoted.htm"}, Case {"10", std::nullopt},
                          Case {"5; URL=", std::nullopt}, Case {"now; URL=x.htm", std::nullopt},
                          Case {"1; URL=http://127.0.0.1/a.htm>rest", "http://127.0.0.1/a.htm"}}) {
        std::string address;
        const bool found = CMetaRefresh::address_of(c.content, address);
        EXPECT_EQ(found, c.address.has_value()) << c.content;
        // A disagreement has been reported just above; the guard only keeps an empty optional from
        // being read.
        if (found && c.address) {
            EXPECT_EQ(address, *c.address) << c.content;
        }
    }
}

TEST_F(Extraction, AnchorNamesUnderAnInternetExplorerAgentAreLowerCaseWithEscapedBlanks)
{
    // Agent 1 is the one treated as Internet Explorer here, agent 3 stands for the others.
    for (const int agent : {1, 3}) {
        m_site.agentNumber = agent;
        // Each agent gets a page of its own, so names stored under the first cannot answer for the
        // second.
        CGraphNode* node = page("names" + std::to_string(agent) + ".htm");
        parse(node, R"(<h2 id="Part Two">Two</h2><a name="Top3">x</a>)");
        const bool explorer = agent == 1;
        // Under agent 1 "Part Two" is lowered to "part two" and its blank becomes %20, giving
        // "part%20two". The spelling as written is then no longer found, so has_anchor does not
        // fold the name it is asked for.
        EXPECT_EQ(node->has_anchor("part%20two"), explorer) << agent;
        EXPECT_EQ(node->has_anchor("Part Two"), !explorer) << agent;
        EXPECT_EQ(node->has_anchor(explorer ? "top3" : "Top3"), true) << agent;
    }
}

TEST_F(Extraction, AnchorNamesThatLinksIntoThePageNameAreKeptAsWritten)
{
    // A manual's page: its member list links to its own ids, an index parsed before it links
    // into it; the names that are such labels (long, non-ASCII, repeated, near misses) and
    // the others read back alike, and stay when the linking page is parsed again.
    const std::string member = "a0055f5d4f96cc94f03093c81c69abcd";
    // The seven ids hold six different names, as the member id comes first and again last. The
    // repeat must add no second entry.
    const std::vector<std::string> ids = {member, "section-2", "séction numéro deux", member + "e",
                                          std::string(400, 'q'), "short", member};
    CGraphNode* target = page("class.htm");
    CGraphNode* index = page("index.htm");
    // Parsed before the target, so two of the names are already labels of links when the target's
    // own ids are read.
    parse(index, "<a href=\"class.htm#" + member + "\">m</a><a href=\"class.htm#" + std::string(400, 'q') + "\">q</a>");
    // The escapes %C3%A9 are the UTF-8 bytes of é, so this label equals the id "séction numéro
    // deux" only once it is decoded.
    std::string html = "<a href=\"#" + member + "\">m</a><a href=\"class.htm#s%C3%A9ction num%C3%A9ro deux\">s</a>";
    for (const std::string& id : ids)
        html += "<h2 id=\"" + id + "\">x</h2>";
    parse(target, html);
    // From the front: the last new one first.
    const CAnchorTargetCollection::Names expected = {"short", std::string(400, 'q'), member + "e", "séction numéro deux",
                                                     "section-2", member, "Top", "TOP", "top"};
    EXPECT_EQ(target->anchor_targets.names(), expected);
    // None of the earlier links into class.htm appear in this markup. The target's names must read
    // back unchanged, so they may not depend on what the linking page holds now.
    parse(index, "<a href=\"index.htm\">i</a>");
    EXPECT_EQ(target->anchor_targets.names(), expected);
    EXPECT_TRUE(target->has_anchor(member));
    // A name short of its first character is not found: only whole names match.
    EXPECT_FALSE(target->has_anchor(member.substr(1)));
}

TEST_F(Extraction, MissingWordDocumentIsBroken)
{
    // This test creates no gone.doc under the root folder, so the parser is given a path with
    // nothing behind it. The missing document must show as link state 0 on the node, with no links
    // filed.
    CGraphNode* node = insert(std::string(kSite) + "gone.doc");
    CParse parser;
    parser.set_input_mode(CParse::PARSE_FILE_PATH);
    CError error;
    parser.initialize_file((m_environment.root() / "gone.doc").string(), error);
    m_graph->parse_word_links(node, parser, error);
    EXPECT_EQ(node->element.m_nLinkState, 0);
    EXPECT_TRUE(node->outbound_links.empty());
}

}  // namespace
