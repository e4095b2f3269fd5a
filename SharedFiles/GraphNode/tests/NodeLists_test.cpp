#include <gtest/gtest.h>

#include "GraphNodePtrList.h"
#include "SiteManagerDouble.h"
#include "UnknownNodesPtrList.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Small stand-ins for the graph node and the link graph: a node is a key and a number,
// archived as a text and a 32-bit integer; the graph files nodes by key.
class CGraphNode {
public:
    explicit CGraphNode(ISiteManagerServices* owner) : m_pOwner(owner) { ++s_alive; }
    CGraphNode(ISiteManagerServices* owner, std::string key, std::int32_t value)
        : m_pOwner(owner), m_sKey(std::move(key)), m_nValue(value)
    {
        ++s_alive;
    }
    ~CGraphNode() { --s_alive; }
    CGraphNode(const CGraphNode&) = delete;
    CGraphNode& operator=(const CGraphNode&) = delete;

    void Serialize(CArchive& ar)
    {
        if (ar.IsStoring())
            ar << m_sKey << m_nValue;
        else
            ar >> m_sKey >> m_nValue;
    }

    ISiteManagerServices* m_pOwner;
    std::string m_sKey;
    std::int32_t m_nValue = 0;
    static inline int s_alive = 0;
};

class CLinkGraph {
public:
    std::map<std::string, CGraphNode*> m_SymbolTable;
};

namespace {

using Bytes = std::vector<std::uint8_t>;

void InstallStandInHooks()
{
    GraphNodeArchiveHooks hooks;
    hooks.create = [](ISiteManagerServices* owner) { return new CGraphNode(owner); };
    hooks.destroy = [](CGraphNode* node) { delete node; };
    hooks.serialize = [](CGraphNode& node, CArchive& ar) { node.Serialize(ar); };
    hooks.keyOf = [](CGraphNode& node) { return node.m_sKey; };
    hooks.nodeOf = [](CLinkGraph& graph, const std::string& key) -> CGraphNode* {
        const auto found = graph.m_SymbolTable.find(key);
        return found == graph.m_SymbolTable.end() ? nullptr : found->second;
    };
    SetGraphNodeArchiveHooks(std::move(hooks));
}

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
        keys.push_back(node->m_sKey);
    return keys;
}

class NodeLists : public ::testing::Test {
protected:
    void SetUp() override { InstallStandInHooks(); }
    void TearDown() override
    {
        SetGraphNodeArchiveHooks({});
        EXPECT_EQ(CGraphNode::s_alive, 0);
    }

    SiteManagerDouble m_site{"http://example.com/"};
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
    for (const char* key : {"A", "B", "C"}) {
        owned.push_back(std::make_unique<CGraphNode>(nullptr, key, static_cast<std::int32_t>(owned.size()) + 10));
        list.AddTail(owned.back().get());
    }
    const Bytes bytes = Store(list);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{3, 0, 0, 0}));

    CGraphNodePtrList loaded;
    loaded.m_pSiteManager = &m_site;
    Load(bytes, loaded);
    EXPECT_EQ(KeysOf(loaded), (std::vector<std::string>{"C", "B", "A"}));
    std::int32_t expectedValue = 12;
    for (CGraphNode* node : loaded) {
        EXPECT_EQ(node->m_nValue, expectedValue--);
        EXPECT_EQ(node->m_pOwner, &m_site);
        for (const auto& source : owned)
            EXPECT_NE(node, source.get());
    }

    // The reader owns the new nodes: emptying or destroying the list leaves them alive.
    const int alive = CGraphNode::s_alive;
    std::vector<CGraphNode*> nodes(loaded.begin(), loaded.end());
    loaded.RemoveAll();
    {
        CGraphNodePtrList scoped;
        for (CGraphNode* node : nodes)
            scoped.AddTail(node);
    }
    EXPECT_EQ(CGraphNode::s_alive, alive);
    for (CGraphNode* node : nodes)
        delete node;
}

TEST_F(NodeLists, ShortNodeListKeepsTheNodesReadBeforeTheFault)
{
    CGraphNode a(nullptr, "A", 1);
    CGraphNode b(nullptr, "B", 2);
    CGraphNodePtrList list;
    list.AddTail(&a);
    list.AddTail(&b);
    Bytes bytes = Store(list);
    bytes.resize(bytes.size() - 2);  // B's number is cut short

    CGraphNodePtrList loaded;
    EXPECT_THROW(Load(bytes, loaded), CArchiveException);
    ASSERT_EQ(KeysOf(loaded), (std::vector<std::string>{"A"}));
    delete loaded.RemoveHead();  // the caller owns what was read; the half-read node is freed
}

TEST_F(NodeLists, QueueIsStoredAsKeysAndRelinkedToTheGraphsNodes)
{
    CGraphNode a(nullptr, "http://example.com/a", 0);
    CGraphNode b(nullptr, "http://example.com/b", 0);
    CGraphNode c(nullptr, "http://example.com/c", 0);
    CUnknownNodesPtrList queue;
    for (CGraphNode* node : {&a, &b, &c})
        queue.AddTail(node);
    const Bytes bytes = Store(queue);

    Bytes expected{3, 0, 0, 0};
    for (const CGraphNode* node : {&a, &b, &c}) {
        expected.push_back(static_cast<std::uint8_t>(node->m_sKey.size()));
        expected.insert(expected.end(), node->m_sKey.begin(), node->m_sKey.end());
    }
    EXPECT_EQ(bytes, expected);

    CLinkGraph graph;  // holds a and c, but not b
    graph.m_SymbolTable[a.m_sKey] = &a;
    graph.m_SymbolTable[c.m_sKey] = &c;
    CUnknownNodesPtrList loaded;
    loaded.m_pLinkGraph = &graph;
    Load(bytes, loaded);
    EXPECT_EQ(std::vector<CGraphNode*>(loaded.begin(), loaded.end()), (std::vector<CGraphNode*>{&c, &a}));
}

TEST_F(NodeLists, ArchivingNodesWithoutTheGraphsHooksRaisesArchiveException)
{
    SetGraphNodeArchiveHooks({});
    CGraphNode a(nullptr, "A", 1);
    CGraphNodePtrList list;
    list.AddTail(&a);
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_THROW(list.Serialize(ar), CArchiveException);
}
