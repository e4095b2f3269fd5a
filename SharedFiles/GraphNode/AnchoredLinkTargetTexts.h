#pragma once

// The two target texts of an anchored link, the target's absolute address and the text the
// link gave, in one heap block. The second is nearly always a part of the first (the path
// form of the same address), and then it is kept as a position in it rather than as a copy,
// so that a link pays one small allocation for both; two empty texts take none.

#include <cstdint>
#include <memory>
#include <string_view>

class AnchoredLinkTargetTexts {
public:
    AnchoredLinkTargetTexts() = default;
    AnchoredLinkTargetTexts(const AnchoredLinkTargetTexts& other) { assign(other.address(), other.url()); }
    AnchoredLinkTargetTexts(AnchoredLinkTargetTexts&&) noexcept = default;
    AnchoredLinkTargetTexts& operator=(const AnchoredLinkTargetTexts& other)
    {
        if (this != &other)
            assign(other.address(), other.url());
        return *this;
    }
    AnchoredLinkTargetTexts& operator=(AnchoredLinkTargetTexts&&) noexcept = default;

    // Replaces both texts; either may lie inside the current ones.
    void assign(std::string_view address, std::string_view url);

    std::string_view address() const;
    std::string_view url() const;

private:
    // The block starts with the sizes and the URL's position in the characters that follow;
    // the URL's own characters, when it is no part of the address, follow the address.
    struct Header {
        std::uint32_t addressSize;
        std::uint32_t urlSize;
        std::uint32_t urlAt;
    };
    Header header() const;
    const char* chars() const { return m_block.get() + sizeof(Header); }

    std::unique_ptr<char[]> m_block;
};
