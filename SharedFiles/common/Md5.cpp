/*
 * Computes MD5 digests of memory, files and streams. Input goes through update, which collects
 * partial blocks in m_buffer and hands whole ones to md5BlocksHere; that picks the processor's
 * variant of md5Blocks, and each block runs through four md5Round calls. finalize pads the input
 * and stores the digest, after which further updates are refused and the digest getters start to
 * work. The free functions at the end perform this sequence in one call.
 */
#include "Md5.h"

#include "CpuFeatures.h"

#include <bit>
#include <cstring>
#include <istream>
#include <iostream>

namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The row is the round and the column the step modulo 4.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The size of one read. It has no effect on the digest, because update accepts pieces of any
// length.
constexpr std::size_t kFileBlock = 1024;

// Digests count blocks of 64 bytes into state, with the processor's best instructions.
void md5BlocksHere(std::uint32_t state[4], const unsigned char* blocks, std::size_t count);

// bits has to lie between 1 and 31, since a shift by 32 is undefined; the values of kShift run
// from 4 to 23.
std::uint32_t rotateLeft(std::uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// out needs room for four bytes per word. The word 0x67452301 is written as 01 23 45 67, whatever
// the byte order of the machine.
void encodeLittleEndian(const std::uint32_t* words, std::size_t count, unsigned char* out)
{
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<unsigned char>(words[i] >> (8 * b));
}

}  // namespace

MD5::MD5()
    : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, m_count{0, 0}, m_buffer{}, m_digest{}
{
}

MD5::MD5(const char* text) : MD5()
{
    // A null text leaves the digest unfinalized, so hex_digest then reports an error and returns
    // an empty string.
    if (!text)
        return;
    update(text, std::strlen(text));
    finalize();
}

// A null file counts as empty input here: update ignores it and finalize still produces a digest.
MD5::MD5(std::FILE* file) : MD5()
{
    update(file);
    finalize();
}

MD5::MD5(std::istream& stream) : MD5()
{
    update(stream);
    finalize();
}

void MD5::update(const void* inputBytes, std::size_t length)
{
    if (m_finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    // An empty piece changes nothing, and leaving here keeps a null pointer with length 0 away
    // from memcpy.
    if (length == 0)
        return;
    const auto* input = static_cast<const unsigned char*>(inputBytes);
    // The number of bytes waiting in m_buffer, taken from the bit count before this input is
    // added: 80 bits so far mean 10 bytes.
    std::size_t index = (m_count[0] >> 3) & 0x3F;

    // The two words form one 64-bit count of bits, low word first, which wraps around on overflow.
    const std::uint64_t bits = ((static_cast<std::uint64_t>(m_count[1]) << 32) | m_count[0]) +
                               (static_cast<std::uint64_t>(length) << 3);
    m_count[0] = static_cast<std::uint32_t>(bits);
    m_count[1] = static_cast<std::uint32_t>(bits >> 32);

    std::size_t used = 0;
    const std::size_t room = 64 - index;
    // With 10 bytes waiting and 200 new ones, 54 fill the buffer, two blocks (128 bytes) are
    // digested in place, and the last 18 start the buffer anew.
    if (length >= room) {
        std::memcpy(m_buffer + index, input, room);
        transform(m_buffer);
        // The whole blocks of the input in one pass, straight from where they lie.
        const std::size_t blocks = (length - room) / 64;
        md5BlocksHere(m_state, input + room, blocks);
        used = room + blocks * 64;
        index = 0;
    }
    // When the input did not fill the block, used is still 0 and the bytes are appended behind
    // those already waiting.
    if (length > used)
        std::memcpy(m_buffer + index, input + used, length - used);
}

void MD5::update(std::FILE* file)
{
    if (!file)
        return;
    unsigned char block[kFileBlock];
    std::size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, file)) > 0)
        update(block, read);
    // The file is closed here, so the caller must neither use nor close it afterwards.
    std::fclose(file);
}

void MD5::update(std::istream& stream)
{
    char block[kFileBlock];
    while (stream) {
        stream.read(block, sizeof block);
        // The last read usually falls short and sets the stream's fail state although it delivered
        // bytes; testing gcount keeps that tail in the digest.
        if (stream.gcount() > 0)
            update(block, static_cast<std::size_t>(stream.gcount()));
    }
}

void MD5::finalize()
{
    if (m_finalized) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    unsigned char bitCount[8];
    // The count has to be saved before the padding goes through update, which would add the
    // padding's own bits to it.
    encodeLittleEndian(m_count, 2, bitCount);

    static const unsigned char padding[64] = {0x80};
    const std::size_t index = (m_count[0] >> 3) & 0x3F;
    // Padding runs up to byte 56 of a block and leaves 8 bytes for the count: 3 waiting bytes get
    // 53, while 60 get 60 and run into a further block. The longest case, 56 waiting bytes, uses
    // all 64.
    update(padding, index < 56 ? 56 - index : 120 - index);
    // These 8 bytes complete the block, so update digests it at once and m_state is final before
    // it is encoded.
    update(bitCount, sizeof bitCount);

    encodeLittleEndian(m_state, 4, m_digest);
    std::memset(m_buffer, 0, sizeof m_buffer);
    // Set last, because the two updates above would otherwise be refused.
    m_finalized = true;
}

std::vector<unsigned char> MD5::raw_digest() const
{
    if (!m_finalized) {
        std::cerr << "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!" << std::endl;
        return {};
    }
    return std::vector<unsigned char>(m_digest, m_digest + sizeof m_digest);
}

std::string MD5::hex_digest() const
{
    if (!m_finalized) {
        std::cerr << "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!" << std::endl;
        return {};
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sizeof m_digest);
    for (unsigned char byte : m_digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

// An unfinalized digest adds no characters to the stream; the message goes to std::cerr.
std::ostream& operator<<(std::ostream& stream, const MD5& digest) { return stream << digest.hex_digest(); }

// One round of 16 steps with its own mixing function; the loop is unrolled, so that the
// word index and shift of every step are constants (a switch per step costs about half the
// digest's time).
template <int Round, class Mix>
[[gnu::always_inline]] static inline void md5Round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                                                   std::uint32_t& d, const std::uint32_t* words, Mix mix)
{
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) {
        const int i = Round * 16 + j;
        // Each formula visits all 16 words once per round, in its own order: round 1 starts with
        // words 1, 6, 11 and round 2 with 5, 8, 11.
        const int g = Round == 0 ? i : Round == 1 ? (5 * i + 1) % 16 : Round == 2 ? (3 * i + 5) % 16 : (7 * i) % 16;
        // What does not wait for the step before is summed first.
        const std::uint32_t f = a + kSine[i] + words[g] + mix(b, c, d);
        a = d;
        d = c;
        c = b;
        b += rotateLeft(f, kShift[Round][j % 4]);
    }
}

namespace {

// Digests count blocks of 64 bytes into state, which stays in registers from one block to
// the next.
[[gnu::always_inline]] inline void md5Blocks(std::uint32_t state[4], const unsigned char* blocks, std::size_t count)
{
    // With a count of 0 the state is written back unchanged, which happens when update fills the
    // buffer but has no further whole block.
    std::uint32_t a0 = state[0], b0 = state[1], c0 = state[2], d0 = state[3];
    for (; count > 0; --count, blocks += 64) {
        // The block's words are little-endian: on such a machine they are the bytes as they lie.
        std::uint32_t words[16];
        if constexpr (std::endian::native == std::endian::little) {
            // A copy instead of a cast, because the blocks may lie at any address in the caller's
            // input.
            std::memcpy(words, blocks, sizeof words);
        } else {
            for (int i = 0; i < 16; ++i)
                words[i] = static_cast<std::uint32_t>(blocks[i * 4]) |
                           (static_cast<std::uint32_t>(blocks[i * 4 + 1]) << 8) |
                           (static_cast<std::uint32_t>(blocks[i * 4 + 2]) << 16) |
                           (static_cast<std::uint32_t>(blocks[i * 4 + 3]) << 24);
        }

        std::uint32_t a = a0, b = b0, c = c0, d = d0;
        // The first selection (x ? y : z) in three operations instead of four.
        md5Round<0>(a, b, c, d, words,
                    [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); });
        // The second selection as the sum of its two exclusive halves: only (x & z) waits for
        // the step before.
        md5Round<1>(a, b, c, d, words,
                    [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (y & ~z) + (x & z); });
        md5Round<2>(a, b, c, d, words, [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; });
        md5Round<3>(a, b, c, d, words, [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); });
        // Each block's result is added to the state before it, so blocks have to be digested in
        // input order.
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    state[0] = a0;
    state[1] = b0;
    state[2] = c0;
    state[3] = d0;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same steps where the processor has BMI1 and BMI2: an and-not and rotations that leave
// their source, about 5 % fewer instructions a block.
__attribute__((target("bmi,bmi2"))) void md5BlocksBmi(std::uint32_t state[4], const unsigned char* blocks,
                                                         std::size_t count)
{
    // md5Blocks is forced inline, so its body is compiled here with the instructions that the
    // target attribute allows.
    md5Blocks(state, blocks, count);
}
#endif

void md5BlocksHere(std::uint32_t state[4], const unsigned char* blocks, std::size_t count)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The check has to come first, as a processor without these instructions cannot run that
    // variant. Both paths give the same state.
    if (cpu::HasBmi()) {
        md5BlocksBmi(state, blocks, count);
        return;
    }
#endif
    md5Blocks(state, blocks, count);
}

}  // namespace

void MD5::transform(const unsigned char block[64])
{
    md5BlocksHere(m_state, block, 1);
}

void MD5Digest(const void* data, std::size_t length, unsigned char out[16])
{
    MD5 digest;
    digest.update(data, length);
    digest.finalize();
    const auto raw = digest.raw_digest();
    // The digest was finalized above, so raw holds 16 bytes, exactly what out has to have room
    // for.
    std::memcpy(out, raw.data(), raw.size());
}

std::string MD5HexDigestOf(const TextOrResource& text)
{
    if (text.isNull())
        return {};
    const std::string bytes = text.text();
    // The length ends at the first NUL, so "ab", NUL, "cd" is digested as two bytes. The overload
    // with an explicit length digests NUL bytes as well.
    return MD5HexDigestOf(bytes.data(), std::strlen(bytes.c_str()));
}

std::string MD5HexDigestOf(const void* data, std::size_t length)
{
    MD5 digest;
    digest.update(data, length);
    digest.finalize();
    return digest.hex_digest();
}
