#pragma once

// The HTML report set of a stored site map, written by the reporter component for
// varlo-scan --report: an engine server of this program's own, on a private message bus
// that lives only for the call, loads the map; the reporter component (VaReporter, with the
// transformer Pomvira, both from the lib folder beside the program's folder) bound to its
// engine object writes the pages into the report folder with the style sheets and images
// of the templates folder. The user's session bus and running engine are never touched.

#include <string>

class CSiteManager;

struct HtmlReportSetRequest {
    std::string mapFile;      // the stored site map (or a manager's map, stored for the run)
    std::string reportDir;    // where the pages go (made when missing)
    std::string templateDir;  // the style sheets and images; empty: the program's template folder
};

// True with the root page's path (summary.html in the report folder); false with the reason.
bool WriteHtmlReportSet(const HtmlReportSetRequest& request, std::string& rootPage, std::string& message);
// The same for the map of a scan in this process: stored in a temporary file for the run.
bool WriteHtmlReportSet(CSiteManager& manager, HtmlReportSetRequest request, std::string& rootPage,
                        std::string& message);
