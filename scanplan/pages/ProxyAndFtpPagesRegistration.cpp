// The "Proxy" and "FTP" pages' logic in the sheet.

#include "InPlacePageLogic.h"
#include "PageCatalogue.h"

void RegisterProxyAndFtpPages(CPageCatalogue& catalogue)
{
    // CProxyPageLogic keeps a pointer to state.record, so its edits go straight into the sheet's
    // record, and the state must outlive the page logic and stay in place.
    catalogue.Register(IDD_PROXY_PAGE, [](CScanplanState& state) -> std::unique_ptr<CPageLogic> {
        return std::make_unique<CInPlacePageLogic<CProxyPageLogic>>(state, IDD_PROXY_PAGE, CProxyPageLogic(state.record));
    });
    catalogue.Register(IDD_FTP_PAGE, [](CScanplanState& state) -> std::unique_ptr<CPageLogic> {
        return std::make_unique<CFtpPageInSheet>(state, IDD_FTP_PAGE);
    });
}
