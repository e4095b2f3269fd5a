// Reading an XML text into the light XML tree.
//
// The reader takes the subset that the tree's own writer produces. End tags need not match
// the open elements: an end tag keeps the current node when it names it (the end tag of a
// text element), climbs to its parent when it names a closed node and its parent alike
// (nested elements of one name), and otherwise climbs one level. Processing instructions
// anywhere go to the header. Comments and declarations ("<!DOCTYPE ...>", with an internal
// subset in brackets) are skipped wherever they stand; no DTD is processed. Text outside the
// elements is skipped, unless the document holds no element at all. Besides the four
// reserved symbols the element decodes, "&apos;" and character references ("&#65;",
// "&#x41;") are expanded; no other entity is. Every position is checked against the end of
// the text; a text that ends inside a tag, a comment, an attribute value or an open element,
// or climbs above the root fails, and the nodes read before the fault stay in the tree.

#include "XTag.h"

#include "VarloRunTime.h"
#include "framework/Utf8.h"

#include <cctype>
#include <exception>
#include <stdexcept>
#include <utility>

class CXTag::Parser {
public:
    Parser(CXTag& tree, std::string_view text) : m_tree(tree), m_text(text), m_current(tree.m_root.get()) {}

    bool run();

private:
    bool fail(const char* reason, std::size_t offset) const;
    // The position after the comment, declaration or processing instruction at lt, or npos
    // when the text ends inside it.
    std::size_t skipMarkup(std::size_t lt) const;
    bool isComment(std::size_t lt) const { return m_text.compare(lt, 4, "<!--") == 0; }
    bool atTopLevel() const;
    bool endTagNames(std::size_t lt, const std::string& name) const;
    void readEndTag(std::size_t lt);
    // Reads the start tag from lt to gt and adds its element; the position to go on from,
    // or npos when the tag is malformed (m_fault then says why).
    std::size_t readStartTag(std::size_t lt, std::size_t gt);

    CXTag& m_tree;
    std::string_view m_text;
    CXTagNode* m_current;
    bool m_childMode = true;     // the next element goes inside the current node, else after it
    bool m_awaitingEnd = false;  // the current node is a text element before its own end tag
    const char* m_fault = nullptr;
    std::size_t m_faultOffset = 0;
};

namespace {

bool isBlank(std::string_view text)
{
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool endsWord(char c) { return c == ' ' || c == '=' || c == '/' || c == '>'; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Expands "&apos;" and character references in one pass. A reference to one of the four
// reserved characters becomes its entity, so that the element's own decoding is the only
// step that turns it into the character; a reference that names no character is kept.
std::string expandReferences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(i, amp - i));
        i = amp + 1;
        if (text.compare(amp, 6, "&apos;") == 0) {
            out += '\'';
            i = amp + 6;
            continue;
        }
        const std::size_t semicolon = text.find(';', amp);
        if (amp + 2 >= text.size() || text[amp + 1] != '#' || semicolon == std::string_view::npos ||
            semicolon - amp > 12) {
            out += '&';
            continue;
        }
        const bool hex = text[amp + 2] == 'x' || text[amp + 2] == 'X';
        const std::string_view digits = text.substr(amp + (hex ? 3 : 2), semicolon - amp - (hex ? 3 : 2));
        unsigned long code = 0;
        bool valid = !digits.empty();
        for (char c : digits) {
            const int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10)
                                  : -1;
            if (value < 0) {
                valid = false;
                break;
            }
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(value);
        }
        if (!valid || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += '&';
            continue;
        }
        switch (code) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: platform::framework::AppendUtf8(out, static_cast<std::uint32_t>(code)); break;
        }
        i = semicolon + 1;
    }
    out.append(text.substr(i));
    return out;
}

}  // namespace

bool CXTag::parse(std::string_view text)
{
    try {
        clear();
        m_header.clear();
        ensureRoot();
        return Parser(*this, text).run();
    } catch (const std::exception&) {
        // The text may hold cookie values and passwords: only its length is reported.
        RuntimeError("Exception caught in CXTag::parse() parsing:\n<%zu characters>", text.size());
        return false;
    }
}

bool CXTag::Parser::fail(const char* reason, std::size_t offset) const
{
    RuntimeError("CXTag::parse() failed: %s at offset %zu of %zu", reason, offset, m_text.size());
    return false;
}

bool CXTag::Parser::atTopLevel() const
{
    if (m_childMode) return m_current == m_tree.m_root.get();
    const CXTagNode* parent = m_current->getParent();
    return m_current == m_tree.m_root.get() || parent == nullptr || parent == m_tree.m_root.get();
}

std::size_t CXTag::Parser::skipMarkup(std::size_t lt) const
{
    if (isComment(lt)) {
        const std::size_t end = m_text.find("-->", lt + 4);
        return end == std::string_view::npos ? end : end + 3;
    }
    if (m_text[lt + 1] == '?') {
        const std::size_t end = m_text.find("?>", lt + 2);
        return end == std::string_view::npos ? end : end + 2;
    }
    // A declaration: quoted texts and an internal subset in brackets may hold ">".
    char quote = 0;
    int depth = 0;
    for (std::size_t i = lt + 2; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0) --depth;
        } else if (c == '>' && depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool CXTag::Parser::run()
{
    const std::size_t size = m_text.size();
    std::size_t pos = m_text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    bool strayText = false;
    for (;;) {
        const std::size_t lt = m_text.find('<', pos);
        const std::size_t textEnd = lt == std::string_view::npos ? size : lt;
        if (atTopLevel() && !isBlank(m_text.substr(pos, textEnd - pos))) strayText = true;
        if (lt == std::string_view::npos) break;
        if (lt + 1 >= size) return fail("text ends inside a tag", lt);

        const char kind = m_text[lt + 1];
        if (kind == '?' || kind == '!') {
            const std::size_t end = skipMarkup(lt);
            if (end == std::string_view::npos)
                return fail(kind == '?' ? "text ends inside a processing instruction" : "text ends inside a comment or declaration", lt);
            if (kind == '?') {
                m_tree.m_header.append(m_text.substr(lt, end - lt));
                m_tree.m_header.push_back('\n');
            }
            pos = end;
            continue;
        }
        const std::size_t gt = m_text.find('>', lt + 1);
        if (gt == std::string_view::npos) return fail("text ends inside a tag", lt);
        if (kind == '/') {
            readEndTag(lt);
            if (!m_current) return fail("end tag above the document", lt);
            pos = gt + 1;
        } else {
            pos = readStartTag(lt, gt);
            if (pos == std::string_view::npos) return fail(m_fault, m_faultOffset);
        }
    }
    if (!atTopLevel()) return fail("text ends inside an open element", size);
    if (strayText && m_tree.m_count == 0) return fail("text and no element", 0);
    return true;
}

bool CXTag::Parser::endTagNames(std::size_t lt, const std::string& name) const
{
    const std::size_t start = lt + 2;
    if (m_text.compare(start, name.size(), name) != 0) return false;
    const std::size_t after = start + name.size();
    return after == m_text.size() || m_text[after] == ' ' || m_text[after] == '>';
}

void CXTag::Parser::readEndTag(std::size_t lt)
{
    // The name in the end tag is not read: the current node's name is compared with the
    // characters after "</".
    const std::string& name = m_current->getName();
    // A stray end tag at the very end of the text, too short to name the root, changes
    // nothing; below the root such an end tag cannot name the node and climbs as any other.
    if (m_current == m_tree.m_root.get() && m_text.size() - (lt + 2) < name.size()) return;
    const bool awaitingOwnEnd = std::exchange(m_awaitingEnd, false);
    if (!endTagNames(lt, name)) {
        m_current = m_current->getParent();
        return;
    }
    if (m_childMode) {
        m_childMode = false;  // an open element without children ends here
        return;
    }
    // A node that is closed already, under a parent of the same name: the end tag is the
    // parent's, so that nested elements of one name keep their places.
    CXTagNode* parent = m_current->getParent();
    if (!awaitingOwnEnd && parent && parent != m_tree.m_root.get() && endTagNames(lt, parent->getName()))
        m_current = parent;
}

std::size_t CXTag::Parser::readStartTag(std::size_t lt, std::size_t gt)
{
    const auto malformed = [this](const char* reason, std::size_t offset) {
        m_fault = reason;
        m_faultOffset = offset;
        return std::string_view::npos;
    };

    const bool empty = gt > lt + 1 && m_text[gt - 1] == '/';
    std::string_view name;
    XTagAttributes attributes;
    // Words separated by single spaces: "word=\"value\"" is an attribute, any other word
    // is the element's name (the last one wins).
    std::size_t p = lt + 1;
    while (p < gt) {
        std::size_t q = p;
        while (q < gt && !endsWord(m_text[q])) ++q;
        const std::string_view word = m_text.substr(p, q - p);
        if (m_text[q] == '=') {
            const std::size_t valueStart = q + 2;  // behind the opening double quote
            const std::size_t close = valueStart <= gt ? m_text.find('"', valueStart) : std::string_view::npos;
            if (close == std::string_view::npos || close >= gt) return malformed("attribute value not closed", q);
            std::string value = expandReferences(m_text.substr(valueStart, close - valueStart));
            CXTagElement::decodeReservedSymbols(value);
            attributes.emplace_back(std::string(word), std::move(value));
            p = close + 1;
        } else {
            name = word;
            p = q;
        }
        if (p >= gt || m_text[p] != ' ') break;
        ++p;
    }

    CXTagElement element(name, {}, attributes);
    bool open = false;
    std::size_t resume = gt + 1;
    if (!empty) {
        // The element's text runs to the next tag; comments inside it are left out.
        std::string collected;
        std::size_t from = gt + 1;
        std::size_t next = m_text.find('<', from);
        while (next != std::string_view::npos && isComment(next)) {
            collected.append(m_text.substr(from, next - from));
            from = skipMarkup(next);
            if (from == std::string_view::npos) return malformed("text ends inside a comment", next);
            next = m_text.find('<', from);
        }
        if (next == std::string_view::npos) return malformed("text ends inside an element", gt + 1);
        if (next + 1 < m_text.size() && m_text[next + 1] == '/') {
            collected.append(m_text.substr(from, next - from));
            std::string text = expandReferences(trimmed(collected));
            CXTagElement::decodeReservedSymbols(text);
            element.assign(name, text, attributes);
        } else {
            open = true;  // characters before the first child are dropped
        }
        resume = next;
    }

    CXTagNode* node = m_tree.addIndexed(*m_current, element, m_childMode);
    if (!node) throw std::runtime_error("node not added");
    m_current = node;
    m_childMode = open;
    m_awaitingEnd = !empty && !open;
    return resume;
}
