#pragma once

// What the reporter gathers for a dump of one report's data: the scan parameters as XML
// text (passwords left out), the report's title, its row count, the site's start address,
// the titles of the columns the rows show and the rows themselves. The XML writers turn it
// into the report-data document.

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

// The scan parameters as their XML text (the older key set) with every password left out:
// a dump is read by people and style sheets that have no use for them.
std::string ParameterTextWithoutPasswords(const CStartupParms& parameters);
