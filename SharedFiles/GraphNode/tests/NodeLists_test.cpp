/*
 * Checks how the two node lists go through an archive and come back. CGraphNodePtrList writes
 * whole nodes and builds new ones on loading, while CUnknownNodesPtrList writes only keys and
 * finds existing nodes through a link graph. The tests serialize a list to bytes with Store, check
 * or shorten those bytes, feed them to Load and compare the keys or pointers that result. Both
 * kinds of list come back in reverse order. The file version and the archive hooks are set through
 * free functions, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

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
    // The archive must be finished with the file before Detach takes the bytes out of it.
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

// Nodes of the site http://127.0.0.1/site/ in a private settings store (the link graph's
// locks read their debug switches from it), under the current site-map file version.
class NodeLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so that TearDown can restore it, which GoogleTest runs even after a failed ASSERT
        // in the test body.
        m_savedVersion = GetSiteMapFileVersion();
        SetSiteMapFileVersion(8);
    }
    void TearDown() override { SetSiteMapFileVersion(m_savedVersion); }

    std::unique_ptr<CGraphNode> page(const std::string& name)
    {
        auto node = std::make_unique<CGraphNode>(&m_site);
        node->element = CElement(("http://127.0.0.1/site/" + name).c_str(), nullptr, &m_site, 0);
        // The level follows the name's length, so a.htm, bb.gif and ccc.htm get 5, 6 and 7, and a
        // mixed-up node shows when levels are compared.
        node->level = static_cast<std::int32_t>(name.size());
        return node;
    }

    // Declared before m_site, so it is set up before the site double and outlives it.
    testsupport::IsolatedEnvironment m_environment;
    SiteManagerDouble m_site {"http://127.0.0.1/site/"};

private:
    int m_savedVersion = 0;
};

}  // namespace

TEST_F(NodeLists, EmptyListsAreFourZeroBytes)
{
    CGraphNodePtrList list;
    EXPECT_EQ(Store(list), (Bytes{0, 0, 0, 0}));
    CUnknownNodesPtrList queue;
    EXPECT_EQ(Store(queue), (Bytes{0, 0, 0, 0}));
}

TEST_F(NodeLists, NodeListIsReadBackAsNewNodesInReverseOrder)
{
    const auto a = page("a.htm");
    const auto b = page("bb.gif");
    const auto c = page("ccc.htm");
    CGraphNodePtrList list;
    for (CGraphNode* node : {a.get(), b.get(), c.get()})
        list.AddTail(node);
    const Bytes bytes = Store(list);
    const std::string key = "graphnode2";
    // Guards the iterator arithmetic below, which would run past the end of a shorter buffer.
    ASSERT_GT(bytes.size(), 4 + key.size());
    // The count takes four bytes, lowest first, and the text in key follows at byte 4 with no
    // length byte between them.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(key.size())), key);

    // A second manager, distinct from the m_site the sources were made with, lets the owner check
    // tell which manager a loaded node was given.
    SiteManagerDouble reader {"http://127.0.0.1/site/"};
    CGraphNodePtrList loaded;
    loaded.m_pSiteManager = &reader;
    Load(bytes, loaded);
    EXPECT_EQ(KeysOf(loaded), (std::vector<std::string>{c->key_text(), b->key_text(), a->key_text()}));
    const CGraphNode* sources[] = {c.get(), b.get(), a.get()};
    std::size_t i = 0;
    for (const CGraphNode* node : loaded) {
        const CGraphNode* source = sources[i++];
        EXPECT_NE(node, source);
        EXPECT_EQ(node->owner(), &reader);
        EXPECT_EQ(node->level, source->level);
        EXPECT_EQ(node->element.m_nKind, source->element.m_nKind);
    }

    // The reader owns the new nodes: a list that goes away leaves them alive.
    std::vector<CGraphNode*> nodes(loaded.begin(), loaded.end());
    {
        CGraphNodePtrList scoped;
        for (CGraphNode* node : nodes)
            scoped.AddTail(node);
    }
    // The list is emptied before its nodes are deleted, so it never holds pointers to freed nodes.
    loaded.RemoveAll();
    for (CGraphNode* node : nodes) {
        EXPECT_FALSE(node->key_text().empty());
        delete node;
    }
}

TEST_F(NodeLists, ShortNodeListKeepsTheNodesReadBeforeTheFault)
{
    const auto a = page("a.htm");
    const auto b = page("b.htm");
    CGraphNodePtrList list;
    list.AddTail(a.get());
    list.AddTail(b.get());
    Bytes bytes = Store(list);
    // The count still says two, so loading reads a whole and then runs out of bytes inside b.
    bytes.resize(bytes.size() - 3);  // b is cut short

    CGraphNodePtrList loaded;
    loaded.m_pSiteManager = &m_site;
    EXPECT_THROW(Load(bytes, loaded), CArchiveException);
    ASSERT_EQ(KeysOf(loaded), (std::vector<std::string>{a->key_text()}));
    // The list does not delete its nodes, so the one that was read before the exception is freed
    // here.
    CObList_DeleteAll(loaded);
}

TEST_F(NodeLists, QueueIsStoredAsKeysAndRelinkedToTheGraphsNodes)
{
    auto a = page("a.htm");
    const auto b = page("b.htm");
    auto c = page("c.htm");
    CUnknownNodesPtrList queue;
    for (CGraphNode* node : {a.get(), b.get(), c.get()})
        queue.AddTail(node);
    const Bytes bytes = Store(queue);
    Bytes expected {3, 0, 0, 0};
    for (const CGraphNode* node : {a.get(), b.get(), c.get()}) {
        const std::string key = node->key_text();
        // One byte holds the length of keys this short; the characters follow with no terminator.
        expected.push_back(static_cast<std::uint8_t>(key.size()));
        expected.insert(expected.end(), key.begin(), key.end());
    }
    EXPECT_EQ(bytes, expected);

    CLinkGraph graph;  // holds a and c, but not b
    graph.m_pSiteManager = &m_site;
    // Plain pointers are taken first because the inserts below are handed the unique_ptrs
    // themselves, and the final comparison needs the node addresses.
    CGraphNode* filedA = a.get();
    CGraphNode* filedC = c.get();
    ASSERT_TRUE(graph.InsertIntoSymbolTable(a->key_text(), a));
    ASSERT_TRUE(graph.InsertIntoSymbolTable(c->key_text(), c));

    CUnknownNodesPtrList loaded;
    loaded.m_pLinkGraph = &graph;
    Load(bytes, loaded);
    // The keys stand as a, b, c; b is not in the graph and is skipped without an error, and the
    // other two come back reversed as the very nodes the graph was given.
    EXPECT_EQ(std::vector<CGraphNode*>(loaded.begin(), loaded.end()), (std::vector<CGraphNode*>{filedC, filedA}));

    // Without a graph to look keys up in, the keys are read and no node is added.
    CUnknownNodesPtrList unbound;
    Load(bytes, unbound);
    EXPECT_TRUE(unbound.IsEmpty());
}

TEST_F(NodeLists, ArchivingNodesWithoutTheGraphsHooksRaisesArchiveException)
{
    const GraphNodeArchiveHooks installed = GetGraphNodeArchiveHooks();
    SetGraphNodeArchiveHooks({});
    const auto a = page("a.htm");
    CGraphNodePtrList list;
    list.AddTail(a.get());
    EXPECT_THROW(Store(list), CArchiveException);
    // EXPECT_THROW does not leave the test when it fails, so the hooks are restored either way
    // before the second Store shows that they were the only thing lacking.
    SetGraphNodeArchiveHooks(installed);
    EXPECT_NO_THROW(Store(list));
}
