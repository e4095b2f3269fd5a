/*
 * Checks how keys are named, found, listed and deleted, and in which file each root keeps them.
 * Each test works in an IsolatedEnvironment of its own, makes keys through createKey and then
 * looks at them again by another way: a different spelling, a path relative to an open key, or a
 * fresh open from the root. Two tests go below the public interface, one counting the rows left in
 * the store file after a deletion, the other reading the permissions of the folders made for it.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace platform::registry;

namespace {

// Uses EXPECT_EQ because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. A failure is recorded with the path, and the test carries on.
std::unique_ptr<Key> createKey(const std::string& path, Root root = Root::CurrentUser)
{
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::create(root, path, Access::ReadWrite, key), Status::Ok) << path;
    return key;
}

// The key opened here is closed again on return, so asking for the status leaves no handle behind
// that could influence a later deletion.
Status openStatus(const std::string& path, Root root = Root::CurrentUser)
{
    std::unique_ptr<Key> key;
    return Key::open(root, path, Access::Read, key);
}

// Reads the store file through a connection of its own, past the registry code, so rows that the
// registry would no longer show are counted too. The table name is joined into the SQL because
// SQLite cannot bind a name as a parameter; callers pass fixed names.
std::int64_t countRows(const std::string& file, const char* table)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const std::int64_t count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

}  // namespace

TEST(RegistryKeys, NamesCompareWithoutCaseAndKeepTheCaseTheyWereCreatedWith)
{
    testsupport::IsolatedEnvironment env;
    createKey("Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings");
    // Creating again under another spelling reaches the same keys.
    auto again = createKey("SOFTWARE\\varlo software inc.\\Varlo Tessarine\\6.0\\SETTINGS\\New");
    // path() answers with the spelling used in this call, while the listings below show the
    // spelling of the first creation.
    EXPECT_EQ(again->path(), "SOFTWARE\\varlo software inc.\\Varlo Tessarine\\6.0\\SETTINGS\\New");

    for (const char* spelling : {"software\\VARLO SOFTWARE INC.\\varlo tessarine\\6.0\\settings",
                                 "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings\\new"})
        EXPECT_EQ(openStatus(spelling), Status::Ok) << spelling;

    std::unique_ptr<Key> software;
    ASSERT_EQ(Key::open(Root::CurrentUser, "software", Access::Read, software), Status::Ok);
    // A single entry shows that the second spelling did not add a sibling key.
    EXPECT_EQ(software->subKeyNames(), std::vector<std::string>{"Varlo Software Inc."});
    std::unique_ptr<Key> settings;
    ASSERT_EQ(software->openSubKey("varlo software inc.\\varlo tessarine\\6.0\\settings", Access::Read, settings),
              Status::Ok);
    EXPECT_EQ(settings->subKeyNames(), std::vector<std::string>{"New"});
}

TEST(RegistryKeys, SlashesAndColonsAreOrdinaryCharactersOfANameWhileBackslashesSeparate)
{
    testsupport::IsolatedEnvironment env;
    // The last two belong together: if a slash separated, "a/b" would become b below "a", and the
    // check for no subkeys would fail on "a".
    const std::vector<std::string> sites = {
        "http://www.example.com:8080/", "https://example.com/a/b?x=1", "file:///tmp/site", "C:", "a/b", "a",
    };
    auto parent = createKey("Software\\Sites");
    for (const auto& site : sites) {
        std::unique_ptr<Key> key;
        ASSERT_EQ(parent->createSubKey(site, Access::ReadWrite, key), Status::Ok) << site;
        EXPECT_EQ(key->path(), "Software\\Sites\\" + site);
        EXPECT_EQ(key->writeString("Name", site), Status::Ok);
    }
    EXPECT_EQ(parent->subKeyNames().size(), sites.size());
    for (const auto& site : sites) {
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::open(Root::CurrentUser, "software\\sites\\" + site, Access::Read, key), Status::Ok) << site;
        std::string name;
        EXPECT_EQ(key->readString("name", name), Status::Ok);
        EXPECT_EQ(name, site);
        EXPECT_TRUE(key->subKeyNames().empty()) << site;
    }
    // Would be found if the first site had been split at its slashes.
    EXPECT_EQ(openStatus("Software\\Sites\\http:"), Status::NotFound);
    // A backslash still separates: "a\b" is b below a, not a site named "a\b".
    createKey("Software\\Sites\\a\\b");
    std::unique_ptr<Key> a;
    ASSERT_EQ(parent->openSubKey("a", Access::Read, a), Status::Ok);
    EXPECT_EQ(a->subKeyNames(), std::vector<std::string>{"b"});
}

TEST(RegistryKeys, MalformedPathsAreRefusedAndOneTrailingBackslashIsAllowed)
{
    testsupport::IsolatedEnvironment env;
    auto parent = createKey("Software\\Valid");
    // A backslash at the front or two in a row leave a part of the path without a name. The same
    // refusal is expected from all five entry points, both from the root and relative to an open
    // key.
    for (const char* bad : {"", "\\", "\\Software", "Software\\\\Valid", "Software\\Valid\\\\"}) {
        std::unique_ptr<Key> key;
        EXPECT_EQ(Key::open(Root::CurrentUser, bad, Access::Read, key), Status::InvalidArgument) << bad;
        EXPECT_EQ(Key::create(Root::CurrentUser, bad, Access::ReadWrite, key), Status::InvalidArgument) << bad;
        EXPECT_EQ(Key::deleteTree(Root::CurrentUser, bad), Status::InvalidArgument) << bad;
        EXPECT_EQ(parent->createSubKey(bad, Access::ReadWrite, key), Status::InvalidArgument) << bad;
        EXPECT_EQ(parent->deleteSubKeyTree(bad), Status::InvalidArgument) << bad;
        // None of the refused calls may hand out a key; the pointer is new in each round, so an
        // earlier path cannot hide a failure.
        EXPECT_EQ(key, nullptr);
    }
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::open(Root::CurrentUser, "Software\\Valid\\", Access::Read, key), Status::Ok);
    // The trailing backslash is dropped from the path that the key reports.
    EXPECT_EQ(key->path(), "Software\\Valid");
    EXPECT_EQ(openStatus("Software\\Missing"), Status::NotFound);
}

TEST(RegistryKeys, SubKeysAreListedByNameWithoutRegardToCase)
{
    testsupport::IsolatedEnvironment env;
    auto parent = createKey("Order");
    for (const char* name : {"beta", "Zeta", "alpha2", "Delta", "Alpha", "gamma", "_under", "10", "9"}) {
        std::unique_ptr<Key> key;
        ASSERT_EQ(parent->createSubKey(name, Access::ReadWrite, key), Status::Ok);
    }
    // Names are compared character by character, not as numbers, so "10" precedes "9". The
    // underscore comes before the letters, which holds when they are compared in lower case: '_'
    // is 0x5F and 'a' 0x61, whereas 'A' is 0x41. "Alpha" precedes "alpha2" as the shorter of two
    // names with the same beginning.
    const std::vector<std::string> expected = {"10", "9", "_under", "Alpha", "alpha2", "beta", "Delta", "gamma", "Zeta"};
    EXPECT_EQ(parent->subKeyNames(), expected);
}

TEST(RegistryKeys, DeletingATreeRemovesEverythingBelowAndLeavesTheRest)
{
    testsupport::IsolatedEnvironment env;
    // Each value holds its own path, so a later read shows which key it came from. "Tree\A2"
    // begins with the text "Tree\A" without lying below it, which would expose a deletion that
    // matches by plain prefix.
    for (const char* path : {"Tree\\A\\B\\C", "Tree\\A\\D", "Tree\\A2"})
        ASSERT_EQ(createKey(path)->writeString("v", path), Status::Ok);
    ASSERT_EQ(createKey("Tree\\A")->writeDword("top", 1), Status::Ok);
    // Opened before the deletions and kept, to see further down what a handle does once its key is
    // gone.
    std::unique_ptr<Key> deep;
    ASSERT_EQ(Key::open(Root::CurrentUser, "Tree\\A\\B\\C", Access::ReadWrite, deep), Status::Ok);

    // Relative paths below an open key, in another spelling.
    auto tree = createKey("Tree");
    EXPECT_EQ(tree->deleteSubKeyTree("a\\b"), Status::Ok);
    EXPECT_EQ(openStatus("Tree\\A\\B"), Status::NotFound);
    EXPECT_EQ(openStatus("Tree\\A\\D"), Status::Ok);
    // The first deletion already took the key, and a repeated one reports that instead of
    // succeeding silently.
    EXPECT_EQ(tree->deleteSubKeyTree("A\\B"), Status::NotFound);

    EXPECT_EQ(Key::deleteTree(Root::CurrentUser, "TREE\\a"), Status::Ok);
    EXPECT_EQ(openStatus("Tree\\A"), Status::NotFound);
    EXPECT_EQ(tree->subKeyNames(), std::vector<std::string>{"A2"});
    std::string kept;
    std::unique_ptr<Key> sibling;
    ASSERT_EQ(tree->openSubKey("A2", Access::Read, sibling), Status::Ok);
    EXPECT_EQ(sibling->readString("v", kept), Status::Ok);
    EXPECT_EQ(kept, "Tree\\A2");

    // A key deleted while open answers NotFound from then on.
    Value value;
    std::unique_ptr<Key> child;
    // Reads, writes and the creation of a subkey must all fail: a write that succeeded here would
    // leave a value belonging to no key. valueNames has no status to return, so it answers with an
    // empty list.
    EXPECT_EQ(deep->queryValue("v", value), Status::NotFound);
    EXPECT_EQ(deep->writeString("v", "again"), Status::NotFound);
    EXPECT_EQ(deep->createSubKey("Child", Access::ReadWrite, child), Status::NotFound);
    EXPECT_TRUE(deep->valueNames().empty());

    // A key made again under the old name starts empty.
    auto remade = createKey("Tree\\A\\B\\C");
    EXPECT_TRUE(remade->valueNames().empty());
    EXPECT_EQ(Key::deleteTree(Root::CurrentUser, "Tree"), Status::Ok);
    EXPECT_EQ(Key::deleteTree(Root::CurrentUser, "Tree"), Status::NotFound);

    // Nothing of the deleted trees stays behind in the file.
    EXPECT_EQ(countRows(storeFile(Root::CurrentUser), "keys"), 1);
    EXPECT_EQ(countRows(storeFile(Root::CurrentUser), "vals"), 0);
}

TEST(RegistryKeys, EachRootHasItsOwnStoreInTheSettingsFolder)
{
    testsupport::IsolatedEnvironment env;
    const auto folder = env.root() / "settings";
    EXPECT_EQ(storeFile(Root::CurrentUser), (folder / "user.db").string());
    EXPECT_EQ(storeFile(Root::LocalMachine), (folder / "machine.db").string());

    ASSERT_EQ(createKey("Software\\Shared", Root::CurrentUser)->writeDword("Who", 1), Status::Ok);
    ASSERT_EQ(createKey("Software\\Shared", Root::LocalMachine)->writeDword("Who", 2), Status::Ok);
    // Both roots hold the same path and value name but different numbers, so a store shared by
    // mistake would return the number written last, 2, for both.
    for (const auto& [root, who] : {std::pair{Root::CurrentUser, 1u}, std::pair{Root::LocalMachine, 2u}}) {
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::open(root, "Software\\Shared", Access::Read, key), Status::Ok);
        std::uint32_t read = 0;
        EXPECT_EQ(key->readDword("Who", read), Status::Ok);
        EXPECT_EQ(read, who);
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "user.db"));
    EXPECT_TRUE(std::filesystem::exists(folder / "machine.db"));
}

TEST(RegistryKeys, WithoutASettingsFolderTheUserStoreLivesInAPrivateConfigFolder)
{
    testsupport::IsolatedEnvironment env;
    const auto config = env.root() / "config" / "nested";
    testsupport::ScopedEnv noFolder("VARLO_SETTINGS_DIR", "");
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
    EXPECT_EQ(storeFile(Root::CurrentUser), (config / "varlo" / "settings.db").string());
    // Only the path is compared for the machine's store; the test writes nothing there, since it
    // lies outside the isolated environment.
    EXPECT_EQ(storeFile(Root::LocalMachine), "/var/lib/varlo/machine.db");

    ASSERT_EQ(createKey("Software\\Here")->writeString("", "x"), Status::Ok);
    EXPECT_TRUE(std::filesystem::exists(config / "varlo" / "settings.db"));
    // The parent folder is checked as well as the store's own. The mask keeps the nine permission
    // bits and drops the file type that st_mode also carries; 0700 leaves access to the owner
    // alone.
    for (const auto& folder : {config, config / "varlo"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}
