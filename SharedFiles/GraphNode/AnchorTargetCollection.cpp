#include "AnchorTargetCollection.h"

#include "framework/Archive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <new>
#include <utility>
#include <string_view>

namespace {

// The names every page offers, from the front.
constexpr std::array<std::string_view, 3> kDefaults = {"Top", "TOP", "top"};

// Past this many names of its own a page's names are indexed; below it a look along the
// array is as fast.
constexpr std::size_t kIndexedFrom = 16;

}  // namespace

// The array of names with an open-addressing table of their places (place + 1; 0 marks a
// free slot), at most three quarters full. A stored list may hold a name twice: each place
// gets a slot, and a look-up stops at the first.
class CAnchorTargetCollection::Indexed {
public:
    explicit Indexed(Added names) : m_Names(std::move(names)) { rebuild(m_Names.size()); }

    const Added& names() const { return m_Names; }

    bool contains(const ShortText::Needle& name) const
    {
        for (std::size_t slot = name.hash() & m_Mask;; slot = (slot + 1) & m_Mask) {
            const std::uint32_t place = m_Slots[slot];
            if (place == 0)
                return false;
            if (name.matches(m_Names[place - 1]))
                return true;
        }
    }

    void push_back(ShortText name)
    {
        if ((m_Names.size() + 1) * 4 > (m_Mask + 1) * 3)
            rebuild(m_Names.size() + 1);
        m_Names.push_back(std::move(name));
        file(m_Names.size() - 1);
    }

private:
    // Sizes the table for count names and files every name again.
    void rebuild(std::size_t count)
    {
        if (count >= std::numeric_limits<std::uint32_t>::max() / 2)
            throw std::length_error("too many anchor names on one page");
        std::size_t slots = 32;
        while (count * 4 > slots * 3)
            slots *= 2;
        m_Slots = std::make_unique<std::uint32_t[]>(slots);
        m_Mask = slots - 1;
        for (std::size_t place = 0; place < m_Names.size(); ++place)
            file(place);
    }

    void file(std::size_t place)
    {
        std::size_t slot = m_Names[place].hash() & m_Mask;
        while (m_Slots[slot] != 0)
            slot = (slot + 1) & m_Mask;
        m_Slots[slot] = static_cast<std::uint32_t>(place + 1);
    }

    Added m_Names;
    std::unique_ptr<std::uint32_t[]> m_Slots;
    std::size_t m_Mask = 0;
};

CAnchorTargetCollection::CAnchorTargetCollection() : m_Added() {}

CAnchorTargetCollection::CAnchorTargetCollection(const CAnchorTargetCollection& other)
    : m_Added(), m_bEndsWithDefaults(other.m_bEndsWithDefaults)
{
    set_added(other.copy_added());
}

CAnchorTargetCollection& CAnchorTargetCollection::operator=(const CAnchorTargetCollection& other)
{
    if (this != &other) {
        set_added(other.copy_added());
        m_bEndsWithDefaults = other.m_bEndsWithDefaults;
    }
    return *this;
}

CAnchorTargetCollection::~CAnchorTargetCollection()
{
    destroy_added();
}

CAnchorTargetCollection::Added CAnchorTargetCollection::copy_added() const
{
    Added added;
    added.insert(added.end(), added_begin(), added_end());
    return added;
}

const ShortText* CAnchorTargetCollection::added_begin() const
{
    if (m_bOne)
        return &m_One;
    return m_bIndexed ? m_pIndexed->names().begin() : m_Added.begin();
}

const ShortText* CAnchorTargetCollection::added_end() const
{
    if (m_bOne)
        return &m_One + 1;
    return m_bIndexed ? m_pIndexed->names().end() : m_Added.end();
}

void CAnchorTargetCollection::destroy_added() noexcept
{
    if (m_bOne)
        m_One.~ShortText();
    else if (m_bIndexed)
        delete m_pIndexed;
    else
        m_Added.~Added();
    // An empty array: what a collection holds when it holds nothing of its own.
    new (&m_Added) Added();
    m_bOne = false;
    m_bIndexed = false;
}

void CAnchorTargetCollection::set_added(Added added)
{
    // The index is made before the old names go, so a failure leaves them as they were.
    std::unique_ptr<Indexed> indexed;
    if (added.size() > kIndexedFrom)
        indexed = std::make_unique<Indexed>(std::move(added));
    destroy_added();
    if (indexed) {
        m_pIndexed = indexed.release();
        m_bIndexed = true;
    } else if (added.size() == 1) {
        new (&m_One) ShortText(std::move(added.front()));
        m_bOne = true;
    } else {
        m_Added = std::move(added);
    }
}

int CAnchorTargetCollection::add(const std::string& name, const ShortText* sameText)
{
    if (contains(name))
        return 0;
    ShortText text;
    if (sameText)
        text.share_text(*sameText);
    else
        text.assign(name);
    if (m_bIndexed) {
        m_pIndexed->push_back(std::move(text));
    } else if (m_bOne || m_Added.empty() || m_Added.size() == kIndexedFrom) {
        Added added = copy_added();
        added.push_back(std::move(text));
        set_added(std::move(added));
    } else {
        m_Added.push_back(std::move(text));
    }
    return 1;
}

bool CAnchorTargetCollection::contains(std::string_view name) const
{
    if (m_bEndsWithDefaults && std::find(kDefaults.begin(), kDefaults.end(), name) != kDefaults.end())
        return true;
    return contains_added(ShortText::Needle(name));
}

bool CAnchorTargetCollection::contains_added(const ShortText::Needle& name) const
{
    if (m_bIndexed)
        return m_pIndexed->contains(name);
    return std::any_of(added_begin(), added_end(), [&name](const ShortText& added) { return name.matches(added); });
}

void CAnchorTargetCollection::clear()
{
    set_added(Added());
    m_bEndsWithDefaults = false;
}

CAnchorTargetCollection::Names CAnchorTargetCollection::names() const
{
    Names names;
    for (const ShortText* it = added_end(); it != added_begin();)
        names.emplace_back((--it)->str());
    if (m_bEndsWithDefaults)
        names.insert(names.end(), kDefaults.begin(), kDefaults.end());
    return names;
}

void CAnchorTargetCollection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(GetCount());
        for (const ShortText* it = added_end(); it != added_begin();)
            ar << *--it;
        if (m_bEndsWithDefaults) {
            for (std::string_view name : kDefaults)
                ar << std::string(name);
        }
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    CompactVector<ShortText> loaded;
    for (std::int32_t i = 0; i < count; ++i) {
        ShortText name;
        ar >> name;
        loaded.push_back(std::move(name));
    }
    const bool endsWithDefaults =
        loaded.size() >= kDefaults.size() &&
        std::equal(kDefaults.begin(), kDefaults.end(), loaded.end() - static_cast<std::ptrdiff_t>(kDefaults.size()));
    if (endsWithDefaults)
        loaded.erase(loaded.end() - static_cast<std::ptrdiff_t>(kDefaults.size()), loaded.end());
    std::reverse(loaded.begin(), loaded.end());
    loaded.shrink_to_fit();
    set_added(std::move(loaded));
    m_bEndsWithDefaults = endsWithDefaults;
}
