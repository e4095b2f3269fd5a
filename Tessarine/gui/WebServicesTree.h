#pragma once

// The Web Services View of the workspace bar: the web services the engine knows for the
// site, under each its methods (the HTTP GET ones) and under each method its web-service
// page rules. It fills itself when it comes forward after a reset; the descriptions are
// fetched on a thread of their own while the tree says it is reading them. Selecting a
// method or a rule makes it the document's current one and brings the Web Methods view
// forward; a selected rule is tested at once. The records live in its WebServiceCatalog,
// which also keeps the scan parameters' page-rule text in step.

#include "TessarinePch.h"

#include "ContentViews.h"
#include "WebServiceCatalog.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

class CMainFrame;
class CTSLDoc;

class WebServicesTree : public wxTreeCtrl, public IActivatableView {
public:
    // Image indexes of the item kinds.
    enum Image : int { kImageService = 1, kImageServiceSelected = 2, kImageMethod = 3, kImageRule = 7 };

    WebServicesTree(wxWindow* parent, wxWindowID id);
    ~WebServicesTree() override;

    void SetFrame(CMainFrame* frame) { m_frame = frame; }
    // Frees every record, clears the document's current method and rule, deletes the items
    // and fills again when next shown.
    void DeleteAllItems() override;
    // Reads the engine's list and every description (off the UI thread), then the items.
    void FillTree();
    bool IsFilling() const { return m_fetch.joinable() || m_bFetching; }

    wxTreeItemId FindServiceItem(const WebService* service);
    wxTreeItemId FindMethodItem(const WsdlMessage* method);
    // The rule's item, looked up under the method that holds the rule.
    wxTreeItemId FindRuleItem(const CWebServiceAssertion* rule);
    wxTreeItemId AddRuleItem(WsdlMessage* method, CWebServiceAssertion* rule);
    // Removes the rule's item and deletes the rule (the document's current rule is cleared).
    void RemoveRule(const CWebServiceAssertion* rule);
    // The document's page-rule text written anew from the tree's rules.
    void StoreRules();

    WebServiceCatalog& Catalog() { return m_catalog; }

    void OnActivateView(bool activate) override;
    void OnDocumentUpdate(int) override {}

private:
    struct FetchedService {
        std::string name;
        std::string description;
    };
    CTSLDoc* Document() const;
    void OnFetched(unsigned generation, std::vector<FetchedService> services);
    void InsertItems();
    void OnSelChanged(wxTreeEvent& event);
    void JoinFetch();

    CMainFrame* m_frame = nullptr;
    WebServiceCatalog m_catalog;
    wxImageList m_images;
    bool m_bReload = true;
    bool m_bFetching = false;
    unsigned m_nGeneration = 0;
    std::thread m_fetch;
};
