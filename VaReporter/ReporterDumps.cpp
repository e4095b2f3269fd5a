// The reporter's XML dumps: the data it gathers from the engine, written by the report-data
// and site-properties documents.

#include "Reporter.h"

#include "ReportDataXml.h"
#include "SitePropertiesXml.h"
#include "SiteStatistics.h"
#include "XmlNames.h"

#include <memory>

namespace {

// The report type whose data dump is the site-properties document.
constexpr int kSitePropertiesReport = 40;

}  // namespace

// Gathers the rows first and builds the document from them. Null comes back only when the
// gathering failed; a document whose own status failed is still returned, so a caller has to test
// both the pointer and status.
std::unique_ptr<CReportDataXml> CReporter::ReportDataDocument(int reportType, HRESULT& status)
{
    ReportDumpData data;
    status = CollectReportData(reportType, data);
    if (FAILED(status))
        return nullptr;
    std::vector<std::string> names;
    names.reserve(data.columnTitles.size());
    for (const std::string& title : data.columnTitles)
        names.push_back(ReportXmlName(title));
    auto document = std::make_unique<CReportDataXml>(*m_startupParms, data.reportName, data.numberOfItems,
                                                     std::move(names));
    for (const auto& row : data.rows)
        document->addRow(row);
    // Only a failure replaces status here, so a success code other than S_OK from the gathering
    // reaches the caller.
    if (FAILED(document->status()))
        status = document->status();
    return document;
}

std::unique_ptr<CSitePropertiesXml> CReporter::SitePropertiesDocument(HRESULT& status)
{
    TSiteCounts counts {};
    std::string parametersXml;
    status = CollectSiteCounts(counts, parametersXml);
    if (FAILED(status))
        return nullptr;
    auto document = std::make_unique<CSitePropertiesXml>(*m_startupParms, counts);
    if (FAILED(document->status()))
        status = document->status();
    return document;
}

// Type 40 is answered with the site-properties document; other types go through the report rows.
HRESULT CReporter::DumpReportDataToXML(const std::string& fileName, int reportType, const std::string& headers)
{
    if (reportType == kSitePropertiesReport)
        return DumpSitePropertiesToXML(fileName, headers);
    HRESULT status = S_OK;
    auto document = ReportDataDocument(reportType, status);
    if (!document || FAILED(status))
        return FAILED(status) ? status : E_FAIL;
    const HRESULT saved = document->save(fileName, headers);
    // A failed save wins; otherwise the caller gets the status of the gathered document.
    return FAILED(saved) ? saved : status;
}

HRESULT CReporter::DumpSitePropertiesToXML(const std::string& fileName, const std::string& headers)
{
    HRESULT status = S_OK;
    auto document = SitePropertiesDocument(status);
    if (!document || FAILED(status))
        return FAILED(status) ? status : E_FAIL;
    return document->save(fileName, headers);
}

// Unlike the file dump, this has no branch for type 40: the HTML run asks for 40 here to get the
// rows of its pages-with-broken-links report, so adding one would put site properties on those
// pages.
HRESULT CReporter::DumpReportDataToXMLBuffer(std::string& xml, int reportType)
{
    // Cleared before the gathering, so after a failure the caller holds empty text rather than an
    // earlier dump.
    xml.clear();
    HRESULT status = S_OK;
    auto document = ReportDataDocument(reportType, status);
    if (!document || FAILED(status))
        return FAILED(status) ? status : E_FAIL;
    xml = document->text();
    return status;
}

HRESULT CReporter::DumpSitePropertiesToXMLBuffer(std::string& xml)
{
    xml.clear();
    HRESULT status = S_OK;
    auto document = SitePropertiesDocument(status);
    if (!document || FAILED(status))
        return FAILED(status) ? status : E_FAIL;
    xml = document->text();
    return S_OK;
}
