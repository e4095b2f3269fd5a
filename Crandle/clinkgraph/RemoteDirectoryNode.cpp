/*
 * Reads one record of the old directory tree and copies nodes. The layout depends on the file
 * version, so MinimumRecordBytes and Serialize must change together. A loaded entry has only its
 * number; its pointer stays null until the directory resolves it.
 */
#include "RemoteDirectoryNode.h"

#include "ArchiveCount.h"
#include "HelperSwitches.h"
#include "framework/Archive.h"

#include <algorithm>

FW_IMPLEMENT_SERIAL(CRemoteDirectoryNode, CObject, 1)

namespace {

constexpr std::uint64_t kIntBytes = 4;
constexpr std::uint64_t kShortestText = 1;  // the length byte of an empty text

}  // namespace

CRemoteDirectoryNode::CRemoteDirectoryNode(const CRemoteDirectoryNode& other) : CObject(other)
{
    *this = other;
}

CRemoteDirectoryNode& CRemoteDirectoryNode::operator=(const CRemoteDirectoryNode& other)
{
    // Assigning a list from its own iterators is undefined, so self-assignment has to stop here.
    if (this == &other)
        return *this;
    m_nId = other.m_nId;
    m_sPath = other.m_sPath;
    m_lModified = other.m_lModified;
    m_lCreated = other.m_lCreated;
    m_nAttributes = other.m_nAttributes;
    m_lSize = other.m_lSize;
    m_nRequestTime = other.m_nRequestTime;
    m_nReadTime = other.m_nReadTime;
    m_sText = other.m_sText;
    m_nUnused = other.m_nUnused;
    // Entries 1, 2, 3 become 3, 2, 1, and a copy of the copy has the first order again. The
    // pointers still lead to the source's child nodes.
    m_Entries.assign(other.m_Entries.rbegin(), other.m_Entries.rend());
    return *this;
}

std::uint64_t CRemoteDirectoryNode::MinimumRecordBytes(int fileVersion)
{
    // Entry count, identity, six numbers and, up to version 5, the skipped one; two texts.
    const std::uint64_t numbers = fileVersion <= 5 ? 9 : 8;
    // Version 5 gives 9 * 4 + 2 = 38 bytes, version 6 gives 34.
    return numbers * kIntBytes + 2 * kShortestText;
}

void CRemoteDirectoryNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const int version = GetSiteMapFileVersion();
    m_Entries.clear();
    const std::int32_t count = ReadItemCount(ar, kIntBytes);
    for (std::int32_t i = 0; i < count; ++i) {
        Entry entry;
        ar >> entry.id;
        m_Entries.push_front(entry);
    }
    ar >> m_nId >> m_sPath >> m_lModified;
    if (version <= 5) {
        std::int32_t skipped = 0;
        // Read only to move past it; otherwise each later field would be taken from the wrong
        // place.
        ar >> skipped;
    }
    ar >> m_lCreated >> m_nRequestTime >> m_nReadTime >> m_nAttributes >> m_lSize >> m_sText;
    if (version < 4)
        std::replace(m_sPath.begin(), m_sPath.end(), '\\', '/');
}
