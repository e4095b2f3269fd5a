#pragma once

// What the site-comparison dialog collects, without its window: the baseline and the
// comparison, each an existing site-map file or scan parameters from which the document
// scans the site, and the folder that receives the comparison's HTML reports. The window
// shows the fields and hands its buttons here; the document reads the fields after OK.

#include "StartupParameters.h"

#include <functional>
#include <string>

class CCompareSitesModel {
public:
    // The fields a check can find at fault.
    enum Field : int { kNoField = 0, kBaselinePath, kComparisonPath, kReportFolder };
    enum Side : int { kBaseline = 0, kComparison = 1 };

    CCompareSitesModel();

    // The private folder the reports go to unless the user names another: the engine's own
    // default, "varlo/Compare" in the user's data folder (the uninstaller removes it).
    static std::string DefaultReportFolder();
    // A report folder as typed: one final "/" goes (not the root's); "\" is a character of
    // a file name here and stays.
    static std::string NormalisedFolder(const std::string& folder);
    // The caption of a side's button: "Browse..." for a file, "Select..." for parameters.
    static const char* ButtonCaption(bool fromFile) { return fromFile ? "Browse..." : "Select..."; }

    bool& FromFile(Side side) { return side == kBaseline ? baselineFromFile : comparisonFromFile; }
    std::string& Path(Side side) { return side == kBaseline ? baselinePath : comparisonPath; }
    TStartupParameters& Parameters(Side side) { return side == kBaseline ? baselineParameters : comparisonParameters; }

    // The side's parameters in the scan-parameter editor (no Start button, no start-up box);
    // after OK they are the side's, and the path shows their start address either way.
    // editor runs the editor on the text (replaced after OK) and answers its end value; by
    // default the scanplan component.
    using Editor = std::function<int(std::string& text)>;
    void EditParameters(Side side, const Editor& editor = {});

    // The check of OK: kNoField when the dialog may close (the report folder is normalised
    // and made, with its missing parents); otherwise the field at fault and why, for the
    // user. A side from a file needs an existing regular file (a folder is no site map); a
    // side to be scanned needs parameters with a start address.
    Field Check(std::string& message);

    bool baselineFromFile = true;
    bool comparisonFromFile = true;
    std::string baselinePath;
    std::string comparisonPath;
    TStartupParameters baselineParameters;
    TStartupParameters comparisonParameters;
    std::string reportFolder;
};
