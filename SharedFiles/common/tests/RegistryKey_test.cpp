/*
 * Checks CRegistryKey, which opens its key when needed and reads text and numbers into memory the
 * caller owns. The tests that read values first store them through the lower-level Key interface,
 * then fetch them through the holder. A failed read must return false and leave the caller's
 * buffer or number as it was. The last test covers a store that cannot be written, where the
 * holder settles for read access.
 */
#include <gtest/gtest.h>

#include "RegistryKey.h"
#include "TestEnvironment.h"

#include <cstring>
#include <string>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;
using platform::registry::ValueType;

namespace {

constexpr const char* kRuntimeKey = "Software\\Varlo Software Inc.\\crandle\\runtime";

// Creates the key, or opens it if it exists, for a test to fill. It uses EXPECT because a gtest
// ASSERT cannot stand in a function that returns a value.
std::unique_ptr<Key> machineKey(const std::string& path)
{
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::create(Root::LocalMachine, path, Access::ReadWrite, key), Status::Ok);
    return key;
}

}  // namespace

TEST(RegistryKey, CreateMakesTheKeyWhenMissingAndKeepsItOpen)
{
    testsupport::IsolatedEnvironment env;
    // Without the fourth argument the constructor only remembers what to open; passing true, as
    // further down, opens the key at once.
    CRegistryKey holder(kRuntimeKey, Access::ReadWrite, Root::LocalMachine);
    EXPECT_FALSE(holder.IsOpen());
    ASSERT_TRUE(holder.Create());
    ASSERT_TRUE(holder.IsOpen());
    EXPECT_EQ(holder.key()->path(), kRuntimeKey);
    EXPECT_EQ(holder.access(), Access::ReadWrite);
    ASSERT_EQ(holder.key()->writeDword("Log", 1), Status::Ok);

    // The key now exists in the machine's store; a second Create with a key open answers at once.
    std::unique_ptr<Key> check;
    EXPECT_EQ(Key::open(Root::LocalMachine, kRuntimeKey, Access::Read, check), Status::Ok);
    Key* open = holder.key();
    EXPECT_TRUE(holder.Create());
    // The same pointer proves that the open key was kept and not replaced by a new one.
    EXPECT_EQ(holder.key(), open);
    holder.Close();
    EXPECT_FALSE(holder.IsOpen());

    CRegistryKey openNow(kRuntimeKey, Access::ReadWrite, Root::LocalMachine, true);
    EXPECT_TRUE(openNow.IsOpen());
}

TEST(RegistryKey, QueryStringReadsTextValuesThatFitTheBuffer)
{
    testsupport::IsolatedEnvironment env;
    auto key = machineKey(kRuntimeKey);
    ASSERT_EQ(key->writeString("Window", "CVR Logger"), Status::Ok);
    ASSERT_EQ(key->writeString("Path", "$HOME/log", ValueType::ExpandString), Status::Ok);
    ASSERT_EQ(key->writeMultiString("List", {"ab", "c"}), Status::Ok);
    // Written as three raw bytes, so no terminator is stored, unlike with writeString.
    ASSERT_EQ(key->setValue("Bare", ValueType::String, "abc", 3), Status::Ok);
    ASSERT_EQ(key->writeString("", "default"), Status::Ok);
    ASSERT_EQ(key->writeDword("Log", 1), Status::Ok);
    // The bytes look like terminated text, so only the Binary type can be the reason for refusing
    // them.
    ASSERT_EQ(key->writeBinary("Blob", "text", 5), Status::Ok);

    struct Case {
        const char* name;
        std::uint32_t size;
        bool ok;
        std::string expected;  // the buffer's bytes up to the size read
    };
    // A size must hold the text and its terminator: "CVR Logger" has 10 characters, so 11 fits and
    // 10 fails. The list needs 6 bytes: "ab" and "c" with a NUL each, plus a closing NUL. A null
    // name reads the default value, and names match whatever their case.
    const Case cases[] = {
        {"Window", 11, true, std::string("CVR Logger\0", 11)},
        {"window", 64, true, std::string("CVR Logger\0", 11)},
        {"Window", 10, false, ""},  // the terminator does not fit
        {"Path", 10, true, std::string("$HOME/log\0", 10)},
        {"List", 6, true, std::string("ab\0c\0\0", 6)},
        {"List", 5, false, ""},
        {"Bare", 4, true, std::string("abc\0", 4)},  // stored without terminator: one is added
        {"Bare", 3, false, ""},
        {nullptr, 8, true, std::string("default\0", 8)},
        {"Log", 64, false, ""},
        {"Blob", 64, false, ""},
        {"Missing", 64, false, ""},
    };
    CRegistryKey holder(kRuntimeKey, Access::ReadWrite, Root::LocalMachine);
    for (const auto& c : cases) {
        const std::string label = std::string(c.name ? c.name : "(default)") + "/" + std::to_string(c.size);
        // The buffer has exactly the size passed and is filled with '#', so a changed byte after a
        // failed read is noticed.
        std::string buffer(c.size, '#');
        EXPECT_EQ(holder.QueryString(c.name, buffer.data(), c.size), c.ok) << label;
        if (c.ok)
            EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected) << label;
        else
            EXPECT_EQ(buffer, std::string(c.size, '#')) << label << ": a failed read leaves the buffer alone";
    }
    // Create was never called here: the first query opened the key, and the failed queries did not
    // close it.
    EXPECT_TRUE(holder.IsOpen());
}

TEST(RegistryKey, ReadDwordWantsAFourByteDword)
{
    testsupport::IsolatedEnvironment env;
    auto key = machineKey(kRuntimeKey);
    ASSERT_EQ(key->writeDword("Threshold", 0x01020304u), Status::Ok);
    ASSERT_EQ(key->writeString("Text", "1234"), Status::Ok);
    // Short has the right type but only two bytes, while Binary below has four bytes but the wrong
    // type; both must be refused.
    ASSERT_EQ(key->setValue("Short", ValueType::Dword, "\x01\x02", 2), Status::Ok);
    ASSERT_EQ(key->writeBinary("Binary", "\x01\x02\x03\x04", 4), Status::Ok);

    CRegistryKey holder(kRuntimeKey, Access::ReadWrite, Root::LocalMachine);
    std::uint32_t value = 0;
    EXPECT_TRUE(holder.ReadDword("threshold", value));
    EXPECT_EQ(value, 0x01020304u);
    for (const char* name : {"Text", "Short", "Binary", "Missing"}) {
        // Reset for each name, so that a value changed by a failed read cannot go unnoticed.
        value = 77;
        EXPECT_FALSE(holder.ReadDword(name, value)) << name;
        EXPECT_EQ(value, 77u) << name;
    }
}

TEST(RegistryKey, FallsBackToReadAccessWhenTheStoreCannotBeWritten)
{
    testsupport::IsolatedEnvironment env;
    ASSERT_EQ(machineKey(kRuntimeKey)->writeString("Window", "title"), Status::Ok);
    // Set only after the value has been stored, since the seeding needs a writable store.
    testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");

    CRegistryKey holder(kRuntimeKey, Access::ReadWrite, Root::LocalMachine);
    char buffer[16] = {};
    EXPECT_TRUE(holder.QueryString("Window", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "title");
    // The holder reports the access it really got, not the read-write access it was asked for.
    EXPECT_EQ(holder.access(), Access::Read);
    EXPECT_EQ(holder.key()->access(), Access::Read);

    // A key that does not exist cannot be made: no key, and no failure beyond false.
    CRegistryKey missing("Software\\Varlo Software Inc.\\absent\\runtime", Access::ReadWrite, Root::LocalMachine,
                         true);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Create());
    EXPECT_EQ(missing.key(), nullptr);
    // The access drops to read even though no key could be opened.
    EXPECT_EQ(missing.access(), Access::Read);
    std::uint32_t value = 0;
    EXPECT_FALSE(missing.ReadDword("Log", value));
}
