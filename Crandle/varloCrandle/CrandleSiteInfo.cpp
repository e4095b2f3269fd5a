// The engine object's questions about the site as a whole and its small site-wide changes
// (ISite1Manager): the site's texts and times, the scan's progress, actions by code, the
// extension table, page rules, robots.txt rules and the site's active content.

#include "Crandle.h"
#include "SiteQuerySupport.h"

#include "AssertionNodeList.h"
#include "DateText.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "SiteComparison.h"
#include "SiteManager.h"
#include "StringArray.h"
#include "StringSet.h"
#include "VFile.h"
#include "VarloRunTime.h"

namespace {

// Answers a client's questions about the current site map and passes its small changes on to it. A
// method takes the manager from siteManager() as a shared pointer, so the site map stays alive for
// that call even if a load puts another in its place. Much of the work is a lambda given to
// AskSiteManager, which either returns its own HRESULT or returns nothing; methods that need
// another answer, a lock or a fetch binding test the manager themselves. The scan parameters in
// m_params are shared with the operations thread, so they are read under m_paramsLock and changed
// only after parametersBusy has said no.
constexpr std::uint32_t kQueryTrace = 0x2;

// The long date and the time, or the time of day only.
std::string ScanTimeText(const DateTimeValue& value, int withDate)
{
    return withDate ? FormatTimeValue(value, 2, 2, false) : FormatTimeValue(value, 0, 2, false);
}

// Reads the page rules of the stream and gives them to the site manager; E_INVALIDARG, with
// nothing given, when the stream holds no rule list.
template <class Give>
HRESULT GiveRules(const std::shared_ptr<CSiteManager>& manager, IStream* rulesStream, Give&& give)
{
    // The rule list lives only until this lambda returns, so give must copy or take over whatever
    // the site manager is to keep.
    return AskSiteManager(manager, [&](CSiteManager& asked) {
        CAssertionNodeList rules;
        if (!querystreams::Read(rules, rulesStream))
            return E_INVALIDARG;
        give(asked, rules);
        return S_OK;
    });
}

}  // namespace

HRESULT CCrandle::SiteActions(int action)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::SiteActions");
    // Handled before the switch because a stop may have to move to the operations thread, while
    // the other codes run here on the caller's thread.
    if (action == 104) {  // FORCE_PARSING_AGENT_TO_COMPLETE
        // A running scan stops where every stop runs, on the operations thread: two stops at
        // once would wait on one done signal, and the bus thread would block for the whole
        // stop. Otherwise the manager's stop only records the stop.
        const std::shared_ptr<CSiteManager> manager = siteManager();
        if (!manager)
            return E_FAIL;
        // StopScan looks at the state again: it cancels a scan that is still initializing and
        // hands a running one to the operations thread. It does not wait for that thread, so the
        // S_OK below means the stop was passed on, not that the crawl has ended.
        if (SiteManagerBusy(*manager))
            StopScan();
        else
            manager->stop_scan();
        return S_OK;
    }
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CLinkGraph& graph = manager.link_graph();
        switch (action) {
        case 101:
            graph.queue_unverified_nodes();
            manager.reset_files_done();
            break;
        case 102:
            graph.update_orphans();
            break;
        case 108:
            graph.save_page_rules();
            break;
        case 110:
            manager.compute_average_times();
            break;
        case 113:
            graph.LockedStringMap_RemoveAll();
            break;
        // The same call as the method StopHTTPSmartRescan makes, but that method answers S_FALSE
        // after it, while this action ends like the other codes.
        case 115:
            manager.StopHTTPSmartRescan();
            break;
        // An unknown code changes nothing and ends the same way as a known one, so the caller
        // cannot tell from the result that its code was ignored.
        default:
            break;
        }
    });
}

HRESULT CCrandle::get_average_read_time(float& seconds)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        seconds = manager.get_average_read_time();
    });
}

HRESULT CCrandle::get_average_request_time(float& seconds)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        seconds = manager.get_average_request_time();
    });
}

HRESULT CCrandle::set_active_content_file(const std::string& homePage, int needRead)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::set_active_content_file");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        manager.set_active_content_file(homePage, needRead);
    });
}

HRESULT CCrandle::GetSiteRoot(std::string& url)
{
    // The manager is held while the record is read: a map load replaces the record only
    // once no query holds the old manager.
    const auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // Taken after the manager and, as locals end in reverse order, released before it. The manager
    // is therefore held for the whole read, though nothing is asked of it but that it exists. Keep
    // this order of declarations.
    std::shared_lock records(m_paramsLock);
    url = m_params.m_sSiteRoot;
    return S_OK;
}

HRESULT CCrandle::GetSiteString(std::string& text)
{
    // Held as in GetSiteRoot.
    const auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    std::shared_lock records(m_paramsLock);
    text = m_params.m_sStartURI;
    return S_OK;
}

HRESULT CCrandle::GetTotalSiteSize(double& size)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetTotalSiteSize");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        size = manager.GetTotalSiteSize();
    });
}

HRESULT CCrandle::GetStartTime(int withDate, std::string& text)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetStartTime");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        text = ScanTimeText(manager.scan_start(), withDate);
    });
}

// Only reads the stored end. GetScanDuration is what moves the end to the present while a scan
// runs, so during a scan this text shows whichever end was stored last.
HRESULT CCrandle::GetEndTime(int withDate, std::string& text)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetEndTime");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        text = ScanTimeText(manager.scan_end(), withDate);
    });
}

HRESULT CCrandle::GetScanInfo(int& stage, std::uint32_t& filesDone, std::uint32_t& filesLeft)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // A constant, whatever the scan is doing: a client can follow progress from the two
        // counters but not from the stage.
        stage = 1;
        filesDone = static_cast<std::uint32_t>(manager.files_done_of());
        filesLeft = static_cast<std::uint32_t>(manager.links_left_of());
    });
}

HRESULT CCrandle::GetHomeDirectory(std::string& text)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        text = manager.site_root_of();
    });
}

HRESULT CCrandle::GetHomePage(std::string& text)
{
    // Having no site manager is no failure here, unlike in GetHomeDirectory's neighbours that
    // answer E_FAIL: the text is emptied and the answer is still S_OK.
    auto manager = siteManager();
    text = manager ? manager->home_page_of() : std::string();
    return S_OK;
}

HRESULT CCrandle::ServerTypeString(std::string& text)
{
    const std::shared_ptr<CSiteManager> manager = siteManager();
    if (!manager)
        return E_FAIL;
    // GetServerTypeString takes no argument, so the binding is what ties it to this manager's
    // fetch context. It needs a name: an unnamed temporary would be gone before the next line
    // runs.
    CFetchContext::Binding fetch(manager->fetch_context());
    text = GetServerTypeString();
    return S_OK;
}

HRESULT CCrandle::GetUserAgent(int& agent)
{
    const std::shared_ptr<CSiteManager> manager = siteManager();
    if (!manager)
        return E_FAIL;
    // Bound for the static call below, as in ServerTypeString. The answer comes from the fetch
    // layer, not from m_params.m_nAgent, which a client may have changed since the scan started.
    CFetchContext::Binding fetch(manager->fetch_context());
    agent = CVFile::agent_kind();
    return S_OK;
}

HRESULT CCrandle::GetRobotsText(int& count, std::string& text)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetRobotsText");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        count = manager.link_graph().GetRobotsText(text);
    });
}

HRESULT CCrandle::get_num_robots_txt_excludes(int& count)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        count = static_cast<int>(manager.link_graph().robots_txt().robots_txt_paths().size());
    });
}

HRESULT CCrandle::exclude_this_link(const std::string& key, int& code)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::exclude_this_link");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        code = manager.link_graph().exclude_this_link(key);
    });
}

HRESULT CCrandle::load_assertions_into_empty_site(const std::string& siteString)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::load_assertions_into_empty_site");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        manager.link_graph().load_assertions_into_empty_site(siteString);
    });
}

HRESULT CCrandle::SetSiteInfoBaseDr(const std::string& folder)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::SetSiteInfoBaseDr");
    // The manager is only a condition for the call; the folder goes to a free function that is
    // given neither the manager nor this object.
    if (!siteManager())
        return E_FAIL;
    SetSiteInfoBaseFolder(folder);
    return S_OK;
}

HRESULT CCrandle::SiteHasActiveContent(std::int32_t& hasActiveContent)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::SiteHasActiveContent");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CGraphNodePtrList nodes;
        manager.all_nodes_of(nodes, g_ActiveContentFilter, false);
        hasActiveContent = nodes.IsEmpty() ? 0 : 1;
    });
}

HRESULT CCrandle::LookUpExtensionType(const std::string& extension, int& type)
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // The lookup fills a local, so type keeps the caller's value when the extension is unknown.
    // That case answers S_FALSE, which SUCCEEDED() accepts: callers must compare with S_OK before
    // they use type.
    int kind = 0;
    if (manager->ExtensionTable_Lookup(extension, kind) == 0)
        return S_FALSE;
    type = kind;
    return S_OK;
}

HRESULT CCrandle::ProcessExternalLinkListForWebVP()
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    return manager->ProcessExternalLinkListForWebVP() ? S_OK : S_FALSE;
}

HRESULT CCrandle::IsAnExtensionType(const std::string& key, int& flag)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // Needed only as the lookup's output and then dropped. An unknown extension is an ordinary
        // answer here, flag 0, where LookUpExtensionType reports it through S_FALSE.
        int kind = 0;
        flag = manager.ExtensionTable_Lookup(key, kind) ? 1 : 0;
    });
}

HRESULT CCrandle::Remove_Extension(const std::string& key)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // The crawl's workers read the table without a lock: it changes only between scans.
        if (SiteManagerBusy(manager))
            return E_FAIL;
        manager.m_extensionTable.remove_extension(key);
        return S_OK;
    });
}

HRESULT CCrandle::check_if_reverse_aliased(const std::string& key, int& flag)
{
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // The check gets a copy of its own, so whatever it does to the text is dropped and the
        // caller learns only the flag.
        std::string rewritten = key;
        flag = manager.check_if_reverse_aliased(rewritten) ? 1 : 0;
    });
}

HRESULT CCrandle::GetKnownServers(ComPtr<IStream>& names)
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CStringArray servers(manager->parameter_record().m_saServerNames);
    return querystreams::Write(servers, names);
}

HRESULT CCrandle::SetCrashRecovery(int frequency, const std::string& crashFile)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::SetCrashRecovery");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // Reaches the manager but not m_params. prepare_scan_start and ProcessActiveEntries set
        // the manager's recovery again from m_params, so values given here last only until one of
        // them runs.
        manager.SetCrashRecovery(frequency, crashFile);
    });
}

HRESULT CCrandle::InitializeGlobalVettics(IStream* rulesStream)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::InitializeGlobalVettics");
    return GiveRules(siteManager(), rulesStream,
                     [](CSiteManager& manager, CAssertionNodeList& rules) { manager.link_graph().set_global_assertions(rules); });
}

HRESULT CCrandle::InitializeVettics(const std::string& url, IStream* rulesStream)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::InitializeVettics");
    return GiveRules(siteManager(), rulesStream,
                     [&](CSiteManager& manager, CAssertionNodeList& rules) { manager.initialize_page_rules(url, rules); });
}

HRESULT CCrandle::GetValuesForField(int field, ComPtr<IStream>& values)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetValuesForField");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // Gathers the field's texts over the rows, leaving out empty ones: "a", "", "b", "a" should
    // give the client "a" and "b".
    TStringSet distinct;
    for (const std::string& text : CReportState::FieldTexts(*manager, m_pReports->Columns(), field))
        if (!text.empty())
            distinct.Insert(text);
    return querystreams::Write(distinct, values);
}

HRESULT CCrandle::SetPellorinTaskId(std::int32_t taskId)
{
    // Refused while an operation runs, since a map load may be replacing the record. SetScanBasics
    // writes the same field but asks for no site manager.
    if (!siteManager() || parametersBusy("CCrandle::SetPellorinTaskId"))
        return E_FAIL;
    // The monitor's task travels in the scan's parameter record, which the site manager reads.
    m_params.m_nTaskId = taskId;
    return S_OK;
}

HRESULT CCrandle::IsHomePageBroken(int& broken)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::IsHomePageBroken()");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // Cleared first, so a site without broken nodes answers 0. A home page that was never
        // fetched and is not listed as broken also gives 0, which is why GenerateReports checks
        // for a fetched home page as well.
        broken = 0;
        CGraphNodePtrList nodes;
        manager.all_nodes_of(nodes, CFilter(CFilter::kBrokenOnly, CFilter::kAnyPlace), false);
        // The home page is the one node at level 1: it is broken when a broken node lies
        // there, wherever the other broken nodes sort.
        for (const CGraphNode* node : nodes) {
            // With broken nodes at levels 3, 1 and 2 the loop passes the first, sets the flag at
            // the second and stops.
            if (manager.link_graph().level_of(node) == 1) {
                broken = 1;
                break;
            }
        }
    });
}

HRESULT CCrandle::restart_thread()
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::restart_thread");
    return E_FAIL;
}
