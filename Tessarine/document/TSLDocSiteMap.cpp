// CTSLDoc: a stored site map loaded into the engine, the site's counts and the scan-plan
// file.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "ObjectBytes.h"
#include "SiteStatistics.h"
#include "Latin1Text.h"
#include "XTag.h"

#include "VarloRunTime.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr std::uint32_t kDocumentTrace = crG29;  // bit 28
constexpr std::uint32_t kStatusTrace = crGeneral2;
constexpr std::uint32_t kFileTrace = crSerialization;

// Scan status of a site map being loaded.
constexpr int kStatusLoadingMap = 6;

// Writes the bytes to a temporary file beside the path and renames it over the path.
bool WriteFileByRename(const std::string& path, const std::string& bytes)
{
    // The process id keeps two processes that write the same path from sharing a temporary file:
    // for plan.spln and process 4711 it is plan.spln.tmp4711. Being in the same folder, it can be
    // renamed without crossing file systems.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check because buffered bytes may be written only now; a full disk can
        // show up here rather than in write().
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    // The rename replaces an existing file in one step, so a reader finds either the old content
    // or the new. If it fails, the old file stays and the temporary one is removed.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return !error;
}

}  // namespace

bool CTSLDoc::OpenSiteMap(const std::string& path)
{
    RuntimeTrace(kDocumentTrace, "CTSLDoc::OpenSiteMap(%s)", path.c_str());
    m_nScanStatus = kStatusLoadingMap;
    m_ui.SetGUIState(2);
    // Status() puts this path into its text for a loaded map, and SaveScanPlanFile writes it as
    // site_map.
    m_sSiteMapPath = path;
    HRESULT status = E_POINTER;
    if (m_pCrandle)
        status = m_pCrandle->call([&](CCrandleProxy& e) { return e.OpenSiteMap(BusFilePath(path)); });
    if (FAILED(status)) {
        RuntimeTrace(kDocumentTrace, "CTSLDoc::OpenSiteMap() scanner failed to load sitemap %x",
                     static_cast<unsigned>(status));
        NoteCallStatus(status);
        return false;
    }
    RuntimeTrace(kDocumentTrace, "CTSLDoc::OpenSiteMap() scanner loaded sitemap");
    // The scan status window is the desktop's (not shown while the command line is processed).
    m_bLoadWithoutStatusWindow = m_ui.ProcessingCommandLine();
    if (!m_bLoadWithoutStatusWindow)
        ShowScanStatus("Opening site map", true, false, CScanStatusModel::kModeStage);
    // Reads the engine's status to replace the loading status set at the top. It runs after
    // ShowScanStatus has returned, which may be as late as the end of the window.
    UpdateScanStatus();
    return true;
}

void CTSLDoc::OnSiteMapLoaded()
{
    std::string plans;
    if (m_pCrandle)
        NoteCallStatus(m_pCrandle->call([](CCrandleProxy& e) { return e.GetScanPlans(); }, plans));
    m_ScanParameters.ParseXml(plans);
    // Bit 0 asks for the report, bit 1 for saving the map: both parameters at 1 give 3, saving
    // alone gives 2. It must be worked out before SaveScanPlanFile, which writes do_report and
    // do_save_map from these bits.
    m_nPostScanActions = (m_ScanParameters.generate_html_report & 1) | ((m_ScanParameters.save_site_map & 1) << 1);
    SaveScanPlanFile(m_sScanPlanDumpPath);
    GetURIs();
    // m_bShowProblems is a request for one load: it chooses the tab here and is cleared below, so
    // the next load opens on the scan parameters unless it is set again.
    m_ui.ShowTab(m_bShowProblems ? kTabListView : kTabScanParameters);
    UpdateScanStatus();
    SelectStartPage();
    m_ui.UpdateAllViews(kHintReloadFromDocument);
    m_bMapChangedSinceSaved = false;
    m_bShowProblems = false;
    m_bLoadWithoutStatusWindow = false;
}

// Without an engine this returns 0 and leaves m_nScanStatus untouched, so the return value and the
// member can differ.
int CTSLDoc::UpdateScanStatus()
{
    if (!m_pCrandle)
        return 0;
    // Starts from the current status, so a call that delivers no value leaves it unchanged.
    std::int32_t status = m_nScanStatus;
    NoteCallStatus(m_pCrandle->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status));
    m_nScanStatus = status;
    m_ui.ScanStatusChanged();
    RuntimeTrace(kStatusTrace, "UpdateScanStatus(): %s", ScanStatusTraceName(m_nScanStatus));
    return m_nScanStatus;
}

// The caller's counts are written only when the bytes were fetched and decoded; on false they keep
// their old values.
bool CTSLDoc::GetSiteCounts(TSiteCounts& counts)
{
    if (!m_pCrandle)
        return false;
    std::vector<std::uint8_t> bytes;
    const HRESULT status = m_pCrandle->call([](CCrandleProxy& e) { return e.fetch_site_properties(); }, bytes);
    NoteCallStatus(status);
    CSiteStatistics statistics;
    if (FAILED(status) || !UTL::ObjectFromBytes(statistics, bytes))
        return false;
    counts = statistics.counts();
    return true;
}

bool CTSLDoc::SaveScanPlanFile(const std::string& path)
{
    char header[1024];
    std::snprintf(header, sizeof header,
                  "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"%s\"?>",
                  m_sSettingsStyleSheet.c_str());
    std::string headerText = header;
    // The header starts with fixed text and so is not empty, which back() requires.
    if (headerText.back() != '\n')
        headerText += '\n';
    CXTag tree;
    tree.setHeader(headerText);
    // SPLN goes in first because the elements that follow are placed under it.
    tree.insertElementAt("SPLN", "", "", true);
    tree.insertElementAt("site_map", m_sSiteMapPath, "SPLN", true);
    tree.insertElementAt("report_name", m_sReportPathAndName, "SPLN", true);
    tree.insertElementAt("do_report", (m_nPostScanActions & 1) ? "1" : "0", "SPLN", true);
    tree.insertElementAt("do_save_map", (m_nPostScanActions & 2) ? "1" : "0", "SPLN", true);
    m_ScanParameters.WriteToXTag(tree, "SPLN");
    std::string text;
    tree.toText(text, false);
    // The texts are UTF-8, the file ISO-8859-1 as its declaration says; it is replaced whole
    // or not at all.
    const bool saved = WriteFileByRename(path, Latin1XmlFromUtf8(text));
    if (!saved)
        RuntimeTrace(kFileTrace, "CTSLDoc::SaveScanPlanFile: cannot write %s", path.c_str());
    return saved;
}
