#include "AnchorTargetCollection.h"

#include "framework/Archive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

// The names every page offers, from the front.
constexpr std::array<std::string_view, 3> kDefaults = {"Top", "TOP", "top"};

}  // namespace

CAnchorTargetCollection::CAnchorTargetCollection() = default;

CAnchorTargetCollection::CAnchorTargetCollection(const CAnchorTargetCollection& other)
    : m_Added(other.m_Added), m_bEndsWithDefaults(other.m_bEndsWithDefaults)
{
}

CAnchorTargetCollection& CAnchorTargetCollection::operator=(const CAnchorTargetCollection& other)
{
    if (this != &other) {
        m_Added = other.m_Added;
        m_bEndsWithDefaults = other.m_bEndsWithDefaults;
    }
    return *this;
}

int CAnchorTargetCollection::add(const std::string& name)
{
    if (contains(name))
        return 0;
    m_Added.push_back(name);
    return 1;
}

bool CAnchorTargetCollection::contains(std::string_view name) const
{
    if (m_bEndsWithDefaults && std::find(kDefaults.begin(), kDefaults.end(), name) != kDefaults.end())
        return true;
    return std::find(m_Added.begin(), m_Added.end(), name) != m_Added.end();
}

void CAnchorTargetCollection::clear()
{
    m_Added.clear();
    m_Added.shrink_to_fit();
    m_bEndsWithDefaults = false;
}

CAnchorTargetCollection::Names CAnchorTargetCollection::names() const
{
    Names names;
    for (auto it = m_Added.rbegin(); it != m_Added.rend(); ++it)
        names.emplace_back(it->str());
    if (m_bEndsWithDefaults)
        names.insert(names.end(), kDefaults.begin(), kDefaults.end());
    return names;
}

void CAnchorTargetCollection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(GetCount());
        for (auto it = m_Added.rbegin(); it != m_Added.rend(); ++it)
            ar << *it;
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
    m_Added = std::move(loaded);
    m_bEndsWithDefaults = endsWithDefaults;
}
