#pragma once

// One entry of the virtual folder hierarchy: a page, a file or a folder of the site map.
//
// A site map has an item for every page, so the item is kept small: its children are linked
// through the items themselves rather than held in a list of their own, and its url, which
// nearly always ends with the item's own key ("http:/" + "/host/path"), keeps only the part
// before the key, and its name, nearly always the key's last segment, is kept as a count of
// the key's last characters.

#include "CompactText.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

class CVirtualHierarchyItem {
public:
    // Walks the children of one item in insertion order.
    class ChildIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = const CVirtualHierarchyItem*;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = value_type;

        ChildIterator() = default;
        explicit ChildIterator(const CVirtualHierarchyItem* item) : m_item(item) {}
        const CVirtualHierarchyItem* operator*() const { return m_item; }
        ChildIterator& operator++()
        {
            m_item = m_item->m_nextSibling;
            return *this;
        }
        ChildIterator operator++(int)
        {
            ChildIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const ChildIterator&) const = default;

    private:
        const CVirtualHierarchyItem* m_item = nullptr;
    };

    // The site-map key of the page or file; empty for a folder made from a path alone.
    std::string url() const { return m_bUrlEndsWithKey ? *m_urlHead + key() : *m_urlHead; }
    bool hasUrl() const { return !m_urlHead->empty() || m_bUrlEndsWithKey; }
    // The hierarchy key, equal to the item's key in the hierarchy.
    const std::string& key() const { return *m_key; }
    // The name shown in the folder tree.
    std::string name() const
    {
        return m_nameFromKey ? key().substr(key().size() - m_nameFromKey) : m_ownName.str();
    }
    bool hasChildren() const { return m_firstChild != nullptr; }
    std::size_t childCount() const { return m_childCount; }
    ChildIterator firstChild() const { return ChildIterator(m_firstChild); }
    static ChildIterator endOfChildren() { return ChildIterator(); }

private:
    friend class CVirtualHierarchy;
    static const std::string& noText()
    {
        static const std::string empty;
        return empty;
    }

    // The url, or its part before the key when m_bUrlEndsWithKey.
    // The URL's head, one text the hierarchy keeps for all items that share it.
    const std::string* m_urlHead = &noText();
    // The hierarchy's own key text of the item (items never move in the hierarchy's map).
    const std::string* m_key = nullptr;
    CompactText m_ownName;  // the name when it is not the key's ending
    // The folder whose children this item is among; the hierarchy owns every item.
    CVirtualHierarchyItem* m_parent = nullptr;
    // The children in insertion order, and this item's neighbours among its parent's
    // children, so that unlinking an item never searches its parent's children. The first
    // child's previous sibling is the last child, which is where a new child goes (one
    // pointer less per item: a map entry of 128 bytes, which the allocator serves without
    // rounding up).
    CVirtualHierarchyItem* m_firstChild = nullptr;
    CVirtualHierarchyItem* m_prevSibling = nullptr;
    CVirtualHierarchyItem* m_nextSibling = nullptr;
    std::uint32_t m_childCount = 0;
    std::uint16_t m_nameFromKey = 0;  // the name is the key's last m_nameFromKey characters
    bool m_bUrlEndsWithKey = false;
};
