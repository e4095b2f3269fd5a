#pragma once

// The folder tree of a site map. Every page, file and folder of a scan is an item under a
// normalised path key, and every item knows its children. The desktop application draws its
// folder tree from it; the link-graph archive stores it as a raw block.
//
// The hierarchy has no lock of its own: callers hold the link graph's "m_vhdoor" around
// every call and around a whole enumeration. An item is named either by a text or by a URI
// (exactly one of them: a non-empty text, or a URI with an empty text).

#include "HierarchyUri.h"
#include "TextOrResource.h"
#include "VirtualHierarchyItem.h"

#include <boost/intrusive/set.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFile;

// What findItem and nextChild hand out: copies of an item's fields.
struct VirtualItemInfo {
    std::string name;
    std::string key;
    std::string url;
    bool hasChildren = false;
};

// What addItem stores for one item, built from its text or URI before the hierarchy is
// locked; an empty key stands for bad input.
struct PreparedHierarchyItem {
    std::string key;
    std::string name;
    std::string url;
    // The name is the folder name the key implies, which depends on the root key and is
    // therefore taken when the item is stored.
    bool folderName = false;
};

class CVirtualHierarchy {
public:
    using ChildIterator = CVirtualHierarchyItem::ChildIterator;

    CVirtualHierarchy() = default;
    ~CVirtualHierarchy();
    // Items and the enumeration refer to each other by address.
    CVirtualHierarchy(const CVirtualHierarchy&) = delete;
    CVirtualHierarchy& operator=(const CVirtualHierarchy&) = delete;

    // When false (the default), keys are lower-cased up to their query.
    bool isCaseSensitive() const { return m_bCaseSensitive; }
    void setCaseSensitive(bool caseSensitive) { m_bCaseSensitive = caseSensitive; }

    // Sets this hierarchy's root key from the site's start text: "/", the authority (not for
    // "file" addresses) and the path, normalised with the current case setting.
    void set_root(const TextOrResource& startText);
    const std::string& rootKey() const { return m_rootKey; }
    // Items added before the root key was known (a map's block is read before its site's
    // addresses) hang the root folder below the folders of its path: puts it right below
    // "/", as a scan does, and drops those folders where they hold nothing else.
    void placeRootBelowTop();

    // The key of a text or a URI; empty (and an error report) when both or neither are given.
    std::string getKey(std::string_view itemName, const HierarchyUri* uri) const;
    // Separators, drive prefixes, trailing "/", case, dot segments and doubled slashes.
    std::string normalizeKey(std::string key) const;

    // Stores a new item, creating its missing folders up to "/"; false when the key is empty
    // or already present.
    bool addItem(std::string_view itemName, const HierarchyUri* uri);
    // addItem in two steps: the first only reads the case setting, so callers that share the
    // hierarchy run it before they take its lock; the second stores the item.
    PreparedHierarchyItem prepareItem(std::string_view itemName, const HierarchyUri* uri) const;
    bool addPrepared(PreparedHierarchyItem item);
    // Removes the item and everything below it; false when there is no such item.
    bool removeItem(std::string_view itemName, const HierarchyUri* uri);
    // Fills info only when the item exists.
    bool findItem(std::string_view itemName, const HierarchyUri* uri, VirtualItemInfo& info) const;
    bool hasItem(std::string_view itemName, const HierarchyUri* uri) const;
    // The number of children; -1 when there is no such item, -2 when the key is empty.
    int countChildren(std::string_view itemName, const HierarchyUri* uri) const;

    // Starts enumerating the children of the folder under that exact key; false (and the
    // previous enumeration left as it was) when the folder is absent or has no child.
    bool beginChildren(const TextOrResource& folderKey);
    // The next child of the running enumeration; false when none runs or it has ended, which
    // stops it.
    bool nextChild(VirtualItemInfo& info);
    // The children of the folder under that exact key; false when there is no such folder.
    // The positions stay valid until an item of that list is removed.
    bool childRange(const TextOrResource& folderKey, ChildIterator& first, ChildIterator& end) const;

    // Appends the url of every child of the folder that has one, in children order; with
    // recursive, children without url are descended into in their place.
    void collectUrls(std::string_view folder, std::vector<std::string>& urls, bool recursive) const;

    // Writes the hierarchy block at the file's position; returns the number of text bytes.
    std::int64_t writeToFile(CFile& file) const;
    // Reads a hierarchy block from the file's position and adds its items; returns the number
    // of text bytes. A block that is cut short or whose lengths run past the end of the file
    // raises CArchiveException, and then nothing is added.
    std::int64_t readFromFile(CFile& file);

    // The number of items.
    std::size_t size() const { return m_items.size(); }

private:
    // The items ordered by key; the tree's links are part of each item. Items are found and
    // placed by key text, which they compare with their key part by part.
    struct ItemOrder {
        bool operator()(const CVirtualHierarchyItem& a, const CVirtualHierarchyItem& b) const
        {
            return b.compareWithKey(a.key()) < 0;
        }
    };
    // A search compares one text with many items of the same folder: the outcome for the
    // folder's key is kept for the next item of that folder, outside the comparison, which
    // the key tree copies.
    struct FolderMatch {
        const CVirtualHierarchyItem* folder = nullptr;
        int order = 0;
    };
    struct KeyOrder {
        bool operator()(std::string_view key, const CVirtualHierarchyItem& item) const { return compare(key, item) < 0; }
        bool operator()(const CVirtualHierarchyItem& item, std::string_view key) const { return compare(key, item) > 0; }
        int compare(std::string_view key, const CVirtualHierarchyItem& item) const;

        FolderMatch* match;
    };
    using ItemSet = boost::intrusive::set<CVirtualHierarchyItem, boost::intrusive::compare<ItemOrder>,
                                          boost::intrusive::constant_time_size<true>>;

    CVirtualHierarchyItem* lookup(std::string_view key);
    const CVirtualHierarchyItem* lookup(std::string_view key) const;
    std::string parentKeyOf(std::string_view key) const;
    // The folder an item under key goes into, made with its own missing folders when absent;
    // nullptr for "/", which has none.
    CVirtualHierarchyItem* parentFor(std::string_view key);
    std::string folderNameOf(std::string_view key) const;
    // The item under key, made as a folder (with its own missing folders) when absent.
    CVirtualHierarchyItem* folderFor(const std::string& key);
    // Makes and files an item under a key that is absent; a folder keeps its whole key.
    CVirtualHierarchyItem& store(std::string_view key, std::string_view name, std::string_view url,
                                 CVirtualHierarchyItem* parent);
    // Links a new item among its parent's children.
    void link(CVirtualHierarchyItem& item);
    ChildIterator firstChildOf(const CVirtualHierarchyItem& item) const;
    void eraseSubtree(CVirtualHierarchyItem& item);
    void unlink(CVirtualHierarchyItem& item);

    ItemSet m_items;
    // The items that have children, by key: a new item finds its folder here without a
    // second search of the key tree. Few next to the pages.
    std::unordered_map<std::string, CVirtualHierarchyItem*> m_folders;
    // The first child and the number of children of each item that has children.
    struct Children {
        CVirtualHierarchyItem* first = nullptr;
        std::uint32_t count = 0;
    };
    std::unordered_map<const CVirtualHierarchyItem*, Children> m_children;
    bool m_bCaseSensitive = false;
    std::string m_rootKey;

    // The one enumeration of this hierarchy.
    bool m_bEnumerating = false;
    const CVirtualHierarchyItem* m_enumFolder = nullptr;
    ChildIterator m_cursor;
    ChildIterator m_end;
};
