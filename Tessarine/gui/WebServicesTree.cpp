/*
 * Shows the site's web services as a tree of services, methods and page rules and makes the
 * selected one current in the document. FillTree starts a worker thread that fetches the service
 * descriptions; the results return to the window's thread through CallAfter, where OnFetched fills
 * the catalog and InsertItems the tree. The items hold plain pointers to catalog records, so items
 * have to be removed before their records. A generation number tells a wanted fetch from an
 * abandoned one, and an item's picture tells which type its record has.
 */
#include "WebServicesTree.h"

#include "CMainFrame.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"
#include "DesktopStrings.h"
#include "MethodsView.h"
#include "TSLDoc.h"
#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"

#include <wx/artprov.h>

namespace {

constexpr const char* kNoServices = "No web services found";
constexpr const char* kReading = "Reading the web services...";

// What an item stands for.
class ItemData : public wxTreeItemData {
public:
    // The tree frees this object with its item, but the record belongs to the catalog and is not
    // freed here.
    explicit ItemData(void* record) : m_record(record) {}
    void* m_record;
};

// Gives null for an invalid item and for one without data, such as the notices. The type is lost
// in the void pointer, so the caller has to know from the item's level or picture what to cast to.
void* RecordOf(const wxTreeCtrl& tree, const wxTreeItemId& item)
{
    auto* data = item.IsOk() ? static_cast<ItemData*>(tree.GetItemData(item)) : nullptr;
    return data ? data->m_record : nullptr;
}

void ShowNotice(const std::string& text)
{
    platform::framework::ShowMessageBox(text, kProductName, platform::framework::MB_OK);
}

}  // namespace

WebServicesTree::WebServicesTree(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE),
      m_catalog(ShowNotice),
      m_images(16, 16, true, 8)
{
    // Eight pictures; the items use 1 and 2 (service), 3 (method) and 7 (page rule).
    const wxArtID pictures[8] = {wxART_NORMAL_FILE, wxART_FOLDER,     wxART_FOLDER_OPEN, wxART_EXECUTABLE_FILE,
                                 wxART_NORMAL_FILE, wxART_NORMAL_FILE, wxART_NORMAL_FILE, wxART_TICK_MARK};
    for (const wxArtID& picture : pictures)
        m_images.Add(wxArtProvider::GetBitmap(picture, wxART_OTHER, wxSize(16, 16)));
    SetImageList(&m_images);
    AddRoot("Web Services");
    Bind(wxEVT_TREE_SEL_CHANGED, &WebServicesTree::OnSelChanged, this);
}

WebServicesTree::~WebServicesTree()
{
    // The worker uses this object, and destroying a std::thread that is still joinable ends the
    // program.
    JoinFetch();
    // SetImageList does not pass ownership. m_images is destroyed before the base class, so the
    // control has to let go of it first.
    SetImageList(nullptr);
}

CTSLDoc* WebServicesTree::Document() const
{
    return m_frame ? m_frame->GetActiveSiteDocument() : nullptr;
}

void WebServicesTree::JoinFetch()
{
    // Raising the number makes OnFetched drop a result that is already queued. It does not stop
    // the worker: the join waits until the remaining services have been asked for.
    ++m_nGeneration;  // a fetch still under way is no longer wanted
    if (m_fetch.joinable())
        m_fetch.join();
    m_bFetching = false;
}

// Empties the tree but keeps the hidden root, to which new items are attached. The document's
// current method and rule are cleared first and the items removed next, since both point into the
// catalog that is cleared last.
void WebServicesTree::DeleteAllItems()
{
    JoinFetch();
    m_bReload = true;
    if (CTSLDoc* doc = Document()) {
        doc->SetCurrentWebMethod(nullptr);
        doc->SetCurrentWebRule(nullptr);
    }
    wxTreeCtrl::DeleteChildren(GetRootItem());
    m_catalog.Clear();
}

// The tree is filled when the view is shown, not when it is emptied, so the services are not
// queried for a view nobody looks at.
void WebServicesTree::OnActivateView(bool activate)
{
    if (activate && m_bReload) {
        m_bReload = false;
        FillTree();
    }
}

void WebServicesTree::FillTree()
{
    DeleteAllItems();
    // DeleteAllItems has just asked for a reload; this call is that reload, so the next activation
    // must not start another.
    m_bReload = false;
    CTSLDoc* doc = Document();
    std::string list = doc ? doc->GetWebServices() : std::string();
    // The list the document already has is preferred, and the services are enumerated only when it
    // is empty.
    if (list.empty() && doc)
        list = doc->EnumWebServices();
    const std::vector<std::string> names = WebServiceCatalog::SplitServiceList(list);
    if (list.empty() || !doc) {
        const wxTreeItemId item = AppendItem(GetRootItem(), kNoServices, kImageService, kImageServiceSelected);
        SetItemBold(item);
        return;
    }
    // The descriptions come from the engine over HTTP: the window stays responsive meanwhile.
    AppendItem(GetRootItem(), kReading);
    m_bFetching = true;
    // Taken after DeleteAllItems has raised the number, so it marks this fetch as the current one.
    const unsigned generation = m_nGeneration;
    // The worker gets its own copies of the names and the querier and leaves the controls alone;
    // its result goes back through CallAfter.
    m_fetch = std::thread([this, query = doc->WebServiceQuerier(), names, generation] {
        std::vector<FetchedService> fetched;
        for (const std::string& name : names) {
            FetchedService service {name, {}};
            std::string reason;
            // A failure is logged and the service is still passed on, so one unreachable
            // description does not lose the others.
            if (FAILED(query(name + "?wsdl", service.description, reason)))
                RuntimeError("WebServicesTree: the description of %s: %s", name.c_str(), reason.c_str());
            fetched.push_back(std::move(service));
        }
        CallAfter([this, generation, fetched = std::move(fetched)]() mutable { OnFetched(generation, std::move(fetched)); });
    });
}

void WebServicesTree::OnFetched(unsigned generation, std::vector<FetchedService> services)
{
    // If a fetch began as generation 4 and the tree was emptied since, the number is 5 and the
    // late result is ignored.
    if (generation != m_nGeneration)
        return;
    // Queuing this call was the worker's last step, so the join hardly waits.
    if (m_fetch.joinable())
        m_fetch.join();
    m_bFetching = false;
    wxTreeCtrl::DeleteChildren(GetRootItem());
    for (FetchedService& fetched : services) {
        WebService& service = m_catalog.AddService(fetched.name);
        m_catalog.LoadServiceDescription(service, fetched.description);
    }
    // The rules are placed after the descriptions have supplied the messages that hold them, and
    // before InsertItems, which reads them from the messages.
    if (CTSLDoc* doc = Document())
        m_catalog.PlaceRules(doc->GetScanParameters().DotNetWebServices);
    InsertItems();
}

void WebServicesTree::InsertItems()
{
    for (const auto& service : m_catalog.Services()) {
        const wxTreeItemId serviceItem = AppendItem(GetRootItem(), wxString::FromUTF8(service->m_sName), kImageService,
                                                    kImageServiceSelected, new ItemData(service.get()));
        for (const auto& message : service->m_messages) {
            // Other messages of the service, such as outputs, stay in the catalog without an item,
            // so FindMethodItem finds nothing for them.
            if (!IsMethodMessage(message->m_sName))
                continue;
            const wxTreeItemId methodItem = AppendItem(serviceItem, wxString::FromUTF8(MethodNameOf(message->m_sName)),
                                                       kImageMethod, kImageMethod, new ItemData(message.get()));
            for (const auto& rule : message->m_rules.rules())
                AppendItem(methodItem, wxString::FromUTF8(rule->m_sName), kImageRule, kImageRule,
                           new ItemData(rule.get()));
        }
    }
}

wxTreeItemId WebServicesTree::FindServiceItem(const WebService* service)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(GetRootItem(), cookie); item.IsOk(); item = GetNextChild(GetRootItem(), cookie)) {
        // The null test matters because a notice item has a null record and would otherwise match.
        // A found service is expanded as a side effect.
        if (service && RecordOf(*this, item) == service) {
            Expand(item);
            return item;
        }
    }
    return {};
}

wxTreeItemId WebServicesTree::FindMethodItem(const WsdlMessage* method)
{
    // Searches just the method's own service, and a successful search leaves both the service and
    // the method expanded.
    const wxTreeItemId serviceItem = method ? FindServiceItem(method->m_pService) : wxTreeItemId();
    if (!serviceItem.IsOk())
        return {};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(serviceItem, cookie); item.IsOk(); item = GetNextChild(serviceItem, cookie)) {
        if (RecordOf(*this, item) == method) {
            Expand(item);
            return item;
        }
    }
    return {};
}

// Looks for the holder in the catalog first and then for the item below that method. A rule that
// is not in a message's m_rules is therefore not found, even if it has an item.
wxTreeItemId WebServicesTree::FindRuleItem(const CWebServiceAssertion* rule)
{
    // The method that holds the rule, whatever the case of its message's name.
    for (const auto& service : m_catalog.Services()) {
        for (const auto& message : service->m_messages) {
            const auto& rules = message->m_rules.rules();
            if (std::none_of(rules.begin(), rules.end(), [rule](const auto& held) { return held.get() == rule; }))
                continue;
            const wxTreeItemId methodItem = FindMethodItem(message.get());
            if (!methodItem.IsOk())
                return {};
            wxTreeItemIdValue cookie;
            for (wxTreeItemId item = GetFirstChild(methodItem, cookie); item.IsOk();
                 item = GetNextChild(methodItem, cookie))
                if (RecordOf(*this, item) == rule)
                    return item;
            return {};
        }
    }
    return {};
}

// Adds the item alone; the rule has to be put into the method's m_rules separately, or RemoveRule
// will not find it later.
wxTreeItemId WebServicesTree::AddRuleItem(WsdlMessage* method, CWebServiceAssertion* rule)
{
    const wxTreeItemId methodItem = FindMethodItem(method);
    if (!methodItem.IsOk() || !rule)
        return {};
    const wxTreeItemId item =
        AppendItem(methodItem, wxString::FromUTF8(rule->m_sName), kImageRule, kImageRule, new ItemData(rule));
    Expand(methodItem);
    return item;
}

void WebServicesTree::RemoveRule(const CWebServiceAssertion* rule)
{
    const wxTreeItemId item = FindRuleItem(rule);
    if (!item.IsOk())
        return;
    // The parent item gives the method that owns the rule, so it is read before the item is
    // deleted.
    if (auto* method = static_cast<WsdlMessage*>(RecordOf(*this, GetItemParent(item)))) {
        if (CTSLDoc* doc = Document())
            doc->SetCurrentWebRule(nullptr);
        // The item goes first: its selection moves while the rule still exists.
        Delete(item);
        // The rule ends here, so the caller's pointer must not be used afterwards.
        method->m_rules.PtrVector_EraseDelete(rule);
        return;
    }
    Delete(item);
}

// Adding and removing rules above does not update the document's stored rules; this call hands the
// catalog's present rules over to it.
void WebServicesTree::StoreRules()
{
    if (CTSLDoc* doc = Document())
        doc->SetWebServiceRules(m_catalog.StoreRules());
}

void WebServicesTree::OnSelChanged(wxTreeEvent& event)
{
    CTSLDoc* doc = Document();
    const wxTreeItemId item = event.GetItem();
    if (!doc || !item.IsOk() || !m_frame)
        return;
    // The picture serves as the type tag for the casts below, so an item's picture and record type
    // have to be changed together. Selecting a service or a notice leaves the current method and
    // rule as they were.
    const int image = GetItemImage(item);
    if (image == kImageMethod) {
        doc->SetCurrentWebMethod(static_cast<WsdlMessage*>(RecordOf(*this, item)));
        // Clearing the rule before the update lets the views show the method itself, not a rule
        // selected earlier.
        doc->SetCurrentWebRule(nullptr);
        m_frame->UpdateAllViews(1);
    } else if (image == kImageRule) {
        doc->SetCurrentWebRule(static_cast<CWebServiceAssertion*>(RecordOf(*this, item)));
        if (auto* method = static_cast<WsdlMessage*>(RecordOf(*this, GetItemParent(item)))) {
            // The rule's method is set as well before the views update, so they see a matching
            // pair. The test runs last, when the Web Methods view is in front and has been updated
            // for the new rule.
            doc->SetCurrentWebMethod(method);
            m_frame->ShowInBrowser(kViewWebMethods);
            m_frame->UpdateAllViews(1);
            if (auto* view = dynamic_cast<MethodsView*>(m_frame->GetView(kViewWebMethods)))
                view->TestMethod();
        }
    }
}
