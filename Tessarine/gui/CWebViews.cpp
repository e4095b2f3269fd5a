/*
 * Shows web content inside the view container in two ways: XML dumps turned into HTML through a
 * style sheet, and live pages reached by a tool bar and an address box. A document update loads a
 * view at once if its tab is in front, and otherwise sets m_bStale, which OnActivateView checks
 * when the tab is next opened. An XML view loads in a round trip: Show passes the view to the
 * document as the receiver of a dump, and LoadXmlFile turns the dump into the page. The document
 * is fetched from the frame on each use, so no view keeps a pointer to a replaced one.
 */
#include "CWebViews.h"

#include "AddressBoxLayout.h"

#include "CMainFrame.h"
#include "DesktopIds.h"
#include "ProfileSection.h"
#include "ShellCommands.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "VarloRunTime.h"
#include "xml/XmlDocument.h"
#include "xml/XslStylesheet.h"

#include <wx/artprov.h>

#include <strings.h>

namespace {

wxWebView* MakeBrowser(wxWindow* parent)
{
    wxWebView* browser = wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr);
    return browser;
}

// The page of a transform that failed: the reason as text.
std::string TransformFailurePage(const std::string& what, const std::string& why)
{
    const wxString text = wxString::FromUTF8(what + ":\n" + why);
    return "<html><body><pre>" + text.utf8_string() + "</pre></body></html>";
}

}  // namespace

bool OpenAddressWithDesktop(const std::string& url)
{
    const std::size_t colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    bool allowed = false;
    for (const char* known : {"http", "https", "ftp", "file"})
        allowed = allowed || strcasecmp(scheme.c_str(), known) == 0;
    // A line break anywhere refuses the address, even one with an allowed scheme.
    if (!allowed || url.find_first_of("\r\n") != std::string::npos) {
        RuntimeTraceGeneral("Not opened with the desktop (not a web or file address): %s\n", url.c_str());
        return false;
    }
    return ShellOpenFile(url, {});
}

// The XML views.

CXMLView::CXMLView(wxWindow* parent, CMainFrame& frame, int tab) : wxPanel(parent, wxID_ANY), m_frame(frame), m_nTab(tab)
{
    m_browser = MakeBrowser(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_browser, 1, wxEXPAND);
    SetSizer(sizer);
}

CTSLDoc* CXMLView::Doc() const
{
    return m_frame.GetActiveSiteDocument();
}

void CXMLView::LoadXmlFile(const std::string& path)
{
    CTSLDoc* doc = Doc();
    const std::string styleSheet = doc ? StyleSheet(*doc) : std::string();
    platform::xml::XmlDocument data;
    platform::xml::XmlDocument sheetText(platform::xml::XmlPurpose::Stylesheet);
    platform::xml::XslStylesheet sheet;
    std::string errors;
    // The steps depend on each other, and the first that fails chooses the message. Each outcome
    // leaves a page in m_html, so a failure is shown in the view like any other page.
    if (!data.LoadFile(path)) {
        m_html = TransformFailurePage("The file " + path + " could not be read", data.LastError().reason);
    } else if (!sheetText.LoadFile(styleSheet) || !sheet.Compile(sheetText, errors)) {
        // If the sheet could not be loaded, Compile was skipped and errors is still empty, so the
        // reason comes from the sheet's own document.
        m_html = TransformFailurePage("The style sheet " + styleSheet + " could not be read",
                                      errors.empty() ? sheetText.LastError().reason : errors);
    } else if (!sheet.Transform(data, {}, m_html, errors)) {
        m_html = TransformFailurePage("The file " + path + " could not be shown", errors);
    }
    ++m_nLoads;
    // Relative addresses of the page (pictures) are the style sheet's neighbours.
    const wxString base = "file://" + wxString::FromUTF8(styleSheet.substr(0, styleSheet.rfind('/') + 1));
    m_browser->SetPage(wxString::FromUTF8(m_html), base);
}

void CXMLView::OnDocumentUpdate(int hint)
{
    CTSLDoc* doc = Doc();
    if (hint == IgnoredHint() || !doc)
        return;
    // A view in front whose data is not there yet also takes the else branch: it is marked stale,
    // so the load is postponed to an activation and not lost.
    if (m_frame.GetCurrentViewIndex() == m_nTab && CanShow(*doc)) {
        Show(*doc);
        m_bStale = false;
    } else {
        m_bStale = true;
    }
}

void CXMLView::OnActivateView(bool activate)
{
    CTSLDoc* doc = Doc();
    // The flag starts false, so activating a view that has missed no update loads nothing, and
    // switching between tabs does not run the transform again.
    if (activate && m_bStale && doc && CanShow(*doc)) {
        Show(*doc);
        m_bStale = false;
    }
}

CScanPropertiesView::CScanPropertiesView(wxWindow* parent, CMainFrame& frame)
    : CXMLView(parent, frame, kViewScanParameters)
{
}

void CScanPropertiesView::Show(CTSLDoc& doc)
{
    doc.ShowScanParameters(*this);
}

std::string CScanPropertiesView::StyleSheet(CTSLDoc& doc) const
{
    return doc.GetSettingsStyleSheet();
}

CSitepropertiesView::CSitepropertiesView(wxWindow* parent, CMainFrame& frame)
    : CXMLView(parent, frame, kViewSiteProperties)
{
}

void CSitepropertiesView::Show(CTSLDoc& doc)
{
    doc.ShowSiteProperties(*this);
}

bool CSitepropertiesView::CanShow(CTSLDoc& doc) const
{
    return doc.HasSiteMap();
}

std::string CSitepropertiesView::StyleSheet(CTSLDoc& doc) const
{
    return doc.GetPropertiesStyleSheet();
}

// The Browser View.

CWebView::CWebView(wxWindow* parent, CMainFrame& frame) : wxPanel(parent, wxID_ANY), m_frame(frame)
{
    m_tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    const wxSize size(16, 16);
    m_tools->AddTool(ID_WEB_BACK, "Back", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, size), "Back");
    m_tools->AddTool(ID_WEB_FORWARD, "Forward", wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR, size),
                     "Forward");
    m_tools->AddTool(ID_WEB_STOP, "Stop", wxArtProvider::GetBitmap(wxART_CROSS_MARK, wxART_TOOLBAR, size), "Stop");
    m_tools->AddTool(ID_WEB_REFRESH, "Refresh", wxArtProvider::GetBitmap(wxART_REDO, wxART_TOOLBAR, size), "Refresh");
    m_tools->AddTool(ID_WEB_HOME, "Home", wxArtProvider::GetBitmap(wxART_GO_HOME, wxART_TOOLBAR, size),
                     "The site's start page");
    m_tools->AddTool(ID_WEB_SEARCH, "Search", wxArtProvider::GetBitmap(wxART_FIND, wxART_TOOLBAR, size), "Search");
    m_tools->Realize();
    // The address box sits beside the buttons, placed by PlaceAddressBox at each size.
    m_address = new wxTextCtrl(this, 101, {}, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_browser = MakeBrowser(this);
    auto* toolRow = new wxBoxSizer(wxHORIZONTAL);
    toolRow->Add(m_tools, 0, wxALIGN_CENTER_VERTICAL);
    // The address box is in no sizer. This spacer, with no width and the box's height, keeps the
    // row tall enough for it.
    toolRow->Add(0, m_address->GetBestSize().y);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolRow, 0, wxEXPAND);
    sizer->Add(m_browser, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        // Layout must come first: it sets the bar's rectangle, from which PlaceAddressBox computes
        // the box's position.
        Layout();
        PlaceAddressBox();
    });
    // The loop relies on the six command ids being consecutive, 26262 to 26267, with Back the
    // lowest and Refresh the highest.
    for (int id = ID_WEB_BACK; id <= ID_WEB_REFRESH; ++id) {
        Bind(wxEVT_TOOL, &CWebView::OnTool, this, id);
        Bind(wxEVT_UPDATE_UI, &CWebView::OnUpdateTool, this, id);
    }
    m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Navigate(m_address->GetValue().utf8_string()); });
    m_browser->Bind(wxEVT_WEBVIEW_LOADED, &CWebView::OnLoaded, this);
}

CTSLDoc* CWebView::Doc() const
{
    return m_frame.GetActiveSiteDocument();
}

void CWebView::Navigate(const std::string& url)
{
    if (url.empty() || !Doc())
        return;
    // This records the address asked for. OnLoaded later changes only the box, so the two differ
    // after a redirect or a followed link.
    m_lastAddress = url;
    m_address->ChangeValue(wxString::FromUTF8(url));
    m_browser->LoadURL(wxString::FromUTF8(url));
}

void CWebView::OnDocumentUpdate(int hint)
{
    CTSLDoc* doc = Doc();
    // OnHome sends hint 1 and then navigates by itself; reacting here as well would load the page
    // twice.
    if (hint == 1 || !doc)
        return;
    if (m_frame.GetCurrentViewIndex() != kViewBrowser) {
        m_bStale = true;
        return;
    }
    // The selected page comes first, and the scan's start address stands in when none is selected.
    std::string url = doc->GetCurrentNodeUrl();
    if (url.empty())
        url = doc->GetScanParameters().start_URI;
    if (url.empty())
        return;
    if (ProfileSection::ForReading("Settings").GetInt("UseIntegratedBrowser", 1) != 0) {
        Navigate(url);
        m_bStale = false;
    } else {
        OpenAddressWithDesktop(url);
    }
}

void CWebView::OnActivateView(bool activate)
{
    CTSLDoc* doc = Doc();
    if (activate && m_bStale && doc) {
        const int status = doc->GetScanStatus();
        // In another status, or with no page selected, the flag stays set and the next activation
        // tries again. Unlike an update, this path does not fall back to the start address.
        if ((status == 3 || status == 7 || status == 11) && m_frame.GetCurrentViewIndex() == kViewBrowser) {
            const std::string url = doc->GetCurrentNodeUrl();
            if (!url.empty()) {
                Navigate(url);
                m_bStale = false;
            }
        }
        // Happens once, since FindById finds nothing afterwards. The box is placed again because
        // its position depends on the number of tools.
        if (m_tools->FindById(ID_WEB_SEARCH)) {
            m_tools->DeleteTool(ID_WEB_SEARCH);
            Layout();
            PlaceAddressBox();
        }
    }
}

void CWebView::PlaceAddressBox()
{
    const int tools = static_cast<int>(m_tools->GetToolsCount());
    if (tools == 0)
        return;
    // The buttons are alike: the bar's own width shared among them.
    const wxRect bar = m_tools->GetRect();
    const int buttonWidth = bar.width / tools;
    // With a bar at x 0 that is 180 wide and holds six tools, a button is 30 wide and the box may
    // start at 150, over the sixth. The leading colons select the free function, not this method.
    const AddressBoxSpan span = ::PlaceAddressBox(bar.x + 5 * buttonWidth, buttonWidth, GetClientSize().x);
    const int height = m_address->GetBestSize().y;
    // The box is centred on the bar: a bar 30 high and a box 24 high put it 3 below the bar's top.
    m_address->SetSize(span.left, bar.y + (bar.height - height) / 2, span.right - span.left, height);
}

void CWebView::OnHome()
{
    CTSLDoc* doc = Doc();
    if (!doc || !doc->GetStartPageUri())
        return;
    // The node is selected before the views are told, so that they find the start page as the
    // current one when they update.
    doc->SetCurrentNode(*doc->GetStartPageUri(), true);
    m_frame.UpdateAllViews(1);
    Navigate(doc->GetStartPageText());
}

void CWebView::OnTool(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_WEB_BACK: m_browser->GoBack(); break;
    case ID_WEB_FORWARD: m_browser->GoForward(); break;
    case ID_WEB_STOP: m_browser->Stop(); break;
    case ID_WEB_REFRESH: m_browser->Reload(); break;
    case ID_WEB_HOME: OnHome(); break;
    default: break;
    }
}

void CWebView::OnUpdateTool(wxUpdateUIEvent& event)
{
    switch (event.GetId()) {
    case ID_WEB_BACK: event.Enable(m_browser->CanGoBack()); break;
    case ID_WEB_FORWARD: event.Enable(m_browser->CanGoForward()); break;
    case ID_WEB_HOME: event.Enable(Doc() && Doc()->GetStartPageUri()); break;
    // Search stays disabled, in keeping with OnTool, which has no action for it.
    case ID_WEB_SEARCH: event.Enable(false); break;
    default: event.Enable(true); break;
    }
}

void CWebView::OnLoaded(wxWebViewEvent& event)
{
    // The empty page the view starts with may end loading after the first address began.
    const wxString url = m_browser->GetCurrentURL();
    if (url != wxWebViewDefaultURLStr)
        m_address->ChangeValue(url);
    event.Skip();
}
