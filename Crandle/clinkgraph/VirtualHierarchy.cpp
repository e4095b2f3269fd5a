// The tree operations of the virtual folder hierarchy: adding, removing, finding, counting
// and enumerating items.

#include "VirtualHierarchy.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

// With 8-byte pointers an item is 56 bytes, so kFieldBytes is 56 - 8 + 4 = 52: the text begins
// inside the object's last 8 bytes, not behind the object. A new field changes both numbers, and
// the assert in make checks that textStart() still agrees.
static_assert(sizeof(void*) != 8 || sizeof(CVirtualHierarchyItem) == 56);

namespace {
// The bytes of an item's fields before its text.
constexpr std::size_t kFieldBytes =
    sizeof(CVirtualHierarchyItem) - sizeof(void*) + sizeof(std::uint32_t);
}  // namespace

// Builds an item in one block: the fields, the item's own part of the key, then a name and a url
// where these cannot be derived from the key. Under the parent "/a" the key "/a/b.htm" leaves the
// own text "b.htm" and sets kSlash, and the name "b.htm" takes no room. The item is not yet in the
// tree or in its parent's list, and must be freed with destroy.
CVirtualHierarchyItem* CVirtualHierarchyItem::make(std::string_view key, std::string_view name, std::string_view url,
                                                   CVirtualHierarchyItem* parent, bool wholeKey)
{
    std::string_view own = key;
    bool slash = false;
    if (parent && !wholeKey) {
        // The parent's key is cut off only when the key really starts with it; otherwise the whole
        // key stays. Under "/" the key "/a" leaves "a" without kSlash, since the parent's key
        // already holds the slash.
        const std::size_t start = parent->keyLength();
        if (start <= key.size() && parent->compareWithKey(key.substr(0, start)) == 0) {
            own = key.substr(start);
            slash = own.starts_with('/');
            if (slash)
                own.remove_prefix(1);
        }
    }
    // A url that is one of kUrlHeads followed by the key is kept as the number of that head alone;
    // url() joins the two again. Any other url that is not empty is stored in full.
    std::uint32_t form = kOwnUrl;
    if (url.empty()) {
        form = kNoUrl;
    } else if (url.ends_with(key)) {
        const std::string_view head = url.substr(0, url.size() - key.size());
        for (std::uint32_t i = 0; i < std::size(kUrlHeads); ++i) {
            if (kUrlHeads[i] == head) {
                form = kFirstHead + i;
                break;
            }
        }
    }
    const bool ownName = name != lastSegmentOf(key);
    // The own length shares a word with the flags and the url form, so a longer one would spill
    // into them. The check stands before the allocation, so that the throw leaves no block behind.
    if (key.size() > kLengthMask || name.size() > kLengthMask || url.size() > kLengthMask)
        throw std::length_error("folder hierarchy key, name or url too long");
    const std::size_t nameBytes = ownName ? sizeof(std::uint32_t) + name.size() : 0;
    const std::size_t urlBytes = form == kOwnUrl ? sizeof(std::uint32_t) + url.size() : 0;
    // The block is never smaller than the type, because a whole object is constructed in it. With
    // 52 field bytes, 3 bytes of text need 55 and get 56, while 10 bytes get 62.
    void* block = ::operator new(std::max(sizeof(CVirtualHierarchyItem), kFieldBytes + own.size() + nameBytes + urlBytes));
    // An item without a parent always gets kWholeKey, as nothing was cut from its key. The walks
    // up the chain rely on this: they stop at wholeKey() and so never step to a null parent.
    auto* item = new (block) CVirtualHierarchyItem(static_cast<std::uint32_t>(own.size()) | (ownName ? kOwnName : 0) |
                                                   (own.size() == key.size() ? kWholeKey : 0) | (slash ? kSlash : 0) |
                                                   (form << kUrlShift));
    item->m_parent = parent;
    char* text = const_cast<char*>(item->textStart());
    assert(text == static_cast<char*>(block) + kFieldBytes);
    std::memcpy(text, own.data(), own.size());
    text += own.size();
    // The length is copied as bytes, because the text before it can end at an address that is not
    // aligned for a 32-bit value.
    const auto append = [&text](std::string_view part) {
        const auto length = static_cast<std::uint32_t>(part.size());
        std::memcpy(text, &length, sizeof length);
        std::memcpy(text + sizeof length, part.data(), part.size());
        text += sizeof length + part.size();
    };
    // The name goes before the url; textAfterOwn counts on this order when it skips the name.
    if (ownName)
        append(name);
    if (form == kOwnUrl)
        append(url);
    return item;
}

// Adds up the own parts, slashes included, from the item to the nearest one that keeps its whole
// key. For "b.htm" with its slash under "/a" this is 6 + 2 = 8.
std::size_t CVirtualHierarchyItem::keyLength() const
{
    std::size_t length = 0;
    for (const CVirtualHierarchyItem* item = this;; item = item->m_parent) {
        length += item->ownKeyLength();
        if (item->wholeKey())
            return length;
    }
}

// Fills the text from its end, since the chain leads from the item up to its folders. For
// "/a/b.htm" the own text goes to 3, the slash to 2 and the folder's "/a" to 0.
std::string CVirtualHierarchyItem::key() const
{
    std::string key(keyLength(), '\0');
    std::size_t end = key.size();
    for (const CVirtualHierarchyItem* item = this;; item = item->m_parent) {
        const std::string_view own = item->ownText();
        end -= own.size();
        std::memcpy(key.data() + end, own.data(), own.size());
        if (item->m_textLength & kSlash)
            key[--end] = '/';
        if (item->wholeKey())
            return key;
    }
}

// Orders text against the item's key without building the key: negative when text sorts first.
// Bytes count as unsigned throughout, as in memcmp, which is why the slash test casts. The text
// "/a/b" against "/a/b.htm" matches the folder, the slash and the "b", then runs out and gives -1.
int CVirtualHierarchyItem::compareWithKey(std::string_view text) const
{
    // Nearly every chain is a page and its folder: its parts are compared from the first
    // one on, and the first difference decides.
    constexpr std::size_t kShortChain = 8;
    std::array<const CVirtualHierarchyItem*, kShortChain> chain;
    std::size_t depth = 0;
    for (const CVirtualHierarchyItem* item = this;; item = item->m_parent) {
        // The array is full and a ninth part follows, so the comparison that needs no array takes
        // over.
        if (depth == kShortChain)
            return compareFromTheEnd(text);
        chain[depth++] = item;
        if (item->wholeKey())
            break;
    }
    std::size_t at = 0;
    while (depth > 0) {
        const CVirtualHierarchyItem* item = chain[--depth];
        if (item->m_textLength & kSlash) {
            if (at == text.size())
                return -1;
            if (text[at] != '/')
                return static_cast<unsigned char>(text[at]) < '/' ? -1 : 1;
            ++at;
        }
        const std::string_view own = item->ownText();
        const std::size_t count = std::min(own.size(), text.size() - at);
        if (const int c = std::memcmp(text.data() + at, own.data(), count); c != 0)
            return c;
        if (count < own.size())
            return -1;
        at += count;
    }
    return at < text.size() ? 1 : 0;
}

// Compares only this item's slash and own text with rest, which is what follows the folder's key
// in the text searched for. The result holds only if the text before rest equals that folder's
// key, which KeyOrder::compare makes sure of first.
int CVirtualHierarchyItem::compareWithOwnPart(std::string_view rest) const
{
    if (m_textLength & kSlash) {
        if (rest.empty())
            return -1;
        if (rest.front() != '/')
            return static_cast<unsigned char>(rest.front()) < '/' ? -1 : 1;
        rest.remove_prefix(1);
    }
    const std::string_view own = ownText();
    if (const int c = std::memcmp(rest.data(), own.data(), std::min(own.size(), rest.size())); c != 0)
        return c;
    return rest.size() < own.size() ? -1 : rest.size() > own.size() ? 1 : 0;
}

// A search tends to meet several items of one folder in a row, so the result against the folder's
// key is remembered in match and only the own parts are compared after that. What match holds is
// true for one key, so each key searched for needs a FolderMatch of its own. wholeKey() is asked
// before the parent is touched, because an item with its whole key may have no parent.
int CVirtualHierarchy::KeyOrder::compare(std::string_view key, const CVirtualHierarchyItem& item) const
{
    const CVirtualHierarchyItem* parent = item.m_parent;
    if (item.wholeKey() || !parent->wholeKey())
        return item.compareWithKey(key);
    const std::string_view parentKey = parent->ownText();
    if (parent != match->folder) {
        match->folder = parent;
        const int c = std::memcmp(key.data(), parentKey.data(), std::min(key.size(), parentKey.size()));
        // A key that is the folder's or shorter sorts before every item of the folder, whose
        // keys are longer.
        match->order = c != 0 ? c : key.size() <= parentKey.size() ? -1 : 0;
    }
    // An order of 0 means that the key begins with the folder's key and goes on. For "/a/c"
    // against "/a/b.htm" the rest "/c" is then compared with the slash and "b.htm", which gives a
    // positive result.
    return match->order != 0 ? match->order : item.compareWithOwnPart(key.substr(parentKey.size()));
}

int CVirtualHierarchyItem::compareFromTheEnd(std::string_view text) const
{
    // The parts are compared from the last one up, without room for the chain; the first
    // difference in the text is the one found last.
    const std::size_t length = keyLength();
    const std::size_t common = std::min(length, text.size());
    int order = 0;
    // Compares the key's bytes from start on with the text's bytes there.
    const auto comparePart = [&](std::size_t start, const char* bytes, std::size_t count) {
        // Only bytes that both sides have are compared; what lies beyond is settled by the lengths
        // at the end. With a text of 5 bytes, a part that starts at 3 compares 2 bytes at most,
        // and one that starts at 5 none.
        if (start < common) {
            if (const int c = std::memcmp(text.data() + start, bytes, std::min(count, common - start)); c != 0)
                order = c;
        }
    };
    std::size_t end = length;
    for (const CVirtualHierarchyItem* item = this;; item = item->m_parent) {
        const std::string_view own = item->ownText();
        end -= own.size();
        comparePart(end, own.data(), own.size());
        if (item->m_textLength & kSlash)
            comparePart(--end, "/", 1);
        if (item->wholeKey())
            break;
    }
    if (order != 0)
        return order;
    return text.size() < length ? -1 : text.size() > length ? 1 : 0;
}

// Reads a stored text behind the own part: the name, or the url after skipping a stored name. The
// caller must know from the flags that the text is there, since otherwise no length stands at that
// place. The view points into the item's block and ends with it.
std::string_view CVirtualHierarchyItem::textAfterOwn(bool url) const
{
    const std::string_view own = ownText();
    const char* text = own.data() + own.size();
    std::uint32_t length = 0;
    std::memcpy(&length, text, sizeof length);
    if (url && (m_textLength & kOwnName)) {
        text += sizeof length + length;
        std::memcpy(&length, text, sizeof length);
    }
    return {text + sizeof length, length};
}

std::string CVirtualHierarchyItem::name() const
{
    if (m_textLength & kOwnName)
        return std::string(textAfterOwn(false));
    // A text with a "/", or after one, holds the key's last segment.
    const std::string_view own = ownText();
    if ((m_textLength & kSlash) || own.find('/') != std::string_view::npos)
        return std::string(lastSegmentOf(own));
    // An own text such as "a" under "/" does not show by itself where the last segment starts, so
    // the whole key is put together first.
    return std::string(lastSegmentOf(key()));
}

std::string CVirtualHierarchyItem::url() const
{
    const std::uint32_t form = urlHead();
    if (form == kNoUrl)
        return {};
    if (form == kOwnUrl)
        return std::string(textAfterOwn(true));
    // The form was chosen only when the url was exactly this head and the key, so joining them
    // gives back the same url.
    std::string url(kUrlHeads[form - kFirstHead]);
    url += key();
    return url;
}

// The counterpart of make. The block was allocated with ::operator new at a size of its own, so it
// goes back the same way and not through a delete expression for the type.
void CVirtualHierarchyItem::destroy(CVirtualHierarchyItem* item)
{
    item->~CVirtualHierarchyItem();
    ::operator delete(static_cast<void*>(item));
}

CVirtualHierarchy::~CVirtualHierarchy()
{
    // The set links the items but does not own them, so they have to be freed here.
    m_items.clear_and_dispose(&CVirtualHierarchyItem::destroy);
}

CVirtualHierarchyItem* CVirtualHierarchy::lookup(std::string_view key)
{
    FolderMatch match;
    auto found = m_items.find(key, KeyOrder{&match});
    return found == m_items.end() ? nullptr : &*found;
}

const CVirtualHierarchyItem* CVirtualHierarchy::lookup(std::string_view key) const
{
    FolderMatch match;
    auto found = m_items.find(key, KeyOrder{&match});
    return found == m_items.end() ? nullptr : &*found;
}

CVirtualHierarchy::ChildIterator CVirtualHierarchy::firstChildOf(const CVirtualHierarchyItem& item) const
{
    // The flag spares items without children the search in m_children. A default iterator is the
    // end of a children list.
    if (!item.hasChildren())
        return {};
    const auto children = m_children.find(&item);
    return children == m_children.end() ? ChildIterator() : ChildIterator(children->second.first);
}

// Appends the item to its parent's children. The first child's m_prevSibling is the last child, so
// the end is found without a walk; the last child's m_nextSibling stays null. Adding c to a and b
// sets b's next to c, c's previous to b and a's previous to c.
void CVirtualHierarchy::link(CVirtualHierarchyItem& item)
{
    CVirtualHierarchyItem* parent = item.m_parent;
    if (!parent)
        return;
    Children& children = m_children[parent];
    if (CVirtualHierarchyItem* first = children.first) {
        CVirtualHierarchyItem* last = first->m_prevSibling;
        last->m_nextSibling = &item;
        item.m_prevSibling = last;
        first->m_prevSibling = &item;
    } else {
        // The first child makes its parent a folder, which enters m_folders for parentFor to find.
        // It stays in that index when its children go, until it is erased itself.
        children.first = &item;
        item.m_prevSibling = &item;
        parent->m_textLength |= CVirtualHierarchyItem::kHasChildren;
        m_folders.emplace(parent->key(), parent);
    }
    ++children.count;
}

// An item without url is a folder and keeps its whole key, which lets KeyOrder compare a folder's
// key in one piece.
CVirtualHierarchyItem& CVirtualHierarchy::store(std::string_view key, std::string_view name, std::string_view url,
                                                CVirtualHierarchyItem* parent)
{
    // Callers store only keys that are absent.
    CVirtualHierarchyItem* item = CVirtualHierarchyItem::make(key, name, url, parent, url.empty());
    ItemSet::insert_commit_data place;
    FolderMatch match;
    m_items.insert_unique_check(key, KeyOrder{&match}, place);
    m_items.insert_unique_commit(*item, place);
    link(*item);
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
        // No folder was found up to the top, so top is null here and the first folder stored gets
        // no parent.
        if (parent.empty())
            break;
        current = std::move(parent);
    }
    // For "/a/b/c" with only "/a" present, missing holds "/a/b/c" and "/a/b". Going backwards
    // stores "/a/b" first, which then is the parent of "/a/b/c".
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        top = &store(*folder, folderNameOf(*folder), {}, top);
    return top;
}

CVirtualHierarchyItem* CVirtualHierarchy::parentFor(std::string_view key)
{
    const std::string parentKey = parentKeyOf(key);
    if (parentKey.empty())
        return nullptr;
    // The index holds only folders that have had a child. A folder still without one is found by
    // the first look-up in folderFor, which creates nothing in that case.
    const auto folder = m_folders.find(parentKey);
    return folder != m_folders.end() ? folder->second : folderFor(parentKey);
}

// Works out the key, name and url and leaves the tree alone. An empty key in the result makes
// addPrepared refuse the item.
PreparedHierarchyItem CVirtualHierarchy::prepareItem(std::string_view itemName, const HierarchyUri* uri) const
{
    PreparedHierarchyItem item;
    item.key = getKey(itemName, uri);
    if (item.key.empty())
        return item;
    // "/docs/" is filed as "/docs", while "/" keeps its only character.
    if (item.key.size() > 1 && item.key.back() == '/')
        item.key.pop_back();
    if (uri) {
        item.url = uri->normalized;
        item.name = uri->fileName;
        // The query is part of the name: "list.asp" with "id=3" is shown as "list.asp?id=3".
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
    FolderMatch match;
    // A key already in the tree keeps its item with its first name and url, and no folder is made
    // for the refused one.
    if (!m_items.insert_unique_check(std::string_view(prepared.key), KeyOrder{&match}, place).second)
        return false;
    const std::size_t countBefore = m_items.size();
    // The parent has to exist before make runs, because make cuts the parent's key off the item's.
    // Any folder created here changes the item count, which is how the test below knows that the
    // place must be searched again.
    CVirtualHierarchyItem* parent = parentFor(prepared.key);
    if (prepared.folderName)
        prepared.name = folderNameOf(prepared.key);
    // New folders moved the place found; a folder cannot take the item's own key, as every
    // folder key made for it is shorter.
    if (m_items.size() != countBefore &&
        !m_items.insert_unique_check(std::string_view(prepared.key), KeyOrder{&match}, place).second)
        return false;
    // An item without url keeps its whole key: it is a folder, or becomes one.
    CVirtualHierarchyItem* item =
        CVirtualHierarchyItem::make(prepared.key, prepared.name, prepared.url, parent, prepared.url.empty());
    m_items.insert_unique_commit(*item, place);
    link(*item);
    return true;
}

// Builds the tree anew when the root key's item hangs below a folder other than "/". Nothing
// happens when that item is absent, is "/" itself, has no parent or already stands below "/".
// Adding the items again is enough, since the root key's parent is now taken to be "/".
void CVirtualHierarchy::placeRootBelowTop()
{
    const CVirtualHierarchyItem* root = lookup(m_rootKey);
    if (!root || m_rootKey == "/" || !root->m_parent || root->m_parent->key() == "/")
        return;
    // Every item again, in key order (the order a map's block is read in), now that the
    // root's place is known.
    std::vector<PreparedHierarchyItem> items;
    // Keys and urls are put together from the folders above, so all of them are copied out before
    // the first item is freed.
    items.reserve(m_items.size());
    for (const CVirtualHierarchyItem& item : m_items)
        items.push_back({item.key(), item.name(), item.url(), false});
    m_items.clear_and_dispose(&CVirtualHierarchyItem::destroy);
    m_folders.clear();
    m_children.clear();
    // A running enumeration would point at freed items, so it ends here.
    m_bEnumerating = false;
    m_enumFolder = nullptr;
    m_cursor = m_end = ChildIterator();
    for (PreparedHierarchyItem& item : items)
        addPrepared(std::move(item));
    // The folders of the root's path, deepest first, where nothing else is in them.
    std::string folder = m_rootKey;
    // For the root "/x/y/z" this tries "/x/y" and then "/x", and stops at the leading slash.
    // Erasing "/x/y" can leave "/x" without children, so that it goes in the next round.
    for (std::size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0; slash = folder.rfind('/')) {
        folder.resize(slash);
        CVirtualHierarchyItem* item = lookup(folder);
        if (item && !item->hasUrl() && !item->hasChildren())
            eraseSubtree(*item);
    }
}

bool CVirtualHierarchy::addItem(std::string_view itemName, const HierarchyUri* uri)
{
    return addPrepared(prepareItem(itemName, uri));
}

// Takes the item out of its parent's children only. It stays in the key tree, and m_parent is
// kept, so its key can still be read.
void CVirtualHierarchy::unlink(CVirtualHierarchyItem& item)
{
    CVirtualHierarchyItem* parent = item.m_parent;
    if (!parent)
        return;
    // An enumeration of the parent moves past the item before it goes.
    if (m_bEnumerating && m_enumFolder == parent && m_cursor == ChildIterator(&item))
        ++m_cursor;
    // The first child's previous sibling is the last child.
    const auto children = m_children.find(parent);
    CVirtualHierarchyItem* first = children->second.first;
    if (&item == first)
        children->second.first = item.m_nextSibling;
    else
        item.m_prevSibling->m_nextSibling = item.m_nextSibling;
    // With the children a, b and c, removing c makes b the previous of a, which marks b as the
    // last child. Removing a hands its previous, c, on to b, the new first child. An only child
    // needs neither step.
    if (item.m_nextSibling)
        item.m_nextSibling->m_prevSibling = item.m_prevSibling;
    else if (&item != first)
        first->m_prevSibling = item.m_prevSibling;
    // An empty children entry goes together with the flag, so that hasChildren() and m_children
    // agree.
    if (--children->second.count == 0) {
        m_children.erase(children);
        parent->m_textLength &= ~CVirtualHierarchyItem::kHasChildren;
    }
    item.m_prevSibling = nullptr;
    item.m_nextSibling = nullptr;
}

// Removes top and everything below it, gathering the items first and freeing them last. Folders
// above top stay, even when this leaves them empty.
void CVirtualHierarchy::eraseSubtree(CVirtualHierarchyItem& top)
{
    std::vector<CVirtualHierarchyItem*> doomed{&top};
    // The list grows while it is walked, so it is read by index: push_back may move the elements.
    // Each folder comes before its children.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        for (ChildIterator child = firstChildOf(*doomed[i]); child != ChildIterator(); ++child)
            doomed.push_back(const_cast<CVirtualHierarchyItem*>(*child));
    }
    // A key is put together from the item's folders, so every key is read before the first
    // item goes.
    for (CVirtualHierarchyItem* item : doomed) {
        m_folders.erase(item->key());
        if (item != &top)
            m_children.erase(item);
        // An enumeration of a folder that is about to go ends here, and nextChild then returns
        // false.
        if (m_bEnumerating && m_enumFolder == item) {
            m_bEnumerating = false;
            m_enumFolder = nullptr;
        }
    }
    // The item is unlinked from the folder that holds it, whatever its key says now.
    unlink(top);
    // The map goes by address, so an entry left behind could be taken for the children of a later
    // item allocated at the same place.
    m_children.erase(&top);
    // Folders are freed before their children, whose keys can then no longer be read. Erasing by
    // position needs no key comparison.
    for (CVirtualHierarchyItem* item : doomed)
        m_items.erase_and_dispose(m_items.iterator_to(*item), &CVirtualHierarchyItem::destroy);
}

bool CVirtualHierarchy::removeItem(std::string_view itemName, const HierarchyUri* uri)
{
    CVirtualHierarchyItem* item = lookup(getKey(itemName, uri));
    if (!item)
        return false;
    eraseSubtree(*item);
    return true;
}

// Fills info only when the item is found; otherwise info is left as it was.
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

// Counts direct children only. The result is -2 when no key can be made from the name, -1 when no
// item has the key and 0 for an item without children.
int CVirtualHierarchy::countChildren(std::string_view itemName, const HierarchyUri* uri) const
{
    const std::string key = getKey(itemName, uri);
    if (key.empty())
        return -2;
    const CVirtualHierarchyItem* item = lookup(key);
    if (!item)
        return -1;
    const auto children = m_children.find(item);
    return children == m_children.end() ? 0 : static_cast<int>(children->second.count);
}

// The hierarchy holds a single enumeration, so a successful call replaces the one before. When the
// folder is unknown or has no children the result is false and an earlier enumeration goes on. The
// key is looked up as given, without getKey.
bool CVirtualHierarchy::beginChildren(const TextOrResource& folderKey)
{
    const CVirtualHierarchyItem* folder = lookup(folderKey.text());
    if (!folder || !folder->hasChildren())
        return false;
    m_enumFolder = folder;
    m_cursor = firstChildOf(*folder);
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
    // The cursor is already past the child when it is handed out, so the caller may remove that
    // child and go on. If the child at the cursor is removed instead, unlink moves the cursor on.
    ++m_cursor;
    return true;
}

// Unlike beginChildren, this gives true with an empty range for an item without children. unlink
// moves only m_cursor, so the caller must not keep one of these iterators on an item that is
// removed.
bool CVirtualHierarchy::childRange(const TextOrResource& folderKey, ChildIterator& first, ChildIterator& end) const
{
    const CVirtualHierarchyItem* folder = lookup(folderKey.text());
    if (!folder)
        return false;
    first = firstChildOf(*folder);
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
    std::vector<std::pair<ChildIterator, ChildIterator>> open{{firstChildOf(*top), CVirtualHierarchyItem::endOfChildren()}};
    while (!open.empty()) {
        // Both names refer into the vector, so next is moved on before emplace_back, which may
        // reallocate it; neither is used after that.
        auto& [next, end] = open.back();
        if (next == end) {
            open.pop_back();
            continue;
        }
        const CVirtualHierarchyItem* child = *next++;
        // An item with a url gives that url and is not opened, even when it has children. Only
        // folders without a url are entered, and only when recursive is set.
        if (child->hasUrl())
            urls.push_back(child->url());
        else if (recursive && child->hasChildren())
            open.emplace_back(firstChildOf(*child), CVirtualHierarchyItem::endOfChildren());
    }
}
