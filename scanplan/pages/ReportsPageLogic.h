#pragma once

// The Reports page: which problems the scan's reports list, the slow-download threshold,
// the problems per report page and whether HTML reports are written into a folder when the
// scan ends. The problem checks, the threshold and the problems per page are the record's
// report switches, which the report generator reads back from the scan parameters; the
// report check and folder are also the envelope's do_report and report_name, kept in the
// sheet's state.

#include "PageLogic.h"

#include <string>

class CReportsPageLogic : public CPageLogic {
public:
    enum Control : int {
        kBrokenInternal = 254,
        kBrokenExternal = 262,
        kPagesWithBroken = 263,
        kOrphans = 264,
        kMovedPages = 266,
        kSlowPages = 267,
        kFailedVettics = 268,
        kThreshold = 221,
        kProblemsPerPage = 223,
        kGenerateReport = 269,
        kFolderLabel = 276,
        kFolder = 42,
        kBrowse = 275,
    };

    explicit CReportsPageLogic(CScanplanState& state);

    // Load, then the default report folder when the folder is empty.
    void Initialize() override;
    void Load() override;
    PageCheck Save() override;

    // What the controls show and the user changes.
    bool brokenInternal = false;
    bool brokenExternal = false;
    bool pagesWithBroken = false;
    bool orphans = false;
    bool movedPages = false;
    bool slowPages = false;
    bool failedVettics = false;
    std::string threshold;
    std::string problemsPerPage;
    // The report check and folder: the state's do_report and report_name.
    bool GenerateReport() const { return State().doReport != 0; }
    void SetGenerateReport(bool generate) { State().doReport = generate ? 1 : 0; }
    const std::string& Folder() const { return State().reportName; }
    void SetFolder(std::string folder) { State().reportName = std::move(folder); }

    // Which controls can be used.
    bool BrokenExternalEnabled() const;
    bool OrphansEnabled() const { return LocalScan(); }
    bool MovedPagesEnabled() const { return !LocalScan(); }
    bool ThresholdEnabled() const { return slowPages; }
    bool FolderEnabled() const { return GenerateReport(); }

private:
    PageCheck CheckReportFolder();
};
