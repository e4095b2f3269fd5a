// The engine object's site maintenance: the site map follows what a user does to the site
// without a new scan (deployment marks, counting links, files moved, copied, added or
// deleted, changed pages re-read, orphans to ignore, external links verified again).
// Lists of paths travel as string-list XML texts. The operations that change the graph are
// refused (E_FAIL) while a scan is started, runs or stops, or a map loads: the crawl's
// threads change the graph then without the edits' knowledge.

#include "Crandle.h"
#include "SiteQuerySupport.h"

#include "Element.h"
#include "Error.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "LocalSiteBuilder.h"
#include "RuntimeScope.h"
#include "SiteComparison.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StringArray.h"
#include "StringListXml.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kMaintenanceTrace = 0x2;

// The key a path or URL of the site is filed under: a local path under its file address.
std::string EditKeyOf(const CSiteManager& manager, const std::string& text)
{
    const bool lowerCase = !manager.case_sensitive();
    std::unique_ptr<CUri> uri = !text.empty() && text.front() == '/'
                                    ? createURIObject(text, CLocalSiteBuilder::file_url_of(text), lowerCase)
                                    : createURIObject(text, {}, lowerCase);
    return uri ? uri->normalized() : normalizeUriText(text, lowerCase);
}

// The name a page to re-read is known by in the graph: its key, with the fragment kept (it
// picks the page that links to that anchor). A text that makes no address stays as it is.
std::string RefreshNameOf(const CSiteManager& manager, const std::string& text)
{
    const std::size_t hash = text.find('#');
    const std::string key = EditKeyOf(manager, text.substr(0, hash));
    if (key.empty())
        return text;
    return hash == std::string::npos ? key : key + text.substr(hash);
}

// Asks the manager only while no crawl or load changes its graph.
template <class Ask>
HRESULT EditSiteMap(const std::shared_ptr<CSiteManager>& manager, const char* method, Ask&& ask)
{
    return AskSiteManager(manager, [&](CSiteManager& asked) -> HRESULT {
        if (SiteManagerBusy(asked)) {
            RuntimeTrace(kMaintenanceTrace, "%s refused: a scan or a load is running", method);
            return E_FAIL;
        }
        if constexpr (std::is_void_v<std::invoke_result_t<Ask, CSiteManager&>>) {
            ask(asked);
            return S_OK;
        } else {
            return ask(asked);
        }
    });
}

// The graph's node of key, or null.
CGraphNode* NodeOf(CSiteManager& manager, const std::string& key)
{
    int found = 0;
    return manager.link_graph().node_of(key, found);
}

// Reads the element of a move or copy; false when the stream holds none.
bool ReadElement(CSiteManager& manager, IStream* stream, CElement& element)
{
    element = CElement(&manager);
    return querystreams::Read(element, stream) && element.uri() != nullptr;
}

}  // namespace

HRESULT CCrandle::mark_for_deployment(const std::string& file, int deploy, int noSubdirs)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::mark_for_deployment");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        return manager.mark_for_deployment(file, deploy, noSubdirs != 0) ? S_OK : E_FAIL;
    });
}

HRESULT CCrandle::mark_for_deployment_by_status(const std::string& statusText, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::mark_for_deployment_by_status");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CError error;
        const bool marked = manager.mark_for_deployment_by_status(statusText);
        if (FAILED(querystreams::Write(error, status)))
            return E_FAIL;
        return marked ? S_OK : S_FALSE;
    });
}

HRESULT CCrandle::set_deploy_status(const std::string& file, const std::string& statusText, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::set_deploy_status");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CError error;
        manager.link_graph().set_deploy_status(file, statusText, error);
        return querystreams::Write(error, status);
    });
}

HRESULT CCrandle::get_files_marked_for_deployment(int, ComPtr<IStream>& files)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::get_files_marked_for_deployment");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // The site manager fills no list: the answer is always empty.
        manager.get_files_marked_for_deployment();
        CStringArray none;
        return querystreams::Write(none, files);
    });
}

HRESULT CCrandle::CountLinks(int type, const std::string& url, int& counter)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::CountLinks");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        const auto inbound = [&](const CFilter& filter) {
            CGraphNodePtrList list;
            manager.inbound_nodes_of(list, url, filter);
            return static_cast<int>(list.GetCount());
        };
        const auto children = [&](const CFilter& filter) {
            CGraphNodePtrList list;
            CError error;
            manager.child_nodes_of(list, url, error, filter);
            return static_cast<int>(list.GetCount());
        };
        switch (type) {
        case 200: {
            counter += inbound(CFilter(CFilter::kValidOnly, CFilter::kInternalOnly));
            CGraphNodePtrList calls;
            CError error;
            manager.locals_calls_with_params_of(calls, url, error);
            CDoorLock lock(manager.link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
            for (const CGraphNode* call : calls)
                counter += static_cast<int>(call->inbound_links.size());
            break;
        }
        case 304:
            counter += children(CFilter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly));
            break;
        case 309: {
            const CFilter filter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly);
            counter += inbound(filter) + children(filter);
            break;
        }
        default:
            break;
        }
    });
}

HRESULT CCrandle::RemoveWithNoFixPolicy(const std::string& source, IStream* elementStream, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::RemoveWithNoFixPolicy");
    return EditSiteMap(siteManager(), "RemoveWithNoFixPolicy", [&](CSiteManager& manager) {
        CElement element;
        if (!ReadElement(manager, elementStream, element))
            return E_INVALIDARG;
        CError error;
        CLinkGraph& graph = manager.link_graph();
        manager.remove_node(source, false);
        graph.insert(element, error, true);
        const std::string key = element.uri()->normalized();
        manager.set_local_calls_with_params(key, {}, error);
        if (error.is_ok()) {
            if (CGraphNode* node = NodeOf(manager, key)) {
                // The new place shows in the folder tree as the old one left it.
                manager.insertVHElement(nullptr, node->element.uri());
                manager.parse_for_links(node, error);
            } else {
                error.set(CError::KEY_NOT_FOUND, "CTransaction", "move", element.uri()->fullOriginal());
            }
        }
        return querystreams::Write(error, status);
    });
}

HRESULT CCrandle::CopyWithNoFixPolicy(const std::string&, IStream* elementStream, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::CopyWithNoFixPolicy");
    return EditSiteMap(siteManager(), "CopyWithNoFixPolicy", [&](CSiteManager& manager) {
        CElement element;
        if (!ReadElement(manager, elementStream, element))
            return E_INVALIDARG;
        CError error;
        CLinkGraph& graph = manager.link_graph();
        graph.insert(element, error, true);
        if (error.is_ok()) {
            if (CGraphNode* node = NodeOf(manager, element.uri()->normalized())) {
                manager.insertVHElement(nullptr, node->element.uri());
                const std::int32_t nodeStatus = node->status;
                if (nodeStatus == CGraphNode::kParsePage || nodeStatus == CGraphNode::kImageMap ||
                    nodeStatus == CGraphNode::kWordDocument) {
                    manager.parse_for_links(node, error);
                } else {
                    graph.set_link_state(node, kLinkValid);
                    graph.set_node_status(node, CGraphNode::kDone);
                }
                manager.ValidateAnchorLinks();
            } else {
                error.set(CError::KEY_NOT_FOUND, "CTransaction", "copy", element.uri()->fullOriginal());
            }
        }
        return querystreams::Write(error, status);
    });
}

HRESULT CCrandle::refresh(IStream* files, ComPtr<IStream>& status, int& overLimit)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::refresh");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CStringArray texts;
        if (!querystreams::Read(texts, files))
            return E_INVALIDARG;
        CError error;
        // The site manager refuses with 69 while a scan runs.
        manager.refresh(texts.m_texts, error);
        overLimit = 0;
        return querystreams::Write(error, status);
    });
}

HRESULT CCrandle::refresh2(const std::string& filesXml)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::refresh2");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // Clients name the pages by their key or by their address (a local file's address is
        // not its key).
        std::vector<std::string> pages = ReadStringListXml(filesXml);
        for (std::string& page : pages)
            page = RefreshNameOf(manager, page);
        CError error;
        manager.refresh(pages, error);
        return error.is_error() ? E_FAIL : S_OK;
    });
}

HRESULT CCrandle::UpdateOrphansToIgnore(const std::string& orphansXml, int& count)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::UpdateOrphansToIgnore");
    if (parametersBusy("CCrandle::UpdateOrphansToIgnore"))
        return E_FAIL;
    return EditSiteMap(siteManager(), "UpdateOrphansToIgnore", [&](CSiteManager& manager) {
        TStartupParameters* params = manager.params_xml();
        if (params == nullptr)
            return E_FAIL;
        // Duplicates and the order stay as the list gives them.
        params->orphans_to_ignore = ReadStringListXml(orphansXml);
        count = static_cast<int>(params->orphans_to_ignore.size());
        return S_OK;
    });
}

HRESULT CCrandle::VerifyExternals()
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::VerifyExternals");
    return EditSiteMap(siteManager(), "VerifyExternals",
                       [&](CSiteManager& manager) { return manager.VerifyExternals() > 0 ? S_OK : S_FALSE; });
}

HRESULT CCrandle::AddFile1(const std::string& path)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::AddFile1");
    return EditSiteMap(siteManager(), "AddFile1",
                       [&](CSiteManager& manager) { return manager.add_local_file(path) ? S_OK : E_FAIL; });
}

HRESULT CCrandle::DeleteFile1(const std::string& url)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::DeleteFile1");
    return EditSiteMap(siteManager(), "DeleteFile1", [&](CSiteManager& manager) {
        return manager.remove_deleted_file(EditKeyOf(manager, url), false) ? S_OK : E_FAIL;
    });
}

HRESULT CCrandle::NewFolder1(const std::string& path)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::NewFolder1");
    return EditSiteMap(siteManager(), "NewFolder1", [&](CSiteManager& manager) {
        return manager.insertVHElement(path.c_str(), nullptr) != 0 ? S_OK : E_FAIL;
    });
}

HRESULT CCrandle::setMoveRenameDelete(const std::string& pathsXml, const std::string& namesXml, int& linksAffected,
                                      std::string& affectedFilesXml, std::string& details)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::setMoveRenameDelete");
    return EditSiteMap(siteManager(), "setMoveRenameDelete", [&](CSiteManager& manager) {
        const std::vector<std::string> paths = ReadStringListXml(pathsXml);
        const std::vector<std::string> names = ReadStringListXml(namesXml);
        if (paths.size() != names.size())
            return E_FAIL;
        linksAffected = 0;
        std::string files;
        std::string lines;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Pairs before a refused one stay recorded as pending.
            if (!manager.setMoveRename(paths[i], names[i], linksAffected, files, lines))
                return E_FAIL;
        }
        if (files.empty())
            BuildStringListXml({}, files);
        affectedFilesXml = std::move(files);
        details = std::move(lines);
        return S_OK;
    });
}

HRESULT CCrandle::commitAbortMoveRenameDelete(int operation, int leavePlaceHolder, int deleteSource)
{
    CRuntimeScope scope(kMaintenanceTrace, "CCrandle::commitAbortMoveRenameDelete");
    return EditSiteMap(siteManager(), "commitAbortMoveRenameDelete", [&](CSiteManager& manager) {
        return manager.commitAbortMoveRenameDelete(operation, leavePlaceHolder != 0, deleteSource != 0) ? S_OK : E_FAIL;
    });
}
