/*
 * Registers factories that build the logic of the Reports and Recovery pages over the sheet's
 * shared state when called.
 */
#include "PageCatalogue.h"
#include "ReportsPageLogic.h"
#include "SitemapPageLogic.h"

void RegisterReportsAndRecoveryPages(CPageCatalogue& catalogue)
{
    catalogue.Register(IDD_REPORTS_PAGE, [](CScanplanState& state) { return std::make_unique<CReportsPageLogic>(state); });
    catalogue.Register(IDD_RECOVERY_PAGE,
                       [](CScanplanState& state) { return std::make_unique<CSitemapPageLogic>(state); });
}
