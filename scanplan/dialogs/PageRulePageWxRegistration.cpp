// The "Vettics" page's window in the sheet.

#include "CVetticPage.h"
#include "InPlacePageLogic.h"
#include "PageCatalogue.h"
#include "WxPageCatalogue.h"

void RegisterWxPageRulePage(CWxPageCatalogue& catalogue)
{
    catalogue.Register(IDD_VETTICS_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) -> CScanplanWxPage* {
        // The unchecked cast needs the logic under this dialog number to be a CVetticPageInSheet;
        // with another type the behaviour is undefined.
        return new CVetticPage(parent, logic, host, static_cast<CVetticPageInSheet&>(logic).Page());
    });
}
