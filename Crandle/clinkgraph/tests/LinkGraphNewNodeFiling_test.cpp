// Links to nodes not yet made, filed by several workers at once: a node is built before the
// table is locked, so two workers can build one for the same key; one node is filed, the
// other dropped, and every link and the queue come out as if the workers had taken turns.

#include "GraphFixture.h"

#include "LinkToken.h"

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWorkers = 8;
constexpr int kTargets = 150;

class NewNodeFiling : public GraphFixture {};

TEST_F(NewNodeFiling, WorkersFilingTheSameNewKeysMakeOneNodeEachAndQueueItOnce)
{
    // Each target is written two ways: as its own key and with a dot segment, which goes
    // through its element.
    const auto target = [](int i) { return "shared/p" + std::to_string(i) + ".htm"; };
    const auto spelling = [&](int worker, int i) {
        return (worker + i) % 2 == 0 ? target(i) : "shared/./p" + std::to_string(i) + ".htm";
    };
    std::vector<CGraphNode*> pages;
    for (int w = 0; w < kWorkers; ++w)
        pages.push_back(pageToParse("w" + std::to_string(w) + ".htm"));

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            CGraphNode* page = pages[static_cast<std::size_t>(w)];
            const std::string address = page->key_text();
            const TLinkToken token {TLinkToken::kLink, std::string()};
            // Every worker starts at another target, so that they meet on new keys.
            for (int n = 0; n < kTargets; ++n) {
                const int i = (n + w * 7) % kTargets;
                m_graph->process_raw_link(spelling(w, i), token, std::string(), address, page, 0);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    std::map<const CGraphNode*, int> queued;
    while (CGraphNode* node = m_graph->pop_unknown_link())
        ++queued[node];
    for (int i = 0; i < kTargets; ++i) {
        CGraphNode* node = filed(std::string(kSite) + target(i));
        ASSERT_NE(node, nullptr) << target(i);
        EXPECT_EQ(node->inbound_links.size(), static_cast<std::size_t>(kWorkers)) << target(i);
        EXPECT_EQ(queued[node], 1) << target(i);
    }
    EXPECT_EQ(queued.size(), static_cast<std::size_t>(kTargets));
    for (const CGraphNode* page : pages) {
        ASSERT_EQ(page->outbound_links.size(), static_cast<std::size_t>(kTargets));
        for (const CGraphNode* linked : page->outbound_links)
            EXPECT_EQ(queued.count(linked), 1u);
    }
}

}  // namespace
