#pragma once

// One entry of the virtual folder hierarchy: a page, a file or a folder of the site map.
//
// A site map has an item for every page, so the item is kept small and in one block: the
// node of the hierarchy's ordered key tree is part of the item, its children are linked
// through the items themselves rather than held in a list of their own, and the item's own
// text follows it in its block. A page's key nearly always starts with its folder's key
// ("/host/dir" + "/page.html"), so a page keeps only the rest and its key is its parent's key
// and that text; folders, and keys that do not start with their folder's, keep the whole key.
// The url nearly always ends with the key after one of a few common heads ("http:/" +
// "/host/dir/page.html"); the name, nearly always the key's last segment, is taken from the
// key. Any other name, then any other url, follows the text (each its length, then its text).
// A page's text leaves out the "/" between its folder's key and its own part. The first child
// and the number of children are kept by the hierarchy for the few items that have children.
// The text follows the item's 52 bytes of fields directly, so that a page's item and a text
// of up to 12 characters take one 64-byte block of the allocator.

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
    std::string url() const;
    bool hasUrl() const { return urlHead() != kNoUrl; }
    // The hierarchy key: the parent's key and this item's text, or the text alone.
    std::string key() const;
    // The name shown in the folder tree.
    std::string name() const;
    bool hasChildren() const { return (m_textLength & kHasChildren) != 0; }
    static ChildIterator endOfChildren() { return ChildIterator(); }

private:
    friend class CVirtualHierarchy;

    // The text's length, four marks and the url's form share one word: texts are shorter
    // than 32 MiB.
    static constexpr std::uint32_t kOwnName = 1u << 31;      // the name follows the text
    static constexpr std::uint32_t kWholeKey = 1u << 30;     // the text is the whole key
    static constexpr std::uint32_t kSlash = 1u << 29;        // a "/" comes before the text
    static constexpr std::uint32_t kHasChildren = 1u << 28;  // the item holds children
    static constexpr unsigned kUrlShift = 25;
    static constexpr std::uint32_t kUrlMask = 7u << kUrlShift;
    static constexpr std::uint32_t kLengthMask = (1u << kUrlShift) - 1;
    // The url's form: none, the key after one of the common heads, or its own text after the
    // name.
    static constexpr std::uint32_t kNoUrl = 0;
    static constexpr std::uint32_t kOwnUrl = 1;
    static constexpr std::uint32_t kFirstHead = 2;
    static constexpr std::string_view kUrlHeads[] = {"http:/", "https:/", "file://", "file:", ""};

    // The text after "/" in key, or all of it.
    static std::string_view lastSegmentOf(std::string_view key)
    {
        const std::size_t slash = key.rfind('/');
        return slash == std::string_view::npos ? key : key.substr(slash + 1);
    }
    // The text that follows the item's fields in its block: the whole key or its part after
    // the parent's key (and the "/" after that when kSlash is set).
    const char* textStart() const { return reinterpret_cast<const char*>(&m_textLength + 1); }
    std::string_view ownText() const { return {textStart(), m_textLength & kLengthMask}; }
    // The bytes of the key this item adds to its parent's: its text and the "/" before it.
    std::size_t ownKeyLength() const { return ownText().size() + ((m_textLength & kSlash) ? 1 : 0); }
    bool wholeKey() const { return (m_textLength & kWholeKey) != 0; }
    std::uint32_t urlHead() const { return (m_textLength & kUrlMask) >> kUrlShift; }
    // The name's or the url's text that follows the item's own text (the url after the name).
    std::string_view textAfterOwn(bool url) const;
    std::size_t keyLength() const;
    // Negative, zero or positive as text sorts before, as or after this item's key, without
    // putting the key together.
    int compareWithKey(std::string_view text) const;
    // The same for a chain of any length.
    int compareFromTheEnd(std::string_view text) const;
    // The same for the text after the parent's key, for an item that keeps only its part.
    int compareWithOwnPart(std::string_view rest) const;

    // Only the hierarchy makes items: one block holds the item, its text and, when the name
    // is not the key's last segment, the name, and when the url is not a common head and the
    // key, the url. With a parent whose key starts the key, the item keeps only the rest
    // unless wholeKey is asked for.
    explicit CVirtualHierarchyItem(std::uint32_t textLength) : m_textLength(textLength) {}
    ~CVirtualHierarchyItem() = default;
    static CVirtualHierarchyItem* make(std::string_view key, std::string_view name, std::string_view url,
                                       CVirtualHierarchyItem* parent, bool wholeKey);
    static void destroy(CVirtualHierarchyItem* item);

    // The folder whose children this item is among, whose key starts this item's unless
    // kWholeKey is set; the hierarchy owns every item.
    CVirtualHierarchyItem* m_parent = nullptr;
    // This item's neighbours among its parent's children, so that unlinking an item never
    // searches its parent's children. The first child's previous sibling is the last child,
    // which is where a new child goes.
    CVirtualHierarchyItem* m_prevSibling = nullptr;
    CVirtualHierarchyItem* m_nextSibling = nullptr;
    // Last: the text starts right after it.
    std::uint32_t m_textLength = 0;  // with the marks and the url's form
};
