// CTSLDoc: keeping the engine's site model current without a full scan (the smart rescan of
// every file, the refresh of given files) and the engine's record of one link's target.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"
#include "StringListXml.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "ViewRecordStructs.h"

#include "VarloRunTime.h"

#include <map>

namespace {

constexpr std::uint32_t kRescanTrace = crG29;
// The frame's states: refreshing links, re-reading a changed page.
constexpr int kGUIStateRefreshingLinks = 4;
constexpr int kGUIStateRereadingPage = 6;
// The main window as the engine's rescan sees it (only traced there).
constexpr std::int32_t kRescanWindow = 1;

}  // namespace

void CTSLDoc::OnSmartRescan()
{
    if (!m_pCrandle)
        return;
    const int before = m_nScanStatus;
    m_nScanStatus = kSmartRescanRunning;
    m_ui.ShowTab(kTabScanParameters);
    m_ScanStatus.ResetConnections();
    const HRESULT status = m_pCrandle->call([](CCrandleProxy& e) { return e.DoSmartRescan(kRescanWindow); });
    if (FAILED(status)) {
        // No end will be reported for a rescan that never started: no window waits for one.
        NoteCallStatus(status);
        RuntimeError("CTSLDoc::OnSmartRescan() - the engine refused the smart rescan: %s",
                     HResultText(status).c_str());
        if (UpdateScanStatus() == 0)
            m_nScanStatus = before;
        m_ui.ScanStatusChanged();
        m_ui.MessageBox("The smart rescan could not start:\n" + HResultText(status));
        return;
    }
    m_ui.ScanStatusChanged();
    ShowScanStatus("Smart Rescan", true, true, 0);
}

void CTSLDoc::RefreshState(const std::vector<std::string>& files)
{
    if (files.empty() || !m_pCrandle)
        return;
    std::string xml;
    BuildStringListXml(files, xml);
    const HRESULT status = m_pCrandle->call([&](CCrandleProxy& e) { return e.refresh2(xml); });
    if (SUCCEEDED(status)) {
        m_bReportStale = true;
        m_nScanStatus = kScanning;
        m_ui.ScanStatusChanged();
        if (m_ui.CurrentGUIState() != kGUIStateRereadingPage)
            m_ui.SetGUIState(kGUIStateRefreshingLinks);
        return;
    }
    NoteCallStatus(status);
    UpdateScanStatus();
    m_ui.MessageBox("VARLO Tessarine could not refresh the links of the changed files.");
    RuntimeError("CTSLDoc::RefreshState() Scanner failed to refresh links.");
}

std::unique_ptr<CUri> CTSLDoc::GetLinkStatus(const std::string& linkText, tagPageViewInfo& record)
{
    if (!m_pCrandle || !m_pSelectedPage)
        return nullptr;
    const CUri& page = *m_pSelectedPage;
    std::string resolved;
    uriUtils::resolveRelativePath(page.text_of(1), linkText, resolved, {});
    std::unique_ptr<CUri> target = createURIObject(linkText, resolved, !m_ScanParameters.case_sensitive);
    if (!target)
        return nullptr;
    std::string key = target->normalized();
    if (!target->fragment().empty()) {
        // A link to a place on the same page keys as the page itself.
        if (key.empty())
            key = page.normalized();
        key += "#" + std::string(target->fragment());
    }
    viewstructs::PageViewInfo s;
    const HRESULT status = m_pCrandle->call([&](CCrandleProxy& e) { return e.GetIndividualNodeInfo(key); }, s);
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeWarning(crGeneral1, "GetIndividualNodeInfo() failed in GetLinkStatus:%x", static_cast<unsigned>(status));
        return nullptr;
    }
    record = viewstructs::FromBus(s);
    return target;
}

std::vector<CTSLDoc::LinkStatus> CTSLDoc::GetLinkStatuses(const std::vector<std::string>& links)
{
    std::vector<LinkStatus> statuses(links.size());
    if (!m_pCrandle || !m_pSelectedPage || links.empty())
        return statuses;
    // Every node the page links to, by its key (the records of links to a place in a page
    // describe the page itself and are left out).
    std::map<std::string, tagPageViewInfo> linked;
    constexpr int kAllOutbound = 304;
    for (tagPageViewInfo& record : GetNodesForURI(kAllOutbound, m_pSelectedPage->normalized())) {
        if (record.m_URI.m_URLFullOriginal.find('#') != std::string::npos)
            continue;
        if (const std::unique_ptr<CUri> uri = MakeSiteUri(record.m_URI.m_URLFullOriginal))
            linked.emplace(uri->normalized(), std::move(record));
    }
    const std::string page = m_pSelectedPage->text_of(1);
    for (std::size_t i = 0; i < links.size(); ++i) {
        std::string resolved;
        uriUtils::resolveRelativePath(page, links[i], resolved, {});
        std::unique_ptr<CUri> target = createURIObject(links[i], resolved, !m_ScanParameters.case_sensitive);
        if (!target)
            continue;
        const auto known = target->fragment().empty() ? linked.find(target->normalized()) : linked.end();
        if (known != linked.end()) {
            statuses[i].record = known->second;
            statuses[i].uri = std::move(target);
        } else {
            statuses[i].uri = GetLinkStatus(links[i], statuses[i].record);
        }
    }
    return statuses;
}
