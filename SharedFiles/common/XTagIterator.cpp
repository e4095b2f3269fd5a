/*
 * Steps a position through the tree using only the child, sibling and parent links of the nodes,
 * so a walk needs no stack and can start anywhere.
 */
#include "XTagIterator.h"

#include "XTagNode.h"

CXTagIterator& CXTagIterator::operator++()
{
    if (!m_node) return *this;
    if (CXTagNode* child = m_node->getFirstChild()) {
        m_node = child;
        return *this;
    }
    for (CXTagNode* node = m_node; node; node = node->getParent()) {
        if (CXTagNode* sibling = node->getNextSibling()) {
            m_node = sibling;
            return *this;
        }
    }
    m_node = nullptr;
    return *this;
}

CXTagIterator CXTagIterator::operator++(int)
{
    CXTagIterator old = *this;
    ++*this;
    return old;
}
