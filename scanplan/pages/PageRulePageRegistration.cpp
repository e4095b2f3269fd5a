// The "Vettics" page's logic in the sheet.

#include "InPlacePageLogic.h"
#include "PageCatalogue.h"

void RegisterPageRulePage(CPageCatalogue& catalogue)
{
    catalogue.Register(IDD_VETTICS_PAGE, [](CScanplanState& state) -> std::unique_ptr<CPageLogic> {
        return std::make_unique<CVetticPageInSheet>(state, IDD_VETTICS_PAGE);
    });
}
