// Orphan management: the orphans the engine lists, the user's adopted ones as the ignore
// list of the parameters and the engine.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"
#include "OrphansModel.h"
#include "StringListXml.h"
#include "ViewRecordStructs.h"

#include "VarloRunTime.h"

namespace {

constexpr std::int32_t kOrphansShown = 315;
constexpr std::int32_t kOrphansAll = 300;
constexpr std::int32_t kOrphanStatus = 3;
constexpr std::int32_t kOrphanLocation = 2;
constexpr int kOrphansReportCommand = 32828;

}  // namespace

// Asks the engine for the number of orphans first and then for that many records, and returns the
// original URL of each. ok stays false when there is no engine or the records cannot be fetched. A
// count of zero gives an empty list with ok true, so a caller must test ok and not the size of the
// list.
std::vector<std::string> CTSLDoc::OrphanTexts(int listType, bool& ok)
{
    ok = false;
    std::vector<std::string> texts;
    if (!m_pCrandle)
        return texts;
    std::int32_t count = 0;
    HRESULT status = m_pCrandle->call(
        [&](CCrandleProxy& e) { return e.GetNumberNodesForURI(listType, "", kOrphanStatus, kOrphanLocation); },
        count);
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeError("%s\n", TextWithStatus("GetNumberNodesForURI() failed:\n%s", status).c_str());
        count = 0;
    }
    if (count <= 0) {
        ok = true;
        return texts;
    }
    std::vector<viewstructs::PageViewInfo> records;
    status = m_pCrandle->call(
        [&](CCrandleProxy& e) {
            return e.GetNodesForURI(listType, "", kOrphanStatus, kOrphanLocation, 0, count);
        },
        records);
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeError("%s\n", TextWithStatus("GetNodesForURI() failed:\n%s", status).c_str());
        return texts;
    }
    for (const viewstructs::PageViewInfo& record : records)
        texts.push_back(viewstructs::FromBus(record).m_URI.m_URLOriginal);
    ok = true;
    return texts;
}

// Orphans can be managed only for a local site, and only in one of these four states.
bool CTSLDoc::OnUpdateManageOrphans() const
{
    const int status = m_nScanStatus;
    return (status == kScanComplete || status == kScanStopped || status == kSiteMapLoaded ||
            status == kScanInterrupted) &&
           m_ScanParameters.home_page_type == TStartupParameters::kLocalSite;
}

void CTSLDoc::OnToolsManageOrphans()
{
    m_ui.BeginWaitCursor();
    bool shownRead = false;
    bool allRead = false;
    std::vector<std::string> shown = OrphanTexts(kOrphansShown, shownRead);
    // The second list is asked for only when the first was read. Otherwise allRead keeps its
    // false, and the test below leaves before the dialog opens or a parameter changes.
    const std::vector<std::string> all = shownRead ? OrphanTexts(kOrphansAll, allRead) : std::vector<std::string>{};
    m_ui.EndWaitCursor();
    if (!shownRead || !allRead)
        return;
    COrphansModel dialog(std::move(shown), all, m_ScanParameters.orphans_to_ignore);
    if (!m_ui.RunOrphansDialog(dialog))
        return;
    // The parameters take the adopted list before the engine is asked. If the engine then refuses
    // it, the adoption stays in the document and is marked as modified, which is what the message
    // below tells the user.
    m_ScanParameters.orphans_to_ignore = dialog.Adopted();
    SetModifiedFlag();
    std::string xml;
    BuildStringListXml(m_ScanParameters.orphans_to_ignore, xml);
    std::int32_t count = 0;
    // Without an engine the status is E_POINTER, so that case takes the same failure path as a
    // refused call.
    const HRESULT status =
        m_pCrandle ? m_pCrandle->call([&](CCrandleProxy& e) { return e.UpdateOrphansToIgnore(xml); }, count)
                   : E_POINTER;
    if (FAILED(status)) {
        NoteCallStatus(status);
        const std::string text =
            TextWithStatus("CTSLDoc::OnToolsManageOrphans(): UpdateOrphansToIgnore() failed:\n%s", status);
        RuntimeError("%s\n", text.c_str());
        m_ui.MessageBox("The adopted orphans are kept in the scan parameters, but the scanner did not take them: "
                        "the orphans report still lists them.\n\n" + text);
        return;
    }
    // Reached only once the engine has accepted the new ignore list, so the report is not selected
    // after a failure.
    OnSelectReport(kOrphansReportCommand);
}
