// Folder-listing benchmark: a site map of N pages (default 1,000,000) that all sit in one
// folder, loaded by the engine server on a private bus, whose folder is listed by the File
// View's call (GetTreeBranchChildren) first in the bench's own engine object, then through
// the bus. Prints each listing's seconds and status, and whether the server still answers
// after it. An answer larger than one bus message travels in a sealed memory file.
//
//   varlo_folder_over_bus_bench [pages [map]]
//
// With a map path the map is written there and kept (to open it in the desktop).

#include "BenchEngine.h"
#include "Crandle.h"
#include "CrandleClient.h"
#include "Element.h"
#include "ElementKinds.h"
#include "EngineRegistration.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "NodeHierarchyUri.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "UriFactory.h"
#include "ViewRecordStructs.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "com/HResultText.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {


void BuildOneFolderSite(CSiteManager& manager, std::size_t pages)
{
    CLinkGraph& graph = manager.link_graph();
    for (std::size_t i = 0; i < pages; ++i) {
        const std::unique_ptr<CUri> uri =
            createURIObject("http://bench.example/all/page" + std::to_string(i) + ".html");
        CElement element(*uri, &manager);
        CError error;
        CGraphNode* node = graph.insert(element, error, false);
        node->element.set_link_state(kLinkValid);
        node->element.set_kind(kElementHtml);
        node->request_data.SetStatusCode(200);
        // Each page in the folder tree, as a scan files it.
        const HierarchyUri item = hierarchy_uri_of(*uri);
        graph.m_VirtualHierarchy.addItem({}, &item);
    }
}

// The tree path of the deepest folder on the way down from the top, taking the first folder
// at each level, with its number of children.
template <class Count, class List>
std::string LargestFolder(Count count, List list, int& children)
{
    std::string path;
    for (;;) {
        if (count(path, children) != S_OK)
            return path;
        std::vector<viewstructs::FileViewInfo> items;
        if (children > 100 || list(path, children, items) != S_OK)
            return path;
        const auto folder = std::find_if(items.begin(), items.end(), [](const auto& item) { return std::get<1>(item) == 1; });
        if (folder == items.end())
            return path;
        path = std::get<1>(std::get<0>(*folder));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t pages = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir folder;
    const std::string map = argc > 2 ? argv[2] : (folder.path() / "folder_over_bus_bench.vts").string();
    if (!StoreBenchMap(map, [&](CSiteManager& manager) { BuildOneFolderSite(manager, pages); }))
        return 1;

    {
        CCrandle local;
        if (local.LoadSiteMap(map) != S_OK) {
            std::fprintf(stderr, "the map could not be loaded in process\n");
            return 1;
        }
        int children = 0;
        const std::string path = LargestFolder(
            [&](const std::string& p, int& n) { return local.GetNumTreeBranchChildren(p, n); },
            [&](const std::string& p, int n, std::vector<viewstructs::FileViewInfo>& out) {
                std::vector<tagFileViewInfo> own;
                const HRESULT hr = local.GetTreeBranchChildren(p, n, own);
                out = viewstructs::ToBus(own);
                return hr;
            },
            children);
        std::vector<tagFileViewInfo> items;
        HRESULT hr = E_FAIL;
        const double listing = seconds([&] { hr = local.GetTreeBranchChildren(path, children, items); });
        std::printf("in process: folder \"%s\", %zu items, %.3f s (%s)\n", path.c_str(), items.size(), listing,
                    HResultText(hr).c_str());
    }

    testsupport::PrivateBus bus;
    BenchEngineOnBus server(map);
    if (!server.ok())
        return 1;
    CCrandleClient& engine = server.engine();
    int children = 0;
    const std::string path = LargestFolder(
        [&](const std::string& p, int& n) {
            return engine.call([&](CCrandleProxy& e) { return e.GetNumTreeBranchChildren(p, 0); }, n);
        },
        [&](const std::string& p, int n, std::vector<viewstructs::FileViewInfo>& out) {
            return engine.call([&](CCrandleProxy& e) { return e.GetTreeBranchChildren(p, n); }, out);
        },
        children);
    std::vector<viewstructs::FileViewInfo> items;
    HRESULT hr = E_FAIL;
    const double listing = seconds(
        [&] { hr = engine.call([&](CCrandleProxy& e) { return e.GetTreeBranchChildren(path, children); }, items); });
    std::printf("over the bus: folder \"%s\" of %d children, %zu items, %.3f s (%s)\n", path.c_str(), children,
                items.size(), listing, HResultText(hr).c_str());
    int status = 0;
    const HRESULT after = engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status);
    std::printf("the next call: %s, scan status %d\n", HResultText(after).c_str(), status);
    return after == S_OK ? 0 : 1;
}
