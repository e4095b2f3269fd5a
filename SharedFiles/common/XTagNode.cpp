/*
 * Links elements into an owning tree and renders it step by step. Children and siblings hang on
 * owning pointers, while the parent and last-child pointers are plain and are kept in step by
 * addChild and addSibling. Rendering progress lives in the node: toText writes a start tag and
 * marks the node open, the caller renders the children, and a second call writes the end tag.
 */
#include "XTagNode.h"

#include "VarloRunTime.h"

#include <exception>
#include <stdexcept>

namespace {

constexpr std::size_t kLongTextLimit = 65;

}  // namespace

CXTagNode::~CXTagNode()
{
    deleteChain(std::move(m_firstChild));
    // With both links emptied, the implicit destruction of the members has nothing left to recurse
    // into.
    deleteChain(std::move(m_nextSibling));
}

void CXTagNode::deleteChain(std::unique_ptr<CXTagNode> head)
{
    // Each node's children are spliced into the chain in front of its next sibling before
    // the node goes, so the walk is flat: no recursion however deep or long the tree is.
    while (head) {
        CXTagNode& node = *head;
        if (node.m_firstChild) {
            CXTagNode* last = node.m_firstChild.get();
            while (last->m_nextSibling) last = last->m_nextSibling.get();
            // For a chain A, B where A has children x and y, y is linked to B and A to x, giving
            // A, x, y, B.
            last->m_nextSibling = std::move(node.m_nextSibling);
            node.m_nextSibling = std::move(node.m_firstChild);
        }
        // The move detaches the rest of the chain before the old head is deleted, so its
        // destructor sees two null links.
        head = std::move(node.m_nextSibling);
    }
}

CXTagNode* CXTagNode::addChild(const CXTagElement& element)
{
    try {
        auto node = std::make_unique<CXTagNode>(element);
        CXTagNode* added = node.get();
        added->m_parent = this;
        if (!m_firstChild) {
            m_firstChild = std::move(node);
        } else {
            CXTagNode* last = m_lastChild ? m_lastChild : m_firstChild.get();
            while (last->m_nextSibling) last = last->m_nextSibling.get();
            last->m_nextSibling = std::move(node);
        }
        m_lastChild = added;
        return added;
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTagNode::addChild().  Probably a memory error.");
        return nullptr;
    }
}

CXTagNode* CXTagNode::addSibling(const CXTagElement& element)
{
    int siblings = 0;
    try {
        // Starting at the parent's last child puts the new node at the end of the chain, not
        // directly after this one. Without a parent the walk starts here.
        CXTagNode* last = (m_parent && m_parent->m_lastChild) ? m_parent->m_lastChild : this;
        while (last->m_nextSibling) {
            last = last->m_nextSibling.get();
            ++siblings;
        }
        auto node = std::make_unique<CXTagNode>(element);
        CXTagNode* added = node.get();
        added->m_parent = m_parent;
        last->m_nextSibling = std::move(node);
        if (m_parent) m_parent->m_lastChild = added;
        return added;
    } catch (const std::exception&) {
        RuntimeError("Exception caught in CXTagNode::addSibling(), %d siblings.  Trying to add:\n%s", siblings,
                     element.dump().c_str());
        return nullptr;
    }
}

bool CXTagNode::toText(std::string& text, int depth, bool pretty)
{
    const auto tabs = [&](int count) {
        if (pretty && count > 0) text.append(static_cast<std::size_t>(count), '\t');
    };
    const auto lineBreak = [&] {
        if (pretty) text.push_back('\n');
    };

    if (m_open) {
        tabs(depth);
        appendEndTag(text);
        lineBreak();
        m_open = false;
        return true;
    }

    std::string encoded = m_strText;
    encodeReservedSymbols(encoded);
    tabs(depth);
    if (encoded.empty()) {
        const bool empty = !m_firstChild;
        appendStartTag(text, empty);
        lineBreak();
        m_open = !empty;
        return empty;
    }
    // A node with text is finished in one step; its children are never rendered.
    appendStartTag(text, false);
    // Counts the name twice, for both tags, plus the encoded text; attributes and brackets are
    // left out. With a 3-letter name, 59 characters stay on the tag's line (65) and 60 get their
    // own (66).
    if (2 * m_strName.size() + encoded.size() > kLongTextLimit) {
        lineBreak();
        tabs(depth + 1);
        text.append(encoded);
        lineBreak();
        tabs(depth);
    } else {
        text.append(encoded);
    }
    appendEndTag(text);
    lineBreak();
    return true;
}

bool CXTagNode::writeToFile(std::FILE* file, int depth, bool pretty)
{
    std::string line;
    line.reserve(256);
    const bool finished = toText(line, depth, pretty);
    std::string stored;
    stored.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\n') stored.push_back('\r');
        stored.push_back(c);
    }
    // A short write is reported by throwing, so the caller has to catch it.
    if (std::fwrite(stored.data(), 1, stored.size(), file) != stored.size())
        throw std::runtime_error("write failed");
    return finished;
}
