/*
 * Tests password encryption to hex digits and back, with key material taken from the built-in
 * default, a machine setting or the constructor. SetParameterKey has to succeed before
 * EncryptToHex or DecryptFromHex can work, and the setting must be written before that call to
 * have an effect. Failed calls are expected to return false and leave the caller's text as it was.
 * The last test drives the lower steps directly: provider, hash, session key and release.
 */
#include <gtest/gtest.h>

#include "CryptoHelper.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <memory>
#include <string>
#include <vector>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;
using platform::registry::ValueType;

namespace {

class CryptoHelperTest : public ::testing::Test {
protected:
    // The ASSERT macros return only from this helper, so a test goes on after a failed write,
    // though it is marked as failed. They also require the void return type.
    void writeKeySetting(ValueType type, const std::vector<std::uint8_t>& bytes)
    {
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::LocalMachine, CCryptoHelper::kSettingsKey, Access::ReadWrite, key), Status::Ok);
        ASSERT_EQ(key->setValue(CCryptoHelper::kParameterKeyValue, type, bytes.data(), bytes.size()), Status::Ok);
    }

    // Uses a new helper object for each call, so the key setting is read again. EXPECT is used
    // because ASSERT can't return from a function that has a result.
    static std::string encrypt(const std::string& password)
    {
        CCryptoHelper crypto;
        EXPECT_TRUE(crypto.SetParameterKey());
        std::string hex;
        EXPECT_TRUE(crypto.EncryptToHex(password, hex));
        return hex;
    }

    // A member of the fixture, so each test gets its own, built before the body runs and destroyed
    // after it.
    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

// Expected texts were computed outside this code (a reference MD5 and RC4) from the default
// key material, hashed with MD5, its first 5 bytes followed by 11 zero bytes as RC4 key.
TEST_F(CryptoHelperTest, DefaultKeyGivesTheKnownHexFormAndDecryptsBack)
{
    struct Case {
        std::string password;
        std::string hex;
    };
    // Each byte gives two digits, so the ten UTF-8 bytes of the second password give twenty. The
    // cipher XORs the text with a key stream whose first byte here is 0x0C: 'x' is 0x78 and
    // becomes 74, 's' is 0x73 and becomes 7F.
    const Case cases[] = {
        {"secret", "7FF89AEA2BA4"},
        {"p@ss w\xC3\xB6rd", "7CDD8AEB6EA73FC9ED32"},
        {"x", "74"},
        {"ftp&<pw>", "6AE989BE72A08B41"},
    };
    for (const Case& c : cases) {
        CCryptoHelper crypto;
        ASSERT_TRUE(crypto.SetParameterKey());
        std::string hex;
        ASSERT_TRUE(crypto.EncryptToHex(c.password, hex));
        EXPECT_EQ(hex, c.hex) << c.password;
        // The key stream restarts for every password: the same text gives the same digits.
        std::string again;
        ASSERT_TRUE(crypto.EncryptToHex(c.password, again));
        EXPECT_EQ(again, hex);

        std::string plain;
        ASSERT_TRUE(crypto.DecryptFromHex(hex, plain));
        EXPECT_EQ(plain, c.password);
        // Decryption has to accept the digits in lower case as well, although encryption writes
        // capitals.
        std::string lower;
        for (char ch : hex)
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
        // Emptied so that the result of the first decryption can't satisfy the second comparison.
        plain.clear();
        ASSERT_TRUE(crypto.DecryptFromHex(lower, plain));
        EXPECT_EQ(plain, c.password);
    }
}

TEST_F(CryptoHelperTest, KeyMaterialComesFromTheMachineSetting)
{
    std::vector<std::uint8_t> material(CCryptoHelper::kParameterKeySize);
    for (std::size_t n = 0; n < material.size(); ++n)
        material[n] = static_cast<std::uint8_t>(n);
    writeKeySetting(ValueType::Binary, material);

    EXPECT_EQ(encrypt("secret"), "3F80B04F5FD8");
    // A text written under the default key does not give the password back.
    CCryptoHelper crypto;
    ASSERT_TRUE(crypto.SetParameterKey());
    std::string plain;
    // Returns true even with the wrong key, because a stream cipher has no check value. Only the
    // text differs: the new stream starts with 0x4C, so 7F gives '3' where 's' was.
    ASSERT_TRUE(crypto.DecryptFromHex("7FF89AEA2BA4", plain));
    EXPECT_NE(plain, "secret");
}

TEST_F(CryptoHelperTest, UnusableKeySettingFailsEveryTransformationCleanly)
{
    struct Case {
        const char* what;
        ValueType type;
        std::vector<std::uint8_t> bytes;
    };
    // The lengths 30 and 32 lie on either side of the accepted size, so neither a shorter nor a
    // longer setting may be padded or cut to fit.
    const Case cases[] = {
        {"too short", ValueType::Binary, std::vector<std::uint8_t>(30, 7)},
        {"too long", ValueType::Binary, std::vector<std::uint8_t>(32, 7)},
        {"empty", ValueType::Binary, {}},
        {"not binary", ValueType::String, {'k', 'e', 'y', 0}},
    };
    for (const Case& c : cases) {
        writeKeySetting(c.type, c.bytes);
        CCryptoHelper crypto;
        EXPECT_FALSE(crypto.SetParameterKey()) << c.what;
        std::string hex = "unchanged";
        EXPECT_FALSE(crypto.EncryptToHex("secret", hex)) << c.what;
        EXPECT_EQ(hex, "unchanged");
        std::string plain = "unchanged";
        EXPECT_FALSE(crypto.DecryptFromHex("7FF89AEA2BA4", plain)) << c.what;
        EXPECT_EQ(plain, "unchanged");
    }
}

TEST_F(CryptoHelperTest, EmptyOrOddInputFailsAndLeavesTheOutput)
{
    CCryptoHelper crypto;
    // With a valid key in place, the failures below can only come from the input.
    ASSERT_TRUE(crypto.SetParameterKey());
    std::string out = "unchanged";
    EXPECT_FALSE(crypto.EncryptToHex("", out));
    EXPECT_FALSE(crypto.DecryptFromHex("", out));
    // Three digits leave half a byte over, so the text is refused as a whole.
    EXPECT_FALSE(crypto.DecryptFromHex("7FF", out));
    EXPECT_EQ(out, "unchanged");
    std::vector<std::uint8_t> none;
    EXPECT_FALSE(crypto.Transform(none, true));
}

TEST_F(CryptoHelperTest, HandlesFollowTheProviderOrder)
{
    CCryptoHelper noMaterial;
    EXPECT_FALSE(noMaterial.CreateHash());  // no provider yet
    EXPECT_TRUE(noMaterial.AcquireContext());
    // A provider is held already, and a second one isn't acquired over it.
    EXPECT_FALSE(noMaterial.AcquireContext());
    EXPECT_FALSE(noMaterial.DeriveKey());  // no key material
    EXPECT_FALSE(noMaterial.Initialize());

    // Material given to the constructor needs no SetParameterKey, and three bytes are enough here.
    CCryptoHelper crypto({'k', 'e', 'y'});
    ASSERT_TRUE(crypto.Initialize());
    EXPECT_FALSE(crypto.DeriveKey());  // a session key exists already
    crypto.Release();
    // Works again after Release, so the key material outlives the handles.
    EXPECT_TRUE(crypto.Initialize());
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    // Changes the bytes in place. The second call restores them only because the key stream starts
    // from the beginning each time.
    ASSERT_TRUE(crypto.Transform(bytes, true));
    ASSERT_TRUE(crypto.Transform(bytes, false));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
}
