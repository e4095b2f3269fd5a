// The engine object's tree, file and property views (ICrandle): the children of a folder of
// the site's folder tree, a document's source, the site's three addresses, the properties
// of a page or folder and a page's defect texts.

#include "Crandle.h"
#include "SiteQuerySupport.h"

#include "ExpanderSupport.h"
#include "FileProperties.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "Uri.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <map>
#include <new>

namespace {

constexpr std::uint32_t kViewTrace = 0x2;

// The folder a tree call names: an empty path stands for the top of the tree.
std::string BranchPathOf(const std::string& path)
{
    return path.empty() ? std::string("/") : path;
}

// The URL and written texts of a URI; nothing without one.
void FillUriInfo(const CUri* uri, tagUriInfo& info)
{
    if (!uri)
        return;
    info.m_URLOriginal = uri->original();
    info.m_URLFullOriginal = uri->fullOriginal();
}

// Opens the document of a node through the fetch layer, its text loaded into the reader's
// buffer; false with the reader's error when it could not be had.
bool OpenDocument(CVFile& file, const CUri& uri, CError& error)
{
    if (uri.kind == kUriKindFile) {
        file.open(expander::local_path_of(uri), CVFile::kOpenRead, error);
        return error.is_ok();
    }
    std::unique_ptr<CUri> request = uri.clone();
    if (!request)
        return false;
    file.open_web_element(*request, error, CVFile::kGet);
    if (error.is_ok() && !file.is_buffered()) {
        file.load_file_data_into_buffer();
        file.get_last_error(error);
    }
    return error.is_ok();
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
        // The scan parameters' Quintor entries, read under the site manager's lock.
        const std::map<std::string, TQuintorEntry> quintor = manager.quintor_entries();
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

HRESULT CCrandle::GetSourceForFile(const std::string& fileName, std::string& source)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetSourceForFile");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) -> HRESULT {
        const std::string key = CFileProperties::KeyOfText(fileName, manager.case_sensitive());
        int found = 0;
        CGraphNode* node = manager.link_graph().node_of(key, found);
        std::unique_ptr<CUri> uri;
        {
            CDoorLock lock(manager.link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
            if (node && node->element.has_viewable_source() && node->element.uri())
                uri = node->element.uri()->clone();
        }
        if (!uri)
            return S_FALSE;
        constexpr std::int32_t kPiece = 65536;
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece + 1]);
        if (!buffer)
            return E_FAIL;
        CFetchContext::Binding fetch(manager.fetch_context());
        CVFile file;
        CError error;
        std::string text;
        if (OpenDocument(file, *uri, error)) {
            // Pieces until the first short one.
            for (;;) {
                std::int32_t length = kPiece;
                file.read(buffer.get(), length);
                text.append(buffer.get(), static_cast<std::size_t>(length));
                if (length < kPiece)
                    break;
            }
        } else {
            RuntimeTrace(kViewTrace, "GetSourceForFile %s: %s", key.c_str(), error.name_of().c_str());
        }
        CError closing;
        file.close(closing);
        source = std::move(text);
        return S_OK;
    });
}

HRESULT CCrandle::GetURIs(tagUriInfo& siteRoot, tagUriInfo& root, tagUriInfo& startPage)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetURIs");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        FillUriInfo(manager.site_root_uri(), siteRoot);
        FillUriInfo(manager.start_folder_uri(), root);
        FillUriInfo(manager.start_page_uri(), startPage);
    });
}

HRESULT CCrandle::GetPropertiesForPath(const std::string& url, tagFileProperties& properties)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetPropertiesForPath");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        return CFileProperties(manager, m_params.m_sDefaultPage, m_params.m_nSlowThreshold).Read(url, properties);
    });
}

HRESULT CCrandle::GenerateMorvaneDefectInfo(const std::string& url, std::string& shortDescription,
                                            std::string& longDescription)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GenerateMorvaneDefectInfo");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CFileProperties(manager, m_params.m_sDefaultPage, m_params.m_nSlowThreshold)
            .DefectTexts(url, shortDescription, longDescription);
    });
}
