// The list pages' windows in the sheet.

#include "AliasPageLogic.h"
#include "CListPage.h"
#include "InPlacePageLogic.h"
#include "ListAndRulePageIds.h"
#include "PageCatalogue.h"
#include "RealmsPageLogic.h"
#include "SessionIdPageLogic.h"
#include "TextListPageLogic.h"
#include "WxPageCatalogue.h"

#include <wx/textctrl.h>

namespace {

// The page's logic as its group registered it, the spec's lines, add and remove bound to it.
template <class Logic>
SListPageSpec SpecOf(CPageLogic& logic, int listId, std::vector<SListPageField> fields)
{
    // The cast is unchecked, so Logic has to be the very type that the page's logic was registered
    // with; any other type compiles and is undefined behaviour.
    Logic& page = static_cast<CInPlacePageLogic<Logic>&>(logic).Page();
    SListPageSpec spec;
    spec.fields = std::move(fields);
    spec.listId = listId;
    // The three closures capture a reference, which binds them to the logic object and not to this
    // function's local name. They stay valid after the return for as long as the logic lives, so
    // it must outlive the spec.
    spec.lines = [&page] { return page.Lines(); };
    spec.add = [&page] { return page.Add(); };
    spec.remove = [&page](int line) { return page.Remove(line); };
    return spec;
}

// Gives makers the typed page, so that they can take the addresses of its members for the fields.
// It has the same unchecked precondition on Logic as SpecOf.
template <class Logic>
Logic& PageOf(CPageLogic& logic)
{
    return static_cast<CInPlacePageLogic<Logic>&>(logic).Page();
}

void RegisterTextList(CWxPageCatalogue& catalogue, int dialogId, const char* label, int fieldId, int listId)
{
    // The maker copies the label pointer and not the text, so label must outlive the catalogue;
    // the string literals passed below do.
    catalogue.Register(dialogId, [=](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) -> CScanplanWxPage* {
        auto& page = PageOf<CTextListPageLogic>(logic);
        return new CListPage(parent, logic, host, SpecOf<CTextListPageLogic>(logic, listId, {{label, fieldId, &page.m_sEntry}}));
    });
}

}  // namespace

void RegisterWxListPages(CWxPageCatalogue& catalogue)
{
    RegisterTextList(catalogue, IDD_EXCLUDE_PAGE, "E&xclude:", IDC_EXCLUDE_FIELD, IDC_EXCLUDE_LIST);
    RegisterTextList(catalogue, IDD_EXTENSIONS_PAGE, "E&xtension to add:", IDC_EXTENSION_FIELD, IDC_EXTENSION_LIST);
    RegisterTextList(catalogue, IDD_SERVERS_PAGE, "&Server to add:", IDC_SERVER_FIELD, IDC_SERVER_LIST);
    catalogue.Register(IDD_ALIAS_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) -> CScanplanWxPage* {
        auto& page = PageOf<CAliasPageLogic>(logic);
        // Each field pairs a label and a control id with the address of the logic's member, so the
        // logic must stay in place while the spec is used.
        SListPageSpec spec = SpecOf<CAliasPageLogic>(logic, IDC_ALIAS_LIST,
                                                     {{"&Enter actual location:", IDC_ALIAS_REFERENCE, &page.m_sReference},
                                                      {"E&nter Alias:", IDC_ALIAS_ALIAS, &page.m_sAlias}});
        // Of the list pages here, this is the one with a browse button, so its title and id are
        // added to the finished spec before it is moved into the page.
        spec.browseTitle = CAliasPageLogic::kBrowseTitle;
        spec.browseId = IDC_ALIAS_BROWSE;
        return new CListPage(parent, logic, host, std::move(spec));
    });
    catalogue.Register(IDD_SESSION_ID_PAGE,
                       [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) -> CScanplanWxPage* {
                           auto& page = PageOf<CSessionIdPageLogic>(logic);
                           // The 0 fills the position in which the Realms page passes its text
                           // style, so that the value after it can be given.
                           return new CListPage(parent, logic, host,
                                                SpecOf<CSessionIdPageLogic>(
                                                    logic, IDC_SESSION_LIST,
                                                    {{"&Name:", IDC_NAME_FIELD, &page.m_sName},
                                                     {"&Delimiter:", IDC_SESSION_DELIMITER, &page.m_sDelimiter, 0, 40},
                                                     {"Appl&y to:", IDC_SESSION_SCOPE, &page.m_sScope}}));
                       });
    catalogue.Register(IDD_REALMS_PAGE, [](wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) -> CScanplanWxPage* {
        auto& page = PageOf<CRealmsPageLogic>(logic);
        // wxTE_PASSWORD hides the text on screen, while the control's value still reads back as it
        // was entered.
        return new CListPage(parent, logic, host,
                             SpecOf<CRealmsPageLogic>(logic, IDC_REALM_LIST,
                                                      {{"Realm &name:", IDC_NAME_FIELD, &page.m_sRealmName},
                                                       {"&User name:", IDC_REALM_USER, &page.m_sUserName},
                                                       {"Pass&word:", IDC_PASSWORD_FIELD, &page.m_sPassword, wxTE_PASSWORD}}));
    });
}
