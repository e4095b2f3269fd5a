/*
 * Builds the report-data tree in memory: the constructor adds the heading elements, then each
 * addRow call appends one row below the root.
 */
#include "ReportDataXml.h"

#include "StartupParms.h"

CReportDataXml::CReportDataXml(const CStartupParms& parameters, std::string_view reportTitle, int numberOfItems,
                               std::vector<std::string> cellNames)
    : CXmlDumpDocument("VARLO_report_data", parameters), m_cellNames(std::move(cellNames))
{
    // Without a root from the base class there is nothing to add to.
    if (status() != S_OK)
        return;
    std::string title;
    for (const char c : reportTitle)
        if (c != '&')
            title += c;
    addElement("report_name", title);
    addElement("number_of_items", std::to_string(numberOfItems));
    addElement("site_url", parameters.m_sStartURI);
}

void CReportDataXml::addRow(const std::vector<std::string>& cells)
{
    const CXTagIterator row = addElement("report_row", "");
    // The cells set the count, so a short row simply has fewer elements.
    for (std::size_t i = 0; i < cells.size(); ++i)
        addElement(row, i < m_cellNames.size() ? std::string_view(m_cellNames[i]) : "cell", cells[i]);
}
