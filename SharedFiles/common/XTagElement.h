#pragma once

// One element of the light XML tree: its name, its text and its attributes. Texts and
// attribute values are held decoded (plain characters); they are encoded with the four
// entities only on their way into a rendering and decoded once, when a document is parsed.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Attributes in the order added; names may repeat (a lookup takes the first).
using XTagAttribute = std::pair<std::string, std::string>;
using XTagAttributes = std::vector<XTagAttribute>;

class CXTagElement {
public:
    CXTagElement() = default;
    CXTagElement(std::string_view name, std::string_view text, const XTagAttributes& attributes = {});
    CXTagElement(const CXTagElement& other);
    CXTagElement& operator=(const CXTagElement& other);

    // Sets name, text and a copy of the attribute list; the text and the values are taken
    // as they are (already plain characters).
    void assign(std::string_view name, std::string_view text, const XTagAttributes& attributes);

    // Appends (name, value), also when the name exists already; returns the stored value.
    const std::string& addAttribute(std::string_view name, std::string_view value);

    const std::string& getName() const { return m_strName; }
    const std::string& getText() const { return m_strText; }
    void getTextInto(std::string& text) const { text = m_strText; }
    // The text converted as by atoi, atol and strtod: a text that is no number gives 0.
    void getInt(int& value) const;
    void getLong(long& value) const;
    void getDouble(double& value) const;

    // The value of the first attribute of that exact name; an empty text when there is none.
    const std::string& getAttribute(std::string_view name) const;
    const XTagAttributes& getAttributes() const { return m_attributes; }

    // Rewrite a text in place: every "&", double quote, "<" and ">" to its entity, and back.
    static void encodeReservedSymbols(std::string& text);
    static void decodeReservedSymbols(std::string& text);

    // "<name attr="value" ...>" (or "/>" when empty) and "</name>". Each lives in a buffer
    // kept per thread and stays valid until the same thread asks again.
    const std::string& startTagText(bool empty) const;
    const std::string& endTagText() const;

    // Name, text and attributes as lines, for traces.
    std::string dump() const;

    // Append the start tag or the end tag to a text (the renderer's own path).
    void appendStartTag(std::string& out, bool empty) const;
    void appendEndTag(std::string& out) const;

protected:
    std::string m_strName;
    std::string m_strText;
    XTagAttributes m_attributes;
};
