#pragma once

// The two target texts of an anchored link, the target's absolute address and the text the
// link gave, in one heap block. The second is nearly always a part of the first (the path
// form of the same address), and then it is kept as a position in it rather than as a copy,
// so that a link pays one small allocation for both; two empty texts take none. The block
// never changes once made: copies share it (counted), and the links into one page, which
// nearly always name it alike, can all share one block.

#include <atomic>
#include <cstdint>
#include <string_view>

class AnchoredLinkTargetTexts {
public:
    AnchoredLinkTargetTexts() = default;
    AnchoredLinkTargetTexts(const AnchoredLinkTargetTexts& other) : m_block(other.m_block) { hold(); }
    AnchoredLinkTargetTexts(AnchoredLinkTargetTexts&& other) noexcept : m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    AnchoredLinkTargetTexts& operator=(const AnchoredLinkTargetTexts& other)
    {
        if (m_block != other.m_block) {
            release();
            m_block = other.m_block;
            hold();
        }
        return *this;
    }
    AnchoredLinkTargetTexts& operator=(AnchoredLinkTargetTexts&& other) noexcept
    {
        if (this != &other) {
            release();
            m_block = other.m_block;
            other.m_block = nullptr;
        }
        return *this;
    }
    ~AnchoredLinkTargetTexts() { release(); }

    // Replaces both texts; either may lie inside the current ones.
    void assign(std::string_view address, std::string_view url);

    std::string_view address() const;
    std::string_view url() const;

    // True when both texts are these.
    bool holds(std::string_view address, std::string_view url) const
    {
        return this->address() == address && this->url() == url;
    }
    // True when the texts are one block shared with other.
    bool shares_with(const AnchoredLinkTargetTexts& other) const { return m_block && m_block == other.m_block; }

private:
    // The sizes, the URL's position in the characters that follow and the number of holders;
    // the URL's own characters, when it is no part of the address, follow the address.
    struct Block {
        std::atomic<std::uint32_t> holders;
        std::uint32_t addressSize;
        std::uint32_t urlSize;
        std::uint32_t urlAt;
        const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
        char* chars() { return reinterpret_cast<char*>(this + 1); }
    };

    void hold()
    {
        if (m_block)
            m_block->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release();

    Block* m_block = nullptr;
};
