/*
 * Holds the name, plain text and attributes of an element and turns them into tag text. Attribute
 * values are encoded on a scratch copy while a start tag is built, so rendering leaves the element
 * unchanged. The element's own text is in neither tag; CXTagNode encodes it and places it between
 * them. Both symbol translators share one entity table, scan their input once and swap in the
 * result at the end.
 */
#include "XTagElement.h"

#include "VarloRunTime.h"

#include <array>
#include <cstdlib>
#include <exception>

namespace {

struct Entity {
    char symbol;
    std::string_view text;
};

// The reserved characters with their entities; the apostrophe and numeric references are
// not translated.
constexpr std::array<Entity, 4> kEntities{{
    {'&', "&amp;"},
    {'"', "&quot;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
}};

// getAttribute returns a reference, so the empty text for a failed lookup has to outlive the call.
const std::string kEmpty;

}  // namespace

CXTagElement::CXTagElement(std::string_view name, std::string_view text, const XTagAttributes& attributes)
{
    assign(name, text, attributes);
}

CXTagElement::CXTagElement(const CXTagElement& other)
    : m_strName(other.m_strName), m_strText(other.m_strText), m_attributes(other.m_attributes)
{
}

CXTagElement& CXTagElement::operator=(const CXTagElement& other)
{
    try {
        m_strName = other.m_strName;
        m_strText = other.m_strText;
        m_attributes = other.m_attributes;
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTagElement::operator=().  Probably a memory error.");
    }
    return *this;
}

void CXTagElement::assign(std::string_view name, std::string_view text, const XTagAttributes& attributes)
{
    m_strName.assign(name);
    m_strText.assign(text);
    m_attributes = attributes;
}

// The returned reference points into the attribute vector, so a later addAttribute or assign may
// invalidate it.
const std::string& CXTagElement::addAttribute(std::string_view name, std::string_view value)
{
    return m_attributes.emplace_back(std::string(name), std::string(value)).second;
}

void CXTagElement::getInt(int& value) const
{
    // atoi without its undefined overflow: the value wraps as the platform's atoi does.
    value = static_cast<int>(std::strtol(m_strText.c_str(), nullptr, 10));
}

// Leading white space is skipped and conversion stops at the first character that does not fit:
// "12px" gives 12.
void CXTagElement::getLong(long& value) const { value = std::strtol(m_strText.c_str(), nullptr, 10); }

void CXTagElement::getDouble(double& value) const { value = std::strtod(m_strText.c_str(), nullptr); }

const std::string& CXTagElement::getAttribute(std::string_view name) const
{
    for (const auto& [attrName, value] : m_attributes) {
        if (attrName == name) return value;
    }
    return kEmpty;
}

void CXTagElement::encodeReservedSymbols(std::string& text)
{
    std::size_t pos = 0;
    try {
        std::string out;
        std::size_t from = 0;
        // Each hit copies the run before it, then the entity, and from moves past the symbol. For
        // "a<b" the hit is at 1, out becomes "a&lt;" and the tail adds "b". The scan reads only
        // the original text, so the "&" of a written entity is not encoded again.
        while ((pos = text.find_first_of("&\"<>", from)) != std::string::npos) {
            if (out.empty()) out.reserve(text.size() + 16);
            out.append(text, from, pos - from);
            for (const Entity& e : kEntities) {
                if (e.symbol == text[pos]) out.append(e.text);
            }
            from = pos + 1;
        }
        if (from == 0) return;  // nothing reserved
        out.append(text, from, std::string::npos);
        // Only a finished result replaces the text; an exception before this point leaves it as it
        // was.
        text.swap(out);
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTagElement::encodeReservedSymbols(), pos=%d", static_cast<int>(pos));
    }
}

void CXTagElement::decodeReservedSymbols(std::string& text)
{
    // One pass from left to right: each entity is replaced once, so "&amp;lt;" becomes the
    // four characters "&lt;" and not "<".
    std::size_t pos = 0;
    try {
        std::string out;
        std::size_t from = 0;
        while ((pos = text.find('&', pos)) != std::string::npos) {
            const std::string_view rest = std::string_view(text).substr(pos);
            const Entity* match = nullptr;
            for (const Entity& e : kEntities) {
                if (rest.starts_with(e.text)) match = &e;
            }
            // An "&" that starts none of the four entities is plain text. Only pos advances, so
            // the character is copied with the next run or the tail: "&apos;" comes through
            // unchanged.
            if (!match) {
                ++pos;
                continue;
            }
            if (out.empty()) out.reserve(text.size());
            out.append(text, from, pos - from);
            out.push_back(match->symbol);
            pos += match->text.size();
            from = pos;
        }
        if (from == 0) return;  // no entity
        out.append(text, from, std::string::npos);
        text.swap(out);
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTagElement::decodeReservedSymbols(), pos=%d", static_cast<int>(pos));
    }
}

void CXTagElement::appendStartTag(std::string& out, bool empty) const
{
    out.push_back('<');
    out.append(m_strName);
    std::string value;
    for (const auto& [name, plain] : m_attributes) {
        value = plain;
        encodeReservedSymbols(value);
        out.push_back(' ');
        out.append(name);
        out.append("=\"");
        out.append(value);
        out.push_back('"');
    }
    out.append(empty ? "/>" : ">");
}

void CXTagElement::appendEndTag(std::string& out) const
{
    out.append("</");
    out.append(m_strName);
    out.push_back('>');
}

const std::string& CXTagElement::startTagText(bool empty) const
{
    // One buffer serves all elements on the thread, so a call on another element overwrites it
    // too. endTagText has its own, so a start and an end tag can be held together.
    thread_local std::string buffer;
    buffer.clear();
    appendStartTag(buffer, empty);
    return buffer;
}

const std::string& CXTagElement::endTagText() const
{
    thread_local std::string buffer;
    buffer.clear();
    appendEndTag(buffer);
    return buffer;
}

// Values appear unencoded, so the result is not XML; CXTagNode::addSibling puts it in its failure
// report.
std::string CXTagElement::dump() const
{
    std::string out = "m_strName = " + m_strName + "\nm_strText = " + m_strText +
                      "\nNum attributes = " + std::to_string(m_attributes.size()) + "\n";
    for (const auto& [name, value] : m_attributes) out += name + "=\"" + value + "\"\n";
    return out;
}
