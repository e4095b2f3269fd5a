#include "ReportsPageLogic.h"

#include "PageCatalogue.h"
#include "ReportsRecoveryTexts.h"

using namespace reports_recovery;

CReportsPageLogic::CReportsPageLogic(CScanplanState& state) : CPageLogic(state, IDD_REPORTS_PAGE) {}

bool CReportsPageLogic::BrokenExternalEnabled() const
{
    return State().record.check_external_links != 0;
}

void CReportsPageLogic::Initialize()
{
    Load();
    // The default reaches the record at the next save.
    if (Folder().empty())
        SetFolder(DefaultReportFolder());
}

void CReportsPageLogic::Load()
{
    const TStartupParameters& record = Record();
    brokenInternal = record.display_broken_internal != 0;
    brokenExternal = BrokenExternalEnabled() && record.display_broken_external != 0;
    pagesWithBroken = record.display_pages_with_broken != 0;
    orphans = LocalScan() && record.display_orphans != 0;
    movedPages = !LocalScan() && record.display_moved_pages != 0;
    slowPages = record.display_slow_pages != 0;
    failedVettics = record.display_assertions != 0;
    SetGenerateReport(record.generate_html_report != 0);
    SetFolder(record.html_report_location);
    threshold = std::to_string(record.slow_threshold);
    problemsPerPage = std::to_string(record.problems_per_page);
}

PageCheck CReportsPageLogic::Save()
{
    TStartupParameters& record = Record();
    if (!ParseFieldNumber(threshold, record.slow_threshold))
        return PageCheck::Fail(kThreshold, kNotAnInteger);
    if (!ParseFieldNumber(problemsPerPage, record.problems_per_page))
        return PageCheck::Fail(kProblemsPerPage, kNotAnInteger);

    record.display_broken_internal = brokenInternal ? 1 : 0;
    // Without external links checked there are no broken external links to list.
    record.display_broken_external = BrokenExternalEnabled() && brokenExternal ? 1 : 0;
    record.display_pages_with_broken = pagesWithBroken ? 1 : 0;
    record.display_assertions = failedVettics ? 1 : 0;
    record.display_slow_pages = slowPages ? 1 : 0;
    record.display_orphans = LocalScan() && orphans ? 1 : 0;
    record.display_moved_pages = !LocalScan() && movedPages ? 1 : 0;
    record.display_viruses = 0;
    record.generate_html_report = GenerateReport() ? 1 : 0;
    record.html_report_location = Folder();

    if (GenerateReport()) {
        const PageCheck folder = CheckReportFolder();
        if (!folder.ok)
            return folder;
    }
    if (record.slow_threshold <= 0)
        return PageCheck::Fail(kThreshold, kThresholdNotPositive);
    if (record.problems_per_page <= 0)
        return PageCheck::Fail(kProblemsPerPage, kProblemsNotPositive);
    return PageCheck::Ok();
}

PageCheck CReportsPageLogic::CheckReportFolder()
{
    std::string folder = TrimBlanks(Folder());
    if (folder.empty())
        return PageCheck::Fail(kFolder, kReportFolderMissing);
    // A path with a folder in it is made to end with its separator, so that it names the
    // folder itself; a bare name stays as it is and is refused as relative.
    const auto separator = folder.rfind('/');
    if (separator != std::string::npos && separator + 1 != folder.size())
        folder += '/';
    SetFolder(folder);
    const PageCheck created = CheckAndCreateFolder(folder, false, kFolder);
    if (!created.ok)
        return created;
    // The record takes the folder as checked, so the reports go where it was created.
    Record().html_report_location = folder;
    return PageCheck::Ok();
}
