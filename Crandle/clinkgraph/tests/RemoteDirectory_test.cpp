/*
 * Checks what CRemoteDirectory makes of a site map's stored remote directory, using bytes built by
 * hand in the layout of a chosen file version. The version is a setting kept outside both the
 * directory and the bytes, so it has to be set before anything is loaded. Tests either go through
 * the fixture's load(), which does both steps, or set the version themselves and load into a
 * directory of their own. Results are read back by path with find(), by identity through root()
 * and the entries, and as totals. The last tests cover broken input, storing and copying.
 */
#include <gtest/gtest.h>

#include "ArchiveTestHelpers.h"
#include "HelperSwitches.h"
#include "RemoteDirectory.h"
#include "RemoteDirectoryTestBytes.h"
#include "framework/ArchiveException.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace testsupport;
using namespace remote_bytes;

namespace {

// Holds the directory under test and the file version that was in force before the test.
class RemoteDirectoryTest : public ::testing::Test {
protected:
    // Puts the earlier version back, so that a version chosen by one test does not decide how the
    // next one reads its bytes.
    void TearDown() override { SetSiteMapFileVersion(m_savedVersion); }

    // Loads bytes written for version into the directory; the bytes consumed.
    std::uint64_t load(int version, const Bytes& bytes)
    {
        // The bytes carry no version of their own, so the loader can only learn their layout from
        // this setting.
        SetSiteMapFileVersion(version);
        return Loaded(bytes, m_directory);
    }

    // Keeps the order of m_Entries, because the tests compare that order and not just the set of
    // identities.
    std::vector<std::int32_t> entryIds(const CRemoteDirectoryNode& node)
    {
        std::vector<std::int32_t> ids;
        for (const auto& entry : node.m_Entries)
            ids.push_back(entry.id);
        return ids;
    }

    // Read while the fixture is being built, which is before a test body can change the version.
    int m_savedVersion = GetSiteMapFileVersion();
    CRemoteDirectory m_directory;
};

// Root folder 10 with the page 20, the folder 30 and an entry 99 that names no node.
Bytes threeNodeTree(int version)
{
    NodeRecord root = Node({20, 30, 99}, 10, "/");
    NodeRecord page = Node({}, 20, "/index.htm");
    page.modified = 1000;
    page.created = 900;
    page.requestTime = 15;
    page.readTime = 25;
    page.attributes = 0x20;
    page.size = 4096;
    page.text = "Eicar";
    NodeRecord folder = Node({}, 30, "/sub");
    // The totals are size 12345.5 and counters 1 to 4 as 3, 7, 8, 9. Directory() writes counters 2
    // to 4 before the size and counter 1 after it, so distinct values reveal a mix-up in the
    // reading order.
    return Directory(version, {{10, root}, {20, page}, {30, folder}}, 10, {12345.5, 3, 7, 8, 9});
}

}  // namespace

TEST_F(RemoteDirectoryTest, LoadsNodesEntriesRootAndTotals)
{
    const Bytes bytes = threeNodeTree(8);
    // Using up exactly all the bytes shows that the loader agrees with the writer on the length of
    // every field.
    EXPECT_EQ(load(8, bytes), bytes.size());

    ASSERT_EQ(m_directory.size(), 3u);
    const CRemoteDirectoryNode* root = m_directory.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_sPath, "/");
    // The entries end up in reverse stored order; an identity without node keeps its number.
    EXPECT_EQ(entryIds(*root), (std::vector<std::int32_t> {99, 30, 20}));
    const std::vector<CRemoteDirectoryNode::Entry> entries(root->m_Entries.begin(), root->m_Entries.end());
    EXPECT_EQ(entries[0].node, nullptr);
    EXPECT_EQ(entries[1].node, m_directory.find("/sub"));
    EXPECT_EQ(entries[2].node, m_directory.find("/index.htm"));

    const CRemoteDirectoryNode* page = m_directory.find("/index.htm");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nId, 20);
    EXPECT_EQ(page->m_lModified, 1000);
    EXPECT_EQ(page->m_lCreated, 900);
    EXPECT_EQ(page->m_nRequestTime, 15);
    EXPECT_EQ(page->m_nReadTime, 25);
    EXPECT_EQ(page->m_nAttributes, 0x20);
    EXPECT_EQ(page->m_lSize, 4096);
    EXPECT_EQ(page->m_sText, "Eicar");
    EXPECT_EQ(page->m_nUnused, 0);
    EXPECT_EQ(m_directory.find("/missing"), nullptr);

    const CRemoteDirectory::Totals& totals = m_directory.totals();
    EXPECT_DOUBLE_EQ(totals.size, 12345.5);
    EXPECT_EQ(totals.files, 3);
    EXPECT_EQ(totals.readTimeSum, 7);
    EXPECT_EQ(totals.requestTimeSum, 8);
    EXPECT_EQ(totals.timedDocuments, 9);
}

TEST_F(RemoteDirectoryTest, OlderFileVersionsSkipAValueConvertSlashesAndStoreTheSizeAsInteger)
{
    struct Case {
        int version;
        const char* expectedPath;
    };
    const Case cases[] = {
        {1, "/sub/a.htm"},     // 32-bit size, skipped value, "\" turned into "/"
        {4, "\\sub\\a.htm"},  // double size, paths kept as stored
        {5, "\\sub\\a.htm"},  // last version with the skipped value
        {6, "\\sub\\a.htm"},
        {8, "\\sub\\a.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        NodeRecord node = Node({}, 1, "\\sub\\a.htm");
        // In versions up to 5 the value -7 lies between the modified and the created time. A
        // loader that failed to skip it would give -7 as the created time instead of 66.
        node.modified = 77;
        node.created = 66;
        node.size = 512;
        CRemoteDirectory directory;
        // The size 2048 is a whole number, so it comes through unchanged both as the 32-bit
        // integer of version 1 and as a double.
        const Bytes bytes = Directory(c.version, {{1, node}}, 1, {2048, 1, 2, 3, 4});
        SetSiteMapFileVersion(c.version);
        EXPECT_EQ(Loaded(bytes, directory), bytes.size());
        const CRemoteDirectoryNode* loaded = directory.find(c.expectedPath);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_lModified, 77);
        EXPECT_EQ(loaded->m_lCreated, 66);
        EXPECT_EQ(loaded->m_lSize, 512);
        EXPECT_EQ(directory.root(), loaded);
        EXPECT_DOUBLE_EQ(directory.totals().size, 2048);
        EXPECT_EQ(directory.totals().files, 1);
        EXPECT_EQ(directory.totals().timedDocuments, 4);
    }
}

TEST_F(RemoteDirectoryTest, EmptyTreeUnmatchedRootAndRepeatedPaths)
{
    // The root identity 5 has no node to match, which must load as a null root and not as an
    // error.
    const Bytes empty = Directory(8, {}, 5, {0, 0, 0, 0, 0});
    EXPECT_EQ(load(8, empty), empty.size());
    EXPECT_EQ(m_directory.size(), 0u);
    EXPECT_EQ(m_directory.root(), nullptr);

    // Two nodes of one path: the path map keeps the later; an entry naming the earlier
    // still reaches it.
    NodeRecord first = Node({}, 1, "/a.htm");
    first.size = 1;
    NodeRecord second = Node({}, 2, "/a.htm");
    second.size = 2;
    NodeRecord folder = Node({1}, 3, "/");
    CRemoteDirectory directory;
    SetSiteMapFileVersion(8);
    // The root identity 42 matches none of the nodes 1, 2 and 3. The root is looked up by
    // identity, so it stays null although a node with the path "/" exists.
    Loaded(Directory(8, {{1, first}, {2, second}, {3, folder}}, 42, {0, 0, 0, 0, 0}), directory);
    EXPECT_EQ(directory.size(), 2u);
    ASSERT_NE(directory.find("/a.htm"), nullptr);
    EXPECT_EQ(directory.find("/a.htm")->m_lSize, 2);
    EXPECT_EQ(directory.root(), nullptr);
    const CRemoteDirectoryNode* root = directory.find("/");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->m_Entries.size(), 1u);
    ASSERT_NE(root->m_Entries.front().node, nullptr);
    EXPECT_EQ(root->m_Entries.front().node->m_lSize, 1);
}

TEST_F(RemoteDirectoryTest, TruncatedOrHostileArchivesRaiseAndChangeNothing)
{
    const Bytes whole = threeNodeTree(8);
    load(8, whole);
    ASSERT_EQ(m_directory.size(), 3u);

    // Every cut of the data fails cleanly, and the loaded tree stays as it was.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(load(8, Prefix(whole, length)), CArchiveException);
        EXPECT_EQ(m_directory.size(), 3u);
        EXPECT_NE(m_directory.find("/index.htm"), nullptr);
    }

    // Counts that the bytes left cannot hold are refused before anything is allocated.
    const Bytes hostile[] = {
        Concat({Int32(0x7fffffff), Bytes(64, 0)}),
        Concat({Int32(0xffffffff), Bytes(64, 0)}),
        Concat({Int32(1), Int32(7), Int32(0x10000000), Bytes(64, 0)}),
        Concat({Int32(1), Int32(7), Int32(0x80000000), Bytes(64, 0)}),
    };
    // The first two texts put the bad number in the node count, the other two in the entry count
    // of a node with key 7. 0xffffffff and 0x80000000 are negative as signed 32-bit numbers, so a
    // check against an upper limit alone would let them through.
    for (const Bytes& bytes : hostile) {
        CRemoteDirectory directory;
        SetSiteMapFileVersion(8);
        EXPECT_THROW(Loaded(bytes, directory), CArchiveException);
        EXPECT_EQ(directory.size(), 0u);
    }
}

TEST_F(RemoteDirectoryTest, StoringWritesNothingAndCopiesReverseTheEntries)
{
    load(8, threeNodeTree(8));
    EXPECT_TRUE(Stored(m_directory).empty());
    // Each copy turns the entry list round: the loaded 99, 30, 20 becomes 20, 30, 99 here, and the
    // assignment below turns it back to 99, 30, 20.
    CRemoteDirectoryNode node(*m_directory.root());
    EXPECT_TRUE(Stored(node).empty());

    EXPECT_EQ(node.m_sPath, "/");
    EXPECT_EQ(entryIds(node), (std::vector<std::int32_t> {20, 30, 99}));
    CRemoteDirectoryNode assigned;
    assigned = node;
    EXPECT_EQ(entryIds(assigned), (std::vector<std::int32_t> {99, 30, 20}));

    const CRemoteDirectoryNode fresh;
    EXPECT_EQ(fresh.m_lModified, -1);
    EXPECT_EQ(fresh.m_lCreated, -1);
    EXPECT_EQ(fresh.m_nAttributes, 1);
    EXPECT_EQ(fresh.m_lSize, 0);
}
