// A page's links filed as one batch: the lists, nodes and queue come out in the page's
// order whatever mix of known nodes, new nodes, anchors and self links it holds, and a run
// of links to known nodes takes the table's lock once.

#include "GraphFixture.h"

#include "Error.h"
#include "Parse.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

class BatchFiling : public GraphFixture {
protected:
    CGraphNode* page(const std::string& path) { return pageToParse(path); }
    void parse(CGraphNode* node, const std::string& html) { parseLinks(node, html); }

    static std::vector<std::string> keys(const CGraphNode::NodeList& list)
    {
        std::vector<std::string> result;
        for (const CGraphNode* target : list)
            result.push_back(target->key_text());
        return result;
    }

    std::vector<std::string> keysOf(const std::vector<std::string>& names)
    {
        std::vector<std::string> result;
        for (const std::string& name : names)
            result.push_back(keyOf(std::string(kSite) + name));
        return result;
    }

    // First takes of the table's lock while html is parsed on a new page.
    int tableLocksWhileParsing(const std::string& path, const std::string& html)
    {
        CGraphNode* node = page(path);
        std::atomic<int> takes {0};
        m_graph->m_LockOrder.set_observer([&takes](const std::string& taken, const std::vector<std::string>&) {
            if (taken == "symbol_table_door")
                ++takes;
        });
        parse(node, html);
        m_graph->m_LockOrder.set_observer(nullptr);
        return takes.load();
    }

};

TEST_F(BatchFiling, MixedLinksAreFiledInThePagesOrder)
{
    insert(std::string(kSite) + "known1.htm");
    insert(std::string(kSite) + "known2.htm");
    CGraphNode* node = page("mixed.htm");
    parse(node, R"(<a href="known1.htm">1</a><a href="new1.htm">n</a><a href="mixed.htm">self</a>)"
                R"(<img src="pic.gif" alt="p"><a href="known2.htm#part">anchor</a><a href="#top">top</a>)"
                R"(<a href="new2.htm">n2</a><a href="known2.htm">2</a><a href="new1.htm">again</a>)"
                R"(<a name="top"></a>)");

    EXPECT_EQ(keys(node->outbound_links),
              keysOf({"known1.htm", "new1.htm", "mixed.htm", "new2.htm", "known2.htm", "new1.htm"}));
    EXPECT_EQ(keys(node->contained_links), keysOf({"pic.gif"}));
    ASSERT_EQ(node->out_anchors.size(), 2u);
    std::vector<std::string> anchoredTargets;
    for (const auto& link : node->out_anchors)
        anchoredTargets.push_back(link->m_pTargetPage->key_text());
    EXPECT_EQ(anchoredTargets, keysOf({"known2.htm", "mixed.htm"}));

    std::vector<std::string> queued;
    while (CGraphNode* next = m_graph->pop_unknown_link())
        queued.push_back(next->key_text());
    // The known nodes were filed without a queue place: their first link queues them.
    EXPECT_EQ(queued, keysOf({"known1.htm", "new1.htm", "pic.gif", "known2.htm", "new2.htm"}));
}

TEST_F(BatchFiling, EachLinkIsResolvedAgainstTheBaseItWasReadUnder)
{
    // The page's address is resolved once for a run of links under one base: the runs
    // before, between and after base tags each keep their own.
    CGraphNode* node = page("dir/based.htm");
    parse(node, R"(<a href="a.htm">a</a><a href="../b.htm">b</a><base href="http://127.0.0.1/site/other/">)"
                R"(<a href="c.htm">c</a><a href="sub/d.htm#x">d</a><base href="http://127.0.0.1/site/third/">)"
                R"(<a href="e.htm">e</a><img src="f.gif" alt="f">)");

    EXPECT_EQ(keys(node->outbound_links), keysOf({"dir/a.htm", "b.htm", "other/c.htm", "third/e.htm"}));
    EXPECT_EQ(keys(node->contained_links), keysOf({"third/f.gif"}));
    std::vector<std::string> anchoredTargets;
    for (const auto& link : node->out_anchors)
        anchoredTargets.push_back(link->m_pTargetPage->key_text());
    EXPECT_EQ(anchoredTargets, keysOf({"other/sub/d.htm"}));
}

TEST_F(BatchFiling, ARunOfLinksToKnownNodesTakesTheTableOnce)
{
    if (!CGraphLockOrder::enabled())
        GTEST_SKIP() << "this build leaves the lock-order check out (VARLO_LOCK_ORDER_CHECK)";
    std::string many;
    for (int i = 0; i < 8; ++i) {
        insert(std::string(kSite) + "k" + std::to_string(i) + ".htm");
        many += "<a href=\"k" + std::to_string(i) + ".htm\">k</a>";
    }
    const int one = tableLocksWhileParsing("one.htm", R"(<a href="k0.htm">k</a>)");
    const int eight = tableLocksWhileParsing("eight.htm", many);
    EXPECT_EQ(eight, one);
    // Links filed through their element (a dot segment, an anchor into a known page, an
    // anchor on the page itself) stay in the same hold.
    const int mixed = tableLocksWhileParsing(
        "mixed2.htm", many + R"(<a href="./k2.htm">d</a><a href="k3.htm#part">a</a><a href="#top">t</a>)");
    EXPECT_EQ(mixed, one);
    // A new node between them lets the lock go while its rules are read and the node is
    // built; filing it takes the lock once, and the run after it once more.
    const int split = tableLocksWhileParsing("split.htm", many + R"(<a href="fresh.htm">f</a><a href="k1.htm">k</a>)");
    EXPECT_EQ(split, eight + 2);
    const int viaElement =
        tableLocksWhileParsing("split2.htm", many + R"(<a href="./fresh2.htm">f</a><a href="k1.htm">k</a>)");
    EXPECT_EQ(viaElement, eight + 2);
}

}  // namespace
