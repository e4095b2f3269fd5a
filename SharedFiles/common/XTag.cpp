#include "XTag.h"

#include "VarloRunTime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kRootName = "CXTag";

// Closes a file on every path; close() reports whether the buffered bytes reached it.
class FileCloser {
public:
    explicit FileCloser(std::FILE* file) : m_file(file) {}
    ~FileCloser()
    {
        if (m_file) std::fclose(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

    bool close()
    {
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }

private:
    std::FILE* m_file;
};

void writeTextMode(std::FILE* file, std::string_view text)
{
    std::string stored;
    stored.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') stored.push_back('\r');
        stored.push_back(c);
    }
    if (std::fwrite(stored.data(), 1, stored.size(), file) != stored.size()) throw std::runtime_error("write failed");
}

}  // namespace

CXTag::~CXTag() = default;

CXTag::CXTag(const CXTag& other) { *this = other; }

CXTag& CXTag::operator=(const CXTag& other)
{
    if (this == &other) return *this;
    clear();
    if (!other.m_root) return *this;
    try {
        ensureRoot();
        m_header = other.m_header;
        copyChildren(*other.m_root, *m_root);
        // Nodes that an end tag above the document put beside the root are copied too.
        CXTagNode* last = m_root.get();
        for (const CXTagNode* beside = other.m_root->getNextSibling(); beside; beside = beside->getNextSibling()) {
            last = addIndexed(*last, *beside, false);
            if (!last) break;
            copyChildren(*beside, *last);
        }
        m_count = other.m_count;
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::operator=()");
    }
    return *this;
}

void CXTag::clear()
{
    resetCursor();
    m_xtagShadow.clear();
    m_root.reset();
    m_count = 0;
}

CXTagNode* CXTag::ensureRoot()
{
    if (!m_root) m_root = std::make_unique<CXTagNode>(CXTagElement(kRootName, {}));
    return m_root.get();
}

CXTagNode* CXTag::addIndexed(CXTagNode& anchor, const CXTagElement& element, bool asChild)
{
    CXTagNode* node = asChild ? anchor.addChild(element) : anchor.addSibling(element);
    if (!node) return nullptr;
    m_xtagShadow.emplace(node->getName(), node);
    ++m_count;
    return node;
}

void CXTag::copyChildren(const CXTagNode& source, CXTagNode& dest)
{
    // Pre-order walk with an explicit stack, so the copies are indexed in document order
    // and deep trees need no recursion.
    std::vector<std::pair<const CXTagNode*, CXTagNode*>> pending;
    if (source.getFirstChild()) pending.emplace_back(source.getFirstChild(), &dest);
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        CXTagNode* copy = addIndexed(*parent, *node, true);
        if (!copy) throw std::runtime_error("copy failed");
        if (node->getNextSibling()) pending.emplace_back(node->getNextSibling(), parent);
        if (node->getFirstChild()) pending.emplace_back(node->getFirstChild(), copy);
    }
}

void CXTag::resetCursor()
{
    m_cursorValid = false;
    m_cursorName.clear();
}

CXTagIterator CXTag::begin() const { return m_root ? m_root->getFirstChild() : nullptr; }

// ---- finding ----

CXTagNode* CXTag::findFirstTag(std::string_view name)
{
    resetCursor();
    auto [first, last] = m_xtagShadow.equal_range(name);
    if (first == last) return nullptr;
    m_cursor = std::next(first);
    m_cursorName.assign(name);
    m_cursorValid = true;
    return first->second;
}

CXTagNode* CXTag::findNextTag()
{
    // The cursor checks the name instead of keeping the range's end, so entries indexed
    // after the search (under this or any other name) cannot lead it astray.
    if (!m_cursorValid || m_cursor == m_xtagShadow.end() || m_cursor->first != m_cursorName) {
        resetCursor();
        return nullptr;
    }
    return (m_cursor++)->second;
}

CXTagNode* CXTag::findFirst(std::string_view name, CXTagNode*) { return findFirstTag(name); }

CXTagNode* CXTag::findLastTag(std::string_view name) const
{
    auto [first, last] = m_xtagShadow.equal_range(name);
    if (first == last) return nullptr;
    return std::prev(last)->second;
}

CXTagNode* CXTag::findLast(std::string_view name, CXTagNode*) const { return findLastTag(name); }

// ---- insertion ----

CXTagIterator CXTag::addElement(std::string_view name, std::string_view text, std::string_view parentName,
                                bool asChild, const XTagAttributes& attributes)
{
    try {
        CXTagNode* root = ensureRoot();
        CXTagNode* parent = parentName.empty() ? root : findLastTag(parentName);
        if (!parent) return {};
        return addIndexed(*parent, CXTagElement(name, text, attributes), asChild);
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::addElement()");
        return {};
    }
}

CXTagIterator CXTag::insertElementAt(std::string_view name, std::string_view text, std::string_view parentName,
                                     bool asChild, const XTagAttributes& attributes)
{
    try {
        CXTagNode* root = ensureRoot();
        if (parentName.empty()) return insertElement(name, text, root, true, attributes);
        CXTagNode* parent = findLastTag(parentName);
        if (!parent) return {};
        return insertElement(name, text, parent, asChild, attributes);
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::insertElement()");
        return {};
    }
}

CXTagIterator CXTag::insertElement(std::string_view name, std::string_view text, CXTagIterator position,
                                   bool asChild, const XTagAttributes& attributes)
{
    if (position.atEnd()) return {};
    try {
        return addIndexed(*position, CXTagElement(name, text, attributes), asChild);
    } catch (const std::exception&) {
        // The text may be a cookie value or a password: only its length is reported.
        const std::string nameText(name);
        RuntimeError("Exception caught in CXTag::insertElement(), szName='%s', szText=<%zu characters>",
                     nameText.c_str(), text.size());
        return {};
    }
}

CXTagIterator CXTag::insertXTag(const CXTag& other, std::string_view name, bool asChild)
{
    try {
        if (&other == this) {
            const CXTag copy(other);  // grafting a tree into itself copies it first
            return insertXTag(copy, name, asChild);
        }
        if (!m_root || !m_root->getFirstChild() || !other.m_root || !other.m_root->getFirstChild()) return {};
        CXTagNode* anchor = findFirstTag(name);
        if (!anchor) return {};
        CXTagNode* first = nullptr;
        for (const CXTagNode* top = other.m_root->getFirstChild(); top; top = top->getNextSibling()) {
            CXTagNode* copy = first ? addIndexed(*first, *top, false) : addIndexed(*anchor, *top, asChild);
            if (!copy) throw std::runtime_error("copy failed");
            if (!first) first = copy;
            copyChildren(*top, *copy);
        }
        return first;
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::insertXTag()");
        return {};
    }
}

void CXTag::extractSubtree(CXTagIterator position, CXTag& target) const
{
    if (&target == this) {
        CXTag extracted;
        extractSubtree(position, extracted);
        target = extracted;
        return;
    }
    target.clear();
    if (position.atEnd()) return;
    try {
        // Each copy goes under the copy of its own parent, so the subtree is reproduced
        // whatever names repeat inside it.
        CXTagIterator top = target.insertElementAt(position->getName(), position->getText(), {}, true,
                                                   position->getAttributes());
        if (top.atEnd()) return;
        target.copyChildren(*position, *top);
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::extractSubtree()");
    }
}

void CXTag::extractTag(std::string_view name, CXTag& target) { extractSubtree(findFirstTag(name), target); }

// ---- reading values ----

bool CXTag::getText(CXTagIterator position, std::string& text) const
{
    if (position.atEnd()) return false;
    position->getTextInto(text);
    return true;
}

bool CXTag::getInt(CXTagIterator position, int& value) const
{
    if (position.atEnd()) return false;
    position->getInt(value);
    return true;
}

bool CXTag::getLong(CXTagIterator position, long& value) const
{
    if (position.atEnd()) return false;
    position->getLong(value);
    return true;
}

bool CXTag::getDouble(CXTagIterator position, double& value) const
{
    if (position.atEnd()) return false;
    position->getDouble(value);
    return true;
}

bool CXTag::getTagText(std::string_view name, std::string& text) { return getText(findFirstTag(name), text); }
bool CXTag::getTagInt(std::string_view name, int& value) { return getInt(findFirstTag(name), value); }
bool CXTag::getTagLong(std::string_view name, long& value) { return getLong(findFirstTag(name), value); }
bool CXTag::getTagDouble(std::string_view name, double& value) { return getDouble(findFirstTag(name), value); }

// ---- rendering ----

void CXTag::render(std::string* text, std::FILE* file, bool pretty)
{
    if (text)
        text->append(m_header);
    else
        writeTextMode(file, m_header);
    if (!m_root) return;

    std::vector<CXTagNode*> open;
    open.reserve(50);
    CXTagNode* node = m_root->getFirstChild();
    int depth = 0;
    try {
        while (node) {
            const bool finished = text ? node->toText(*text, depth, pretty) : node->writeToFile(file, depth, pretty);
            if (!finished) {
                open.push_back(node);
                ++depth;
                node = node->getFirstChild();
            } else if (node->getNextSibling()) {
                node = node->getNextSibling();
            } else if (!open.empty()) {
                node = open.back();  // its end tag is rendered next
                open.pop_back();
                --depth;
            } else {
                node = nullptr;
            }
        }
    } catch (...) {
        // Close the nodes left open so that the next rendering starts clean.
        std::string scratch;
        for (CXTagNode* openNode : open) openNode->toText(scratch, 0, false);
        throw;
    }
}

void CXTag::toText(std::string& text, bool pretty)
{
    text.clear();
    try {
        render(&text, nullptr, pretty);
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::toText()");
    }
}

bool CXTag::SaveXTagsToFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    FileCloser closer(file);
    try {
        render(nullptr, file, false);
        if (!closer.close()) throw std::runtime_error("close failed");
        return true;
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::SaveXTagToFile()");
        return false;
    }
}

bool CXTag::parseFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        const int error = errno;
        std::string message = std::strerror(error);
        if (message.size() > 127) message.resize(127);
        RuntimeError("Failed to open file:\n%s", message.c_str());
        return false;
    }
    FileCloser closer(file);
    try {
        std::string text;
        char buffer[65536];
        std::size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            // Read as a text-mode file: CR LF pairs become LF.
            for (std::size_t i = 0; i < read; ++i) {
                if (buffer[i] == '\n' && !text.empty() && text.back() == '\r') text.pop_back();
                text.push_back(buffer[i]);
            }
        }
        if (std::ferror(file)) throw std::runtime_error("read failed");
        closer.close();
        return parse(text);
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTag::parseFile()");
        return false;
    }
}
