/*
 * Registers a factory for each of the two pages, which builds the page from the state passed to
 * it.
 */
#include "PageCatalogue.h"
#include "SettingsPageLogic.h"
#include "UrlPageLogic.h"

void RegisterUrlAndSettingsPages(CPageCatalogue& catalogue)
{
    catalogue.Register(IDD_URL_PAGE, [](CScanplanState& state) { return std::make_unique<CUrlPageLogic>(state); });
    catalogue.Register(IDD_SETTINGS_PAGE,
                       [](CScanplanState& state) { return std::make_unique<CSettingsPageLogic>(state); });
}
