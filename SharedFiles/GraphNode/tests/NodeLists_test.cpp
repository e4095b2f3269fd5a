#include <gtest/gtest.h>

#include "Error.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "HelperSwitches.h"
#include "LinkGraph.h"
#include "SiteManagerDouble.h"
#include "TestEnvironment.h"
#include "UnknownNodesPtrList.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

template <class List>
Bytes Store(List& list)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
    ar.Close();
    return file.Detach();
}

template <class List>
void Load(const Bytes& bytes, List& list)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    list.Serialize(ar);
}

template <class List>
std::vector<std::string> KeysOf(const List& list)
{
    std::vector<std::string> keys;
    for (const CGraphNode* node : list)
        keys.push_back(node->key_text());
    return keys;
}

// The graph's own hooks, wrapped so that the test counts the nodes the lists make and
// delete.
class NodeLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedVersion = GetSiteMapFileVersion();
        SetSiteMapFileVersion(8);  // nodes are read in the layout of the current site maps
        m_savedHooks = GetGraphNodeArchiveHooks();
        GraphNodeArchiveHooks counting = m_savedHooks;
        counting.create = [this](ISiteManagerServices* owner) {
            ++m_alive;
            return m_savedHooks.create(owner);
        };
        counting.destroy = [this](CGraphNode* node) {
            --m_alive;
            m_savedHooks.destroy(node);
        };
        SetGraphNodeArchiveHooks(std::move(counting));
    }
    void TearDown() override
    {
        SetGraphNodeArchiveHooks(m_savedHooks);
        SetSiteMapFileVersion(m_savedVersion);
        EXPECT_EQ(m_alive, 0);
    }

    // A node of the site with a number of its own (its level).
    std::unique_ptr<CGraphNode> Node(const std::string& name, std::int32_t value)
    {
        auto node = std::make_unique<CGraphNode>(nullptr);
        node->element = CElement(("http://example.com/" + name).c_str(), nullptr, &m_site, 0);
        node->level = value;
        return node;
    }

    // Deletes a node the list made.
    void Free(CGraphNode* node)
    {
        --m_alive;
        delete node;
    }

    SiteManagerDouble m_site{"http://example.com/"};
    GraphNodeArchiveHooks m_savedHooks;
    int m_savedVersion = 0;
    int m_alive = 0;
};

}  // namespace

TEST_F(NodeLists, EmptyNodeListIsFourZeroBytes)
{
    CGraphNodePtrList list;
    EXPECT_EQ(Store(list), (Bytes{0, 0, 0, 0}));
    CUnknownNodesPtrList queue;
    EXPECT_EQ(Store(queue), (Bytes{0, 0, 0, 0}));
}

TEST_F(NodeLists, NodeListIsReadBackAsNewNodesInReverseOrder)
{
    std::vector<std::unique_ptr<CGraphNode>> owned;
    CGraphNodePtrList list;
    for (const char* key : {"a", "b", "c"}) {
        owned.push_back(Node(key, static_cast<std::int32_t>(owned.size()) + 10));
        list.AddTail(owned.back().get());
    }
    const Bytes bytes = Store(list);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{3, 0, 0, 0}));

    CGraphNodePtrList loaded;
    loaded.m_pSiteManager = &m_site;
    Load(bytes, loaded);
    EXPECT_EQ(KeysOf(loaded), (std::vector<std::string>{"http://example.com/c", "http://example.com/b",
                                                        "http://example.com/a"}));
    std::int32_t expectedValue = 12;
    for (CGraphNode* node : loaded) {
        EXPECT_EQ(node->level, expectedValue--);
        EXPECT_EQ(node->owner, &m_site);
        for (const auto& source : owned)
            EXPECT_NE(node, source.get());
    }

    // The reader owns the new nodes: emptying or destroying the list leaves them alive.
    const int alive = m_alive;
    std::vector<CGraphNode*> nodes(loaded.begin(), loaded.end());
    loaded.RemoveAll();
    {
        CGraphNodePtrList scoped;
        for (CGraphNode* node : nodes)
            scoped.AddTail(node);
    }
    EXPECT_EQ(m_alive, alive);
    for (CGraphNode* node : nodes)
        Free(node);
}

TEST_F(NodeLists, ShortNodeListKeepsTheNodesReadBeforeTheFault)
{
    auto a = Node("a", 1);
    auto b = Node("b", 2);
    CGraphNodePtrList list;
    list.AddTail(a.get());
    list.AddTail(b.get());
    Bytes bytes = Store(list);
    bytes.resize(bytes.size() - 2);  // B's ALT texts are cut short

    CGraphNodePtrList loaded;
    EXPECT_THROW(Load(bytes, loaded), CArchiveException);
    ASSERT_EQ(KeysOf(loaded), (std::vector<std::string>{"http://example.com/a"}));
    Free(loaded.RemoveHead());  // the caller owns what was read; the half-read node is freed
}

TEST_F(NodeLists, QueueIsStoredAsKeysAndRelinkedToTheGraphsNodes)
{
    auto a = Node("a", 0);
    auto b = Node("b", 0);
    auto c = Node("c", 0);
    CUnknownNodesPtrList queue;
    for (CGraphNode* node : {a.get(), b.get(), c.get()})
        queue.AddTail(node);
    const Bytes bytes = Store(queue);

    Bytes expected{3, 0, 0, 0};
    for (const CGraphNode* node : {a.get(), b.get(), c.get()}) {
        const std::string key = node->key_text();
        expected.push_back(static_cast<std::uint8_t>(key.size()));
        expected.insert(expected.end(), key.begin(), key.end());
    }
    EXPECT_EQ(bytes, expected);

    testsupport::IsolatedEnvironment environment;  // the graph's locks read their settings
    CLinkGraph graph;                               // holds a and c, but not b
    graph.m_pSiteManager = &m_site;
    CError error;
    CGraphNode* graphA = graph.insert(a->element, error, false);
    CGraphNode* graphC = graph.insert(c->element, error, false);
    CUnknownNodesPtrList loaded;
    loaded.m_pLinkGraph = &graph;
    Load(bytes, loaded);
    EXPECT_EQ(std::vector<CGraphNode*>(loaded.begin(), loaded.end()), (std::vector<CGraphNode*>{graphC, graphA}));
}

TEST_F(NodeLists, ArchivingNodesWithoutTheGraphsHooksRaisesArchiveException)
{
    SetGraphNodeArchiveHooks({});
    auto a = Node("a", 1);
    CGraphNodePtrList list;
    list.AddTail(a.get());
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_THROW(list.Serialize(ar), CArchiveException);
}
