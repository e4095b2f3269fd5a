#pragma once

// The directory tree of the scanned site that site maps carried before the folder
// hierarchy existed: one node per folder or file by path, the root, and the graph's totals.
// The site manager reads it while loading such a map, hands it to the link graph's
// conversion (CLinkGraph::ConvertRemote) and deletes it. It is never written.

#include "RemoteDirectoryNode.h"
#include "framework/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CRemoteDirectory : public CObject {
    FW_DECLARE_SERIAL(CRemoteDirectory)

public:
    // The path map is sized for very large sites up front, so that the conversion's look-up
    // of every graph node is one hash probe.
    static constexpr std::size_t kPathBuckets = 200191;

    // In the order the link graph keeps its totals.
    struct Totals {
        double size = 0;
        std::int32_t files = 0;
        std::int32_t readTimeSum = 0;
        std::int32_t requestTimeSum = 0;
        std::int32_t timedDocuments = 0;
    };

    CRemoteDirectory();
    ~CRemoteDirectory() override;
    CRemoteDirectory(const CRemoteDirectory&) = delete;
    CRemoteDirectory& operator=(const CRemoteDirectory&) = delete;

    // Loading reads, under the process-wide site-map file version: the node count, each
    // node's identity and record, the root identity, totals counters 2 to 4, the size (a
    // 32-bit unsigned value in version 1, else a double) and counter 1. Then every entry is
    // resolved to the node of its identity (an unknown one keeps its number) and the root
    // to its node. A node count the bytes left cannot hold, or data that ends early, raises
    // CArchiveException and leaves the directory as it was. Storing writes nothing.
    void Serialize(CArchive& ar) override;

    // The node filed under a path (a later node of the same path replaces an earlier one);
    // null when none.
    const CRemoteDirectoryNode* find(std::string_view path) const;
    const CRemoteDirectoryNode* root() const { return m_pRoot; }
    const Totals& totals() const { return m_Totals; }
    // The number of paths filed.
    std::size_t size() const { return m_PathMap.size(); }

private:
    // Every node loaded, also those whose path a later node took over (entries may still
    // refer to them).
    std::vector<std::unique_ptr<CRemoteDirectoryNode>> m_Nodes;
    std::unordered_map<std::string, CRemoteDirectoryNode*> m_PathMap;
    CRemoteDirectoryNode* m_pRoot = nullptr;
    Totals m_Totals;
};
