#pragma once

// What the reporter gathers for a dump of one report's data: the scan parameters as XML
// text (passwords left out), the report's title, its row count, the site's start address,
// the titles of the columns the rows show and the rows themselves. The XML writers turn it
// into the report-data document.

#include "XmlDumpDocument.h"

#include <string>
#include <vector>

class CStartupParms;

struct ReportDumpData {
    std::string parametersXml;
    std::string reportName;
    int numberOfItems = -1;
    std::string siteUrl;
    std::vector<std::string> columnTitles;  // selected columns in column order
    std::vector<std::vector<std::string>> rows;
};
