#pragma once

// One entry of the virtual folder hierarchy: a page, a file or a folder of the site map.

#include <cstddef>
#include <list>
#include <string>

class CVirtualHierarchyItem {
public:
    using ChildList = std::list<CVirtualHierarchyItem*>;

    // The site-map key of the page or file; empty for a folder made from a path alone.
    const std::string& url() const { return m_url; }
    // The hierarchy key, equal to the item's key in the hierarchy.
    const std::string& key() const { return *m_key; }
    // The name shown in the folder tree.
    const std::string& name() const { return m_name; }
    const ChildList& children() const { return m_children; }
    bool hasChildren() const { return !m_children.empty(); }

private:
    friend class CVirtualHierarchy;

    std::string m_url;
    // The hierarchy's own key text of the item (items never move in the hierarchy's map).
    const std::string* m_key = nullptr;
    std::string m_name;
    // The children in insertion order; the hierarchy owns them all.
    ChildList m_children;
    // The folder whose children list holds this item, and the item's place in it, so that
    // unlinking an item never searches its parent's children.
    CVirtualHierarchyItem* m_parent = nullptr;
    ChildList::iterator m_placeInParent;
};
