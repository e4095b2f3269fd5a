/*
 * Gathers the contents of a dump from the bound engine and the reporter's own state: either one
 * report with its rows, or the site totals. The report path selects the type, switches to the dump
 * columns, resets the engine's enumeration with them and asks for 1000 rows at a time until a call
 * answers something other than S_OK. The totals path makes a single call and decodes the block
 * only when its size fits. Both carry the scan parameters as text without passwords.
 */
#include "ReportDumpData.h"

#include "Reporter.h"
#include "ReportCatalogue.h"

#include "CrandleClient.h"
#include "RuntimeScope.h"
#include "SiteStatistics.h"
#include "StartupParms.h"
#include "VarloRunTime.h"

#include <cstdio>

using platform::com::bus::BusCall;

HRESULT CReporter::CollectReportData(int reportType, ReportDumpData& data)
{
    CRuntimeScope scope(crGeneral2, "HRESULT CReporter::CollectReportData()");
    data = ReportDumpData();
    const HRESULT selected = SelectReport(reportType);
    reporter::SetRelevantColumns(m_columns, reportType, true);
    m_columns.dump();
    if (FAILED(selected))
        return selected;
    // EnumReset sends the ids of the selected columns, so it must follow SetRelevantColumns;
    // otherwise the rows would not match the titles gathered below.
    if (const HRESULT reset = EnumReset(); FAILED(reset))
        return reset;

    for (std::int32_t position = 0; position < static_cast<std::int32_t>(m_columns.count()); ++position) {
        const ColumnInfo& column = m_columns.column_at_position(position);
        if (column.selected)
            data.columnTitles.push_back(column.title);
    }
    data.parametersXml = ParameterTextWithoutPasswords(*m_startupParms);
    data.reportName = reporter::ReportSectionName(reportType);
    // A failed count does not end the dump; numberOfItems is then -1.
    NumberOfItemsInReport(data.numberOfItems);
    data.siteUrl = m_startupParms->m_sStartURI;

    HRESULT hr = S_OK;
    for (;;) {
        std::vector<ReporterRow> batch;
        hr = EnumNext(kDumpBatch, batch);
        if (hr != S_OK)
            break;
        for (ReporterRow& row : batch)
            data.rows.push_back(std::move(row.texts));
    }
    return hr;
}

HRESULT CReporter::CollectSiteCounts(TSiteCounts& counts, std::string& parametersXml)
{
    CRuntimeScope scope(crGeneral2, "HRESULT CReporter::CollectSiteCounts()");
    counts = TSiteCounts {};
    parametersXml.clear();
    std::vector<std::uint8_t> bytes;
    HRESULT hr = E_FAIL;
    if (bound())
        hr = BusCall([&] { return m_engine->GetSiteCounts(); }, bytes);
    if (SUCCEEDED(hr) && bytes.size() != kSiteCountsSize)
        hr = E_UNEXPECTED;  // a block of another layout: its figures would be misread
    if (FAILED(hr)) {
        // The prefix, eight hex digits and the terminator take 11 of the 16 bytes.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        RuntimeError("DumpSitePropertiesToXMLBuffer(): GetSiteCounts() failed:\n%s", code);
        return hr;
    }
    DecodeSiteCounts(bytes.data(), bytes.size(), counts);
    parametersXml = ParameterTextWithoutPasswords(*m_startupParms);
    return hr;
}
