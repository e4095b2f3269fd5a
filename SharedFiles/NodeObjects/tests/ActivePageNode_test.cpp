/*
 * Checks the archive layout of a page node, which is a string list followed by a 32-bit flag, and
 * of the map that files such nodes under text keys. Expected bytes are built by hand with
 * ByteBuilder, compared with what storeObject writes, and handed to loadObject, which reports the
 * bytes left unread. The site-map file version is process-wide and changes how data is read, so
 * the tests that archive anything hold a ScopedFileVersion before the first store or load.
 */
#include <gtest/gtest.h>

#include "ActiveMap.h"
#include "ActivePageNode.h"
#include "ArchiveBytes.h"
#include "framework/ArchiveException.h"

#include <string>
#include <vector>

using records_test::ByteBuilder;
using records_test::Bytes;
using records_test::loadObject;
using records_test::ScopedFileVersion;
using records_test::storeObject;

namespace {

CActivePageNode node(std::vector<std::string> texts, int flag)
{
    CActivePageNode n;
    n.m_lstStrings = std::move(texts);
    n.m_nFlag = flag;
    return n;
}

}  // namespace

TEST(ActivePageNode, ArchivesTheStringListThenTheFlag)
{
    const ScopedFileVersion version(8);
    // The 300-character text is too long for a one-byte length, so its prefix is 0xFF followed by
    // 300 in 16 bits, the bytes 2C 01.
    const struct {
        CActivePageNode node;
        Bytes expected;
    } cases[] = {
        {node({}, 0), ByteBuilder().count(0).i32(0)},
        {node({"a\\b.asp", ""}, 1), ByteBuilder().count(2).text("a\\b.asp").text("").i32(1)},
        {node({std::string(300, 'x')}, 1), ByteBuilder().count(1).text(std::string(300, 'x')).i32(1)},
    };
    for (const auto& c : cases) {
        CActivePageNode stored = c.node;
        EXPECT_EQ(storeObject(stored), c.expected);
        // The target starts with a string of its own, so a load that appended to the list instead
        // of replacing it would fail the comparison.
        CActivePageNode loaded = node({"old"}, 0);
        EXPECT_EQ(loadObject(c.expected, loaded), 0u);
        EXPECT_EQ(loaded, c.node);
    }
}

TEST(ActivePageNode, OldFileVersionsTurnBackslashesToSlashes)
{
    const Bytes data = ByteBuilder().count(2).text("dir\\page.asp").text("\\\\host\\x").i32(1);
    // Both leading backslashes of the host path must turn as well, not just the separators inside
    // a path.
    for (int fileVersion : {0, 1, 2}) {
        const ScopedFileVersion version(fileVersion);
        CActivePageNode loaded;
        loadObject(data, loaded);
        EXPECT_EQ(loaded.m_lstStrings, (std::vector<std::string>{"dir/page.asp", "//host/x"})) << fileVersion;
    }
    // Versions 2 and 3 are the two sides of the boundary: the same bytes now come through
    // unchanged.
    for (int fileVersion : {3, 6, 8}) {
        const ScopedFileVersion version(fileVersion);
        CActivePageNode loaded;
        loadObject(data, loaded);
        EXPECT_EQ(loaded.m_lstStrings, (std::vector<std::string>{"dir\\page.asp", "\\\\host\\x"})) << fileVersion;
    }
}

TEST(ActivePageNode, CopiesAreIndependentAndTruncatedDataRaises)
{
    CActivePageNode original = node({"one", "two"}, 1);
    CActivePageNode copy(original);
    CActivePageNode assigned;
    assigned = original;
    // Changing the source after both copies were taken shows that neither shares its list.
    original.m_lstStrings.push_back("three");
    EXPECT_EQ(copy, node({"one", "two"}, 1));
    EXPECT_EQ(assigned, copy);

    const ScopedFileVersion version(8);
    // A count of a million texts in a few bytes must fail before anything is allocated.
    CActivePageNode loaded;
    EXPECT_THROW(loadObject(ByteBuilder().count(1000000).text("a"), loaded), CArchiveException);
    // The single text is complete here; the data ends where the four bytes of the flag should
    // begin.
    EXPECT_THROW(loadObject(ByteBuilder().count(1).text("a"), loaded), CArchiveException);
}

TEST(ActiveMap, StoresEntriesAndVersionAndReadsThemBack)
{
    const ScopedFileVersion version(8);
    CActiveMap map;
    map.SetAt("http://h/a.asp", node({"x.asp"}, 1));
    map.SetAt("http://h/b.asp", node({}, 0));
    map.SetAt("http://h/c.asp", node({"y", "z"}, 0));
    map.m_nVersion = 7;
    const Bytes data = storeObject(map);

    CActiveMap loaded;
    EXPECT_EQ(loadObject(data, loaded), 0u);
    EXPECT_EQ(loaded.GetCount(), 3u);
    EXPECT_EQ(loaded.m_nVersion, 7);
    // The assertion ends the test on a missing key, before the next line dereferences the pointer.
    ASSERT_NE(loaded.Lookup("http://h/c.asp"), nullptr);
    EXPECT_EQ(*loaded.Lookup("http://h/c.asp"), node({"y", "z"}, 0));
    EXPECT_EQ(loaded.Lookup("http://h/d.asp"), nullptr);
}

TEST(ActiveMap, ReadingStopsExactlyAtTheMapsEnd)
{
    // An old site map's map of three entries, then the data that follows it in the file.
    const Bytes entries = ByteBuilder()
                              .count(3)
                              .text("k1").count(1).text("p1").i32(1)
                              .text("k2").count(0).i32(0)
                              .text("k3").count(2).text("p2").text("p3").i32(0);
    // These four bytes belong to whatever comes after the map, so a result of 4 from loadObject
    // means the map took exactly its own data.
    const Bytes following = ByteBuilder().i32(0x12345678);

    const struct {
        int fileVersion;
        bool hasVersion;
    } cases[] = {{8, true}, {5, true}, {4, false}, {2, false}};
    for (const auto& c : cases) {
        const ScopedFileVersion version(c.fileVersion);
        ByteBuilder data;
        data.raw(entries);
        if (c.hasVersion)
            data.i32(3);
        data.raw(following);
        CActiveMap map;
        // 99 matches neither expected result: without a stored version, loading has to set the
        // member to 0 and not leave it alone.
        map.m_nVersion = 99;
        EXPECT_EQ(loadObject(data, map), following.size()) << c.fileVersion;
        EXPECT_EQ(map.GetCount(), 3u);
        EXPECT_EQ(map.m_nVersion, c.hasVersion ? 3 : 0);
    }
}

TEST(ActiveMap, AKeyMetTwiceKeepsTheLaterValue)
{
    const ScopedFileVersion version(8);
    // The count says two entries, but they share a key, so one remains. The last zero is the map's
    // own version, which file version 8 expects.
    const Bytes data = ByteBuilder()
                           .count(2)
                           .text("k").count(1).text("first").i32(0)
                           .text("k").count(1).text("second").i32(1)
                           .i32(0);
    CActiveMap map;
    loadObject(data, map);
    ASSERT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(*map.Lookup("k"), node({"second"}, 1));
}
