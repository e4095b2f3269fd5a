#include "AnchorTargetCollection.h"

#include "framework/Archive.h"

#include <algorithm>
#include <cstdint>

FW_IMPLEMENT_SERIAL(CAnchorTargetCollection, CObject, 1)

CAnchorTargetCollection::CAnchorTargetCollection()
{
    for (const char* name : {"top", "TOP", "Top"})
        m_Names.emplace_front(name);
}

CAnchorTargetCollection::CAnchorTargetCollection(const CAnchorTargetCollection& other)
    : CObject(other), m_Names(other.m_Names)
{
}

CAnchorTargetCollection& CAnchorTargetCollection::operator=(const CAnchorTargetCollection& other)
{
    if (this != &other)
        m_Names = other.m_Names;
    return *this;
}

int CAnchorTargetCollection::add(const std::string& name)
{
    if (contains(name))
        return 0;
    m_Names.push_front(name);
    return 1;
}

bool CAnchorTargetCollection::contains(const std::string& name) const
{
    return std::find(m_Names.begin(), m_Names.end(), name) != m_Names.end();
}

void CAnchorTargetCollection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(m_Names.size());
        for (const std::string& name : m_Names)
            ar << name;
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    Names loaded;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        ar >> name;
        loaded.push_back(std::move(name));
    }
    m_Names = std::move(loaded);
}
