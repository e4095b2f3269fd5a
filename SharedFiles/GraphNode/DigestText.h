#pragma once

// The text of a page's content digest, as a graph node keeps it. Nearly every fetched page
// has one, and nearly always it is an MD5 digest in 32 lower-case hexadecimal digits: such a
// text is kept as its 16 bytes inside the object, with no heap block. Any other text (other
// lengths, capitals, what an older site-map file held) is kept as it came, so the text read
// back is always exactly the one stored.

#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

class DigestText {
public:
    DigestText() = default;
    DigestText(std::string_view text) { assign(text); }
    DigestText(const std::string& text) { assign(text); }
    DigestText(const char* text) { assign(text == nullptr ? std::string_view() : std::string_view(text)); }
    DigestText(const DigestText& other) { copy_from(other); }
    DigestText(DigestText&& other) noexcept { take(other); }
    DigestText& operator=(const DigestText& other)
    {
        if (this != &other) {
            release();
            copy_from(other);
        }
        return *this;
    }
    DigestText& operator=(DigestText&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    DigestText& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    DigestText& operator=(const std::string& text) { return *this = std::string_view(text); }
    DigestText& operator=(const char* text)
    {
        return *this = (text == nullptr ? std::string_view() : std::string_view(text));
    }
    ~DigestText() { release(); }

    std::string str() const;
    operator std::string() const { return str(); }
    bool empty() const { return m_state == kEmpty; }
    std::size_t size() const;
    void clear() { release(); }

    friend bool operator==(const DigestText& a, const DigestText& b) { return a.equals(b.str()); }
    friend bool operator==(const DigestText& a, std::string_view b) { return a.equals(b); }
    friend bool operator==(const DigestText& a, const std::string& b) { return a.equals(b); }
    friend bool operator==(const DigestText& a, const char* b) { return a.equals(b ? b : ""); }
    friend std::ostream& operator<<(std::ostream& out, const DigestText& text) { return out << text.str(); }

private:
    static constexpr std::size_t kHexDigits = 32;
    // m_state: no text, the digest in m_bytes, or an owned std::string whose address lies in
    // m_bytes. The object is 17 bytes with byte alignment, so that a node can lay its small
    // fields beside it.
    static constexpr std::uint8_t kEmpty = 0;
    static constexpr std::uint8_t kPacked = 1;
    static constexpr std::uint8_t kOther = 2;

    void assign(std::string_view text);
    bool equals(std::string_view text) const;
    void copy_from(const DigestText& other);
    void take(DigestText& other) noexcept
    {
        m_bytes = other.m_bytes;
        m_state = other.m_state;
        other.m_state = kEmpty;
    }
    void release();
    std::string* other_text() const
    {
        std::string* text = nullptr;
        std::memcpy(&text, m_bytes.data(), sizeof text);
        return text;
    }
    void set_other_text(std::string* text)
    {
        std::memcpy(m_bytes.data(), &text, sizeof text);
        m_state = kOther;
    }

    std::array<unsigned char, kHexDigits / 2> m_bytes {};
    std::uint8_t m_state = kEmpty;
};

// Archived as the text itself, like a std::string.
template <class Archive>
    requires requires(Archive& ar, std::string_view text) { ar.WriteText(text); }
Archive& operator<<(Archive& ar, const DigestText& text)
{
    ar.WriteText(text.str());
    return ar;
}
template <class Archive>
    requires requires(Archive& ar) {
        { ar.ReadText() } -> std::convertible_to<std::string>;
    }
Archive& operator>>(Archive& ar, DigestText& text)
{
    text = std::string(ar.ReadText());
    return ar;
}
