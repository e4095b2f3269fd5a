/*
 * Checks which status a refused operation gives and that it changes nothing. The cases are a
 * filled store made read-only through the environment, a read-only store whose file was never
 * created, and a key opened for reading while its store is writable. Keys that already exist must
 * stay reachable wherever the requested access permits.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <filesystem>

using namespace platform::registry;

TEST(RegistryAccess, AReadOnlyStoreOpensExistingKeysForReadingOnly)
{
    testsupport::IsolatedEnvironment env;
    {
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::LocalMachine, "Software\\Varlo\\Runtime", Access::ReadWrite, key), Status::Ok);
        ASSERT_EQ(key->writeDword("Log", 3), Status::Ok);
    }
    // Set after the key is stored, since nothing could be created once it is in force.
    testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");
    const Root root = Root::LocalMachine;
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::create(root, "Software\\Varlo\\Runtime", Access::ReadWrite, key), Status::AccessDenied);
    EXPECT_EQ(Key::open(root, "Software\\Varlo\\Runtime", Access::ReadWrite, key), Status::AccessDenied);
    // Read access does not help here: making the missing key would itself be a write. Merely
    // opening it reports NotFound instead.
    EXPECT_EQ(Key::create(root, "Software\\Varlo\\Missing", Access::Read, key), Status::AccessDenied);
    EXPECT_EQ(Key::open(root, "Software\\Varlo\\Missing", Access::Read, key), Status::NotFound);
    EXPECT_EQ(Key::deleteTree(root, "Software\\Varlo"), Status::AccessDenied);

    // Create works as an open when the key exists and only reading is asked for; the lower-case
    // path shows that names match regardless of case.
    ASSERT_EQ(Key::create(root, "software\\varlo\\runtime", Access::Read, key), Status::Ok);
    EXPECT_EQ(key->access(), Access::Read);
    std::uint32_t log = 0;
    EXPECT_EQ(key->readDword("Log", log), Status::Ok);
    EXPECT_EQ(log, 3u);

    std::unique_ptr<Key> parent;
    ASSERT_EQ(Key::open(root, "Software\\Varlo", Access::Read, parent), Status::Ok);
    std::unique_ptr<Key> child;
    EXPECT_EQ(key->writeDword("Log", 4), Status::AccessDenied);
    EXPECT_EQ(key->deleteValue("Log"), Status::AccessDenied);
    EXPECT_EQ(parent->createSubKey("New", Access::Read, child), Status::AccessDenied);
    // The key exists, but ReadWrite is denied in a read-only store; the same call with Read
    // succeeds below.
    EXPECT_EQ(parent->createSubKey("Runtime", Access::ReadWrite, child), Status::AccessDenied);
    EXPECT_EQ(parent->openSubKey("Runtime", Access::ReadWrite, child), Status::AccessDenied);
    EXPECT_EQ(parent->deleteSubKeyTree("Runtime"), Status::AccessDenied);
    EXPECT_EQ(parent->createSubKey("Runtime", Access::Read, child), Status::Ok);
    // Reads the value again to show that the refused write and deletions left it at 3.
    EXPECT_EQ(key->readDword("Log", log), Status::Ok);
    EXPECT_EQ(log, 3u);
}

TEST(RegistryAccess, AReadOnlyStoreThatDoesNotExistYetStaysAbsent)
{
    testsupport::IsolatedEnvironment env;
    testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software", Access::Read, key), Status::NotFound);
    EXPECT_EQ(Key::create(Root::CurrentUser, "Software", Access::Read, key), Status::AccessDenied);
    EXPECT_EQ(Key::create(Root::CurrentUser, "Software", Access::ReadWrite, key), Status::AccessDenied);
    // There is no tree to delete, so this is NotFound, whereas the existing tree in the test above
    // gave AccessDenied.
    EXPECT_EQ(Key::deleteTree(Root::CurrentUser, "Software"), Status::NotFound);
    // None of the refused calls may create the database file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(storeFile(Root::CurrentUser)));
}

TEST(RegistryAccess, AKeyOpenedForReadingRefusesChangesInAWritableStore)
{
    testsupport::IsolatedEnvironment env;
    std::unique_ptr<Key> writer;
    ASSERT_EQ(Key::create(Root::CurrentUser, "Software\\Existing", Access::ReadWrite, writer), Status::Ok);
    std::unique_ptr<Key> reader;
    ASSERT_EQ(Key::open(Root::CurrentUser, "Software", Access::Read, reader), Status::Ok);
    std::unique_ptr<Key> child;
    EXPECT_EQ(reader->writeString("v", "x"), Status::AccessDenied);
    // The store is writable, but New is missing and the parent is held for reading, so it may not
    // be created.
    EXPECT_EQ(reader->createSubKey("New", Access::ReadWrite, child), Status::AccessDenied);
    EXPECT_EQ(reader->deleteSubKeyTree("Existing"), Status::AccessDenied);
    // Reaching an existing key for writing is a matter of the store, not of the parent.
    ASSERT_EQ(reader->createSubKey("Existing", Access::ReadWrite, child), Status::Ok);
    EXPECT_EQ(child->writeString("v", "x"), Status::Ok);
    // One name proves two things: New was not created and Existing survived the refused deletion.
    EXPECT_EQ(reader->subKeyNames(), std::vector<std::string>{"Existing"});
}
