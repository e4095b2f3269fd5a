// Page rules of an external page, judged on the document its verification fetched: text and
// markup searches, frame documents for the rules that ask for them, and the text search
// itself.

#include "PeerGraphFixture.h"

#include "../../../SharedFiles/AssertionNode/tests/RuleTestHelpers.h"

#include <map>
#include <string>
#include <vector>

namespace {

// The rules below depend on where the words stand: "Welcome" and "Shop" are text, while "src" and
// "logo.gif" occur only inside a tag.
constexpr const char* kPage = "<html><head><title>Shop</title></head><body><p>Welcome to the Shop</p>"
                              "<img src=\"logo.gif\"></body></html>";
// One frame address is relative and one starts at the root. Seen from /frames/index.html they lead
// to /frames/left.html and /right.html.
constexpr const char* kFrameset = "<html><frameset><frame src=\"left.html\"><frame src=\"/right.html\"></frameset>"
                                  "</html>";

// Serves fixed pages from a local peer that records each request, so a test can check both how a
// rule was judged and which documents were fetched for it.
class FetchedContent : public PeerGraphFixture {
protected:
    FetchedContent()
        : PeerGraphFixture([](httplib::Server& server, loopback::HttpPeer& peer) {
              // The body is captured by value because the handler runs long after this call has
              // returned. The peer is captured by reference and must outlive the server's
              // handlers.
              const auto serve = [&server, &peer](const std::string& path, const std::string& body) {
                  server.Get(path, [&peer, body](const httplib::Request& request, httplib::Response& response) {
                      peer.record(request);
                      response.set_content(body, "text/html");
                  });
              };
              serve("/page.html", kPage);
              serve("/frames/index.html", kFrameset);
              serve("/frames/left.html", "<p>left menu</p>");
              serve("/right.html", "<p>right: the Content</p>");
              // No handler is registered for /missing.html, so the server answers that frame with
              // 404.
              serve("/broken-frame.html", "<frameset><frame src=\"/missing.html\"></frameset>");
          })
    {
    }

    // Verifies the external page at path holding rules (name, flags, target); returns each
    // rule's status by name.
    std::map<std::string, std::int32_t> verify(const std::string& path,
                                               const std::vector<std::tuple<std::string, std::uint32_t, std::string>>& rules)
    {
        CGraphNode* node = insert(url(path));
        node->status = CGraphNode::kCheckOnly;
        // Every rule starts as kNotEvaluated, so finding that status afterwards means the
        // verification did not judge it.
        for (const auto& [name, flags, target] : rules)
            node->page_rules_to_edit().AddTail(MakeRule(name, flags, CAssertionNode::kNotEvaluated, 0, target));
        CError error;
        m_graph->verify_external(node, error);
        // Whatever the rules say, the page itself must come out valid: a failed rule does not
        // break the link.
        EXPECT_EQ(node->element.m_nLinkState, 1) << path;
        std::map<std::string, std::int32_t> statuses;
        for (const CExpressionElement* element : node->page_rules()) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            // Statuses are filed by rule name, so the names in one call must differ or a later
            // rule would hide an earlier one.
            statuses[rule->m_sName] = rule->m_nStatus;
        }
        return statuses;
    }
};

using R = CAssertionNode;
constexpr std::int32_t kPass = CAssertionNode::kPassed;
constexpr std::int32_t kFail = CAssertionNode::kFailed;
constexpr std::int32_t kNotEvaluated = CAssertionNode::kNotEvaluated;

}  // namespace

TEST_F(FetchedContent, AnExternalPagesRulesAreJudgedOnItsBody)
{
    // Without kCaseSensitive "welcome" finds "Welcome", while the exact search for "SHOP" misses
    // "Shop". "no basket" lacks kMustBePresent, so it passes because the word is absent. The two
    // searches for "src" differ only in their side of the tags. The link rule stays unjudged
    // although logo.gif is in the body.
    const auto statuses =
        verify("/page.html", {{"welcome", R::kContentText | R::kMustBePresent, "welcome"},
                              {"Shop exact", R::kContentText | R::kMustBePresent | R::kCaseSensitive, "SHOP"},
                              {"no basket", R::kContentText, "basket"},
                              {"img in markup", R::kContentMarkup | R::kMustBePresent, "src"},
                              {"src as text", R::kContentText | R::kMustBePresent, "src"},
                              {"link rule", R::kLinkRule | R::kMustBePresent, "logo.gif"}});
    const std::map<std::string, std::int32_t> expected = {
        {"welcome", kPass}, {"Shop exact", kFail},   {"no basket", kPass},
        {"img in markup", kPass}, {"src as text", kFail}, {"link rule", kNotEvaluated},
    };
    EXPECT_EQ(statuses, expected);
    // Asked with GET, which brings the body.
    EXPECT_EQ(methodsOf("/page.html"), std::vector<std::string> {"GET"});
}

TEST_F(FetchedContent, RulesThatAskForFramesSearchTheFrameDocuments)
{
    // With kSearchFrames the frame documents are searched in place of the page: "frameset" stands
    // in the page's own markup, yet the rule fails with the flag and passes without it. "menu"
    // comes from the left frame and "content" from the right one, where it is written "Content".
    const auto statuses = verify(
        "/frames/index.html", {{"menu in frames", R::kContentText | R::kSearchFrames | R::kMustBePresent, "menu"},
                               {"content in frames", R::kContentText | R::kSearchFrames | R::kMustBePresent, "content"},
                               {"frameset tag", R::kContentMarkup | R::kSearchFrames | R::kMustBePresent, "frameset"},
                               {"frameset in page", R::kContentMarkup | R::kMustBePresent, "frameset"}});
    const std::map<std::string, std::int32_t> expected = {
        {"menu in frames", kPass}, {"content in frames", kPass}, {"frameset tag", kFail}, {"frameset in page", kPass}};
    EXPECT_EQ(statuses, expected);
    // Three rules ask for the frames, but each frame document is requested just once.
    EXPECT_EQ(methodsOf("/frames/left.html"), std::vector<std::string> {"GET"});
    EXPECT_EQ(methodsOf("/right.html"), std::vector<std::string> {"GET"});

    // A frame that cannot be fetched leaves every rule unjudged; the page itself is valid.
    const auto unjudged = verify("/broken-frame.html",
                                 {{"any", R::kContentText | R::kSearchFrames | R::kMustBePresent, "x"}});
    EXPECT_EQ(unjudged, (std::map<std::string, std::int32_t> {{"any", kNotEvaluated}}));
}

TEST(FindRuleText, MatchesOnlyOnItsSideOfTheTags)
{
    const struct {
        // True searches the text between tags, false the inside of the tags.
        bool outside;
        bool caseSensitive;
        const char* text;
        const char* target;
        bool found;
    } cases[] = {
        {true, false, "<p>Hello</p>", "hello", true},
        {true, true, "<p>Hello</p>", "hello", false},
        {false, false, "<img SRC=\"a.gif\">", "src", true},
        {true, false, "<img src=\"a.gif\">text", "src", false},
        {false, false, "<p>src</p>", "src", false},
        {true, false, "a<b>c", "<", false},   // never at a '<'
        {false, false, "<a>", ">", false},    // nor at a '>'
        {true, false, "x<unclosed tag", "tag", false},
        {true, false, "", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLinkGraph::find_rule_text(c.outside, c.caseSensitive, c.text, c.target), c.found)
            << c.text << " / " << c.target;
}
