// The engine object's tree, file and property views (ICrandle): the children of a folder of
// the site's folder tree.

#include "Crandle.h"
#include "SiteQuerySupport.h"

#include "GraphDoor.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <map>

namespace {

constexpr std::uint32_t kViewTrace = 0x2;

// The folder a tree call names: an empty path stands for the top of the tree.
std::string BranchPathOf(const std::string& path)
{
    return path.empty() ? std::string("/") : path;
}

}  // namespace

HRESULT CCrandle::GetNumTreeBranchChildren(const std::string& branchPath, int& children)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetNumTreeBranchChildren");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // The tree answers -1 for a folder it does not hold: no children to show.
        children = std::max(0, manager.num_tree_branch_children(BranchPathOf(branchPath), nullptr));
    });
}

HRESULT CCrandle::GetTreeBranchChildren(const std::string& branchPath, int maxChildren,
                                        std::vector<tagFileViewInfo>& children)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetTreeBranchChildren");
    children.clear();
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        const std::map<std::string, TQuintorEntry>& quintor = m_paramsXml.quintor;
        CLinkGraph& graph = manager.link_graph();
        CDoorLock lock(graph.m_vhdoor, __FILE_NAME__, __LINE__);
        CVirtualHierarchy& tree = graph.m_VirtualHierarchy;
        // The folder's key as the count finds it, so that a path the count accepts lists
        // the same children.
        const std::string key = tree.getKey(BranchPathOf(branchPath), nullptr);
        CVirtualHierarchy::ChildIterator child;
        CVirtualHierarchy::ChildIterator end;
        if (key.empty() || !tree.childRange(key, child, end))
            return;
        for (; child != end && static_cast<int>(children.size()) < maxChildren; ++child) {
            const CVirtualHierarchyItem& item = **child;
            tagFileViewInfo& info = children.emplace_back();
            info.m_URI.m_URLOriginal = item.name();
            info.m_URI.m_URLFullOriginal = item.key();
            if (item.url().empty()) {
                info.m_nDirectory = 1;
            } else {
                info.m_nDirectory = 0;
                // 2: the scan parameters carry Quintor entries for the page.
                info.m_nFileFlags = quintor.contains(item.url()) ? 2 : 0;
            }
        }
    });
}
