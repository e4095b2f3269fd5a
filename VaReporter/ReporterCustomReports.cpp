// CReporter's custom reports: the Report Editor on the current report and the Custom
// Reports dialog, both shown through the component's dialog host.

#include "Reporter.h"

#include "CustomReportsModel.h"
#include "ReporterDialogHost.h"
#include "ReportCatalogue.h"

#include "CrandleClient.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "profile/PrivateProfile.h"

using platform::com::bus::BusCall;

namespace {

// The HTML report layout that shows a problem report; 0 for the others.
int HtmlLayoutOf(int type)
{
    switch (type) {
    case 25: return 39;
    case 26: return 40;
    case 27: return 42;
    case 28: return 43;
    case 29: return 41;
    case 30: return 44;
    default: return 0;
    }
}

}  // namespace

HRESULT CReporter::SendCustomFieldsToEngine()
{
    m_columns.dump();
    std::string columns;
    m_columns.write_xml(columns);
    return BusCall([&] { return m_engine->UpdateCustomFields2(columns); });
}

HRESULT CReporter::CustomizeReport()
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::CustomizeReport()");
    if (!bound())
        return E_FAIL;
    const auto host = ReporterDialogHost();
    ReportEditorRequest request;
    request.columns = &m_columns;
    request.customs = &m_customReports;
    request.reportType = &m_reportType;
    request.mode = ReportEditorMode::Edit;
    request.iniFile = GetIniFileName();
    const int answer = host ? host->RunReportEditor(request) : IReporterDialogHost::kNoWindow;
    if (answer == IReporterDialogHost::kNoWindow)
        RuntimeWarning(crGeneral2, "No window can show the Report Editor; the report stays as it is.");
    if (answer != IReporterDialogHost::kOk)
        return S_FALSE;
    if (request.alsoApplyToHtml) {
        if (const int html = HtmlLayoutOf(m_reportType)) {
            const int current = m_reportType;
            m_reportType = html;
            StoreSessionInfo();
            m_reportType = current;
        }
    }
    StoreSessionInfo();
    SendCustomFieldsToEngine();
    return S_OK;
}

HRESULT CReporter::ManageCustomReports()
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::ManageCustomReports()");
    if (!bound())
        return E_FAIL;
    const auto host = ReporterDialogHost();
    int type = m_reportType;
    CustomReportsRequest request{&m_customReports, &m_columns, &type, GetIniFileName()};
    const int answer = host ? host->RunCustomReportsDialog(request) : IReporterDialogHost::kNoWindow;
    if (answer == IReporterDialogHost::kNoWindow) {
        RuntimeWarning(crGeneral2, "No window can show the Custom Reports dialog.");
        return S_FALSE;
    }
    const bool view = answer == IReporterDialogHost::kOk;

    // The dialog left the last custom layout it wrote or showed in the column table: the
    // current report takes its own layout again (new meta tag fields kept), so the next
    // store does not write that layout over the current report's.
    SetColumnsForCurrentReport();
    SendCustomFieldsToEngine();
    if (view) {
        SetReport(type);
        const int shown = EngineReportOf(type);
        BusCall([&] { return m_engine->SelectReport(shown); });
        return S_OK;
    }
    // The current custom report was removed: the HTML pages report takes its place.
    if (reporter::IsCustomReport(m_reportType) && !m_customReports.GetDefinition(m_reportType).defined()) {
        m_reportType = reporter::kDefaultReport;
        platform::profile::WritePrivateProfileString("Reporter Session", "LastReport",
                                                     std::to_string(m_reportType), GetIniFileName());
        SetColumnsForCurrentReport();
    }
    return S_FALSE;
}
