#pragma once

// A position in a light XML tree: one node, or none for the end. Moving forward walks the
// nodes in document order (a node, its subtree, then its next sibling). The walk climbs
// through the tree's root, so a walk started inside a subtree goes on past it: to walk one
// subtree, stop at the node that follows it.

#include <cstddef>
#include <iterator>

class CXTagNode;

class CXTagIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CXTagNode;
    using difference_type = std::ptrdiff_t;
    using pointer = CXTagNode*;
    using reference = CXTagNode&;

    CXTagIterator() = default;
    CXTagIterator(CXTagNode* node) : m_node(node) {}  // a node is a position

    bool operator==(const CXTagIterator& other) const = default;

    CXTagNode& operator*() const { return *m_node; }
    CXTagNode* operator->() const { return m_node; }
    CXTagNode* node() const { return m_node; }
    bool atEnd() const { return m_node == nullptr; }

    // To the first child; else to the next sibling; else to the next sibling of the nearest
    // ancestor that has one; else to the end. The end stays the end.
    CXTagIterator& operator++();
    CXTagIterator operator++(int);

private:
    CXTagNode* m_node = nullptr;
};
