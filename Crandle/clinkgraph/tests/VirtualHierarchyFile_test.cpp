#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "VirtualHierarchy.h"
#include "framework/ArchiveException.h"
#include "framework/File.h"
#include "framework/MemFile.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

std::string bytesOf(const CMemFile& file)
{
    auto bytes = file.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

CMemFile fileWith(const std::string& bytes)
{
    return CMemFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The folder http://host/a/ added as a URI: its default page and the folders above it.
//   count 4
//   "/"                  name "/"          no url
//   "/host"              name "host"       no url
//   "/host/a"            name "a"          no url
//   "/host/a/<default>"  name "<default>"  url "http://host/a/"
const std::string kGoldenBlock =
    "\x04\x00\x00\x00"s
    "\x01\x00\x00\x00" "/" "\x01\x00\x00\x00" "/" "\x00\x00\x00\x00"s
    "\x05\x00\x00\x00" "/host" "\x04\x00\x00\x00" "host" "\x00\x00\x00\x00"s
    "\x07\x00\x00\x00" "/host/a" "\x01\x00\x00\x00" "a" "\x00\x00\x00\x00"s
    "\x11\x00\x00\x00" "/host/a/<default>" "\x09\x00\x00\x00" "<default>"
    "\x0e\x00\x00\x00" "http://host/a/"s;
constexpr std::int64_t kGoldenTextBytes = 2 + 9 + 8 + 40;

HierarchyUri folderPage()
{
    HierarchyUri uri;
    uri.isWeb = true;
    uri.authority = "host";
    uri.path = "/a/";
    uri.fileName = "<default>";
    uri.normalized = "http://host/a/";
    return uri;
}

std::vector<std::string> childKeys(CVirtualHierarchy& hierarchy, const std::string& folder)
{
    std::vector<std::string> keys;
    VirtualItemInfo info;
    if (hierarchy.beginChildren(folder)) {
        while (hierarchy.nextChild(info))
            keys.push_back(info.key);
    }
    return keys;
}

TEST(VirtualHierarchyFile, WritesTheGoldenBlock)
{
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("http://host/");
    const HierarchyUri uri = folderPage();
    ASSERT_TRUE(hierarchy.addItem({}, &uri));

    CMemFile file;
    EXPECT_EQ(hierarchy.writeToFile(file), kGoldenTextBytes);
    EXPECT_EQ(bytesOf(file), kGoldenBlock);
}

TEST(VirtualHierarchyFile, ReadsTheGoldenBlockBack)
{
    CMemFile file = fileWith(kGoldenBlock);
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("http://host/");
    EXPECT_EQ(hierarchy.readFromFile(file), kGoldenTextBytes);
    EXPECT_EQ(file.GetPosition(), kGoldenBlock.size());

    EXPECT_EQ(hierarchy.size(), 4u);
    VirtualItemInfo info;
    const HierarchyUri uri = folderPage();
    ASSERT_TRUE(hierarchy.findItem({}, &uri, info));
    EXPECT_EQ(info.key, "/host/a/<default>");
    EXPECT_EQ(info.name, "<default>");
    EXPECT_EQ(info.url, "http://host/a/");
    EXPECT_EQ(childKeys(hierarchy, "/"), std::vector<std::string>{"/host"});
    EXPECT_EQ(childKeys(hierarchy, "/host/a"), std::vector<std::string>{"/host/a/<default>"});

    CMemFile again;
    hierarchy.writeToFile(again);
    EXPECT_EQ(bytesOf(again), kGoldenBlock);
}

// An item's name is kept as the key's ending where it is one; every other name is read and
// written back as it was.
TEST(VirtualHierarchyFile, NamesThatAreNotTheKeysEndingComeBackExactly)
{
    const auto text = [](const std::string& value) {
        const auto size = static_cast<std::uint32_t>(value.size());
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((size >> (8 * i)) & 0xff);
        return bytes + value;
    };
    struct Item {
        std::string key;
        std::string name;
    };
    const std::vector<Item> items = {
        {"/", "/"},
        {"/host", "host"},
        {"/host/a.htm", "A.HTM"},          // another case
        {"/host/b.htm", ""},               // no name
        {"/host/c.htm", "x/host/c.htm"},   // longer than the key
        {"/host/d.htm", "/host/d.htm"},    // the whole key
        {"/host/e.htm", "e.ht"},           // inside, not at the end
        {"/host/f.htm", std::string(70000, 'f')},
    };
    std::string block = "\x08\x00\x00\x00"s;
    for (const Item& item : items)
        block += text(item.key) + text(item.name) + text("");

    CMemFile file = fileWith(block);
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("http://host/");
    ASSERT_GT(hierarchy.readFromFile(file), 0);
    ASSERT_EQ(hierarchy.size(), items.size());
    CVirtualHierarchy::ChildIterator first;
    CVirtualHierarchy::ChildIterator end;
    ASSERT_TRUE(hierarchy.childRange("/host", first, end));
    std::vector<std::string> names;
    for (auto child = first; child != end; ++child)
        names.push_back((*child)->name());
    std::vector<std::string> expected;
    for (std::size_t i = 2; i < items.size(); ++i)
        expected.push_back(items[i].name);
    EXPECT_EQ(names, expected);

    CMemFile again;
    hierarchy.writeToFile(again);
    EXPECT_EQ(bytesOf(again), block);
}

// Children come back in key order, whatever order they were added in.
TEST(VirtualHierarchyFile, ReadingOrdersChildrenByKey)
{
    CVirtualHierarchy written;
    written.set_root("http://host/");
    for (const char* page : {"http://host/z.htm", "http://host/m/x.htm", "http://host/b.htm"})
        ASSERT_TRUE(written.addItem(page, nullptr));
    ASSERT_EQ(childKeys(written, "/host"), (std::vector<std::string>{"/host/z.htm", "/host/m", "/host/b.htm"}));

    CMemFile file;
    written.writeToFile(file);
    file.SeekToBegin();
    CVirtualHierarchy read;
    read.set_root("http://host/");
    read.readFromFile(file);
    EXPECT_EQ(childKeys(read, "/host"), (std::vector<std::string>{"/host/b.htm", "/host/m", "/host/z.htm"}));
    EXPECT_EQ(read.size(), written.size());
}

// Pages keep only their key's part after their folder's key. Keys whose bytes sort around "/"
// ("-", ".", "0", "?", capitals of a lower-cased key) are found, listed in key order in the
// block, and keep their url and name, also after folders around them went; the block read
// back gives every item again.
TEST(VirtualHierarchyFile, PageKeysAfterTheirFolderKeepTheirOrder)
{
    std::vector<std::string> paths = {
        "/a/b.htm",    "/a-b.htm",   "/a.htm",       "/a/b/c.htm", "/a/b-c.htm", "/a0.htm",    "/a/b/",
        "/a/B/d.htm",  "/ab/x.htm",  "/a/b.htm?q=/", "/a/b/c",     "/a//e.htm",  "/z/a/b.htm", "/a/b/c/d/e/f.htm",
        "/Z.htm",      "/a/.htm",    "/a/b/c/",      "/q?x=1",     "/a/b.htm?",
    };
    // Pages below pages, twelve deep, each keeping only its part after the page above it,
    // and their neighbours that sort just before and after them.
    for (std::string nested = "/n.htm"; nested.size() < 12 * 6; nested += "/n.htm") {
        paths.push_back(nested);
        paths.push_back(nested + "-");
        paths.push_back(nested + "0");
    }
    CVirtualHierarchy written;
    written.set_root("http://host/");
    // key -> url and name, as each page was added
    std::map<std::string, std::pair<std::string, std::string>> pages;
    for (const std::string& path : paths) {
        HierarchyUri uri;
        uri.isWeb = true;
        uri.authority = "host";
        const std::size_t question = path.find('?');
        uri.path = path.substr(0, question);
        uri.query = question == std::string::npos ? "" : path.substr(question + 1);
        const std::string last = uri.path.substr(uri.path.rfind('/') + 1);
        uri.fileName = last.find('.') == std::string::npos ? "<default>" : last;
        uri.normalized = "http://host" + path;
        const std::string key = written.getKey({}, &uri);
        if (written.addItem({}, &uri)) {
            const std::string name = uri.fileName + (uri.query.empty() ? "" : "?" + uri.query);
            pages[key] = {uri.normalized, name};
        }
    }
    ASSERT_GT(pages.size(), 15u);

    const auto expectPages = [&pages](const CVirtualHierarchy& hierarchy, const char* which) {
        for (const auto& [key, page] : pages) {
            VirtualItemInfo info;
            ASSERT_TRUE(hierarchy.findItem(key, nullptr, info)) << which << " " << key;
            EXPECT_EQ(info.key, key) << which;
            EXPECT_EQ(info.url, page.first) << which << " " << key;
            EXPECT_EQ(info.name, page.second) << which << " " << key;
        }
    };
    expectPages(written, "added");

    // The block lists the keys in ascending byte order.
    CMemFile file;
    written.writeToFile(file);
    const std::string block = bytesOf(file);
    std::vector<std::string> keys;
    std::size_t at = 4;
    for (std::size_t i = 0; i < written.size(); ++i) {
        for (int field = 0; field < 3; ++field) {
            std::uint32_t length = 0;
            for (int b = 3; b >= 0; --b)
                length = (length << 8) | static_cast<std::uint8_t>(block[at + static_cast<std::size_t>(b)]);
            if (field == 0)
                keys.push_back(block.substr(at + 4, length));
            at += 4 + length;
        }
    }
    EXPECT_EQ(at, block.size());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());

    file.SeekToBegin();
    CVirtualHierarchy read;
    read.set_root("http://host/");
    read.readFromFile(file);
    EXPECT_EQ(read.size(), written.size());
    expectPages(read, "read");

    // Folders go with the pages below them; the pages beside them stay and are found.
    for (const char* folder : {"/host/a/b", "/host/z", "/host/n.htm/n.htm/n.htm/n.htm/n.htm/n.htm/n.htm/n.htm/n.htm"}) {
        ASSERT_TRUE(written.removeItem(folder, nullptr)) << folder;
        std::erase_if(pages, [folder](const auto& page) {
            return page.first == folder || page.first.starts_with(std::string(folder) + "/");
        });
    }
    expectPages(written, "after removal");
    EXPECT_FALSE(written.hasItem("/host/a/b/c.htm", nullptr));
    EXPECT_TRUE(written.hasItem("/host/a/b.htm", nullptr));
    // A page added afterwards under a removed folder makes it again.
    ASSERT_TRUE(written.addItem("http://host/a/b/n.htm", nullptr));
    EXPECT_EQ(childKeys(written, "/host/a/b"), (std::vector<std::string>{"/host/a/b/n.htm"}));
}

TEST(VirtualHierarchyFile, SmallBlocks)
{
    const struct {
        const char* what;
        std::string block;
        std::int64_t textBytes;
        std::vector<std::string> keys;  // the items afterwards
    } cases[] = {
        {"count 0", "\x00\x00\x00\x00"s, 0, {}},
        {"negative count", "\xff\xff\xff\xff"s, 0, {}},
        // A text ends at its first NUL; the stored length still counts.
        {"embedded NUL", "\x01\x00\x00\x00" "\x04\x00\x00\x00" "/a\0b" "\x01\x00\x00\x00" "a"
                         "\x00\x00\x00\x00"s,
         5, {"/", "/a"}},
        // A record whose key is present already is skipped; a missing folder is made.
        {"repeated key", "\x02\x00\x00\x00"
                         "\x04\x00\x00\x00" "/x/y" "\x01\x00\x00\x00" "y" "\x00\x00\x00\x00"
                         "\x04\x00\x00\x00" "/x/y" "\x01\x00\x00\x00" "Y" "\x00\x00\x00\x00"s,
         10, {"/", "/x", "/x/y"}},
    };
    for (const auto& c : cases) {
        CMemFile file = fileWith(c.block + "TAIL");
        CVirtualHierarchy hierarchy;
        EXPECT_EQ(hierarchy.readFromFile(file), c.textBytes) << c.what;
        EXPECT_EQ(file.GetPosition(), c.block.size()) << c.what;
        EXPECT_EQ(hierarchy.size(), c.keys.size()) << c.what;
        for (const std::string& key : c.keys)
            EXPECT_TRUE(hierarchy.hasItem(key, nullptr)) << c.what << ": " << key;
    }
    CVirtualHierarchy empty;
    CMemFile file;
    EXPECT_EQ(empty.writeToFile(file), 0);
    EXPECT_EQ(bytesOf(file), "\x00\x00\x00\x00"s);

    CVirtualHierarchy cut;
    CMemFile nul = fileWith(cases[2].block);
    cut.readFromFile(nul);
    VirtualItemInfo info;
    ASSERT_TRUE(cut.findItem("/a", nullptr, info));
    EXPECT_EQ(info.key, "/a");
}

TEST(VirtualHierarchyFile, CorruptBlocksFailCleanly)
{
    const std::string goodRecord = "\x02\x00\x00\x00" "/a" "\x01\x00\x00\x00" "a" "\x00\x00\x00\x00"s;
    const struct {
        const char* what;
        std::string block;
        int cause;
    } cases[] = {
        {"no count", "", CArchiveException::endOfFile},
        {"half a count", "\x01\x00"s, CArchiveException::endOfFile},
        {"count without records", "\x01\x00\x00\x00"s, CArchiveException::endOfFile},
        {"huge count", "\xff\xff\xff\x7f"s + goodRecord, CArchiveException::endOfFile},
        {"huge key length", "\x01\x00\x00\x00" "\xff\xff\xff\x7f" "/a/b/c/d/e"s, CArchiveException::endOfFile},
        {"negative key length", "\x01\x00\x00\x00" "\xfe\xff\xff\xff" "/a/b/c/d/e"s, CArchiveException::generic},
        {"url cut short", "\x01\x00\x00\x00" "\x02\x00\x00\x00" "/a" "\x01\x00\x00\x00" "a"
                          "\x08\x00\x00\x00" "http"s,
         CArchiveException::endOfFile},
        {"second record cut short", "\x02\x00\x00\x00"s + goodRecord + "\x02\x00\x00\x00" "/b" "\x09\x00\x00\x00"
                                    "b" "\x00\x00\x00\x00"s,
         CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        CMemFile file = fileWith(c.block);
        CVirtualHierarchy hierarchy;
        try {
            hierarchy.readFromFile(file);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        // Nothing of a bad block is stored, not even its good records.
        EXPECT_EQ(hierarchy.size(), 0u) << c.what;
    }
}

// The reader buffers ahead; on a real file the position must still end right after the
// block, where the link-graph archive goes on reading.
TEST(VirtualHierarchyFile, LargeBlockOnDiskKeepsWhatFollows)
{
    CVirtualHierarchy written;
    written.set_root("http://host/");
    for (int i = 0; i < 5000; ++i) {
        HierarchyUri uri;
        uri.isWeb = true;
        uri.authority = "host";
        uri.path = "/dir" + std::to_string(i % 7) + "/page" + std::to_string(i) + ".htm";
        uri.fileName = "page" + std::to_string(i) + ".htm";
        uri.normalized = "http://host" + uri.path;
        ASSERT_TRUE(written.addItem({}, &uri));
    }

    testsupport::TempDir dir;
    const std::string path = (dir / "site.map").string();
    std::uint64_t blockEnd = 0;
    std::int64_t textBytes = 0;
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("HEAD", 4);
        textBytes = written.writeToFile(file);
        blockEnd = file.GetPosition();
        file.Write("TAIL", 4);
    }
    ASSERT_GT(blockEnd, 100000u);

    CFile file(path, CFile::modeRead);
    file.Seek(4, CFile::begin);
    CVirtualHierarchy read;
    read.set_root("http://host/");
    EXPECT_EQ(read.readFromFile(file), textBytes);
    EXPECT_EQ(file.GetPosition(), blockEnd);
    char tail[4] = {};
    ASSERT_EQ(file.Read(tail, 4), 4u);
    EXPECT_EQ(std::string(tail, 4), "TAIL");

    EXPECT_EQ(read.size(), written.size());
    VirtualItemInfo info;
    ASSERT_TRUE(read.findItem("/host/dir1/page4999.htm", nullptr, info));
    EXPECT_EQ(info.url, "http://host/dir1/page4999.htm");
    EXPECT_EQ(read.countChildren("/host/dir0", nullptr), written.countChildren("/host/dir0", nullptr));
}

}  // namespace
