#pragma once

// One entry of the virtual folder hierarchy: a page, a file or a folder of the site map.
//
// A site map has an item for every page, so the item is kept small and in one block: the
// node of the hierarchy's ordered key tree is part of the item, the key text follows the
// item in its own block, its children are linked through the items themselves rather than
// held in a list of their own, its url, which nearly always ends with the item's own key
// ("http:/" + "/host/path"), keeps only the part before the key, and its name, nearly always
// the key's last segment, is taken from the key; any other name follows the key in the
// block (its length, then its text). The item itself is 72 bytes, so that a page's item and
// key of up to 40 characters take one 112-byte block of the allocator.

#include <boost/intrusive/set_hook.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

class CVirtualHierarchyItem
    : public boost::intrusive::set_base_hook<boost::intrusive::optimize_size<true>,
                                             boost::intrusive::link_mode<boost::intrusive::normal_link>> {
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

    CVirtualHierarchyItem(const CVirtualHierarchyItem&) = delete;
    CVirtualHierarchyItem& operator=(const CVirtualHierarchyItem&) = delete;

    // The site-map key of the page or file; empty for a folder made from a path alone.
    std::string url() const
    {
        std::string text = *m_urlHead;
        if (urlEndsWithKey())
            text += key();
        return text;
    }
    bool hasUrl() const { return !m_urlHead->empty() || urlEndsWithKey(); }
    // The hierarchy key, the text that follows the item in its block.
    std::string_view key() const { return {text(), m_keyLength & kLengthMask}; }
    // The name shown in the folder tree.
    std::string name() const
    {
        if (!(m_keyLength & kOwnName))
            return std::string(lastSegmentOf(key()));
        std::uint32_t length = 0;
        std::memcpy(&length, text() + key().size(), sizeof length);
        return std::string(text() + key().size() + sizeof length, length);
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

    // The key's length and two marks share one word: keys are shorter than 1 GiB.
    static constexpr std::uint32_t kOwnName = 1u << 31;        // the name follows the key
    static constexpr std::uint32_t kUrlEndsWithKey = 1u << 30;  // the url is the head and the key
    static constexpr std::uint32_t kLengthMask = kUrlEndsWithKey - 1;

    // The text after "/" in key, or all of it.
    static std::string_view lastSegmentOf(std::string_view key)
    {
        const std::size_t slash = key.rfind('/');
        return slash == std::string_view::npos ? key : key.substr(slash + 1);
    }
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    bool urlEndsWithKey() const { return (m_keyLength & kUrlEndsWithKey) != 0; }

    // Only the hierarchy makes items: one block holds the item, its key text and, when the
    // name is not the key's last segment, the name.
    explicit CVirtualHierarchyItem(std::uint32_t keyLength) : m_keyLength(keyLength) {}
    ~CVirtualHierarchyItem() = default;
    static CVirtualHierarchyItem* make(std::string_view key, std::string_view name);
    static void destroy(CVirtualHierarchyItem* item);

    // The url, or its part before the key when kUrlEndsWithKey is set.
    // The URL's head, one text the hierarchy keeps for all items that share it.
    const std::string* m_urlHead = &noText();
    // The folder whose children this item is among; the hierarchy owns every item.
    CVirtualHierarchyItem* m_parent = nullptr;
    // The children in insertion order, and this item's neighbours among its parent's
    // children, so that unlinking an item never searches its parent's children. The first
    // child's previous sibling is the last child, which is where a new child goes.
    CVirtualHierarchyItem* m_firstChild = nullptr;
    CVirtualHierarchyItem* m_prevSibling = nullptr;
    CVirtualHierarchyItem* m_nextSibling = nullptr;
    std::uint32_t m_childCount = 0;
    std::uint32_t m_keyLength = 0;  // with kOwnName and kUrlEndsWithKey
};
