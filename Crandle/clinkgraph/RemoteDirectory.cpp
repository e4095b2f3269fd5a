/*
 * Rebuilds a site's old directory tree from an archive. Node records name their children by number
 * only, so loading takes two passes: the first reads the records and notes which node each number
 * belongs to, the second turns the numbers into pointers. One vector owns the nodes; the path map,
 * the entries and the root hold plain pointers to them.
 */
#include "RemoteDirectory.h"

#include "ArchiveCount.h"
#include "HelperSwitches.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"

#include <chrono>

FW_IMPLEMENT_SERIAL(CRemoteDirectory, CObject, 1)

namespace {

constexpr std::uint64_t kIdentityBytes = 4;

int millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

CRemoteDirectory::CRemoteDirectory()
{
    m_PathMap.rehash(kPathBuckets);
}

CRemoteDirectory::~CRemoteDirectory()
{
    RuntimeTrace(crDestruction, "File: %s, Line: %d\n", __FILE_NAME__, __LINE__);
    RuntimeTrace(crDestruction, "CRemoteDirectory::~CRemoteDirectory() Destructor called\n");
}

const CRemoteDirectoryNode* CRemoteDirectory::find(std::string_view path) const
{
    const auto found = m_PathMap.find(std::string(path));
    return found == m_PathMap.end() ? nullptr : found->second;
}

void CRemoteDirectory::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    CRuntimeScope scope(crScoping, "CRemoteDirectory::Serialize");
    const auto start = std::chrono::steady_clock::now();
    const int version = GetSiteMapFileVersion();

    // Everything is read into locals first, so that a failed load changes nothing.
    std::vector<std::unique_ptr<CRemoteDirectoryNode>> nodes;
    std::unordered_map<std::string, CRemoteDirectoryNode*> pathMap;
    pathMap.rehash(kPathBuckets);
    std::unordered_map<std::int32_t, CRemoteDirectoryNode*> identities;
    // The smallest size of a node bounds the count, so a damaged count is refused before memory is
    // reserved for it. From version 6 on a node takes at least 4 + 34 = 38 bytes.
    const std::int32_t count =
        ReadItemCount(ar, kIdentityBytes + CRemoteDirectoryNode::MinimumRecordBytes(version));
    nodes.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t identity = 0;
        ar >> identity;
        auto node = std::make_unique<CRemoteDirectoryNode>();
        node->Serialize(ar);
        pathMap[node->m_sPath] = node.get();
        // Entries refer to this number, read ahead of the record, not to the m_nId inside it.
        identities[identity] = node.get();
        nodes.push_back(std::move(node));
    }

    Totals totals;
    std::int32_t rootIdentity = 0;
    ar >> rootIdentity >> totals.readTimeSum >> totals.requestTimeSum >> totals.timedDocuments;
    if (version == 1) {
        std::uint32_t size = 0;
        ar >> size;
        totals.size = size;
    } else {
        ar >> totals.size;
    }
    ar >> totals.files;
    RuntimeTrace(crScoping, "Nodes loaded: %d ms", millisecondsSince(start));

    // This has to wait until the nodes are all read, since an entry may name a node stored after
    // its own.
    for (const auto& node : nodes) {
        for (CRemoteDirectoryNode::Entry& entry : node->m_Entries) {
            const auto found = identities.find(entry.id);
            if (found != identities.end())
                entry.node = found->second;
        }
    }
    const auto root = identities.find(rootIdentity);
    RuntimeTrace(crScoping, "Directory reconstructed: %d ms", millisecondsSince(start));

    // Moving the vector leaves the nodes where they are, so the pointers collected above stay
    // valid. The nodes of an earlier load are destroyed here, and pointers that find or root gave
    // out before dangle.
    m_Nodes = std::move(nodes);
    m_PathMap = std::move(pathMap);
    m_pRoot = root == identities.end() ? nullptr : root->second;
    m_Totals = totals;
}
