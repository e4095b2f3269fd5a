#pragma once

// A text in one 64-bit word, for texts that are nearly always short (an anchor name, an
// image's ALT text) and for one that nearly every object of a kind holds (a page's title),
// where a std::string would take 32 bytes. Up to seven bytes lie in the word as they are;
// up to nine letters, digits and hyphens ("section-2", "footnote3") lie in it six bits a
// character; longer texts lie in a counted heap block that copies share. Three low bits of
// the word are left to the owner (a mark of its own that rides along without a word of its
// own).

#include "PrefetchLine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class CArchive;

class ShortText {
public:
    // The owner's bits: 0 to kTagMask.
    static constexpr std::uint64_t kTagMask = 0x7;
    // Texts of up to this many bytes always lie in the word.
    static constexpr std::size_t kWordBytes = 7;

    ShortText() noexcept = default;
    ShortText(std::string_view text) { assign(text); }
    ShortText(const std::string& text) { assign(text); }
    ShortText(const char* text) { assign(text ? std::string_view(text) : std::string_view()); }
    // Copies share the heap block; the owner's bits come along.
    ShortText(const ShortText& other) noexcept : m_word(other.m_word) { hold(); }
    ShortText(ShortText&& other) noexcept : m_word(other.m_word) { other.m_word &= kTagMask; }
    ShortText& operator=(const ShortText& other) noexcept
    {
        if (this != &other) {
            other.hold();
            release();
            m_word = other.m_word;
        }
        return *this;
    }
    ShortText& operator=(ShortText&& other) noexcept
    {
        if (this != &other) {
            release();
            m_word = other.m_word;
            other.m_word &= kTagMask;
        }
        return *this;
    }
    ~ShortText() { release(); }

    // Replaces the text and keeps the owner's bits; text may lie inside this one.
    void assign(std::string_view text);
    // Takes other's text, sharing its heap block, and keeps the owner's bits.
    void share_text(const ShortText& other) noexcept;

    std::uint64_t tag() const noexcept { return m_word & kTagMask; }
    void set_tag(std::uint64_t tag) noexcept { m_word = (m_word & ~kTagMask) | (tag & kTagMask); }

    // Empties the text and keeps the owner's bits.
    void clear() noexcept { release(); }

    std::string str() const;
    operator std::string() const { return str(); }
    // The text without a copy on the heap: a text in the word is spelled out into room.
    using Room = char[16];
    std::string_view view(Room& room) const noexcept;
    std::size_t size() const noexcept;
    bool empty() const noexcept { return (m_word & ~kTagMask) == 0; }
    // True when the text lies in a heap block (copies share it) rather than in the word.
    bool on_heap() const noexcept { return (m_word & kOnHeap) != 0; }
    // True when the text lies in a heap block that no other short text holds.
    bool holds_block_alone() const noexcept
    {
        return on_heap() && block()->holders.load(std::memory_order_relaxed) == 1;
    }
    // True when the text lies in a heap block shared with other.
    bool shares_block_with(const ShortText& other) const noexcept
    {
        return on_heap() && (m_word & ~kTagMask) == (other.m_word & ~kTagMask);
    }

    // Asks the processor to bring the text's heap block (if any) into the cache.
    void prefetch_block() const noexcept
    {
        if (on_heap())
            PrefetchLine(block());
    }

    bool equals(std::string_view text) const noexcept;
    // Equal texts hash alike, whatever form holds them (the owner's bits aside).
    std::uint64_t hash() const noexcept;

    // A text to compare with many short texts: its form is worked out once.
    class Needle {
    public:
        explicit Needle(std::string_view text) noexcept : m_text(text), m_word(inline_word(text)) {}
        bool matches(const ShortText& text) const noexcept;
        // The hash of a short text that holds this text.
        std::uint64_t hash() const noexcept;
        std::string_view text() const noexcept { return m_text; }
        // True when a short text holding this text keeps it in a heap block.
        bool on_heap() const noexcept { return m_word == kOnHeap; }

    private:
        std::string_view m_text;
        std::uint64_t m_word;
    };

    friend bool operator==(const ShortText& a, const ShortText& b) noexcept;
    friend bool operator==(const ShortText& a, std::string_view b) noexcept { return a.equals(b); }
    friend bool operator==(const ShortText& a, const std::string& b) noexcept { return a.equals(b); }
    friend bool operator==(const ShortText& a, const char* b) noexcept { return a.equals(b); }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& text);
    friend CArchive& operator<<(CArchive& ar, const ShortText& text);

private:
    // Bit 3 marks a heap block, whose 16-aligned address is the word without its low four
    // bits; otherwise bit 4 marks the six-bit form (nine codes from bit 5, 0 ending them),
    // and without it bits 5 to 7 hold the size and bytes 1 to 7 the characters.
    static constexpr std::uint64_t kOnHeap = 0x8;
    static constexpr std::uint64_t kPacked = 0x10;
    static constexpr std::uint64_t kAddressMask = ~std::uint64_t {0xF};

    struct Block {
        std::atomic<std::uint32_t> holders;
        std::uint32_t size;
        const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
        char* chars() { return reinterpret_cast<char*>(this + 1); }
    };

    // The word that holds text in the word itself, without owner's bits; kOnHeap when it
    // cannot.
    static std::uint64_t inline_word(std::string_view text) noexcept;

    Block* block() const noexcept { return reinterpret_cast<Block*>(m_word & kAddressMask); }
    void hold() const noexcept
    {
        if (on_heap())
            block()->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    std::uint64_t m_word = 0;
};

// Writes and reads the text as a std::string is archived.
CArchive& operator<<(CArchive& ar, const ShortText& text);
CArchive& operator>>(CArchive& ar, ShortText& text);
