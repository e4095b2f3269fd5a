#pragma once

// An element placed in the light XML tree. A node owns its first child and its next
// sibling, so deleting a node deletes both chains (deleting the root deletes the tree);
// the deletion walks the chains without recursion, so any depth and length is safe.

#include "XTagElement.h"

#include <cstdio>
#include <memory>
#include <string>

class CXTagNode : public CXTagElement {
public:
    CXTagNode() = default;
    explicit CXTagNode(const CXTagElement& element) : CXTagElement(element) {}
    ~CXTagNode();
    CXTagNode(const CXTagNode&) = delete;
    CXTagNode& operator=(const CXTagNode&) = delete;

    // Append a copy of the element as last child of this node, or after the last sibling of
    // this node's chain (with this node's parent); the new node, or null on failure.
    CXTagNode* addChild(const CXTagElement& element);
    CXTagNode* addSibling(const CXTagElement& element);

    // Render one step of this node (start tag, or whole element, or end tag of an open
    // node) into the text; true when the node is finished, false when its start tag was
    // written and its children are to follow. Tabs and line breaks only when pretty.
    bool toText(std::string& text, int depth, bool pretty);
    // The same step written to a file opened for binary writing, each "\n" stored as CR LF
    // as a text-mode file stores it.
    bool writeToFile(std::FILE* file, int depth, bool pretty);

    CXTagNode* getParent() const { return m_parent; }
    CXTagNode* getFirstChild() const { return m_firstChild.get(); }
    CXTagNode* getNextSibling() const { return m_nextSibling.get(); }

private:
    // Deletes a chain of nodes with all their descendants.
    static void deleteChain(std::unique_ptr<CXTagNode> head);

    CXTagNode* m_parent = nullptr;
    std::unique_ptr<CXTagNode> m_firstChild;
    std::unique_ptr<CXTagNode> m_nextSibling;
    CXTagNode* m_lastChild = nullptr;  // end of the children chain, for appending in O(1)
    bool m_open = false;               // start tag rendered, end tag not yet
};
