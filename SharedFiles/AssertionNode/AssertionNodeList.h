#pragma once

// An ordered list of page-rule elements. The list holds pointers: whether it deletes its
// page rules is up to its owner flag (on destruction) or an explicit DeleteAll; elements
// of other types (web-service rules shared with the link graph) are never deleted here.

#include "AssertionNode.h"

#include <cstddef>
#include <list>
#include <memory>

class CAssertionNodeList : public CObject {
    FW_DECLARE_SERIAL(CAssertionNodeList)

public:
    using Elements = std::list<CExpressionElement*>;
    using iterator = Elements::iterator;
    using const_iterator = Elements::const_iterator;

    CAssertionNodeList() = default;
    explicit CAssertionNodeList(bool owner) : m_bOwner(owner) {}
    // Deletes the page rules when the list is their owner.
    ~CAssertionNodeList() override;
    CAssertionNodeList(const CAssertionNodeList&) = delete;
    CAssertionNodeList& operator=(const CAssertionNodeList&) = delete;

    // Adds a reference; the element stays where it is owned (DeleteAll deletes a page rule).
    void AddHead(CExpressionElement* element) { m_elements.push_front(element); }
    void AddTail(CExpressionElement* element) { m_elements.push_back(element); }
    // Hands a new rule to the list; DeleteAll (or an owning list's destructor) deletes it.
    void AddHead(std::unique_ptr<CAssertionNode> rule) { m_elements.push_front(rule.release()); }
    void AddTail(std::unique_ptr<CAssertionNode> rule) { m_elements.push_back(rule.release()); }

    // Takes the element at position out of the list without deleting it; the next position.
    iterator RemoveAt(const_iterator position) { return m_elements.erase(position); }
    // Takes the first occurrence of element out of the list; false when it is not there.
    bool Remove(const CExpressionElement* element);
    // Empties the list without deleting anything.
    void RemoveAll() { m_elements.clear(); }
    // Deletes every element of type 0 (page rules), then empties the list.
    void DeleteAll();

    // The position of the first page rule equal to rule (CAssertionNode::IsEqual), or end().
    iterator FindEqual(const CAssertionNode& rule);
    const_iterator FindEqual(const CAssertionNode& rule) const;

    std::size_t GetCount() const { return m_elements.size(); }
    bool IsEmpty() const { return m_elements.empty(); }
    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }

    // The page rule an element is, or null for an element of another type.
    static CAssertionNode* RuleOf(CExpressionElement* element);
    static const CAssertionNode* RuleOf(const CExpressionElement* element);

    // A 32-bit count, then each element's own archive form. Loading first deletes the page
    // rules the list holds (whatever the owner flag says), then reads count new page rules.
    void Serialize(CArchive& ar) override;

    bool m_bOwner = false;

private:
    Elements m_elements;
};
