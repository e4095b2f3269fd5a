/*
 * Builds, reads, compares and frees the forms a short text can take in its 64-bit word. Writing
 * goes through inline_word, which picks the form from the text alone, and assign, which makes a
 * counted heap block when the word cannot hold it. Reading tests the marks in the word and takes
 * the characters from the block or spells them out. Comparing and hashing rest on each text having
 * exactly one form, so the choice in inline_word must stay in step with them. The low three bits
 * belong to the owner and are masked out of every comparison and hash.
 */
#include "ShortText.h"

#include "framework/Archive.h"

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

static_assert(sizeof(ShortText) == 8, "a short text takes one pointer's room");

namespace {

constexpr std::size_t kRawCapacity = ShortText::kWordBytes;
constexpr std::size_t kPackedCapacity = 9;
constexpr unsigned kCodeBits = 6;
constexpr unsigned kFirstCodeAt = 5;
constexpr unsigned kRawSizeAt = 5;
constexpr std::align_val_t kBlockAlignment {16};

// The characters of the six-bit form; a character's code is its place here plus one.
constexpr std::string_view kPackedCharacters = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// With 0 kept as the end mark, 63 characters use up all the values of six bits.
static_assert(kPackedCharacters.size() == 63);

// Each byte's code in the six-bit form, 0 for a byte it cannot hold.
constexpr std::array<std::uint8_t, 256> kPackedCodes = [] {
    std::array<std::uint8_t, 256> codes {};
    for (std::size_t at = 0; at < kPackedCharacters.size(); ++at)
        codes[static_cast<unsigned char>(kPackedCharacters[at])] = static_cast<std::uint8_t>(at + 1);
    return codes;
}();

// Spreads a word's bits over all of it (the finaliser of MurmurHash3).
std::uint64_t mixed(std::uint64_t word) noexcept
{
    // Unmixed, the low five bits would be 0 for every raw text and 16 for every packed one, and a
    // table that picks slots by low bits would crowd.
    word ^= word >> 33;
    word *= 0xff51afd7ed558ccdULL;
    word ^= word >> 33;
    word *= 0xc4ceb9fe1a85ec53ULL;
    word ^= word >> 33;
    return word;
}

unsigned packed_code(char c) noexcept
{
    return kPackedCodes[static_cast<unsigned char>(c)];
}

}  // namespace

std::uint64_t ShortText::inline_word(std::string_view text) noexcept
{
    if (text.size() <= kRawCapacity) {
        // The size goes to bits 5 to 7 and character i to byte i + 1: "abc" gives 0x63626160, and
        // an empty text gives 0.
        std::uint64_t word = static_cast<std::uint64_t>(text.size()) << kRawSizeAt;
        for (std::size_t i = 0; i < text.size(); ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * (i + 1));
        return word;
    }
    if (text.size() > kPackedCapacity)
        return kOnHeap;
    // Only texts of eight or nine bytes get here, so no text has both a raw and a packed word.
    std::uint64_t word = kPacked;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned code = packed_code(text[i]);
        if (code == 0)
            return kOnHeap;
        // In "footnote3" the f (code 43) goes to bit 5 and the 3 (code 5) to bit 53; the ninth
        // code ends at bit 58.
        word |= static_cast<std::uint64_t>(code) << (kFirstCodeAt + kCodeBits * i);
    }
    return word;
}

void ShortText::assign(std::string_view text)
{
    std::uint64_t word = inline_word(text);
    if (word == kOnHeap) {
        // Both this throw and a failed allocation come before release(), so the old text survives
        // them.
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("short text too long");
        // The 16-byte alignment leaves the address's low four bits zero, free for the heap mark
        // and the owner's bits.
        auto* made = new (::operator new(sizeof(Block) + text.size(), kBlockAlignment)) Block;
        made->holders.store(1, std::memory_order_relaxed);
        made->size = static_cast<std::uint32_t>(text.size());
        std::memcpy(made->chars(), text.data(), text.size());
        word = reinterpret_cast<std::uint64_t>(made) | kOnHeap;
    }
    // text may lie in the block being replaced: it is let go only once the copy is made.
    const std::uint64_t tagBits = tag();
    release();
    m_word = word | tagBits;
}

void ShortText::share_text(const ShortText& other) noexcept
{
    if (this == &other)
        return;
    const std::uint64_t tagBits = tag();
    other.hold();
    release();
    m_word = (other.m_word & ~kTagMask) | tagBits;
}

std::string ShortText::str() const
{
    Room room;
    return std::string(view(room));
}

// The result points into the block or into room, so it must not outlive either.
std::string_view ShortText::view(Room& room) const noexcept
{
    if (on_heap())
        return std::string_view(block()->chars(), block()->size);
    std::size_t size = 0;
    if (m_word & kPacked) {
        for (; size < kPackedCapacity; ++size) {
            const auto code = static_cast<unsigned>((m_word >> (kFirstCodeAt + kCodeBits * size)) & 0x3F);
            // A text of nine characters has no end code; the loop's bound stops it.
            if (code == 0)
                break;
            room[size] = kPackedCharacters[code - 1];
        }
        return std::string_view(room, size);
    }
    size = static_cast<std::size_t>((m_word >> kRawSizeAt) & 0x7);
    for (std::size_t i = 0; i < size; ++i)
        room[i] = static_cast<char>((m_word >> (8 * (i + 1))) & 0xFF);
    return std::string_view(room, size);
}

std::size_t ShortText::size() const noexcept
{
    if (on_heap())
        return block()->size;
    if (!(m_word & kPacked))
        return static_cast<std::size_t>((m_word >> kRawSizeAt) & 0x7);
    std::size_t size = 0;
    while (size < kPackedCapacity && ((m_word >> (kFirstCodeAt + kCodeBits * size)) & 0x3F) != 0)
        ++size;
    return size;
}

bool ShortText::equals(std::string_view text) const noexcept
{
    return Needle(text).matches(*this);
}

bool ShortText::Needle::matches(const ShortText& text) const noexcept
{
    // Every text has one form: a text held in the word is equal only to the same word, and
    // one on the heap only to a text that cannot lie in the word.
    if (m_word != kOnHeap)
        return (text.m_word & ~kTagMask) == m_word;
    return text.on_heap() && std::string_view(text.block()->chars(), text.block()->size) == m_text;
}

std::uint64_t ShortText::Needle::hash() const noexcept
{
    // Must give the same value as ShortText::hash for equal text, since the pool looks up kept
    // texts by it.
    return m_word != kOnHeap ? mixed(m_word) : mixed(std::hash<std::string_view> {}(m_text));
}

std::uint64_t ShortText::hash() const noexcept
{
    if (on_heap())
        return mixed(std::hash<std::string_view> {}(std::string_view(block()->chars(), block()->size)));
    return mixed(m_word & ~kTagMask);
}

bool operator==(const ShortText& a, const ShortText& b) noexcept
{
    const std::uint64_t wordA = a.m_word & ~ShortText::kTagMask;
    const std::uint64_t wordB = b.m_word & ~ShortText::kTagMask;
    // Also true for two texts that share a block, without reading its characters.
    if (wordA == wordB)
        return true;
    // Different words with at least one text held in its word mean different texts.
    if (!a.on_heap() || !b.on_heap())
        return false;
    return std::string_view(a.block()->chars(), a.block()->size) ==
           std::string_view(b.block()->chars(), b.block()->size);
}

void ShortText::release() noexcept
{
    if (on_heap()) {
        Block* held = block();
        // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
        // The acquire and release order makes the other holders' use of the block finish before it
        // is freed.
        if (held->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            held->~Block();
            ::operator delete(held, kBlockAlignment);
        }
    }
    // Leaves an empty text with the owner's bits, which assign and share_text have saved
    // beforehand and put back with the new word.
    m_word &= kTagMask;
}

std::ostream& operator<<(std::ostream& out, const ShortText& text)
{
    return out << text.str();
}

CArchive& operator<<(CArchive& ar, const ShortText& text)
{
    // A text in a block is written from it; only one held in the word is put together.
    if (text.on_heap())
        return ar << std::string_view(text.block()->chars(), text.block()->size);
    return ar << text.str();
}

CArchive& operator>>(CArchive& ar, ShortText& text)
{
    // assign keeps the owner's bits, so reading from an archive replaces only the characters.
    text.assign(ar.ReadText());
    return ar;
}
