// The "Proxy" and "FTP" pages' windows in the sheet.

#include "CFtpPage.h"
#include "CProxyPage.h"
#include "InPlacePageLogic.h"
#include "PageCatalogue.h"
#include "WxPageCatalogue.h"

void RegisterWxProxyAndFtpPages(CWxPageCatalogue& catalogue)
{
    catalogue.Register(IDD_PROXY_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) -> CScanplanWxPage* {
        // The unchecked cast relies on the Proxy page's logic being wrapped in CInPlacePageLogic.
        return new CProxyPage(parent, logic, host, static_cast<CInPlacePageLogic<CProxyPageLogic>&>(logic).Page());
    });
    catalogue.Register(IDD_FTP_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) -> CScanplanWxPage* {
        // This page has a wrapper type of its own, and the cast must name exactly that type's
        // class or a base of it.
        return new CFtpPage(parent, logic, host, static_cast<CFtpPageInSheet&>(logic).Page());
    });
}
