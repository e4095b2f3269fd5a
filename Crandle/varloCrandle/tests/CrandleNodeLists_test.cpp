// The per-node lists of report rows: the key texts of a node's four link lists, its
// anchored links in both directions and its meta data, each in the node's order; and the
// list methods before any report.

#include "Crandle.h"

#include "AnchoredLink.h"
#include "Element.h"
#include "GraphNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The node gets nothing but an element holding its URL, so its link lists start empty, and the
// returned pointer is its owner.
std::unique_ptr<CGraphNode> Page(const std::string& url)
{
    auto node = std::make_unique<CGraphNode>();
    node->element = CElement(url.c_str(), nullptr, nullptr, 0);
    return node;
}

// Builds one link object and enters it at both ends: the source's out_anchors owns it, while the
// target's in_anchors holds a plain pointer to the same object.
void AnchorLink(CGraphNode& source, CGraphNode& target, const std::string& label, int state)
{
    auto link = std::make_unique<CAnchoredLink>();
    link->m_pSourcePage = &source;
    link->m_pTargetPage = &target;
    link->set_label(label);
    link->set_state(state);
    // The plain pointer has to be taken before the move on the next line, which leaves link null.
    target.in_anchors.push_back(link.get());
    source.out_anchors.push_back(std::move(link));
}

// A page with three outbound links, an image, a frame, anchored links both ways and meta
// data; a second page with no lists at all.
class NodeLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto* target : {a.get(), b.get(), c.get()})
            page->outbound_links.push_back(target);
        page->contained_links.push_back(image.get());
        page->frames_to_edit().push_back(b.get());
        // c goes in before a, the reverse of their outbound order, so a sorted result or a mix-up
        // of the two lists would fail the comparison.
        page->inbound_links.push_back(c.get());
        page->inbound_links.push_back(a.get());
        AnchorLink(*page, *b, "sec", CAnchoredLink::kValid);
        AnchorLink(*page, *a, "nosuch", CAnchoredLink::kBroken);
        AnchorLink(*c, *page, "top", CAnchoredLink::kNotVerified);
        page->element.m_MetaData.AddTail("keywords", "maps, links");
        page->element.m_MetaData.AddTail("Description", "The home page");
    }

    std::string key(const std::unique_ptr<CGraphNode>& node) const { return node->key_text(); }

    // These initializers run before SetUp, which can therefore link the nodes through get(). The
    // fixture owns the nodes; the page lists are given plain pointers.
    std::unique_ptr<CGraphNode> page = Page("http://127.0.0.1/site/index.html");
    std::unique_ptr<CGraphNode> a = Page("http://127.0.0.1/site/a.html");
    std::unique_ptr<CGraphNode> b = Page("http://127.0.0.1/site/b.html");
    std::unique_ptr<CGraphNode> c = Page("http://127.0.0.1/site/c.html");
    std::unique_ptr<CGraphNode> image = Page("http://127.0.0.1/site/img.gif");
    std::unique_ptr<CGraphNode> empty = Page("http://127.0.0.1/site/empty.html");
};

}  // namespace

TEST_F(NodeLists, LinkListsGiveTheKeyTextsInTheNodesOrder)
{
    // If keys were empty texts, the comparisons below could match without telling one node from
    // another.
    ASSERT_FALSE(key(a).empty());
    struct Case {
        int listId;
        Texts expected;
    };
    // Ids 0 to 3 pick the outbound, inbound, contained and frame lists. 7 and -1 stand for ids
    // outside that range, one on each side.
    const Case cases[] = {
        {0, {key(a), key(b), key(c)}},
        {1, {key(c), key(a)}},
        {2, {key(image)}},
        {3, {key(b)}},
        {7, {}},
        {-1, {}},
    };
    for (const Case& item : cases) {
        Texts texts;
        // The result is true just when texts were found: id 1 gives c, a and true, id 7 gives
        // nothing and false.
        EXPECT_EQ(CCrandle::GetLinkList(item.listId, *page, texts), !item.expected.empty()) << item.listId;
        EXPECT_EQ(texts, item.expected) << item.listId;
    }
    for (int listId = 0; listId < 4; ++listId) {
        Texts texts;
        // A known id with an empty list also answers false, so false alone does not tell an
        // unknown id from an empty list.
        EXPECT_FALSE(CCrandle::GetLinkList(listId, *empty, texts));
        EXPECT_TRUE(texts.empty());
    }
}

TEST_F(NodeLists, AnchoredLinksGiveFourParallelTexts)
{
    CCrandle::AnchoredLinkTexts out;
    EXPECT_TRUE(CCrandle::GetAnchoredList(0, *page, out));
    EXPECT_EQ(out.tags, (Texts {key(b), key(a)}));
    EXPECT_EQ(out.labels, (Texts {"sec", "nosuch"}));
    // States come as decimal texts: kValid gives "1" and kBroken "0", in step with "sec" and
    // "nosuch".
    EXPECT_EQ(out.states, (Texts {"1", "0"}));
    EXPECT_EQ(out.sourcePages, (Texts {key(page), key(page)}));

    CCrandle::AnchoredLinkTexts in;
    EXPECT_TRUE(CCrandle::GetAnchoredList(1, *page, in));
    // The tag is the link's target in both directions, so for an inbound link it is the page
    // itself, and the linking page c appears in sourcePages.
    EXPECT_EQ(in.tags, (Texts {key(page)}));
    EXPECT_EQ(in.labels, (Texts {"top"}));
    EXPECT_EQ(in.states, (Texts {"2"}));
    EXPECT_EQ(in.sourcePages, (Texts {key(c)}));

    // No anchored links, or another list id: four empty arrays.
    for (int listId : {0, 1, 2}) {
        CCrandle::AnchoredLinkTexts none;
        // Id 2 is asked of the page that has links both ways, so its false can come only from the
        // id.
        EXPECT_FALSE(CCrandle::GetAnchoredList(listId, listId == 2 ? *page : *empty, none));
        EXPECT_TRUE(none.tags.empty() && none.labels.empty() && none.states.empty() && none.sourcePages.empty());
    }
}

TEST_F(NodeLists, MetaDataGivesNamesAndContentsInOrder)
{
    Texts names;
    Texts contents;
    EXPECT_TRUE(CCrandle::GetMetaDataList(*page, names, contents));
    // Insertion order and letter case are kept: sorting would put "Description" first. The comma
    // in "maps, links" does not split the content.
    EXPECT_EQ(names, (Texts {"keywords", "Description"}));
    EXPECT_EQ(contents, (Texts {"maps, links", "The home page"}));
    Texts noNames;
    Texts noContents;
    EXPECT_FALSE(CCrandle::GetMetaDataList(*empty, noNames, noContents));
    EXPECT_TRUE(noNames.empty() && noContents.empty());
}

TEST(NodeListMethods, BeforeAnyReportNoRowIsHandedOutAndTheOutputsStay)
{
    CCrandle engine;
    // The outputs are filled beforehand so that a call which clears or overwrites them before
    // failing is noticed.
    Texts texts {"kept"};
    CCrandle::AnchoredLinkTexts links;
    links.labels = {"kept"};
    Texts names {"kept"};
    Texts contents;
    engine.EnumResetList();
    EXPECT_NE(engine.GetListFromNextNode(0, texts), S_OK);
    EXPECT_NE(engine.GetAnchoredListFromNextNode(0, links), S_OK);
    EXPECT_NE(engine.GetMetaDataListFromNextNode(names, contents), S_OK);
    EXPECT_EQ(texts, Texts {"kept"});
    EXPECT_EQ(links.labels, Texts {"kept"});
    EXPECT_EQ(names, Texts {"kept"});
}
