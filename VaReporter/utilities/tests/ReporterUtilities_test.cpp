// The report generator's utility classes: menu descriptions through the archive, the
// key-to-value file, the low-memory flag and notification, shortcut resolution and the
// network-password prompt.

#include "ComponentMenu.h"
#include "HelperSwitches.h"
#include "KeyValueMap.h"
#include "LowMemoryCheck.h"
#include "NetworkPasswordPrompt.h"
#include "ShortcutResolution.h"

#include "ArchiveTestHelpers.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

TEST(ComponentMenu, ArchivedFormsReadBackEqual)
{
    // An empty array still writes two integers, the reserved value and a menu count of zero.
    CComponentMenuArray empty;
    empty.m_nReserved = 7;
    EXPECT_EQ(Stored(empty), Concat({Int32(7), Int32(0)}));

    CComponentMenuArray menus;
    CComponentMenu reports;
    reports.m_sName = "Reports";
    reports.m_nReserved = 2;
    reports.m_items.m_items = {CMenuItem(101, "Broken Links"), CMenuItem(102, "Orphans")};
    // The default-built second menu covers the smallest record: no name, a zero reserved value and
    // no items.
    menus.m_menus = {reports, CComponentMenu()};

    const Bytes bytes = Stored(menus);
    // Comparing the raw bytes pins the layout itself. A round trip alone would still pass if
    // writer and reader changed together, although archives already written could no longer be
    // read.
    EXPECT_EQ(bytes, Concat({Int32(0), Int32(2),
                             Text("Reports"), Int32(2), Int32(2), Int32(101), Text("Broken Links"), Int32(102),
                             Text("Orphans"),
                             Bytes{0} /* an empty name */, Int32(0), Int32(0)}));

    CComponentMenuArray read;
    Loaded(bytes, read);
    // ASSERT rather than EXPECT, because the lines below index into the vector and must not run on
    // a shorter one.
    ASSERT_EQ(read.m_menus.size(), 2u);
    EXPECT_EQ(read.m_menus[0].m_sName, "Reports");
    EXPECT_EQ(read.m_menus[0].m_nReserved, 2);
    ASSERT_EQ(read.m_menus[0].m_items.m_items.size(), 2u);
    EXPECT_EQ(read.m_menus[0].m_items.m_items[1].m_nCommandId, 102);
    EXPECT_EQ(read.m_menus[0].m_items.m_items[1].m_sText, "Orphans");
    EXPECT_TRUE(read.m_menus[1].m_items.m_items.empty());
}

TEST(ComponentMenu, CorruptCountsAreRefused)
{
    // A count far beyond the data, and a negative one.
    for (const Bytes& bytes : {Concat({Int32(0), Int32(0x7FFFFFFF), Bytes{1}}), Concat({Int32(0), Int32(0xFFFFFFFF)})}) {
        CComponentMenuArray read;
        // One menu is put in beforehand so that the size check after the throw can show that a
        // refused count leaves the earlier contents in place.
        read.m_menus.resize(1);
        EXPECT_THROW(Loaded(bytes, read), CArchiveException);
        EXPECT_EQ(read.m_menus.size(), 1u);
    }
}

class KeyValueMapTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text)
    {
        // The name is the same on each call, so a second Write in one test replaces the first
        // file.
        const std::string path = (m_folder / "keys.csv").string();
        writeFile(path, text);
        return path;
    }

    TempDir m_folder;
};

TEST_F(KeyValueMapTest, ReadsPairsAndStopsAtARepeatedKey)
{
    CKeyValueMap map;
    // Keys are compared without regard to case, so "home" repeats "Home". Load then returns false
    // and stops: the first pair stays and "Other" is not reached.
    EXPECT_FALSE(map.Load(Write("Home,first\r\nhome,second\r\nOther,third\r\n")));
    std::string value;
    EXPECT_TRUE(map.Lookup("HOME", value));
    EXPECT_EQ(value, "first");
    EXPECT_FALSE(map.Lookup("other", value));
    // A failed lookup empties the value instead of leaving the "first" found before.
    EXPECT_EQ(value, "");
    EXPECT_EQ(map.Size(), 1u);

    // Only the first comma splits a line, so "b" gets "2,with comma". The line without a comma
    // adds no key, and the 250-character key and value are each cut to 199.
    CKeyValueMap full(Write("b,2,with comma\nA,1\nno comma here\n" + std::string(250, 'k') + "," +
                            std::string(250, 'v') + "\n"));
    std::vector<std::string> keys = {"before"};
    full.Keys(keys);
    // Keys appends to what the vector already holds, and gives the keys in lower case and sorted:
    // "A" follows "b" in the file but comes out first, as "a".
    EXPECT_EQ(keys, (std::vector<std::string>{"before", "a", "b", std::string(199, 'k')}));
    EXPECT_TRUE(full.Lookup("B", value));
    EXPECT_EQ(value, "2,with comma");
    EXPECT_TRUE(full.Lookup(std::string(199, 'K'), value));
    EXPECT_EQ(value, std::string(199, 'v'));

    EXPECT_TRUE(full.Insert("New", "n"));
    EXPECT_FALSE(full.Insert("NEW", "m"));
    EXPECT_FALSE(full.Load((m_folder / "missing.csv").string()));
    // A load that fails to open its file still drops the old pairs and takes over the new file
    // name.
    EXPECT_EQ(full.Size(), 0u);
    EXPECT_EQ(full.FileName(), (m_folder / "missing.csv").string());
}

TEST(LowMemoryCheck, FlagFollowsTheThresholdsAndTheHostHearsOfAShortage)
{
    constexpr std::uint64_t MB = 1024 * 1024;
    auto window = std::make_shared<platform::ipc::MessageTarget>(7);
    SetLowMemoryHostWindow(window);

    // The flag has two thresholds, so the same 60 MB gives two answers. It stays clear on the way
    // down from 80, is set at 40, remains set at 60 and at exactly 70, and clears one byte above
    // 70.
    EXPECT_TRUE(CheckLowMemory(80 * MB));
    EXPECT_FALSE(IsLowMemory());
    EXPECT_TRUE(CheckLowMemory(60 * MB));
    EXPECT_FALSE(IsLowMemory());
    EXPECT_TRUE(CheckLowMemory(40 * MB));
    EXPECT_TRUE(IsLowMemory());
    EXPECT_TRUE(CheckLowMemory(60 * MB));
    EXPECT_TRUE(IsLowMemory());
    EXPECT_TRUE(CheckLowMemory(70 * MB));
    EXPECT_TRUE(IsLowMemory());
    EXPECT_TRUE(CheckLowMemory(70 * MB + 1));
    EXPECT_FALSE(IsLowMemory());
    EXPECT_EQ(window->size(), 0u);

    // Below 2 MB outside the NT family: the host's window hears of it.
    ASSERT_EQ(IsWindowsNT(), 0);
    // At 1 MB the call itself returns false and the flag stays clear, unlike at 40 MB, where the
    // call succeeds and sets it.
    EXPECT_FALSE(CheckLowMemory(MB));
    platform::ipc::PostedMessage message;
    // This peek also takes the message off the queue; the check for an empty queue further down
    // depends on that.
    ASSERT_TRUE(window->peek(message));
    EXPECT_EQ(message, (platform::ipc::PostedMessage{1177, 0, 0, {}}));
    EXPECT_FALSE(IsLowMemory());

    // Without a host window the shortage is still returned as false, but nothing is posted to the
    // window used before.
    SetLowMemoryHostWindow({});
    EXPECT_FALSE(CheckLowMemory(MB));
    EXPECT_EQ(window->size(), 0u);

    // This comes last because the assertion above needs IsWindowsNT() to be 0 still. After the
    // detection the same 1 MB is no longer reported as a shortage.
    DetectWindowsNT();
    EXPECT_TRUE(CheckLowMemory(MB));
    EXPECT_TRUE(CheckLowMemory());
}

TEST(ShortcutResolution, LinksAndLinkFilesLeadToTheirTargets)
{
    TempDir folder;
    // The temporary folder may itself lie behind a symbolic link. Without the canonical form the
    // expected paths could differ from the resolved ones.
    const fs::path root = fs::canonical(folder.path());
    fs::create_directory(root / "site dir");
    writeFile(root / "site dir" / "page.htm", "x");
    fs::create_symlink(root / "site dir" / "page.htm", root / "direct");
    // A relative target counts from the folder of the link, so this one reaches the page in two
    // steps, through "direct".
    fs::create_symlink("direct", root / "chained");
    fs::create_symlink(root / "gone", root / "dangling");
    // Returns the path it wrote, so that the table below can create each link file within its own
    // row.
    const auto linkFile = [&](const std::string& name, const std::string& text) {
        writeFile(root / name, text);
        return (root / name).string();
    };

    struct Case {
        std::string shortcut;
        bool resolved;
        std::string target;
    };
    const std::string page = (root / "site dir" / "page.htm").string();
    const Case cases[] = {
        {(root / "direct").string(), true, page},
        {(root / "chained").string(), true, page},
        {(root / "dangling").string(), false, ""},
        {linkFile("page.desktop", "[Desktop Entry]\nType=Link\nName=Page\nURL=file://" + root.string() +
                                      "/site%20dir/page.htm\n"),
         true, page},
        {linkFile("share.desktop", "[Desktop Entry]\r\nType=Link\r\nURL=smb://server/share/a.htm\r\n"), true,
         "smb://server/share/a.htm"},
        {linkFile("app.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n"), false, ""},
        {linkFile("missing.desktop", "[Desktop Entry]\nType=Link\nURL=file:///no/such/file\n"), false, ""},
        {page, false, ""},
        {(root / "none").string(), false, ""},
    };
    for (const Case& c : cases) {
        // The preset text shows whether a failed call left the target alone.
        std::string target = "unchanged";
        EXPECT_EQ(ResolveShortcut(0, c.shortcut, target), c.resolved) << c.shortcut;
        EXPECT_EQ(target, c.resolved ? c.target : "unchanged") << c.shortcut;
    }
}

TEST(NetworkPasswordPrompt, StartsWithTheProductInItsMessageAndTheFocusOnTheUserName)
{
    CNetworkPasswordPrompt prompt;
    EXPECT_EQ(prompt.Message(), "");
    EXPECT_EQ(prompt.m_sUserName, "");
    EXPECT_EQ(prompt.m_sPassword, "");
    // The message is empty until OnInitDialog has run; the returned control is the one that takes
    // the focus.
    EXPECT_EQ(prompt.OnInitDialog(), CNetworkPasswordPrompt::kUserNameControl);
    EXPECT_EQ(prompt.Message(), "VARLO Tessarine needs a user name and password to reach this network server.");
}

}  // namespace
