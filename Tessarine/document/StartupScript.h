#pragma once

// CStartupScript: the start-up script of the command line's "script:" switch, an XML file
// with the root "vtslight_script" (or "scan_script") whose entries each name a scan plan to
// scan, and the site map and report to write after that scan. Read with the system's XML tag
// reader; names are compared case-sensitively.
//
//   <vtslight_script shutdown="1" showreport="0">
//     <vtslight_script_entry>
//       <spln>/sites/a.spln</spln> <map>/maps/a.vts</map> <report type="2">/reports/a.htm</report>
//     </vtslight_script_entry>
//     ...
//   </vtslight_script>

#include <string>
#include <vector>

class CStartupScript {
public:
    struct ScriptEntry {
        bool done = false;
        std::string scanPlanPath;
        std::string siteMapPath;
        std::string reportPath;
        int reportKind = 2;
    };

    // Appends the entries of the script file; false when it cannot be read or parsed as XML.
    // An entry without a scan plan is reported and left out.
    bool Read(const std::string& path);
    // The same for the script's text.
    bool ReadText(const std::string& text);

    std::vector<ScriptEntry> m_Entries;
    bool m_bShowReport = true;
    bool m_bShutDown = false;
};

// The report kind of a script entry's "type" attribute: 1 and 2 stay, 3 is the site map as
// XML (4), anything else the summary report (2).
int ReportKindOfScriptType(const std::string& value);
