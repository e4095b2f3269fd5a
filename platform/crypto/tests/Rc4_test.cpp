/*
 * Checks the RC4 cipher against known key streams, its behaviour over several calls and its key
 * length limits, then the 40-bit key derivation built on it. Expected bytes are written as hex
 * text and decoded by a helper; another helper exposes the raw key stream.
 */
#include <gtest/gtest.h>

#include "BaseProviderKey.h"
#include "Rc4.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::crypto;

namespace {

// Decodes two digits at a time; a last unpaired digit is ignored, and text that does not start
// with a hex digit makes std::stoi throw.
std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t n = 0; n + 1 < hex.size(); n += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(n, 2), nullptr, 16)));
    return bytes;
}

// Since the cipher XORs into its data, running it over zeros yields the key stream itself.
std::vector<std::uint8_t> keyStream(const std::vector<std::uint8_t>& key, std::size_t length)
{
    std::vector<std::uint8_t> stream(length, 0);
    Rc4 cipher(key);
    cipher.apply(stream);
    return stream;
}

}  // namespace

// Published RC4 key-stream vectors (RFC 6229) for a 40-bit and a 128-bit key.
TEST(Rc4, KeyStreamMatchesPublishedVectors)
{
    struct Case {
        std::string key;
        std::size_t offset;
        std::string stream;
    };
    const Case cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {"0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    };
    for (const Case& c : cases) {
        // The stream cannot be entered midway, so it is produced from the start and cut: for
        // offset 240, 256 bytes are made and the last 16 compared.
        auto stream = keyStream(fromHex(c.key), c.offset + 16);
        std::vector<std::uint8_t> window(stream.begin() + static_cast<long>(c.offset), stream.end());
        EXPECT_EQ(window, fromHex(c.stream)) << c.key << " at " << c.offset;
    }
}

TEST(Rc4, StreamContinuesAcrossCallsAndDecryptsWithTheSameKey)
{
    const std::vector<std::uint8_t> key = fromHex("0102030405");
    std::vector<std::uint8_t> pieces(300, 0);
    Rc4 cipher(key);
    // Uneven pieces, including an empty one, give the same stream as one call.
    std::span<std::uint8_t> all(pieces);
    cipher.apply(all.subspan(0, 7));
    cipher.apply(all.subspan(7, 0));
    cipher.apply(all.subspan(7, 250));
    // The pieces cover 7, 0, 250 and the remaining 43 bytes, 300 in all; crossing byte 256 also
    // makes the cipher's 8-bit index wrap.
    cipher.apply(all.subspan(257));
    EXPECT_EQ(pieces, keyStream(key, 300));

    std::vector<std::uint8_t> text = {'s', 'e', 'c', 'r', 'e', 't'};
    const auto original = text;
    // Each temporary cipher starts the stream anew; one object used twice would go on to later key
    // bytes and not restore the text.
    Rc4(key).apply(text);
    EXPECT_NE(text, original);
    Rc4(key).apply(text);
    EXPECT_EQ(text, original);
}

TEST(Rc4, RejectsKeysOutsideOneTo256Bytes)
{
    EXPECT_THROW(Rc4(std::vector<std::uint8_t>{}), std::invalid_argument);
    // 257 and 256 sit on either side of the upper limit, which is the size of the cipher's state.
    EXPECT_THROW(Rc4(std::vector<std::uint8_t>(257, 1)), std::invalid_argument);
    EXPECT_NO_THROW(Rc4(std::vector<std::uint8_t>(256, 1)));
}

TEST(BaseProviderKey, Takes40BitsOfTheHashAndZeroSalt)
{
    Md5Digest hash{};
    // Hash bytes 1 to 16 are all different and none is zero, so a wrong offset or too many copied
    // bytes would show in the key.
    for (std::size_t n = 0; n < hash.size(); ++n)
        hash[n] = static_cast<std::uint8_t>(n + 1);
    const Rc4SessionKey key = deriveBaseProviderRc4Key(hash);
    EXPECT_EQ(std::vector<std::uint8_t>(key.begin(), key.end()),
              fromHex("01020304050000000000000000000000"));

    // Reference value of RC4 under that 16-byte key, computed outside this code.
    const std::string plain = "Plaintext";
    auto cipher = rc4FinalBlock(key, std::vector<std::uint8_t>(plain.begin(), plain.end()));
    EXPECT_EQ(cipher, fromHex("be38208fddf8482201"));
    // Every block starts a fresh key stream, so decrypting is the same call.
    auto back = rc4FinalBlock(key, cipher);
    EXPECT_EQ(std::string(back.begin(), back.end()), plain);
    EXPECT_TRUE(rc4FinalBlock(key, {}).empty());
}
