/*
 * Registers makers that build the report and recovery windows around the logic the sheet hands
 * them.
 */
#include "CReportsPage.h"
#include "CSitemapPage.h"
#include "PageCatalogue.h"
#include "WxPageCatalogue.h"

void RegisterWxReportsAndRecoveryPages(CWxPageCatalogue& catalogue)
{
    catalogue.Register(IDD_REPORTS_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) {
        // A reference dynamic_cast throws std::bad_cast when the logic has another type.
        return new CReportsPage(parent, dynamic_cast<CReportsPageLogic&>(logic), host);
    });
    catalogue.Register(IDD_RECOVERY_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) {
        return new CSitemapPage(parent, dynamic_cast<CSitemapPageLogic&>(logic), host);
    });
}
