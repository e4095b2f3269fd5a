/*
 * Spreads the entries over a fixed set of hash buckets, each a vector searched from the front.
 * SetAt keeps keys unique by looking for the key before adding, and loading goes through SetAt as
 * well, so the same rule holds for entries read from an archive.
 */
#include "ActiveMap.h"

#include "HelperSwitches.h"
#include "framework/Archive.h"

namespace {

// Site maps from this file version on store the map's version after its entries.
constexpr int kFirstVersionedFileVersion = 5;

}  // namespace

std::size_t CActiveMap::BucketOf(const std::string& key)
{
    std::uint32_t hash = 0;
    // Each step is hash * 33 + c, wrapping at 32 bits. For "ab" that is 97, then 97 * 33 + 98 =
    // 3299, and 3299 % 17 gives bucket 1. Changing this changes the order in which entries are
    // stored.
    for (unsigned char c : key)
        hash = (hash << 5) + hash + c;
    return hash % kHashBuckets;
}

CActiveMap::Entry* CActiveMap::Find(const std::string& key)
{
    for (Entry& entry : m_buckets[BucketOf(key)])
        if (entry.first == key)
            return &entry;
    return nullptr;
}

void CActiveMap::SetAt(const std::string& key, const CActivePageNode& value)
{
    if (Entry* entry = Find(key))
        entry->second = value;
    else
        m_buckets[BucketOf(key)].emplace_back(key, value);
}

const CActivePageNode* CActiveMap::Lookup(const std::string& key) const
{
    for (const Entry& entry : m_buckets[BucketOf(key)])
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

std::size_t CActiveMap::GetCount() const
{
    std::size_t count = 0;
    for (const auto& bucket : m_buckets)
        count += bucket.size();
    return count;
}

void CActiveMap::RemoveAll()
{
    for (auto& bucket : m_buckets)
        bucket.clear();
}

void CActiveMap::Serialize(CArchive& ar)
{
    // Decided once for both directions, because a reader that disagreed with the writer would be
    // four bytes off for whatever follows the map.
    const bool versioned = GetSiteMapFileVersion() >= kFirstVersionedFileVersion;
    if (ar.IsStoring()) {
        ar.WriteCount(GetCount());
        for (auto& bucket : m_buckets)
            for (Entry& entry : bucket) {
                ar << entry.first;
                entry.second.Serialize(ar);
            }
        if (versioned)
            ar << m_nVersion;
        return;
    }
    // ReadCount bounds the count by the bytes left.
    const std::uint32_t count = ar.ReadCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string key = ar.ReadText();
        CActivePageNode value;
        value.Serialize(ar);
        SetAt(key, value);
    }
    m_nVersion = 0;
    if (versioned)
        ar >> m_nVersion;
}
