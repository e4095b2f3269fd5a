#pragma once

// The map of active-content entries by page key that site maps of the oldest layout hold
// inside the link graph's data. Newer site maps keep the entries with the graph nodes; the
// graph's reader reads this map only to get past it.

#include "ActivePageNode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CActiveMap : public CObject {
public:
    static constexpr std::size_t kHashBuckets = 17;

    CActiveMap() = default;
    ~CActiveMap() override = default;
    CActiveMap(const CActiveMap&) = delete;
    CActiveMap& operator=(const CActiveMap&) = delete;

    // Puts a copy of the value under the key, replacing what the key held.
    void SetAt(const std::string& key, const CActivePageNode& value);
    // The value under the key, or null.
    const CActivePageNode* Lookup(const std::string& key) const;
    std::size_t GetCount() const;
    void RemoveAll();

    // The entry count (framework collection count), each entry's key text and value, then,
    // from site-map file version 5 on, m_nVersion as 32 bits. Storing walks the buckets in
    // order. Loading adds to the map; a key met twice keeps the later value. Below file
    // version 5 the version is neither written nor read, and loading sets it to 0.
    void Serialize(CArchive& ar) override;

    std::int32_t m_nVersion = 0;

private:
    using Entry = std::pair<std::string, CActivePageNode>;

    static std::size_t BucketOf(const std::string& key);
    Entry* Find(const std::string& key);

    std::array<std::vector<Entry>, kHashBuckets> m_buckets;
};
