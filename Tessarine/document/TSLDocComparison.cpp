// CTSLDoc: the site comparison. Up to three phases: scan the baseline, scan the comparison
// site, compare. Each scan's map is stored in a private temporary folder; the main frame
// advances the phases when a store completes. The comparison loads the baseline and the
// comparison map into two further engine objects of the same server, which compare them;
// the report they write is shown. The scans run on the document's engine: the document's
// file names, parameters and map are kept before them and put back when the comparison
// ends, so that the open document stays as it was and no save writes over a map of the
// comparison's.

#include "TSLDoc.h"

#include "CompareSitesModel.h"
#include "ComparisonInOut.h"
#include "CrandleClient.h"
#include "DocumentStrings.h"
#include "HResultText.h"

#include "SiteInfoFolders.h"
#include "SiteMapComparison.h"
#include "VarloRunTime.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kComparisonTrace = crG29;  // bit 28
constexpr const char* kBaselineMapName = "Baseline.vts";
constexpr const char* kComparisonMapName = "Comparison.vts";

// A folder only its owner can enter; false when it is missing and cannot be made so.
bool MakePrivateFolder(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error) && ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

std::string CTSLDoc::FileUriOfPath(const std::string& path)
{
    // Every byte outside the unreserved characters and "/" is percent-encoded.
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string CTSLDoc::FallbackComparisonFolder()
{
    return CCompareSitesModel::DefaultReportFolder();
}

void CTSLDoc::OnScanCompareSites()
{
    CCompareSitesModel dialog;
    if (!m_ui.RunCompareSitesDialog(dialog))
        return;
    StartComparison(dialog);
}

bool CTSLDoc::StartComparison(const CCompareSitesModel& dialog)
{
    m_sReportRoot.clear();
    m_bComparisonMapGiven = dialog.comparisonFromFile;
    m_sComparisonFolder = dialog.reportFolder;
    m_sComparisonReport.clear();
    m_ui.SetGUIState(kComparisonGUIState);
    m_ui.ShowTab(kTabScanParameters);
    if (dialog.baselineFromFile && dialog.comparisonFromFile) {
        m_sBaselineMapPath = dialog.baselinePath;
        m_sComparisonMapPath = dialog.comparisonPath;
        return DoComparisonPhase3();
    }
    // The scans' maps go to a folder of this comparison that only the user can enter.
    std::string folder = (fs::temp_directory_path() / "varlo-comparison-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        const std::string text = "The folder for the comparison's site maps cannot be made: " + folder;
        RuntimeError("%s", text.c_str());
        m_ui.MessageBox(text);
        EndComparison();
        return false;
    }
    m_sComparisonMapFolder = folder;
    if (!KeepDocumentForComparison()) {
        EndComparison();
        return false;
    }
    if (dialog.baselineFromFile) {
        m_sBaselineMapPath = dialog.baselinePath;
        return ScanForComparison(kComparisonPhaseScanComparison, dialog.comparisonParameters);
    }
    if (dialog.comparisonFromFile)
        m_sComparisonMapPath = dialog.comparisonPath;
    else
        m_ComparisonParameters = dialog.comparisonParameters;
    return ScanForComparison(kComparisonPhaseScanBaseline, dialog.baselineParameters);
}

bool CTSLDoc::ScanForComparison(int phase, const TStartupParameters& parameters)
{
    const std::string map =
        m_sComparisonMapFolder + "/" + (phase == kComparisonPhaseScanBaseline ? kBaselineMapName : kComparisonMapName);
    m_sSiteMapPath = map;
    (phase == kComparisonPhaseScanBaseline ? m_sBaselineMapPath : m_sComparisonMapPath) = map;
    DeleteContents();
    if (!OpenScanner()) {
        Fatal("Failed to setup scanner!");
        EndComparison();
        return false;
    }
    m_ScanParameters = parameters;
    SaveScanPlanFile(m_sScanPlanDumpPath);
    SetModifiedFlag(true);
    m_nComparisonPhase = phase;
    OnScanStart();
    return true;
}

bool CTSLDoc::DoComparisonPhase2()
{
    RuntimeTrace(kComparisonTrace, "CTSLDoc::DoComparisonPhase2()");
    if (m_bComparisonMapGiven)
        return DoComparisonPhase3();
    return ScanForComparison(kComparisonPhaseScanComparison, m_ComparisonParameters);
}

bool CTSLDoc::DoComparisonPhase3()
{
    RuntimeTrace(kComparisonTrace, "CTSLDoc::DoComparisonPhase3()");
    m_nComparisonPhase = kComparisonPhaseComparing;
    return CompareSites(m_sBaselineMapPath, m_sComparisonMapPath, m_sComparisonFolder);
}

bool CTSLDoc::KeepDocumentForComparison()
{
    KeptDocument kept {m_sPathName, m_sSiteMapPath, m_ScanParameters, m_nPostScanActions, IsModified(),
                       m_bMapChangedSinceSaved, {}};
    if (HasSiteMap()) {
        kept.storedMap = m_sComparisonMapFolder + "/Document.vts";
        const HRESULT status =
            m_pCrandle ? m_pCrandle->call([&](CCrandleProxy& e) { return e.SaveSiteMap(kept.storedMap); }) : E_POINTER;
        NoteCallStatus(status);
        if (FAILED(status)) {
            const std::string text =
                TextWithStatus("The open site map cannot be kept while the comparison scans:\n%s", status) +
                "\nThe comparison was not started.";
            RuntimeError("%s\n", text.c_str());
            m_ui.MessageBox(text);
            return false;
        }
    }
    m_keptDocument = std::move(kept);
    return true;
}

void CTSLDoc::RestoreDocumentAfterComparison()
{
    if (!m_keptDocument)
        return;
    KeptDocument kept = std::move(*m_keptDocument);
    m_keptDocument.reset();
    // The comparison's scans leave with the engine that made them.
    DeleteContents();
    if (!OpenScanner()) {
        Fatal("Failed to setup scanner!");
        return;
    }
    m_sPathName = kept.pathName;
    m_sSiteMapPath = kept.siteMapPath;
    m_ScanParameters = kept.parameters;
    m_nPostScanActions = kept.postScanActions;
    if (!kept.storedMap.empty()) {
        const HRESULT status = m_pSiteManager->call([&](CCrandleProxy& e) { return e.LoadSiteMap(kept.storedMap); });
        NoteCallStatus(status);
        if (FAILED(status)) {
            // The stored copy stays where it is, for the user to open.
            Fatal(TextWithStatus("The open site map could not be loaded again after the comparison:\n%s", status) +
                  "\nIt is kept in " + kept.storedMap);
        } else {
            std::error_code ignored;
            fs::remove(kept.storedMap, ignored);
            GetURIs();
        }
    }
    SaveScanPlanFile(m_sScanPlanDumpPath);
    UpdateScanStatus();
    if (HasSiteMap())
        SelectStartPage();
    SetModifiedFlag(kept.modified);
    m_bMapChangedSinceSaved = kept.mapChanged;
    m_ui.EmptyFileTree();
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}

void CTSLDoc::EndComparison()
{
    for (std::shared_ptr<CCrandleClient>* engine : {&m_pBaselineEngine, &m_pSecondEngine}) {
        if (!*engine)
            continue;
        const HRESULT status = (*engine)->release();
        if (FAILED(status))
            RuntimeWarning(kComparisonTrace, "A comparison engine's release: %s\n", HResultText(status).c_str());
        engine->reset();
    }
    m_nComparisonPhase = kComparisonPhaseNone;
    CloseScanStatus();
    RestoreDocumentAfterComparison();
    m_ui.SetGUIState(0);
    // The status bar tells the document's state again, not the last step of a phase.
    m_ui.SetStatusText(Status());
}

std::string CTSLDoc::ComparisonOutputFolder(const std::string& folder)
{
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (fs::is_directory(folder, error))
            return folder;
        RuntimeError("CTSLDoc::CompareSites() - the folder %s cannot be made: the reports go to %s", folder.c_str(),
                     FallbackComparisonFolder().c_str());
    }
    MakePrivateFolder(FallbackComparisonFolder());
    return FallbackComparisonFolder();
}

bool CTSLDoc::CompareSites(const std::string& baseline, const std::string& comparison, const std::string& folder)
{
    m_ui.SetGUIState(kComparisonGUIState);
    m_nComparisonPhase = kComparisonPhaseComparing;
    HRESULT status = CreateComparisonEngine(m_pBaselineEngine);
    if (SUCCEEDED(status))
        status = CreateComparisonEngine(m_pSecondEngine);
    if (FAILED(status)) {
        Fatal(TextWithStatus("CoCreateInstance() failed in OnScanCompareSites:\n%s", status));
        EndComparison();
        return false;
    }

    const struct {
        CCrandleClient& engine;
        const std::string& map;
        const char* failure;
    } loads[] = {
        {*m_pBaselineEngine, baseline, "CTSLDoc::CompareSites() - failed to load baseline site map:\n%s"},
        {*m_pSecondEngine, comparison, "CTSLDoc::CompareSites() - failed to load comparison site map:\n%s"},
    };
    for (const auto& load : loads) {
        status = load.engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(load.map); });
        NoteCallStatus(status);
        if (FAILED(status)) {
            Fatal(TextWithStatus(load.failure, status) + "\n" + load.map);
            EndComparison();
            return false;
        }
    }

    CComparisonInOut request;
    request.m_sTemplateFolder = m_sTemplateFolder;
    request.m_sComparisonFolder = ComparisonOutputFolder(folder);
    request.m_sReportFile = request.m_sComparisonFolder + "/index.html";
    m_sComparisonFolder = request.m_sComparisonFolder;
    status = CompareEngineSiteMaps(*m_pBaselineEngine, *m_pSecondEngine, request);
    NoteCallStatus(status);
    const bool compared = SUCCEEDED(status);
    if (!compared)
        Fatal(TextWithStatus("Site comparison failed:\n%s", status));

    EndComparison();
    if (!compared)
        return false;
    m_ui.SetStatusText(DocumentText(IDS_COMPARISON_MAP));
    // The main page the engine wrote, wherever it put it.
    m_sComparisonReport = request.m_sReportFile;
    ShowReportAddress(FileUriOfPath(m_sComparisonReport));
    return true;
}

void CTSLDoc::OnViewComparisonReport()
{
    if (!m_sComparisonReport.empty())
        ShowReportAddress(FileUriOfPath(m_sComparisonReport));
}
