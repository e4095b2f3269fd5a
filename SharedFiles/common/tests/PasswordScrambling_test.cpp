/*
 * Checks the XOR scrambling of passwords, its storage as binary registry values, and the choice of
 * the key. Encrypting and decrypting work in place on a buffer with an explicit length, because
 * scrambled bytes may be zero. The registry functions add storing and loading on top of this, and
 * loading sets the result to empty when it fails. The key comes from the machine settings, with a
 * built-in default.
 */
#include <gtest/gtest.h>

#include "PasswordScrambling.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <vector>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;
using platform::registry::ValueType;

namespace {

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. If creation fails,
// the caller may therefore get a null pointer.
std::unique_ptr<Key> profileKey()
{
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::create(Root::CurrentUser, "Software\\Varlo Software Inc.\\Test\\Settings\\Http", Access::ReadWrite, key),
              Status::Ok);
    return key;
}

}  // namespace

TEST(PasswordScrambling, RepeatingKeyXorRoundTrips)
{
    const std::string key(kPasswordScrambleKeyDefault);
    ASSERT_EQ(key.size(), 153u);
    // The last password has 404 bytes against a key of 153, so the key starts again at bytes 153
    // and 306.
    const std::string passwords[] = {"", "secret", std::string(20, 'p'), std::string(400, 'q') + "tail"};
    for (const auto& password : passwords) {
        std::vector<char> buffer(password.begin(), password.end());
        // Decrypting writes a zero at this place, and the comparison below reads the buffer as a C
        // string. The filler is not zero, so a missing terminator would show.
        buffer.push_back('!');  // room for the terminator
        ASSERT_TRUE(EncryptPassword(key, buffer.data(), password.size()));
        // Byte i uses key byte i modulo the key length.
        for (std::size_t i = 0; i < password.size(); ++i)
            ASSERT_EQ(buffer[i], static_cast<char>(password[i] ^ key[i % key.size()])) << i;
        ASSERT_TRUE(DecryptPassword(key, buffer.data(), password.size()));
        EXPECT_EQ(std::string(buffer.data()), password);
    }

    // Another key gives other bytes of the same length.
    std::string buffer = "secret";
    ASSERT_TRUE(EncryptPassword(key, buffer.data(), buffer.size()));
    // The terminator falls on index 6, the string's own closing zero, so the size stays 6.
    ASSERT_TRUE(DecryptPassword("another key", buffer.data(), 6));
    EXPECT_EQ(buffer.size(), 6u);
    EXPECT_NE(buffer, "secret");
}

TEST(PasswordScrambling, AnEmptyKeyIsRefused)
{
    testsupport::IsolatedEnvironment env;
    std::string buffer = "secret";
    EXPECT_FALSE(EncryptPassword("", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, "secret");
    // The "x" stands where decrypting would put the terminator.
    buffer += 'x';
    EXPECT_FALSE(DecryptPassword("", buffer.data(), 6));
    EXPECT_EQ(buffer, "secretx");  // not even a terminator written

    auto key = profileKey();
    EXPECT_FALSE(WriteScrambledRegValue("", "secret", *key, "Proxy Password"));
    platform::registry::Value value;
    // The refused write must leave no value behind, neither scrambled nor plain.
    EXPECT_EQ(key->queryValue("Proxy Password", value), Status::NotFound);

    // A password stored in clear is not taken as one.
    ASSERT_EQ(key->writeBinary("Old Password", "secret", 6), Status::Ok);
    std::string password = "stale";
    EXPECT_FALSE(ReadScrambledRegValue(password, "", *key, "Old Password"));
    EXPECT_EQ(password, "");
}

TEST(PasswordScrambling, ScrambledRegistryValuesRoundTrip)
{
    testsupport::IsolatedEnvironment env;
    auto key = profileKey();
    const std::string scrambleKey = PasswordScrambleKey();
    // The third password has a byte equal to the key byte at its position: it scrambles to a
    // zero byte, which the stored value keeps.
    const std::string passwords[] = {"secret", "", std::string("ab") + scrambleKey[2] + "cd", std::string(255, 'w')};
    // All four go under the same value name with lengths 6, 0, 5 and 255, so a shorter value must
    // fully replace a longer one.
    for (const auto& password : passwords) {
        ASSERT_TRUE(WriteScrambledRegValue(scrambleKey, password, *key, "FtpPassword"));
        platform::registry::Value stored;
        ASSERT_EQ(key->queryValue("FtpPassword", stored), Status::Ok);
        EXPECT_EQ(stored.type, ValueType::Binary);
        // The third password has key byte 2 at position 2, and equal bytes XOR to zero; a store
        // that stopped at a zero would keep 2 bytes instead of 5.
        ASSERT_EQ(stored.data.size(), password.size());
        // An empty password equals its scrambled form, so the inequality is checked for the others
        // only.
        if (!password.empty()) {
            EXPECT_NE(std::string(stored.data.begin(), stored.data.end()), password);
        }

        std::string read = "stale";
        EXPECT_TRUE(ReadScrambledRegValue(read, scrambleKey, *key, "FtpPassword"));
        EXPECT_EQ(read, password);
    }

    std::string read = "stale";
    EXPECT_FALSE(ReadScrambledRegValue(read, scrambleKey, *key, "Missing"));
    EXPECT_EQ(read, "");
    // Writing accepts 256 bytes but reading refuses them, while the 255 bytes above are read back.
    ASSERT_TRUE(WriteScrambledRegValue(scrambleKey, std::string(256, 'w'), *key, "TooLong"));
    read = "stale";
    EXPECT_FALSE(ReadScrambledRegValue(read, scrambleKey, *key, "TooLong"));
    EXPECT_EQ(read, "");
}

TEST(PasswordScrambling, TheKeyComesFromTheMachineSettings)
{
    testsupport::IsolatedEnvironment env;
    // With no setting stored the default applies. The later calls see each new value, so the
    // setting must be read again and not kept from the first call.
    EXPECT_EQ(PasswordScrambleKey(), kPasswordScrambleKeyDefault);

    std::unique_ptr<Key> settings;
    ASSERT_EQ(Key::create(Root::LocalMachine, kPasswordScrambleSettingsKey, Access::ReadWrite, settings), Status::Ok);
    ASSERT_EQ(settings->writeString(kPasswordScrambleValueName, ""), Status::Ok);
    EXPECT_EQ(PasswordScrambleKey(), kPasswordScrambleKeyDefault);  // an empty setting is no key

    ASSERT_EQ(settings->writeString(kPasswordScrambleValueName, "site key"), Status::Ok);
    EXPECT_EQ(PasswordScrambleKey(), "site key");

    // The same value in the user's store does not count.
    std::unique_ptr<Key> user;
    ASSERT_EQ(Key::create(Root::CurrentUser, kPasswordScrambleSettingsKey, Access::ReadWrite, user), Status::Ok);
    // Written last and with a different text, so the check below would notice if this store were
    // consulted first.
    ASSERT_EQ(user->writeString(kPasswordScrambleValueName, "user key"), Status::Ok);
    EXPECT_EQ(PasswordScrambleKey(), "site key");
}
