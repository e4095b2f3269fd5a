/*
 * Registers makers for the URL and Settings windows, each of which receives its logic as the
 * concrete type it works on.
 */
#include "CSettingsPage.h"
#include "CURLPage.h"
#include "PageCatalogue.h"
#include "WxPageCatalogue.h"

void RegisterWxUrlAndSettingsPages(CWxPageCatalogue& catalogue)
{
    catalogue.Register(IDD_URL_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) {
        // A logic of the wrong type throws std::bad_cast here.
        return new CURLPage(parent, dynamic_cast<CUrlPageLogic&>(logic), host);
    });
    catalogue.Register(IDD_SETTINGS_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) {
        return new CSettingsPage(parent, dynamic_cast<CSettingsPageLogic&>(logic), host);
    });
}
