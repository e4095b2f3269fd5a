// The HTML report run of the reporter: where its options come from, the report folder
// prepared, the XML of each enabled report and of the site properties handed to the page
// writer, and the root page's path returned.

#include "Reporter.h"

#include "HTMLReportOptions.h"
#include "ReporterDialogHost.h"
#include "HtmlRunMemory.h"
#include "ReportCatalogue.h"

#include "CrandleClient.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"

#include <climits>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;
using platform::com::bus::BusCall;

namespace {

// The report types of the HTML pages and the type a run leaves current instead of one
// of 39-43.
constexpr int kFirstHtmlReport = 39;
constexpr int kLastReplacedHtmlReport = 43;
constexpr int kReplacementReport = 3;
constexpr const char* kDefaultRootFile = "summary.html";
constexpr const char* kImagesFolderName = "images";

// The problem reports of a run in their order, with the switch that enables each, its
// report type and, for the last three, the count the summary and problems pages show.
struct RunReport {
    int HTMLReportOptions::*enabled;
    int type;
    HtmlPagedReport pages;
    int HtmlRowCounts::*count;
};
const RunReport kRunReports[] = {
    {&HTMLReportOptions::brokenLinks, 39, HtmlPagedReport::BrokenLinks, nullptr},
    {&HTMLReportOptions::pagesWithBrokenLinks, 40, HtmlPagedReport::PagesWithBrokenLinks, nullptr},
    {&HTMLReportOptions::failedVettics, 42, HtmlPagedReport::Vettics, nullptr},
    {&HTMLReportOptions::orphanFiles, 44, HtmlPagedReport::Orphans, &HtmlRowCounts::orphans},
    {&HTMLReportOptions::permanentlyMovedPages, 43, HtmlPagedReport::PermanentlyMoved, &HtmlRowCounts::movedPages},
    {&HTMLReportOptions::slowPages, 41, HtmlPagedReport::SlowPages, &HtmlRowCounts::slowPages},
};

// The root page's file name: the name part of the caller's text, "summary.html" when that
// is empty.
std::string RootFileName(const std::string& requested)
{
    const std::size_t separator = requested.find_last_of("/\\");
    std::string name = separator == std::string::npos ? requested : requested.substr(separator + 1);
    return name.empty() ? kDefaultRootFile : name;
}

// The entry of folder whose name is name in any letter case (the exact name first); empty
// when there is none.
fs::path EntryInAnyCase(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    if (fs::exists(folder / name, error))
        return folder / name;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (strcasecmp(it->path().filename().c_str(), name.c_str()) == 0)
            return it->path();
    return {};
}

}  // namespace

HRESULT CReporter::GenerateHTMLReports(int method, const std::string& templatePath, std::string& htmlRootFile)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::GenerateHTMLReports()");
    // Without a site there is nothing to report; the report folder stays untouched.
    if (!bound())
        return E_FAIL;

    HTMLReportOptions options;
    const CStartupParms& parameters = *m_startupParms;
    if (ChooseHtmlOptionsSource(method, parameters.m_sStartURI, ProcessHtmlRunMemory()) ==
        HtmlOptionsSource::ScanParameters)
        options.LoadFromScanParameters(parameters);
    else
        options.LoadFromIni();

    if (method == 0) {
        const std::shared_ptr<IReporterDialogHost> host = ReporterDialogHost();
        const bool httpSite = parameters.m_nHomePageType == CStartupParms::kHttpSite;
        const int answer =
            host ? host->RunHtmlReportsDialog(options, httpSite, m_columns) : IReporterDialogHost::kNoWindow;
        if (answer == IReporterDialogHost::kNoWindow)
            RuntimeWarning(crGeneral2, "No window can show the HTML Reports dialog; no reports are made.");
        if (answer != IReporterDialogHost::kOk)
            return S_FALSE;
        ProcessHtmlRunMemory().fromScanParameters = false;
        if (!options.SaveToIni())
            RuntimeWarning(crGeneral2, "The HTML report options could not be stored in %s",
                           CReporter::GetIniFileName().c_str());
        std::string columns;
        m_columns.write_xml(columns);
        BusCall([&] { return m_engine->UpdateCustomFields2(columns); });
    }

    int remembered = m_reportType;
    if (remembered >= kFirstHtmlReport && remembered <= kLastReplacedHtmlReport) {
        SelectReport(kReplacementReport);
        remembered = kReplacementReport;
    }
    if (!templatePath.empty())
        options.templatesFolder = templatePath;
    const std::string rootFile = RootFileName(htmlRootFile);

    const HRESULT result = GenerateReports(options, rootFile);

    std::string rootPath = (fs::path(options.reportFolder) / rootFile).string();
    if (rootPath.size() >= PATH_MAX)
        rootPath.clear();
    SelectReport(remembered);
    if (SUCCEEDED(result))
        htmlRootFile = rootPath;
    return result;
}

HRESULT CReporter::GenerateReports(const HTMLReportOptions& options, const std::string& rootFile)
{
    CRuntimeScope scope(crGeneral2, "CReporter::GenerateReports()");
    if (!m_transformer) {
        void* object = nullptr;
        const HRESULT created = platform::com::CoCreateInstance(pomvira::CLSID_Pomvira, pomvira::IID_IPomvira, &object);
        if (FAILED(created) || !object) {
            RuntimeError("CReporter::GenerateReports() - CoCreateInstance of Pomvira failed.");
            return FAILED(created) ? created : E_FAIL;
        }
        m_transformer = ComPtr<IPomvira>::Adopt(static_cast<IPomvira*>(object));
    }

    CopyReportImages(options);
    DeleteOldReportPages(options, rootFile);

    CHtmlPageWriter pages(*m_transformer, options, rootFile);
    HtmlRowCounts counts;
    for (const RunReport& report : kRunReports) {
        if (!(options.*report.enabled))
            continue;
        std::string xml;
        if (FAILED(DumpReportDataToXMLBuffer(xml, report.type)))
            continue;
        if (SUCCEEDED(m_transformer->LoadXMLData(xml)))
            GeneratePagedReport(pages, report.pages);
        if (report.count) {
            int rows = -1;
            NumberOfItemsInReport(rows);
            counts.*report.count = rows;
        }
    }
    // A crawl over HTTP sees only what links reach: its orphans are not known, not none.
    if (m_startupParms->m_nHomePageType == CStartupParms::kHttpSite)
        counts.orphans = -1;

    std::string properties;
    if (SUCCEEDED(DumpSitePropertiesToXMLBuffer(properties)) && SUCCEEDED(m_transformer->LoadXMLData(properties))) {
        pages.WriteSummary(counts);
        pages.WriteProblems(counts);
        pages.WriteSiteStats();
    }

    m_transformer.Reset();
    RuntimeTrace(crGeneral2, "HTML report run: %d pages written to %s", pages.pagesWritten(),
                 options.reportFolder.c_str());
    return pages.rootWritten() ? S_OK : E_FAIL;
}

void CReporter::GeneratePagedReport(CHtmlPageWriter& pages, HtmlPagedReport report)
{
    int rows = -1;
    NumberOfItemsInReport(rows);
    pages.WritePaged(report, rows);
}

void CReporter::CopyReportImages(const HTMLReportOptions& options)
{
    CRuntimeScope scope(crGeneral2, "CReporter::CopyReportImages()");
    // The images folder is looked up in any letter case, in the templates folder and in a
    // report folder that already has one; a new one takes the templates folder's name.
    const fs::path source = EntryInAnyCase(options.templatesFolder, kImagesFolderName);
    fs::path destination = EntryInAnyCase(options.reportFolder, kImagesFolderName);
    if (destination.empty())
        destination = fs::path(options.reportFolder) / (source.empty() ? fs::path(kImagesFolderName) : source.filename());
    std::error_code error;
    fs::create_directories(destination, error);
    if (error || source.empty())
        return;
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        // An image already in the report folder is kept as it is.
        fs::copy_file(it->path(), destination / it->path().filename(), fs::copy_options::skip_existing, error);
        if (error) {
            RuntimeWarning(crGeneral2, "Copying the report images stopped at %s: %s", it->path().c_str(),
                           error.message().c_str());
            return;
        }
    }
}

void CReporter::DeleteOldReportPages(const HTMLReportOptions& options, const std::string& rootFile)
{
    CRuntimeScope scope(crGeneral2, "CReporter::DeleteOldReportPages()");
    std::error_code error;
    std::vector<fs::path> old;
    for (fs::directory_iterator it(options.reportFolder, error), end; !error && it != end; it.increment(error))
        if (CHtmlPageWriter::IsOwnPageName(it->path().filename().string(), rootFile) && !it->is_directory(error))
            old.push_back(it->path());
    for (const fs::path& page : old) {
        if (!fs::remove(page, error) && error) {
            RuntimeWarning(crGeneral2, "Deleting the old report pages stopped at %s: %s", page.c_str(),
                           error.message().c_str());
            return;
        }
    }
}
