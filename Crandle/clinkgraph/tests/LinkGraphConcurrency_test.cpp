#include "GraphFixture.h"

#include "Error.h"
#include "Uri.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kElementsPerThread = 12500;  // 100,000 in all
constexpr int kRemovalLag = 64;            // elements a thread keeps before removing the oldest

class LinkGraphConcurrency : public GraphFixture {
protected:
    static std::string pageUrl(int thread, int i)
    {
        return std::string(kSite) + "t" + std::to_string(thread) + "/p" + std::to_string(i) + ".htm";
    }

    // One crawl-like worker: inserts pages, links each to the shared hub and from its own
    // section page, queues, anchors and files some of them, looks keys up, and removes the
    // pages again a little later, half by removal and half by dropping their last link.
    void work(int thread, CGraphNode* hub, CGraphNode* section)
    {
        std::vector<std::pair<std::string, std::string>> live;  // page key, image key
        const auto removeOldest = [&](std::size_t index) {
            const auto [key, imageKey] = live[index];
            int found = 0;
            CGraphNode* node = m_graph->node_of(key, found);
            if (!node) {
                ++m_failures;
                return;
            }
            if (index % 2 == 0) {
                m_graph->remove_node(key, false);  // nothing links to it: deleted
            } else {
                CDoorLock lock(m_graph->symbol_table_door, __FILE_NAME__, __LINE__);
                section->outbound_links.remove_first(node);
                m_graph->remove_inbound_link(node, section, false);
            }
            if (!imageKey.empty())
                m_graph->remove_node(imageKey, false);
        };

        for (int i = 0; i < kElementsPerThread; ++i) {
            CError error;
            CGraphNode* node = m_graph->insert(elementOf(pageUrl(thread, i)), error, false);
            if (!node) {
                ++m_failures;
                continue;
            }
            const std::string key = node->key_text();
            link(node, hub);
            if (i % 2 == 1)
                link(section, node);  // released later by dropping this link
            std::string imageKey;
            if (i % 4 == 0) {
                CGraphNode* image = m_graph->insert(elementOf(pageUrl(thread, i) + ".gif"), error, false);
                imageKey = image->key_text();
                m_graph->add_contained_link(node, image, "alt " + std::to_string(i));
                m_graph->add_inbound_link(node, image);
            }
            if (i % 2 == 0)
                m_graph->push_unknown_link(node, i % 4 == 0);
            if (i % 3 == 0) {
                auto anchored = std::make_unique<CAnchoredLink>();
                anchored->m_pSourcePage = node;
                anchored->m_pTargetPage = hub;
                CDoorLock lock(m_graph->symbol_table_door, __FILE_NAME__, __LINE__);
                m_graph->add_inbound_anchor(hub, anchored.get());
                m_graph->add_anchored_link(node, std::move(anchored));
                m_graph->add_unverified(node);
            }
            if (i % 5 == 0) {
                {
                    CDoorLock lock(m_graph->symbol_table_door, __FILE_NAME__, __LINE__);
                    node->md5key = key;
                }
                m_graph->register_digest(node);
            }
            int found = 0;
            if (m_graph->node_of(key, found) != node)
                ++m_failures;
            // Pages of other threads come and go; their look-up must simply not fail.
            m_graph->node_of(keyOf(pageUrl((thread + 1) % kThreads, i)), found);
            if (i % 1000 == 0)
                m_graph->all_links_checked();
            if (thread == 0 && i % 16 == 0)
                m_graph->pop_unknown_link();

            live.emplace_back(key, imageKey);
            if (live.size() > kRemovalLag)
                removeOldest(live.size() - kRemovalLag - 1);
        }
        for (std::size_t index = live.size() > kRemovalLag ? live.size() - kRemovalLag : 0; index < live.size(); ++index)
            removeOldest(index);
    }

    std::atomic<int> m_failures {0};
};

}  // namespace

TEST_F(LinkGraphConcurrency, EightThreadsInsertLinkAndRemoveAHundredThousandElements)
{
    std::atomic<int> readsUnderLock {0};
    m_site.onLoadPageRules = [this, &readsUnderLock](std::string_view) {
        if (m_graph->symbol_table_door.IsHeldByCurrentThread())
            ++readsUnderLock;
    };
    CGraphNode* hub = insert(std::string(kSite) + "index.htm");
    std::vector<CGraphNode*> sections;
    for (int t = 0; t < kThreads; ++t)
        sections.push_back(insert(std::string(kSite) + "section" + std::to_string(t) + ".htm"));

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t, hub, &sections] { work(t, hub, sections[t]); });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(m_failures.load(), 0);
    EXPECT_EQ(readsUnderLock.load(), 0);
    EXPECT_EQ(m_graph->m_LockOrder.violations(), 0u);
    // Only the hub and the section pages are left, with no trace of the removed pages.
    EXPECT_EQ(m_graph->m_SymbolTable.size(), 1u + kThreads);
    EXPECT_TRUE(hub->inbound_links.empty());
    EXPECT_TRUE(hub->in_anchors.empty());
    for (CGraphNode* section : sections)
        EXPECT_TRUE(section->outbound_links.empty());
    EXPECT_EQ(m_graph->unknown_link_count(), 0u);
    EXPECT_TRUE(m_graph->pages_awaiting_anchor_check().empty());
    EXPECT_TRUE(m_graph->m_DigestTable.empty());
}
