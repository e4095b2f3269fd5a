#pragma once

// A text argument that may instead name a string of the program's string table. Functions
// of the common library take it where a caller passes either a literal text or a resource
// number. It holds a view of the caller's text, so it is meant as a parameter type only.

#include <cstddef>
#include <string>
#include <string_view>

class TextOrResource {
public:
    // The null argument: read as the empty text.
    TextOrResource() = default;
    TextOrResource(std::nullptr_t) {}
    TextOrResource(const char* text)
        : m_kind(text ? Kind::Text : Kind::Null), m_text(text ? std::string_view(text) : std::string_view())
    {
    }
    TextOrResource(const std::string& text) : m_kind(Kind::Text), m_text(text) {}
    TextOrResource(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    // A string-table number.
    TextOrResource(unsigned resourceId) : m_kind(Kind::Resource), m_id(resourceId) {}
    TextOrResource(int resourceId) : m_kind(Kind::Resource), m_id(static_cast<unsigned>(resourceId)) {}

    bool isNull() const { return m_kind == Kind::Null; }
    bool isResource() const { return m_kind == Kind::Resource; }
    unsigned resourceId() const { return m_id; }

    // The text: the caller's text, or the loaded string. A string that cannot be loaded is
    // traced and taken as the empty text, as is the null argument.
    std::string text() const;

private:
    enum class Kind { Null, Text, Resource };
    Kind m_kind = Kind::Null;
    std::string_view m_text;
    unsigned m_id = 0;
};
