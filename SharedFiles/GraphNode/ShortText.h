#pragma once

// A text that is nearly always short (an anchor name, an image's ALT text) in 16 bytes, half
// a std::string: up to 15 characters lie inside it, longer ones in a heap block of their own
// size. It reads as a std::string_view, or as a std::string where one is expected.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class CArchive;

class ShortText {
public:
    static constexpr std::size_t kInlineCapacity = 15;

    ShortText() noexcept = default;
    ShortText(std::string_view text) { assign(text); }
    ShortText(const std::string& text) { assign(text); }
    ShortText(const char* text) { assign(text ? std::string_view(text) : std::string_view()); }
    ShortText(const ShortText& other) { assign(other.view()); }
    ShortText(ShortText&& other) noexcept : m_bytes(other.m_bytes) { other.m_bytes = {}; }
    ShortText& operator=(const ShortText& other)
    {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    ShortText& operator=(ShortText&& other) noexcept
    {
        if (this != &other) {
            release();
            m_bytes = other.m_bytes;
            other.m_bytes = {};
        }
        return *this;
    }
    ShortText& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    ShortText& operator=(const std::string& text) { return *this = std::string_view(text); }
    ShortText& operator=(const char* text) { return *this = (text ? std::string_view(text) : std::string_view()); }
    ~ShortText() { release(); }

    // Replaces the text; text may lie inside this one.
    void assign(std::string_view text);

    std::string_view view() const noexcept
    {
        return on_heap() ? std::string_view(heap_data(), heap_size())
                         : std::string_view(reinterpret_cast<const char*>(m_bytes.data()), m_bytes[kTagAt]);
    }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }

    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return m_bytes[kTagAt] == 0; }

    friend bool operator==(const ShortText& a, const ShortText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const ShortText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const ShortText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const ShortText& a, const char* b) noexcept { return a.view() == std::string_view(b); }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& text);

private:
    // The last byte tells the form: the inline text's size, or kOnHeap, when the first eight
    // bytes hold the heap block's address and the next four its size.
    static constexpr std::size_t kTagAt = 15;
    static constexpr std::uint8_t kOnHeap = 0xFF;

    bool on_heap() const noexcept { return m_bytes[kTagAt] == kOnHeap; }
    const char* heap_data() const noexcept;
    std::size_t heap_size() const noexcept;
    void release() noexcept;

    alignas(void*) std::array<std::uint8_t, 16> m_bytes {};
};

// Writes and reads the text as a std::string is archived.
CArchive& operator<<(CArchive& ar, const ShortText& text);
CArchive& operator>>(CArchive& ar, ShortText& text);
