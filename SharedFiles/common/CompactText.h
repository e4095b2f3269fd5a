#pragma once

// A text field that most objects leave empty: one pointer, null while the text is empty, so
// that an empty field takes no memory besides. It reads as a const std::string& wherever one
// is expected and takes any text by assignment; a field that nearly always holds a text is
// better kept as a plain std::string.

#include <concepts>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

class CompactText {
public:
    CompactText() = default;
    CompactText(std::string_view text) { assign(text); }
    CompactText(const std::string& text) { assign(text); }
    CompactText(std::string&& text) { assign(std::move(text)); }
    CompactText(const char* text) { assign(text == nullptr ? std::string_view() : std::string_view(text)); }
    CompactText(const CompactText& other) { assign(other.str()); }
    CompactText(CompactText&&) noexcept = default;
    CompactText& operator=(const CompactText& other)
    {
        if (this != &other)
            assign(other.str());
        return *this;
    }
    CompactText& operator=(CompactText&&) noexcept = default;
    CompactText& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    CompactText& operator=(const std::string& text)
    {
        assign(text);
        return *this;
    }
    CompactText& operator=(std::string&& text)
    {
        assign(std::move(text));
        return *this;
    }
    CompactText& operator=(const char* text)
    {
        assign(text == nullptr ? std::string_view() : std::string_view(text));
        return *this;
    }

    const std::string& str() const { return m_text ? *m_text : emptyText(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }

    bool empty() const { return !m_text; }
    std::size_t size() const { return m_text ? m_text->size() : 0; }
    std::size_t length() const { return size(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    void clear() { m_text.reset(); }

    friend bool operator==(const CompactText& a, const CompactText& b) { return a.str() == b.str(); }
    friend bool operator==(const CompactText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const CompactText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const CompactText& a, const char* b) { return a.str() == std::string_view(b); }
    friend std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << text.str(); }

private:
    static const std::string& emptyText()
    {
        static const std::string empty;
        return empty;
    }
    void assign(std::string_view text)
    {
        if (text.empty())
            m_text.reset();
        else if (m_text)
            m_text->assign(text);
        else
            m_text = std::make_unique<std::string>(text);
    }
    void assign(std::string&& text)
    {
        if (text.empty())
            m_text.reset();
        else
            m_text = std::make_unique<std::string>(std::move(text));
    }

    std::unique_ptr<std::string> m_text;
};

// Writes the field to an archive (CArchive) as the text it holds.
template <class Archive>
    requires requires(Archive& ar, std::string_view text) { ar.WriteText(text); }
Archive& operator<<(Archive& ar, const CompactText& text)
{
    ar.WriteText(text.str());
    return ar;
}

// Reads a text from an archive (CArchive) into the field.
template <class Archive>
    requires requires(Archive& ar) {
        { ar.ReadText() } -> std::convertible_to<std::string>;
    }
Archive& operator>>(Archive& ar, CompactText& text)
{
    text = ar.ReadText();
    return ar;
}
