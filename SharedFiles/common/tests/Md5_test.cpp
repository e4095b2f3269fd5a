/*
 * Checks MD5 digests against fixed values, and the ways of feeding the digest against each other.
 * Input reaches it as text, as pointer and length, in pieces through update, from streams and from
 * files; the pieces must give the same digest as the whole. An object takes any number of updates,
 * then one finalize, and only then yields its digest. Calls out of that order are expected to
 * print a message to stderr and leave the state as it was.
 */
#include <gtest/gtest.h>

#include "Md5.h"
#include "TestEnvironment.h"
#include "framework/StringTable.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// MD5 pads with at least one byte and an 8-byte length, to a multiple of 64. Thus 55 + 1 + 8 = 64
// still fits one block, while 56 bytes need a second one; the inputs of 55, 56, 63, 64 and 65
// bytes lie around these edges.
struct Vector {
    std::string input;
    const char* digest;
};

// The test suite of RFC 1321 and inputs at the padding boundaries.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
};

// Writes the high half of each byte first, so 0xd4 becomes "d4". The bytes have to be unsigned: a
// negative value would give an index outside the digits.
std::string hexOf(const unsigned char* bytes, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i)
        hex += std::string{digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return hex;
}

}  // namespace

TEST(Md5, PublishedDigestsThroughEveryInputForm)
{
    // None of the vectors contains a NUL, so the forms that stop at one and the forms that take a
    // length must agree.
    for (const auto& v : kVectors) {
        EXPECT_EQ(MD5(v.input.c_str()).hex_digest(), v.digest) << v.input;
        EXPECT_EQ(MD5HexDigestOf(v.input), v.digest) << v.input;
        EXPECT_EQ(MD5HexDigestOf(v.input.data(), v.input.size()), v.digest) << v.input;

        // For the empty vector no update is made at all, so this also covers finalizing a fresh
        // object.
        MD5 bytewise;
        for (char c : v.input)
            bytewise.update(&c, 1);
        bytewise.finalize();
        EXPECT_EQ(bytewise.hex_digest(), v.digest) << v.input;

        std::istringstream stream(v.input);
        EXPECT_EQ(MD5(stream).hex_digest(), v.digest) << v.input;

        unsigned char raw[16];
        MD5Digest(v.input.data(), v.input.size(), raw);
        EXPECT_EQ(hexOf(raw, 16), v.digest) << v.input;
        const auto copy = MD5(v.input.c_str()).raw_digest();
        ASSERT_EQ(copy.size(), 16u);
        EXPECT_EQ(hexOf(copy.data(), copy.size()), v.digest) << v.input;

        std::ostringstream written;
        written << MD5(v.input.c_str());
        EXPECT_EQ(written.str(), v.digest);
    }
}

TEST(Md5, SplittingTheInputAnywhereGivesTheSameDigest)
{
    // The factor 7 is odd, so the low byte of i * 7 + 3 repeats only after 256 steps. Within the
    // 130 bytes used, no two are equal, and a byte lost or moved changes the input.
    std::string input;
    for (int i = 0; i < 300; ++i)
        input += static_cast<char>(i * 7 + 3);
    // 130 bytes are two full blocks and two bytes more. Splits at 0 and at the full length include
    // empty updates.
    for (std::size_t length = 0; length <= 130; ++length) {
        const std::string whole = MD5HexDigestOf(input.data(), length);
        for (std::size_t split = 0; split <= length; ++split) {
            MD5 parts;
            parts.update(input.data(), split);
            parts.update(input.data() + split, length - split);
            parts.finalize();
            // ASSERT ends the test at the first mismatch; there are 8646 combinations that could
            // otherwise each report one.
            ASSERT_EQ(parts.hex_digest(), whole) << "length " << length << " split at " << split;
        }
    }
}

TEST(Md5, ManyBlocksAtOnceDigestAsOneAtATime)
{
    // A long input is digested straight from where it lies, many blocks in one pass; fed a
    // byte at a time, every block goes through the digest's own buffer.
    std::string input;
    for (int i = 0; i < 4097; ++i)
        input += static_cast<char>(i * 7 + 3);
    // The length has to be passed: the byte at 219 is zero, as 219 * 7 + 3 = 1536 = 6 * 256, and
    // the text form would end there.
    EXPECT_EQ(MD5HexDigestOf(input.data(), input.size()), "c7cfb8a6d3d4929f9035e0918250b62d");
    // 192 and 4096 are whole blocks, 3 and 64 of them; 1000 leaves 40 bytes over and 4097 leaves
    // one.
    for (const std::size_t length : {std::size_t{192}, std::size_t{1000}, std::size_t{4096}, input.size()}) {
        MD5 bytewise;
        for (std::size_t i = 0; i < length; ++i)
            bytewise.update(input.data() + i, 1);
        bytewise.finalize();
        // The 5 bytes leave a block partly filled, so 59 bytes of the second update must complete
        // it before whole blocks can follow.
        MD5 tailFirst;
        tailFirst.update(input.data(), 5);
        tailFirst.update(input.data() + 5, length - 5);
        tailFirst.finalize();
        EXPECT_EQ(MD5HexDigestOf(input.data(), length), bytewise.hex_digest()) << length;
        EXPECT_EQ(tailFirst.hex_digest(), bytewise.hex_digest()) << length;
    }
}

TEST(Md5, BinaryContentIsDigestedWholeWhileTextsEndAtTheirFirstNul)
{
    // The explicit length keeps the bytes after the NUL, which the literal alone would lose.
    const std::string content("a\0b", 3);
    EXPECT_EQ(MD5HexDigestOf(content.data(), content.size()), "70350f6027bce3713f6b76473084309b");
    EXPECT_EQ(MD5HexDigestOf(content), "0cc175b9c0f1b6a831c399e269772661");  // the digest of "a"

    // A null pointer gives no digest at all, unlike an empty text, whose digest is the fixed value
    // below.
    EXPECT_EQ(MD5HexDigestOf(nullptr), "");
    EXPECT_EQ(MD5HexDigestOf(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(MD5HexDigestOf(""), "d41d8cd98f00b204e9800998ecf8427e");

    static const platform::framework::StringRow rows[] = {{64001, "abc"}};
    platform::framework::RegisterStrings(rows);
    EXPECT_EQ(MD5HexDigestOf(64001), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5HexDigestOf(64999), "d41d8cd98f00b204e9800998ecf8427e");  // no such string: empty text
}

TEST(Md5, FilesAndFileStreamsAreReadToTheirEnd)
{
    testsupport::IsolatedEnvironment env;
    const auto file = env.root() / "content.bin";
    std::string content;
    // The first byte is already zero, so a reader that stopped at a NUL would digest nothing. The
    // period 251 shares no factor with 64, which keeps neighbouring blocks different.
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i % 251);
    testsupport::writeFile(file, content);
    const std::string expected = MD5HexDigestOf(content.data(), content.size());

    EXPECT_EQ(MD5(std::fopen(file.c_str(), "rb")).hex_digest(), expected);
    std::ifstream stream(file, std::ios::binary);
    EXPECT_EQ(MD5(stream).hex_digest(), expected);
}

TEST(Md5, MisuseIsReportedAndChangesNothing)
{
    MD5 digest;
    testing::internal::CaptureStderr();
    EXPECT_EQ(digest.hex_digest(), "");
    EXPECT_TRUE(digest.raw_digest().empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n"
              "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n");

    // The refused queries must not have finalized the object: it still takes input here.
    digest.update("abc", 3);
    digest.finalize();
    // Capturing starts after the valid calls, so that the expected text holds just the two
    // messages caused below.
    testing::internal::CaptureStderr();
    digest.update("more", 4);
    digest.finalize();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MD5::update:  Can't update a finalized digest!\n"
              "MD5::finalize:  Already finalized this digest!\n");
    EXPECT_EQ(digest.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");

    // A null text leaves the object open for input.
    MD5 open(static_cast<const char*>(nullptr));
    // The message was compared above; here it is captured only to keep it out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(open.hex_digest(), "");
    testing::internal::GetCapturedStderr();
    open.update("abc", 3);
    open.finalize();
    EXPECT_EQ(open.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
}
