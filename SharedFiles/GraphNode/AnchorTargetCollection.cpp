#include "AnchorTargetCollection.h"

#include "framework/Archive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <utility>
#include <string_view>

namespace {

// The names every page offers, from the front.
constexpr std::array<std::string_view, 3> kDefaults = {"Top", "TOP", "top"};

}  // namespace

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

void CAnchorTargetCollection::destroy_added() noexcept
{
    if (m_bOne)
        m_One.~ShortText();
    else
        m_Added.~Added();
}

void CAnchorTargetCollection::set_added(Added added) noexcept
{
    destroy_added();
    m_bOne = added.size() == 1;
    if (m_bOne)
        new (&m_One) ShortText(std::move(added.front()));
    else
        new (&m_Added) Added(std::move(added));
}

int CAnchorTargetCollection::add(const std::string& name)
{
    if (contains(name))
        return 0;
    if (m_bOne || m_Added.empty()) {
        Added added = copy_added();
        added.push_back(name);
        set_added(std::move(added));
    } else {
        m_Added.push_back(name);
    }
    return 1;
}

bool CAnchorTargetCollection::contains(std::string_view name) const
{
    if (m_bEndsWithDefaults && std::find(kDefaults.begin(), kDefaults.end(), name) != kDefaults.end())
        return true;
    return std::find(added_begin(), added_end(), name) != added_end();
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
