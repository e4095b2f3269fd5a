// The tree operations of the virtual folder hierarchy: adding, removing, finding, counting
// and enumerating items.

#include "VirtualHierarchy.h"

#include <utility>

CVirtualHierarchyItem* CVirtualHierarchy::lookup(std::string_view key)
{
    auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : &found->second;
}

const CVirtualHierarchyItem* CVirtualHierarchy::lookup(std::string_view key) const
{
    auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : &found->second;
}

CVirtualHierarchyItem& CVirtualHierarchy::store(std::string key, std::string name, std::string url,
                                                CVirtualHierarchyItem* parent)
{
    auto [place, added] = m_items.try_emplace(std::move(key));
    CVirtualHierarchyItem& item = place->second;
    item.m_key = &place->first;
    if (!name.empty() && name.size() <= UINT16_MAX && item.key().ends_with(name)) {
        item.m_nameFromKey = static_cast<std::uint16_t>(name.size());
        item.m_ownName.clear();
    } else {
        item.m_nameFromKey = 0;
        item.m_ownName = std::move(name);
    }
    item.m_bUrlEndsWithKey = url.ends_with(item.key());
    if (item.m_bUrlEndsWithKey)
        url.resize(url.size() - item.key().size());
    item.m_urlHead =
        url.empty() ? &CVirtualHierarchyItem::noText() : &*m_urlHeads.insert(std::move(url)).first;
    if (parent) {
        item.m_parent = parent;
        if (CVirtualHierarchyItem* first = parent->m_firstChild) {
            CVirtualHierarchyItem* last = first->m_prevSibling;
            last->m_nextSibling = &item;
            item.m_prevSibling = last;
            first->m_prevSibling = &item;
        } else {
            parent->m_firstChild = &item;
            item.m_prevSibling = &item;
        }
        ++parent->m_childCount;
    }
    return item;
}

CVirtualHierarchyItem* CVirtualHierarchy::folderFor(const std::string& key)
{
    // Walk up to the nearest folder that exists, then create the missing ones top down. The
    // walk ends: each parent key is shorter than its child's, except that the root key's
    // parent is "/", which has none.
    std::vector<std::string> missing;
    CVirtualHierarchyItem* top = nullptr;
    std::string current = key;
    for (;;) {
        top = lookup(current);
        if (top)
            break;
        std::string parent = parentKeyOf(current);
        missing.push_back(std::move(current));
        if (parent.empty())
            break;
        current = std::move(parent);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        std::string name = folderNameOf(*folder);
        top = &store(std::move(*folder), std::move(name), {}, top);
    }
    return top;
}

bool CVirtualHierarchy::insertItem(std::string key, std::string name, std::string url)
{
    if (lookup(key))
        return false;
    const std::string parentKey = parentKeyOf(key);
    CVirtualHierarchyItem* parent = parentKey.empty() ? nullptr : folderFor(parentKey);
    store(std::move(key), std::move(name), std::move(url), parent);
    return true;
}

bool CVirtualHierarchy::addItem(std::string_view itemName, const HierarchyUri* uri)
{
    std::string key = getKey(itemName, uri);
    if (key.empty())
        return false;
    if (key.size() > 1 && key.back() == '/')
        key.pop_back();
    std::string name;
    std::string url;
    if (uri) {
        url = uri->normalized;
        name = uri->fileName;
        if (!uri->query.empty()) {
            name += '?';
            name += uri->query;
        }
    } else {
        name = folderNameOf(key);
    }
    return insertItem(std::move(key), std::move(name), std::move(url));
}

void CVirtualHierarchy::unlink(CVirtualHierarchyItem& item)
{
    CVirtualHierarchyItem* parent = item.m_parent;
    if (!parent)
        return;
    // An enumeration of the parent moves past the item before it goes.
    if (m_bEnumerating && m_enumFolder == parent && m_cursor == ChildIterator(&item))
        ++m_cursor;
    // The first child's previous sibling is the last child.
    CVirtualHierarchyItem* first = parent->m_firstChild;
    if (&item == first)
        parent->m_firstChild = item.m_nextSibling;
    else
        item.m_prevSibling->m_nextSibling = item.m_nextSibling;
    if (item.m_nextSibling)
        item.m_nextSibling->m_prevSibling = item.m_prevSibling;
    else if (&item != first)
        first->m_prevSibling = item.m_prevSibling;
    --parent->m_childCount;
    item.m_parent = nullptr;
    item.m_prevSibling = nullptr;
    item.m_nextSibling = nullptr;
}

void CVirtualHierarchy::eraseSubtree(CVirtualHierarchyItem& top)
{
    // The item is unlinked from the folder that holds it, whatever its key says now.
    unlink(top);
    std::vector<CVirtualHierarchyItem*> doomed{&top};
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        for (CVirtualHierarchyItem* child = doomed[i]->m_firstChild; child; child = child->m_nextSibling)
            doomed.push_back(child);
    }
    for (CVirtualHierarchyItem* item : doomed) {
        if (m_bEnumerating && m_enumFolder == item) {
            m_bEnumerating = false;
            m_enumFolder = nullptr;
        }
    }
    for (CVirtualHierarchyItem* item : doomed) {
        const std::string key = item->key();  // the item holding the text is erased
        m_items.erase(key);
    }
}

bool CVirtualHierarchy::removeItem(std::string_view itemName, const HierarchyUri* uri)
{
    CVirtualHierarchyItem* item = lookup(getKey(itemName, uri));
    if (!item)
        return false;
    eraseSubtree(*item);
    return true;
}

bool CVirtualHierarchy::findItem(std::string_view itemName, const HierarchyUri* uri, VirtualItemInfo& info) const
{
    const CVirtualHierarchyItem* item = lookup(getKey(itemName, uri));
    if (!item)
        return false;
    info.name = item->name();
    info.key = item->key();
    info.url = item->url();
    info.hasChildren = item->hasChildren();
    return true;
}

bool CVirtualHierarchy::hasItem(std::string_view itemName, const HierarchyUri* uri) const
{
    return lookup(getKey(itemName, uri)) != nullptr;
}

int CVirtualHierarchy::countChildren(std::string_view itemName, const HierarchyUri* uri) const
{
    const std::string key = getKey(itemName, uri);
    if (key.empty())
        return -2;
    const CVirtualHierarchyItem* item = lookup(key);
    if (!item)
        return -1;
    return static_cast<int>(item->childCount());
}

bool CVirtualHierarchy::beginChildren(const TextOrResource& folderKey)
{
    const CVirtualHierarchyItem* folder = lookup(folderKey.text());
    if (!folder || !folder->hasChildren())
        return false;
    m_enumFolder = folder;
    m_cursor = folder->firstChild();
    m_end = CVirtualHierarchyItem::endOfChildren();
    m_bEnumerating = true;
    return true;
}

bool CVirtualHierarchy::nextChild(VirtualItemInfo& info)
{
    if (!m_bEnumerating)
        return false;
    if (m_cursor == m_end) {
        m_bEnumerating = false;
        m_enumFolder = nullptr;
        return false;
    }
    const CVirtualHierarchyItem* child = *m_cursor;
    info.name = child->name();
    info.key = child->key();
    info.url = child->url();
    info.hasChildren = child->hasChildren();
    ++m_cursor;
    return true;
}

bool CVirtualHierarchy::childRange(const TextOrResource& folderKey, ChildIterator& first, ChildIterator& end) const
{
    const CVirtualHierarchyItem* folder = lookup(folderKey.text());
    if (!folder)
        return false;
    first = folder->firstChild();
    end = CVirtualHierarchyItem::endOfChildren();
    return true;
}

void CVirtualHierarchy::collectUrls(std::string_view folder, std::vector<std::string>& urls, bool recursive) const
{
    const std::string key = getKey(folder, nullptr);
    if (key.empty())
        return;
    const CVirtualHierarchyItem* top = lookup(key);
    if (!top)
        return;
    // Depth first in children order, with an explicit stack of open folders.
    std::vector<std::pair<ChildIterator, ChildIterator>> open{{top->firstChild(), CVirtualHierarchyItem::endOfChildren()}};
    while (!open.empty()) {
        auto& [next, end] = open.back();
        if (next == end) {
            open.pop_back();
            continue;
        }
        const CVirtualHierarchyItem* child = *next++;
        if (child->hasUrl())
            urls.push_back(child->url());
        else if (recursive && child->hasChildren())
            open.emplace_back(child->firstChild(), CVirtualHierarchyItem::endOfChildren());
    }
}
