#pragma once

// The archive form of an old site map's remote directory, written by hand for the tests:
// node records and whole directories in the layout of a given site-map file version.

#include "ArchiveTestHelpers.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace remote_bytes {

using testsupport::Bytes;

struct NodeRecord {
    std::vector<std::int32_t> entries;  // in stored order
    std::int32_t id = 0;
    std::string path;
    std::int32_t modified = 0;
    std::int32_t created = 0;
    std::int32_t requestTime = 0;
    std::int32_t readTime = 0;
    std::int32_t attributes = 0;
    std::int32_t size = 0;
    std::string text;
};

// A record with the given entries, identity and path; every other field 0 or empty.
inline NodeRecord Node(std::vector<std::int32_t> entries, std::int32_t id, std::string path)
{
    NodeRecord node;
    node.entries = std::move(entries);
    node.id = id;
    node.path = std::move(path);
    return node;
}

struct TotalsRecord {
    double size;
    std::int32_t counter1;
    std::int32_t counter2;
    std::int32_t counter3;
    std::int32_t counter4;
};

inline Bytes Number(std::int32_t value)
{
    return testsupport::Int32(static_cast<std::uint32_t>(value));
}

inline Bytes Double(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return bytes;
}

inline Bytes Record(int version, const NodeRecord& node)
{
    using testsupport::Concat;
    Bytes bytes = Number(static_cast<std::int32_t>(node.entries.size()));
    for (const std::int32_t entry : node.entries)
        bytes = Concat({bytes, Number(entry)});
    bytes = Concat({bytes, Number(node.id), testsupport::Text(node.path), Number(node.modified)});
    if (version <= 5)
        bytes = Concat({bytes, Number(-7)});  // the value older versions carry and nobody reads
    return Concat({bytes, Number(node.created), Number(node.requestTime), Number(node.readTime),
                   Number(node.attributes), Number(node.size), testsupport::Text(node.text)});
}

// The node count, each identity key with its record, the root identity and the totals.
inline Bytes Directory(int version, const std::vector<std::pair<std::int32_t, NodeRecord>>& nodes,
                       std::int32_t rootId, const TotalsRecord& totals)
{
    using testsupport::Concat;
    Bytes bytes = Number(static_cast<std::int32_t>(nodes.size()));
    for (const auto& [key, node] : nodes)
        bytes = Concat({bytes, Number(key), Record(version, node)});
    bytes = Concat({bytes, Number(rootId), Number(totals.counter2), Number(totals.counter3), Number(totals.counter4)});
    const Bytes size = version == 1 ? testsupport::Int32(static_cast<std::uint32_t>(totals.size)) : Double(totals.size);
    return Concat({bytes, size, Number(totals.counter1)});
}

}  // namespace remote_bytes
