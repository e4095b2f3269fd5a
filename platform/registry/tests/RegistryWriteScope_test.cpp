#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "registry/Registry.h"
#include "registry/WriteScope.h"

#include <atomic>
#include <string>
#include <thread>

using namespace platform::registry;

namespace {

// Replaces the key "Software\Scope" by one holding the values A and B, as a save does.
void replaceKey(const std::string& a, const std::string& b)
{
    const Status deleted = Key::deleteTree(Root::CurrentUser, "Software\\Scope");
    ASSERT_TRUE(deleted == Status::Ok || deleted == Status::NotFound) << statusText(deleted);
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(Root::CurrentUser, "Software\\Scope", Access::ReadWrite, key), Status::Ok);
    ASSERT_EQ(key->writeString("A", a), Status::Ok);
    ASSERT_EQ(key->writeString("B", b), Status::Ok);
}

std::string read(const std::string& name)
{
    std::unique_ptr<Key> key;
    std::string text = "<no key>";
    if (Key::open(Root::CurrentUser, "Software\\Scope", Access::Read, key) == Status::Ok &&
        key->readString(name, text) != Status::Ok)
        text = "<no value>";
    return text;
}

}  // namespace

TEST(RegistryWriteScope, ChangesLandAtCommitOrNotAtAll)
{
    testsupport::IsolatedEnvironment env;
    {
        WriteScope scope(Root::CurrentUser);
        ASSERT_EQ(scope.status(), Status::Ok);
        replaceKey("old a", "old b");
        EXPECT_EQ(scope.commit(), Status::Ok);
    }
    EXPECT_EQ(read("A"), "old a");
    {
        // Ending without commit throws away the deletion and both writes.
        WriteScope scope(Root::CurrentUser);
        ASSERT_EQ(scope.status(), Status::Ok);
        replaceKey("new a", "new b");
        EXPECT_EQ(read("A"), "new a");  // this thread sees its own changes
    }
    EXPECT_EQ(read("A"), "old a");
    EXPECT_EQ(read("B"), "old b");
    // A second commit and a scope in a scope are refused without harm.
    WriteScope scope(Root::CurrentUser);
    ASSERT_EQ(scope.status(), Status::Ok);
    EXPECT_EQ(WriteScope(Root::CurrentUser).status(), Status::Failed);
    EXPECT_EQ(scope.commit(), Status::Ok);
    EXPECT_EQ(scope.commit(), Status::Failed);
}

TEST(RegistryWriteScope, AnotherThreadSeesTheWholeChangeOnly)
{
    testsupport::IsolatedEnvironment env;
    replaceKey("old a", "old b");
    std::atomic<bool> inside{false};
    std::string seenA, seenB;
    std::thread reader;
    {
        WriteScope scope(Root::CurrentUser);
        ASSERT_EQ(scope.status(), Status::Ok);
        replaceKey("new a", "new b");
        // The reader waits for the store until the scope ends, then sees both new values.
        reader = std::thread([&] {
            inside = true;
            seenA = read("A");
            seenB = read("B");
        });
        while (!inside)
            std::this_thread::yield();
        EXPECT_EQ(scope.commit(), Status::Ok);
    }
    reader.join();
    EXPECT_EQ(seenA, "new a");
    EXPECT_EQ(seenB, "new b");
}

TEST(RegistryWriteScope, ReadOnlyStoreRefusesTheScope)
{
    testsupport::IsolatedEnvironment env;
    replaceKey("a", "b");
    testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");
    WriteScope scope(Root::CurrentUser);
    EXPECT_EQ(scope.status(), Status::AccessDenied);
    EXPECT_EQ(scope.commit(), Status::AccessDenied);
    EXPECT_EQ(read("A"), "a");
}
