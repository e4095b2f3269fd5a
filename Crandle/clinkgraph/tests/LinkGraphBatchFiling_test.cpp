// A page's links filed as one batch: the lists, nodes and queue come out in the page's
// order whatever mix of known nodes, new nodes, anchors and self links it holds, and a run
// of links to known nodes takes the table's lock once; workers parsing at once file each
// page once and each of its links once.

#include "GraphFixture.h"

#include "Error.h"
#include "Parse.h"

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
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

    // Parses links (one anchor tag each) on a new page at path.
    CGraphNode* pageLinking(const std::string& path, const std::vector<std::string>& links)
    {
        std::string html;
        for (const std::string& link : links)
            html += "<a href=\"" + link + "\">x</a>";
        CGraphNode* node = page(path);
        parse(node, html);
        return node;
    }

    // What the anchored links of the links on the page at path hold when each is given an
    // element of its own: target key, address, original text and name.
    std::vector<std::string> anchorsOfOwnElements(const std::string& path, const std::vector<std::string>& links)
    {
        const std::string pageAddress = std::string(kSite) + path;
        std::vector<std::string> expected;
        for (const std::string& link : links) {
            const CElement element(link.c_str(), pageAddress.c_str(), &m_site, 0);
            EXPECT_TRUE(element.m_pURI) << link;
            if (!element.m_pURI)
                continue;
            const std::string label(element.m_pURI->fragment());
            if (label.empty())
                continue;
            expected.push_back(element.m_pURI->normalized() + " " + element.m_pURI->fullOriginal() + " " +
                               std::string(element.m_pURI->original()) + " " + label);
        }
        return expected;
    }

    static std::vector<std::string> anchorsFiled(const CGraphNode* node)
    {
        std::vector<std::string> filed;
        for (const auto& anchored : node->out_anchors) {
            filed.push_back(anchored->m_pTargetPage->key_text() + " " + anchored->target_address() + " " +
                            anchored->target_url() + " " + anchored->label_of());
        }
        return filed;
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

TEST_F(BatchFiling, LinksIntoOnePageGiveTheAnchorsTheirOwnElementsGive)
{
    // An index page: many links with fragments into a few pages, known and new, written in
    // several ways; later links into a page share the first one's element. Each anchored
    // link holds what an element of its own link gives, and a new page is made once.
    insert(std::string(kSite) + "dir/known.htm");
    const std::vector<std::string> links {
        "known.htm#a",      "new.htm#b",     "known.htm#c", "#top",           "new.htm#d",
        "./known.htm#e",    "#end",          "new.htm#F",   "../up.htm#g",    "../up.htm#h",
        "new.htm?v=1#i",    "new.htm?v=1#j", "pic.gif#k",   "pic.gif#l",      "known.htm#a",
        "Known.htm#m",      "new.htm#n#o",   "new.htm#p q", "other.htm#&amp;r", "other.htm#s",
    };
    CGraphNode* node = pageLinking("dir/index.htm", links);
    EXPECT_EQ(anchorsFiled(node), anchorsOfOwnElements("dir/index.htm", links));
    std::vector<std::string> queued;
    while (CGraphNode* next = m_graph->pop_unknown_link())
        queued.push_back(next->key_text());
    EXPECT_EQ(queued, keysOf({"dir/known.htm", "dir/new.htm", "up.htm", "dir/new.htm?v=1", "dir/pic.gif",
                              "dir/other.htm"}));
}

TEST_F(BatchFiling, APagesLinksIntoOnePageShareOneCopyOfItsTexts)
{
    // The first links into the page came from pages that wrote its whole address, so their
    // texts differ from this page's. The page's later links into it (after the first, which
    // gives them its element) and into itself still share one copy of the texts, each with
    // what its own element gives.
    insert(std::string(kSite) + "dir/known.htm");
    for (int i = 0; i < 5; ++i) {
        pageLinking("other" + std::to_string(i) + ".htm",
                    {"http://127.0.0.1/site/dir/known.htm#from" + std::to_string(i)});
    }

    std::vector<std::string> links;
    for (int i = 0; i < 24; ++i)
        links.push_back(i % 3 == 2 ? "#own" + std::to_string(i) : "known.htm#n" + std::to_string(i));
    CGraphNode* node = pageLinking("dir/index.htm", links);
    EXPECT_EQ(anchorsFiled(node), anchorsOfOwnElements("dir/index.htm", links));
    ASSERT_EQ(node->out_anchors.size(), links.size());
    const CAnchoredLink& secondKnown = *node->out_anchors.at(1);
    const CAnchoredLink& firstOwn = *node->out_anchors.at(2);
    for (std::size_t i = 1; i < links.size(); ++i) {
        const CAnchoredLink& link = *node->out_anchors.at(i);
        EXPECT_TRUE(link.shares_targets_with(i % 3 == 2 ? firstOwn : secondKnown)) << links[i];
    }
}

TEST_F(BatchFiling, APageOfThousandsOfLinksIsFiledAsAShortOneIs)
{
    // The links of a large index page are resolved and filed a part at a time, and those of
    // a longer one also while the page is read (a few thousand at a time): links with a
    // fragment into a page first linked in an earlier part still share that link's element,
    // and every link, plain or anchored, is filed in the page's order.
    insert(std::string(kSite) + "known.htm");
    for (const int count : {3000, 10000}) {
        SCOPED_TRACE(count);
        std::vector<std::string> links;
        std::vector<std::string> plainKeys;
        for (int k = 0; k < count; ++k) {
            const std::string n = std::to_string(k);
            switch (k % 5) {
            case 0: links.push_back("p" + std::to_string(k % 7) + ".htm#n" + n); break;
            case 1: links.push_back("known.htm#a" + n); break;
            case 2:
                links.push_back("plain" + std::to_string(k % 40) + ".htm");
                plainKeys.push_back("plain" + std::to_string(k % 40) + ".htm");
                break;
            case 3: links.push_back(k < 2000 ? "#top" : "late.htm#L" + n); break;
            default: links.push_back("Mixed.htm#" + std::string(k % 300, 'x') + n); break;
            }
        }
        const std::string path = "index" + std::to_string(count) + ".htm";
        CGraphNode* node = pageLinking(path, links);
        EXPECT_EQ(anchorsFiled(node), anchorsOfOwnElements(path, links));
        EXPECT_EQ(keys(node->outbound_links), keysOf(plainKeys));
    }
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

TEST_F(BatchFiling, TheLinksOfAPagesScriptsAreFiledAfterItsTagsInOneHold)
{
    if (!CGraphLockOrder::enabled())
        GTEST_SKIP() << "this build leaves the lock-order check out (VARLO_LOCK_ORDER_CHECK)";
    // Links found in a page's scripts (URL mining) to known pages, anchors and a new page:
    // filed after the page's tag links, in the order found, and taking the table's lock as
    // a run of tag links does, not once or twice more for each link.
    m_site.urlMining = true;
    for (int i = 0; i < 6; ++i)
        insert(std::string(kSite) + "k" + std::to_string(i) + ".htm");
    const auto scripted = [](int count) {
        std::string html = "<a href=\"k5.htm\">tag</a><script type=\"text/javascript\">";
        for (int i = 0; i < count; ++i)
            html += "window.open('k" + std::to_string(i) + ".htm" + (i % 2 ? "#part" : "") + "');";
        return html + "</script>";
    };
    const int one = tableLocksWhileParsing("one.htm", scripted(1));
    EXPECT_EQ(tableLocksWhileParsing("five.htm", scripted(5)), one);
    const CGraphNode* five = filed(std::string(kSite) + "five.htm");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(keys(five->outbound_links), keysOf({"k5.htm", "k0.htm", "k2.htm", "k4.htm"}));
    ASSERT_EQ(five->out_anchors.size(), 2u);
    EXPECT_EQ(five->out_anchors.at(0)->m_pTargetPage->key_text(), keyOf(std::string(kSite) + "k1.htm"));
    EXPECT_EQ(five->out_anchors.at(1)->m_pTargetPage->key_text(), keyOf(std::string(kSite) + "k3.htm"));

    // A new page among them is made as a tag link's would be.
    CGraphNode* fresh = page("fresh.htm");
    parse(fresh, "<script type=\"text/javascript\">window.open('made.htm');</script>");
    const CGraphNode* made = filed(std::string(kSite) + "made.htm");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(keys(fresh->outbound_links), keysOf({"made.htm"}));
    EXPECT_TRUE(made->inbound_links.contains(fresh));
}

TEST_F(BatchFiling, APagesLongLabelsAreSharedInOneHoldOfTheirOwnOutsideTheTables)
{
    if (!CGraphLockOrder::enabled())
        GTEST_SKIP() << "this build leaves the lock-order check out (VARLO_LOCK_ORDER_CHECK)";
    // Anchored links with labels too long for a word, into the page itself, into a known
    // page and into new pages (a run long enough to share page parts, and a short one): each
    // long name is held once, shared by the links of both pages, and the labels of a page
    // are pooled in one take of their door before the table is locked, never inside it.
    insert(std::string(kSite) + "known.htm");
    std::vector<std::string> links;
    for (int k = 0; k < 24; ++k) {
        const std::string name = "a-label-longer-than-a-word-" + std::to_string(k % 6);
        const std::string page = k % 3 == 0 ? "" : k % 3 == 1 ? "known.htm" : "new" + std::to_string(k % 4) + ".htm";
        links.push_back(page + "#" + name);
    }
    for (const std::size_t count : {links.size(), std::size_t {3}}) {
        SCOPED_TRACE(count);
        std::vector<std::vector<std::string>> takes;
        m_graph->m_LockOrder.set_observer([&takes](const std::string& taken, const std::vector<std::string>& held) {
            if (taken == "anchor_labels_door")
                takes.push_back(held);
        });
        const std::vector<std::string> pageLinks(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(count));
        CGraphNode* first = pageLinking("first" + std::to_string(count) + ".htm", pageLinks);
        m_graph->m_LockOrder.set_observer(nullptr);
        EXPECT_EQ(takes, std::vector<std::vector<std::string>>(1));
        CGraphNode* second = pageLinking("second" + std::to_string(count) + ".htm", pageLinks);
        ASSERT_EQ(first->out_anchors.size(), count);
        ASSERT_EQ(second->out_anchors.size(), count);
        for (std::size_t k = 0; k < count; ++k) {
            SCOPED_TRACE(pageLinks[k]);
            const CAnchoredLink& a = *first->out_anchors.at(k);
            EXPECT_TRUE(a.label_text().on_heap());
            EXPECT_TRUE(second->out_anchors.at(k)->shares_label_with(a));
            EXPECT_TRUE(first->out_anchors.at(k % 6)->shares_label_with(a));
        }
    }
}

// Eight workers parse pages whose links lead to a shared pool of targets, some filed
// before and some made by whichever worker comes first, some through an anchor; every page
// is handed to two workers at about the same time. Each page is parsed once, each of its
// links filed once in its order, each target made once, linked from every page that names
// it and queued once.
TEST_F(BatchFiling, WorkersParsingAtOnceFileEachPageAndLinkOnce)
{
    constexpr int kThreads = 8;
    constexpr int kPagesPerThread = 150;
    constexpr int kTargets = 600;
    constexpr int kKnownTargets = 200;
    constexpr int kLinksPerPage = 10;
    const auto targetName = [](int j) { return "t" + std::to_string(j) + ".htm"; };
    for (int j = 0; j < kKnownTargets; ++j)
        insert(std::string(kSite) + targetName(j));

    struct Page {
        CGraphNode* node = nullptr;
        std::string html;
        std::vector<std::string> plain;     // keys of the outbound links, in order
        std::vector<std::string> anchored;  // keys of the anchored links' targets, in order
        std::atomic<int> parses {0};
    };
    std::vector<Page> pages(kThreads * kPagesPerThread);
    std::map<std::string, int> plainLinksTo;
    std::map<std::string, int> anchoredLinksTo;
    for (int g = 0; g < static_cast<int>(pages.size()); ++g) {
        Page& page = pages[g];
        page.node = pageToParse("p" + std::to_string(g) + ".htm");
        for (int k = 0; k < kLinksPerPage; ++k) {
            const std::string name = targetName((g * 7 + k * 37) % kTargets);
            const std::string key = keyOf(std::string(kSite) + name);
            if (k % 3 == 0) {
                page.html += "<a href=\"" + name + "#s\">a</a>";
                page.anchored.push_back(key);
                ++anchoredLinksTo[key];
            } else {
                page.html += "<a href=\"" + name + "\">l</a>";
                page.plain.push_back(key);
                ++plainLinksTo[key];
            }
        }
    }

    const auto parse = [this](Page& page) {
        CParse parser;
        parser.initialize_input_buffer(page.html.c_str());
        CError error;
        if (m_graph->parse_outbound_links(page.node, parser, error))
            ++page.parses;
    };
    // Worker t takes its own pages and those of worker t + 1 in turn, so that two workers
    // reach each page together.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPagesPerThread; ++i) {
                parse(pages[t * kPagesPerThread + i]);
                parse(pages[((t + 1) % kThreads) * kPagesPerThread + i]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (const Page& page : pages) {
        const std::string key = page.node->key_text();
        EXPECT_EQ(page.parses.load(), 1) << key;
        EXPECT_EQ(keys(page.node->outbound_links), page.plain) << key;
        std::vector<std::string> anchoredTargets;
        for (const auto& link : page.node->out_anchors)
            anchoredTargets.push_back(link->m_pTargetPage->key_text());
        EXPECT_EQ(anchoredTargets, page.anchored) << key;
    }
    std::set<std::string> targets;
    for (int j = 0; j < kTargets; ++j) {
        const std::string key = keyOf(std::string(kSite) + targetName(j));
        CGraphNode* node = filed(std::string(kSite) + targetName(j));
        ASSERT_NE(node, nullptr) << key;
        EXPECT_EQ(node->inbound_links.size(), static_cast<std::size_t>(plainLinksTo[key])) << key;
        EXPECT_EQ(node->in_anchors.size(), static_cast<std::size_t>(anchoredLinksTo[key])) << key;
        targets.insert(key);
    }
    EXPECT_EQ(m_graph->m_SymbolTable.size(), pages.size() + kTargets);
    std::multiset<std::string> queued;
    while (CGraphNode* next = m_graph->pop_unknown_link())
        queued.insert(next->key_text());
    EXPECT_EQ(queued, std::multiset<std::string>(targets.begin(), targets.end()));
    EXPECT_EQ(m_graph->m_LockOrder.violations(), 0u);
}

// A page whose every link makes a node, too many to file before a stop: the stop ends the
// filing between two links (the page waits to be parsed again) within the test's own
// patience, and the nodes made are those of the links filed by then. Before, each of the
// page's links fetched the look-ups of all the links after it, and a stop waited for the
// whole page.
TEST_F(BatchFiling, AStopEndsTheFilingOfAPageOfManyNewLinks)
{
    // The scan's stop, asked for from this thread while a worker files the page.
    struct StoppableSite : SiteManagerDouble {
        using SiteManagerDouble::SiteManagerDouble;
        bool stop_requested() const override { return stop; }
        std::atomic<bool> stop {false};
    } site {kSite};
    m_graph->m_pSiteManager = &site;
    constexpr int kLinks = 100000;
    std::string html;
    html.reserve(kLinks * 32);
    for (int i = 0; i < kLinks; ++i)
        html += "<a href=\"n" + std::to_string(i) + ".htm\">x</a>\n";
    CGraphNode* node = page("many.htm");
    const auto nodes = [&] {
        CDoorLock lock(m_graph->symbol_table_door, __FILE_NAME__, __LINE__);
        return m_graph->m_SymbolTable.size();
    };
    const std::size_t before = nodes();
    std::atomic<bool> done {false};
    std::thread worker([&] {
        parse(node, html);
        done = true;
    });
    const auto patience = std::chrono::seconds(120);
    const auto start = std::chrono::steady_clock::now();
    while (nodes() < before + 2000 && !done && std::chrono::steady_clock::now() - start < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    site.stop = true;
    const std::size_t atStop = nodes();
    const auto stopped = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - stopped < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool ended = done.load();
    const std::size_t filed = nodes() - before;
    worker.join();
    m_graph->m_pSiteManager = &m_site;
    ASSERT_TRUE(ended) << "the filing went on after the stop";
    EXPECT_LT(filed, static_cast<std::size_t>(kLinks)) << "the whole page was filed";
    EXPECT_LT(filed, atStop - before + 2 * 1024) << "filing went on long after the stop";
    EXPECT_EQ(node->status, CGraphNode::kParsePage);
}

}  // namespace
