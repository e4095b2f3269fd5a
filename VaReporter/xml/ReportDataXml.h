#pragma once

// The report-data document of one report: root "VARLO_report_data" with the scan
// parameters, "report_name", "number_of_items", "site_url", then one "report_row" per row
// with one element per cell, named after the titles of the selected columns.
//
// The reporter object selects the report, builds the writer with the names of the selected
// columns (ReportCellNames of the layout in force) and feeds it the rows as it enumerates
// them; text() is the text form, save() the file form.

#include "XmlDumpDocument.h"

#include <string>
#include <string_view>
#include <vector>

class CReportDataXml : public CXmlDumpDocument {
public:
    // reportTitle is the catalogue's title, every "&" is removed from it; numberOfItems is
    // the report's row count (-1 when unknown); the start address comes from parameters.
    CReportDataXml(const CStartupParms& parameters, std::string_view reportTitle, int numberOfItems,
                   std::vector<std::string> cellNames);

    // Appends one "report_row"; cell i is named by name i. Cells beyond the names (a row
    // longer than the selected columns) are kept, named "cell".
    void addRow(const std::vector<std::string>& cells);

    const std::vector<std::string>& cellNames() const { return m_cellNames; }

private:
    std::vector<std::string> m_cellNames;
};
