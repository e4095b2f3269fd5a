// CTSLDoc: report files of the site map (the site properties as XML, the summary report, the
// HTML reports, the site map as XML) and their display.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"
#include "ObjectBytes.h"
#include "StartupParms.h"
#include "VaReporterLib.h"
#include "XmlFileView.h"

#include "ProfileSection.h"
#include "VarloRunTime.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kReportTrace = crGeneral2;
constexpr const char* kDefaultRootPage = "summary.html";

std::string DumpHeader(const std::string& styleSheet)
{
    char header[1024];
    std::snprintf(header, sizeof header,
                  "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"%s\"?>",
                  styleSheet.c_str());
    return header;
}

// The address of a local file for the browser.
std::string FileAddress(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return "file://" + (error ? path : absolute.string());
}

}  // namespace

bool CTSLDoc::GenerateReports(int method)
{
    if (!GetReporter())
        return false;
    IReporter& reporter = *m_pReporter;
    switch (m_nReportKind) {
    case kReportSiteProperties:
        // Written only: the site-properties tab shows its own dump.
        return DumpSiteProperties(m_sReportPathAndName, DumpHeader(m_sPropertiesStyleSheet));
    case kReportSummary: {
        std::int32_t pagesWithErrors = 0;
        const HRESULT status =
            reporter.DoSentinelReport(m_sTemplateFolder, m_sReportPathAndName, m_sImagesFolder, pagesWithErrors);
        if (FAILED(status)) {
            ReportFailure(TextWithStatus("Failed to Generate Reports:\n%s", status) + "\n" + m_sReportPathAndName);
            return false;
        }
        break;
    }
    case kReportHtml: {
        // A report path that names a folder gets the default root page in it.
        std::error_code error;
        if (!m_sReportPathAndName.empty() &&
            (m_sReportPathAndName.back() == '/' || fs::is_directory(m_sReportPathAndName, error)))
            m_sReportPathAndName = (fs::path(m_sReportPathAndName) / kDefaultRootPage).lexically_normal().string();
        if (!UseHtmlReportFolder())
            return false;
        std::string root = m_sReportPathAndName;
        const HRESULT status = m_pReporter->GenerateHTMLReports(method, m_sTemplateFolder, root);
        if (status == S_FALSE) {
            RuntimeWarning(kReportTrace, "WARNING: No HTML report to display!\n");
            return false;
        }
        if (FAILED(status)) {
            ReportFailure(TextWithStatus("Failed to Generate Reports:\n%s", status) + "\nNo report page was written for " +
                          m_sReportPathAndName);
            return false;
        }
        m_sReportPathAndName = root;
        m_sReportRoot = root;
        break;
    }
    case kReportSiteMapXml: {
        HRESULT status = E_POINTER;
        if (m_pCrandle)
            status = m_pCrandle->call([&](CCrandleProxy& e) { return e.StoreSiteMapAsXml(BusFilePath(m_sReportPathAndName)); });
        NoteCallStatus(status);
        if (FAILED(status)) {
            ReportFailure(TextWithStatus("Failed to generate XML dump of site map:\n%s", status) + "\n" +
                          m_sReportPathAndName);
            return false;
        }
        break;
    }
    default:
        RuntimeError("Unknown report type: %d\n", m_nReportKind);
        return false;
    }

    if (m_ui.ShowsReports()) {
        std::error_code error;
        if (!fs::exists(m_sReportPathAndName, error)) {
            char text[4200];
            std::snprintf(text, sizeof text, "Path to root report is invalid: %s.", m_sReportPathAndName.c_str());
            m_ui.MessageBox(text);
        } else {
            ShowReportAddress(FileAddress(m_sReportPathAndName));
        }
    }
    return true;
}

void CTSLDoc::ReportFailure(const std::string& text)
{
    RuntimeError("%s\n", text.c_str());
    // A run that shows no reports has no one to tell: its trace keeps the reason.
    if (m_ui.ShowsReports())
        m_ui.MessageBox(text);
}

bool CTSLDoc::UseHtmlReportFolder()
{
    // A report path with a folder names the folder of the HTML reports: the reporter takes
    // it from the engine's scan parameters, which it reads when it is bound.
    const fs::path folder = fs::path(m_sReportPathAndName).parent_path();
    if (folder.empty() || !m_pCrandle)
        return true;
    std::error_code error;
    const std::string absolute = fs::absolute(folder, error).string();
    std::vector<std::uint8_t> bytes;
    HRESULT status = m_pCrandle->call([](CCrandleProxy& e) { return e.GetStartupParams(); }, bytes);
    CStartupParms parameters;
    if (SUCCEEDED(status) && !UTL::ObjectFromBytes(parameters, bytes))
        status = E_FAIL;
    if (SUCCEEDED(status) && parameters.m_sHtmlReportLocation == absolute)
        return true;
    if (SUCCEEDED(status)) {
        parameters.m_sHtmlReportLocation = absolute;
        status = m_pCrandle->call([&](CCrandleProxy& e) { return e.SetStartupParams(UTL::ObjectToBytes(parameters)); });
    }
    NoteCallStatus(status);
    if (FAILED(status)) {
        RuntimeError("%s\n", TextWithStatus("Failed to Generate Reports:\n%s", status).c_str());
        return false;
    }
    // The reporter read the parameters when it was bound: it binds again.
    ReleaseReporter();
    return GetReporter() != nullptr;
}

bool CTSLDoc::DumpSiteProperties(const std::string& file, const std::string& header)
{
    if (!GetReporter())
        return false;
    const HRESULT status = m_pReporter->DumpSitePropertiesToXML(file, header);
    if (FAILED(status)) {
        RuntimeError("%s\n", TextWithStatus("Failed to generate site properties reports:\n%s", status).c_str());
        return false;
    }
    return true;
}

bool CTSLDoc::ShowSiteProperties(IXmlFileView& view)
{
    if (!DumpSiteProperties(m_sPropertiesDumpPath, DumpHeader(m_sPropertiesStyleSheet)))
        return false;
    view.LoadXmlFile(m_sPropertiesDumpPath);
    return true;
}

void CTSLDoc::ShowScanParameters(IXmlFileView& view)
{
    // The dump is written again whenever the parameters change.
    view.LoadXmlFile(m_sScanPlanDumpPath);
}

void CTSLDoc::OnViewReport()
{
    ShowReportAddress(FileAddress(m_sReportRoot));
}

void CTSLDoc::ShowReportAddress(const std::string& address)
{
    if (ProfileSection::ForReading("Settings").GetInt("UseIntegratedBrowserForReports", 1) != 0)
        m_ui.NavigateBrowser(address);
    else
        m_ui.OpenWithShell(address);
}
