// The tree operations of the virtual folder hierarchy: adding, removing, finding, counting
// and enumerating items.

#include "VirtualHierarchy.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

static_assert(sizeof(void*) != 8 || sizeof(CVirtualHierarchyItem) == 72);

CVirtualHierarchyItem* CVirtualHierarchyItem::make(std::string_view key, std::string_view name)
{
    const bool ownName = name != lastSegmentOf(key);
    if (key.size() > kLengthMask || name.size() > kLengthMask)
        throw std::length_error("folder hierarchy key or name too long");
    const std::uint32_t nameLength = static_cast<std::uint32_t>(name.size());
    const std::size_t nameBytes = ownName ? sizeof nameLength + name.size() : 0;
    void* block = ::operator new(sizeof(CVirtualHierarchyItem) + key.size() + nameBytes);
    auto* item = new (block) CVirtualHierarchyItem(static_cast<std::uint32_t>(key.size()) | (ownName ? kOwnName : 0));
    char* text = reinterpret_cast<char*>(item + 1);
    std::memcpy(text, key.data(), key.size());
    if (ownName) {
        std::memcpy(text + key.size(), &nameLength, sizeof nameLength);
        std::memcpy(text + key.size() + sizeof nameLength, name.data(), name.size());
    }
    return item;
}

void CVirtualHierarchyItem::destroy(CVirtualHierarchyItem* item)
{
    item->~CVirtualHierarchyItem();
    ::operator delete(static_cast<void*>(item));
}

CVirtualHierarchy::~CVirtualHierarchy()
{
    m_items.clear_and_dispose(&CVirtualHierarchyItem::destroy);
}

CVirtualHierarchyItem* CVirtualHierarchy::lookup(std::string_view key)
{
    auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : &*found;
}

const CVirtualHierarchyItem* CVirtualHierarchy::lookup(std::string_view key) const
{
    auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : &*found;
}

void CVirtualHierarchy::fill(CVirtualHierarchyItem& item, std::string url, CVirtualHierarchyItem* parent)
{
    const std::string_view key = item.key();
    if (std::string_view(url).ends_with(key)) {
        item.m_keyLength |= CVirtualHierarchyItem::kUrlEndsWithKey;
        url.resize(url.size() - key.size());
    }
    if (url.empty()) {
        item.m_urlHead = &CVirtualHierarchyItem::noText();
    } else if (m_lastUrlHead && *m_lastUrlHead == url) {
        item.m_urlHead = m_lastUrlHead;
    } else {
        item.m_urlHead = &*m_urlHeads.insert(std::move(url)).first;
        m_lastUrlHead = item.m_urlHead;
    }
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
            m_folders.emplace(parent->key(), parent);
        }
        ++parent->m_childCount;
    }
}

CVirtualHierarchyItem& CVirtualHierarchy::store(std::string_view key, std::string name, std::string url,
                                                CVirtualHierarchyItem* parent)
{
    // Callers store only keys that are absent.
    CVirtualHierarchyItem* item = CVirtualHierarchyItem::make(key, name);
    m_items.insert_unique(*item);
    fill(*item, std::move(url), parent);
    return *item;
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
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        top = &store(*folder, folderNameOf(*folder), {}, top);
    return top;
}

CVirtualHierarchyItem* CVirtualHierarchy::parentFor(std::string_view key)
{
    const std::string parentKey = parentKeyOf(key);
    if (parentKey.empty())
        return nullptr;
    const auto folder = m_folders.find(parentKey);
    return folder != m_folders.end() ? folder->second : folderFor(parentKey);
}

PreparedHierarchyItem CVirtualHierarchy::prepareItem(std::string_view itemName, const HierarchyUri* uri) const
{
    PreparedHierarchyItem item;
    item.key = getKey(itemName, uri);
    if (item.key.empty())
        return item;
    if (item.key.size() > 1 && item.key.back() == '/')
        item.key.pop_back();
    if (uri) {
        item.url = uri->normalized;
        item.name = uri->fileName;
        if (!uri->query.empty()) {
            item.name += '?';
            item.name += uri->query;
        }
    } else {
        item.folderName = true;
    }
    return item;
}

bool CVirtualHierarchy::addPrepared(PreparedHierarchyItem prepared)
{
    if (prepared.key.empty())
        return false;
    // One search of the key tree finds both whether the key is new and where it goes; the
    // parent folder nearly always exists and is found in the folder index.
    ItemSet::insert_commit_data place;
    if (!m_items.insert_unique_check(std::string_view(prepared.key), place).second)
        return false;
    const std::size_t countBefore = m_items.size();
    CVirtualHierarchyItem* parent = parentFor(prepared.key);
    if (prepared.folderName)
        prepared.name = folderNameOf(prepared.key);
    CVirtualHierarchyItem* item = CVirtualHierarchyItem::make(prepared.key, prepared.name);
    if (m_items.size() == countBefore) {
        m_items.insert_unique_commit(*item, place);
    } else if (!m_items.insert_unique(*item).second) {
        // New folders moved the place found; a folder cannot take the item's own key, as
        // every folder key made for it is shorter.
        CVirtualHierarchyItem::destroy(item);
        return false;
    }
    fill(*item, std::move(prepared.url), parent);
    return true;
}

bool CVirtualHierarchy::addItem(std::string_view itemName, const HierarchyUri* uri)
{
    return addPrepared(prepareItem(itemName, uri));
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
        m_folders.erase(item->key());
        m_items.erase_and_dispose(m_items.iterator_to(*item), &CVirtualHierarchyItem::destroy);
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
