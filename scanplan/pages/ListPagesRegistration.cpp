// The list pages' logic in the sheet: "Exclude", "Extensions", "Servers", "Aliases",
// "Session IDs" and "Realms".

#include "AliasPageLogic.h"
#include "InPlacePageLogic.h"
#include "PageCatalogue.h"
#include "RealmsPageLogic.h"
#include "SessionIdPageLogic.h"
#include "TextListPageLogic.h"

namespace {

template <class Logic, class Make>
void RegisterInPlace(CPageCatalogue& catalogue, int dialogId, Make make)
{
    catalogue.Register(dialogId, [dialogId, make](CScanplanState& state) -> std::unique_ptr<CPageLogic> {
        return std::make_unique<CInPlacePageLogic<Logic>>(state, dialogId, make(state.record));
    });
}

}  // namespace

void RegisterListPages(CPageCatalogue& catalogue)
{
    RegisterInPlace<CTextListPageLogic>(catalogue, IDD_EXCLUDE_PAGE, CTextListPageLogic::ForExclude);
    RegisterInPlace<CTextListPageLogic>(catalogue, IDD_EXTENSIONS_PAGE, CTextListPageLogic::ForExtensions);
    RegisterInPlace<CTextListPageLogic>(catalogue, IDD_SERVERS_PAGE, CTextListPageLogic::ForServers);
    RegisterInPlace<CAliasPageLogic>(catalogue, IDD_ALIAS_PAGE, [](TStartupParameters& r) { return CAliasPageLogic(r); });
    RegisterInPlace<CSessionIdPageLogic>(catalogue, IDD_SESSION_ID_PAGE,
                                         [](TStartupParameters& r) { return CSessionIdPageLogic(r); });
    RegisterInPlace<CRealmsPageLogic>(catalogue, IDD_REALMS_PAGE, [](TStartupParameters& r) { return CRealmsPageLogic(r); });
}
