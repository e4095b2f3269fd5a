#include "MetaData.h"

#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CMetaData, CObject, 1)

namespace {

// The smallest archived datum: two empty texts of one length byte each.
constexpr std::uint64_t kSmallestDatumBytes = 2;

}  // namespace

CMetaData::CMetaData(std::string name, std::string content) : m_sName(std::move(name)), m_sContent(std::move(content)) {}

CMetaData::CMetaData(const CMetaData& other) : CObject(other), m_sName(other.m_sName), m_sContent(other.m_sContent) {}

CMetaData& CMetaData::operator=(const CMetaData& other)
{
    if (this != &other) {
        m_sName = other.m_sName;
        m_sContent = other.m_sContent;
    }
    return *this;
}

void CMetaData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_sName << m_sContent;
    else
        ar >> m_sName >> m_sContent;
}

CMetaDataList::CMetaDataList(const CMetaDataList& other)
    : m_items(other.IsEmpty() ? nullptr : std::make_unique<Items>(*other.m_items))
{
}

CMetaDataList& CMetaDataList::operator=(const CMetaDataList& other)
{
    if (this != &other)
        m_items = other.IsEmpty() ? nullptr : std::make_unique<Items>(*other.m_items);
    return *this;
}

const CMetaDataList::Items& CMetaDataList::items() const
{
    static const Items kNone;
    return m_items ? *m_items : kNone;
}

CMetaDataList::Items& CMetaDataList::edit()
{
    if (!m_items)
        m_items = std::make_unique<Items>();
    return *m_items;
}

CMetaDataList::Position CMetaDataList::GetHeadPosition() const
{
    if (IsEmpty())
        return std::nullopt;
    return m_items->begin();
}

const CMetaData& CMetaDataList::GetNext(Position& position) const
{
    const CMetaData& datum = **position;
    auto next = std::next(*position);
    if (next == m_items->end())
        position.reset();
    else
        position = next;
    return datum;
}

void CMetaDataList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(GetCount());
        if (m_items) {
            for (CMetaData& datum : *m_items)
                datum.Serialize(ar);
        }
        return;
    }
    const std::uint32_t count = ar.ReadCount();
    // A count the remaining data cannot hold is corrupt; refuse it before reading on.
    if (static_cast<std::uint64_t>(count) * kSmallestDatumBytes > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    for (std::uint32_t i = 0; i < count; ++i) {
        CMetaData datum;
        datum.Serialize(ar);
        edit().push_back(std::move(datum));
    }
}

bool CMetaDataList::operator==(const CMetaDataList& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    auto theirs = other.items().begin();
    for (const CMetaData& datum : items()) {
        if (datum.m_sName != theirs->m_sName || datum.m_sContent != theirs->m_sContent)
            return false;
        ++theirs;
    }
    return true;
}
