/*
 * Lets the user browse a page with active content and records the navigations it starts instead of
 * following them. A list of recorded entries sits above a web browser in a splitter. A script put
 * into the page reports clicks, links and forms, and the navigation handler catches what page
 * scripts start after a click; both routes end in Record, which hands the entry to the document
 * and updates the views. The splitter answers update hints, or marks its panes stale while its tab
 * is hidden and refreshes them on activation.
 */
#include "CQuintorView.h"

#include "CMainFrame.h"
#include "DesktopIds.h"
#include "TSLDoc.h"
#include "VarloRunTime.h"

#include <wx/artprov.h>

#include <strings.h>

namespace {

// The same value as the hint 6 that CQuintorSplitter::OnDocumentUpdate tests for; the two must
// stay equal, or the list would not show new entries.
constexpr int kQuintorHint = 6;
// A navigation this long after a click of the page is no longer taken as the click's.
constexpr auto kClickNavigationLimit = std::chrono::seconds(10);

// The address without its fragment.
std::string WithoutFragment(const std::string& url)
{
    // Without a '#', find gives npos and substr returns the whole address.
    return url.substr(0, url.find('#'));
}

// Only web, FTP and file addresses are recorded; the browser follows any other (about:,
// data:, blob: ...).
bool IsRecordableAddress(const std::string& url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = url.substr(0, colon);
    for (const char* known : {"http", "https", "ftp", "file"})
        if (strcasecmp(scheme.c_str(), known) == 0)
            return true;
    return false;
}

// The report's lines: kind, URL, data.
std::vector<std::string> ReportLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (lines.size() < 2) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(std::min(start, text.size())));
    lines.resize(3);
    return lines;
}

}  // namespace

// The entry list.

CQuintorListView::CQuintorListView(wxWindow* parent, CMainFrame& frame)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_NO_SORT_HEADER),
      m_frame(frame)
{
    AppendColumn("Quintor entries for:");
    SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    // An empty list gets no menu. With entries but no selection the menu opens with its command
    // disabled.
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        if (GetItemCount() == 0)
            return;
        wxMenu menu;
        menu.Append(ID_QUINTOR_REMOVE, "&Remove Entries", "Remove the selected entries of the page");
        menu.Enable(ID_QUINTOR_REMOVE, GetSelectedItemCount() > 0);
        PopupMenu(&menu);
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { RemoveSelected(); }, ID_QUINTOR_REMOVE);
}

CTSLDoc* CQuintorListView::Doc() const
{
    return m_frame.GetActiveSiteDocument();
}

// Rebuilds the list from nothing, columns included, because the heading names the page and the
// Method column is there only when there are rows.
void CQuintorListView::Fill()
{
    DeleteAllItems();
    DeleteAllColumns();
    CTSLDoc* doc = Doc();
    const std::string heading = doc ? doc->QuintorListHeading() : std::string();
    AppendColumn(heading.empty() ? wxString("Quintor entries for:") : wxString::FromUTF8(heading));
    SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    // With no document or no heading, the list is left with the plain default heading.
    if (!doc || heading.empty())
        return;
    const auto rows = doc->QuintorListRows();
    if (rows.empty())
        return;
    AppendColumn("Method");
    for (const auto& [url, method] : rows) {
        const long row = InsertItem(GetItemCount(), wxString::FromUTF8(url));
        SetItem(row, 1, wxString::FromUTF8(method));
    }
    // Wide enough for the heading and for every entry.
    for (int column : {0, 1}) {
        // Each column is measured twice, since one automatic width looks at the heading and the
        // other at the entries; the larger one is kept. A heading of 120 pixels over entries of 80
        // gives 120, and over entries of 300 gives 300.
        SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int heading = GetColumnWidth(column);
        SetColumnWidth(column, wxLIST_AUTOSIZE);
        if (GetColumnWidth(column) < heading)
            SetColumnWidth(column, heading);
    }
}

std::vector<std::string> CQuintorListView::SelectedUrls() const
{
    std::vector<std::string> urls;
    // Starting from -1 finds the first selected row, and each later call goes on after the row
    // found before; -1 coming back ends the loop.
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        urls.push_back(GetItemText(row, 0).utf8_string());
    return urls;
}

// Hands the document the URLs of the selected rows, not their positions, and then refills the list
// from what the document holds.
void CQuintorListView::RemoveSelected()
{
    if (CTSLDoc* doc = Doc()) {
        doc->RemoveSelectedQuintorEntries(SelectedUrls());
        Fill();
    }
}

// The browser.

const char* CQuintorHtmlView::MessageHandlerName()
{
    return "varloActiveContent";
}

std::string CQuintorHtmlView::UserScript()
{
    // Injected into every frame at its start; only the main frame's copy acts. Clicks are
    // reported first (capture) and their end a moment later, so that a navigation a script
    // of the page starts for the click is caught. Links and forms the page did not handle
    // itself are reported with their address and not followed.
    return std::string(R"JS((function () {
  if (window.top !== window || !window.webkit || !window.webkit.messageHandlers) return;
  var handler = window.webkit.messageHandlers[')JS") +
           MessageHandlerName() + R"JS('];
  if (!handler) return;
  function report(kind, url, data) { handler.postMessage(kind + '\n' + (url || '') + '\n' + (data || '')); }
  function withoutHash(url) { var u = new URL(url, location.href); u.hash = ''; return u.href; }
  function sameDocument(url) {
    try { return withoutHash(url) === withoutHash(location.href); } catch (e) { return false; }
  }
  function encoded(form, submitter) {
    var data;
    try { data = submitter ? new FormData(form, submitter) : new FormData(form); } catch (e) { data = new FormData(form); }
    var params = new URLSearchParams();
    data.forEach(function (value, name) { params.append(name, typeof value === 'string' ? value : value.name); });
    return params.toString();
  }
  function submitted(form, submitter) {
    var method = ((submitter && submitter.getAttribute('formmethod')) || form.getAttribute('method') || 'get').toLowerCase();
    var action = submitter && submitter.hasAttribute('formaction') ? submitter.formAction : form.action;
    var data = encoded(form, submitter);
    if (method === 'post') {
      report('post', action, data);
    } else if (method !== 'dialog') {
      var url = new URL(action, location.href);
      url.search = data;
      url.hash = '';
      report('get', url.href);
    }
  }
  window.addEventListener('click', function () {
    report('click');
    setTimeout(function () { report('done'); }, 250);
  }, true);
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || !e.target || !e.target.closest) return;
    var link = e.target.closest('a[href], area[href]');
    if (!link) return;
    var target = (link.getAttribute('target') || '').toLowerCase();
    if (target && target !== '_self' && target !== '_top' && target !== '_parent') return;
    var url = link.href;
    if (!/^(https?|ftp|file):/i.test(url) || sameDocument(url)) return;
    e.preventDefault();
    report('get', url);
  }, false);
  window.addEventListener('submit', function (e) {
    if (e.defaultPrevented) return;
    e.preventDefault();
    submitted(e.target, e.submitter);
  }, false);
  HTMLFormElement.prototype.submit = function () { submitted(this, null); };
})();
)JS";
}

CQuintorHtmlView::CQuintorHtmlView(wxWindow* parent, CMainFrame& frame) : wxPanel(parent, wxID_ANY), m_frame(frame)
{
    m_tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    const wxSize size(16, 16);
    const auto tool = [&](int id, const char* label, const wxArtID& art, const char* help) {
        m_tools->AddTool(id, label, wxArtProvider::GetBitmap(art, wxART_TOOLBAR, size), help);
    };
    tool(ID_QUINTOR_PREVIOUS, "Previous", wxART_GO_BACK, "The previous page with active content");
    tool(ID_QUINTOR_NEXT, "Next", wxART_GO_FORWARD, "The next page with active content");
    tool(ID_QUINTOR_STOP, "Stop", wxART_CROSS_MARK, "Stop loading the page");
    tool(ID_QUINTOR_REFRESH, "Refresh", wxART_REDO, "Load the page again");
    tool(ID_QUINTOR_PROCESS, "Process", wxART_EXECUTABLE_FILE, "Have the scanner follow the recorded entries");
    m_tools->Realize();
    m_browser = wxWebView::New(this, wxID_ANY, wxWebViewDefaultURLStr);
    // The handler is registered before the script, which gives up when it does not find the
    // handler. If either step fails, the view still works as a browser and the failure is
    // reported.
    if (!m_browser->AddScriptMessageHandler(MessageHandlerName()) || !m_browser->AddUserScript(UserScript()))
        RuntimeError("CQuintorHtmlView: the browser takes no user script; navigations are not caught.\n");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tools, 0, wxEXPAND);
    sizer->Add(m_browser, 1, wxEXPAND);
    SetSizer(sizer);
    // Each tool gets a command handler and an update handler, so the enabled states follow the
    // document and the browser without explicit calls.
    for (int id : {ID_QUINTOR_STOP, ID_QUINTOR_REFRESH, ID_QUINTOR_NEXT, ID_QUINTOR_PREVIOUS, ID_QUINTOR_PROCESS}) {
        Bind(wxEVT_TOOL, &CQuintorHtmlView::OnTool, this, id);
        Bind(wxEVT_UPDATE_UI, &CQuintorHtmlView::OnUpdateTool, this, id);
    }
    m_browser->Bind(wxEVT_WEBVIEW_NAVIGATING, &CQuintorHtmlView::OnNavigating, this);
    // A finished navigation is what enables the Refresh tool in OnUpdateTool.
    m_browser->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& event) {
        m_bNavigationComplete = true;
        event.Skip();
    });
    m_browser->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CQuintorHtmlView::OnScriptMessage, this);
    m_browser->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CQuintorHtmlView::OnNewWindow, this);
}

CTSLDoc* CQuintorHtmlView::Doc() const
{
    return m_frame.GetActiveSiteDocument();
}

// Disarms the view before loading, so that OnNavigating lets this load through instead of taking
// it for a navigation of the page. A click still pending from the page before is dropped as well.
void CQuintorHtmlView::ShowPage()
{
    CTSLDoc* doc = Doc();
    if (!doc)
        return;
    m_bArmed = false;
    m_bClickPending = false;
    m_lastAddress = doc->QuintorPageAddress();
    if (m_lastAddress.empty())
        return;
    const bool local = m_lastAddress.front() == '/';
    m_browser->LoadURL(wxString::FromUTF8(local ? "file://" + m_lastAddress : m_lastAddress));
}

// Decides whether the browser may follow an address. The first navigation after ShowPage passes
// and arms the view; later ones are stopped and recorded only when they leave the page, have a
// recordable address and follow a recent click.
void CQuintorHtmlView::OnNavigating(wxWebViewEvent& event)
{
    const std::string url = event.GetURL().utf8_string();
    if (url.empty())
        return;
    if (!m_bArmed) {
        // The page the document showed: it loads, and the view catches what follows.
        m_bArmed = true;
        // Keeps Refresh disabled until the browser reports that this page has arrived.
        m_bNavigationComplete = false;
        return;
    }
    // Jumps within the page, addresses that are not recorded, and navigations no click of
    // the main frame started (the loads of the page's frames) run as usual.
    if (WithoutFragment(url) == WithoutFragment(m_browser->GetCurrentURL().utf8_string()) ||
        !IsRecordableAddress(url))
        return;
    // The "done" report normally ends the wait for a click; the time limit covers a click whose
    // "done" never comes.
    if (!m_bClickPending || std::chrono::steady_clock::now() - m_clickTime > kClickNavigationLimit)
        return;
    // One click accounts for one caught navigation; the next one needs a new click.
    m_bClickPending = false;
    event.Veto();
    // Recording waits until this handler has returned, because the document may open a dialog. The
    // address is captured by value, as the event is gone by then.
    CallAfter([this, url] { Record(url, "get", {}); });
}

// Handles the script's reports: "click" and "done" open and close the time in which OnNavigating
// may catch something, while "get" and "post" carry an address to record. Those two are ignored
// until the view is armed, and their address must pass the same scheme test as in OnNavigating.
void CQuintorHtmlView::OnScriptMessage(wxWebViewEvent& event)
{
    // The view registers one handler only (the toolkit does not always name it).
    const std::vector<std::string> report = ReportLines(event.GetString().utf8_string());
    const std::string& kind = report[0];
    if (kind == "click") {
        m_bClickPending = true;
        m_clickTime = std::chrono::steady_clock::now();
    } else if (kind == "done") {
        m_bClickPending = false;
    } else if ((kind == "get" || kind == "post") && m_bArmed && IsRecordableAddress(report[1])) {
        // Recorded once the browser's notice has returned: the document may ask the user.
        CallAfter([this, report] { Record(report[1], report[0], report[2]); });
    }
}

// Both ways of catching a navigation end here. When the document does not take the entry, the
// views are not updated.
void CQuintorHtmlView::Record(const std::string& url, const std::string& method, const std::string& data)
{
    CTSLDoc* doc = Doc();
    if (!doc || !doc->AddActiveNavigation(url, method, data))
        return;
    // While the flag is set, OnDocumentUpdate leaves the browser alone; otherwise each recorded
    // entry would reload the page and lose what the user had done on it. The flag covers only
    // updates delivered during this call.
    m_bSending = true;
    m_frame.UpdateAllViews(kQuintorHint);
    m_bSending = false;
}

void CQuintorHtmlView::OnNewWindow(wxWebViewEvent& event)
{
    // The view opens no window: the request is only traced.
    const std::string url = event.GetURL().utf8_string();
    RuntimeTraceGeneral("OnNewWindow2 URL = %s\n", url.c_str());
    // Keeps the address, so the refused requests can be looked up afterwards.
    m_refusedWindows.push_back(url);
}

// Stop and Refresh act on the browser alone and work without a document; the other tools need one.
// Next and Previous move the document to another page, and the update that follows makes the
// splitter load it.
void CQuintorHtmlView::OnTool(wxCommandEvent& event)
{
    CTSLDoc* doc = Doc();
    switch (event.GetId()) {
    case ID_QUINTOR_STOP: m_browser->Stop(); break;
    case ID_QUINTOR_REFRESH: m_browser->Reload(); break;
    case ID_QUINTOR_NEXT:
        if (doc) {
            doc->NextPageWithActiveContent();
            m_frame.UpdateAllViews(kQuintorHint);
        }
        break;
    case ID_QUINTOR_PREVIOUS:
        if (doc) {
            doc->PreviousPageWithActiveContent();
            m_frame.UpdateAllViews(kQuintorHint);
        }
        break;
    case ID_QUINTOR_PROCESS:
        if (doc)
            doc->OnProcessQuintorEntries();
        break;
    default: break;
    }
}

void CQuintorHtmlView::OnUpdateTool(wxUpdateUIEvent& event)
{
    CTSLDoc* doc = Doc();
    // The state is a set of bits: 2 enables Previous, 4 Next and 8 Process. A state of 6 enables
    // both directions but not Process, and without a document the value 0 disables all three.
    const int state = doc ? doc->GetQuintorNavState() : 0;
    switch (event.GetId()) {
    case ID_QUINTOR_STOP: event.Enable(m_browser->IsBusy()); break;
    case ID_QUINTOR_REFRESH: event.Enable(m_bNavigationComplete); break;
    case ID_QUINTOR_NEXT: event.Enable((state & 4) != 0); break;
    case ID_QUINTOR_PREVIOUS: event.Enable((state & 2) != 0); break;
    case ID_QUINTOR_PROCESS: event.Enable((state & 8) != 0); break;
    default: break;
    }
}

// The tab.

CQuintorSplitter::CQuintorSplitter(wxWindow* parent, CMainFrame& frame)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE),
      m_frame(frame)
{
    m_list = new CQuintorListView(this, frame);
    m_html = new CQuintorHtmlView(this, frame);
    SetMinimumPaneSize(60);
    // The list takes the upper 160 pixels and the browser the rest; neither pane can be dragged
    // below 60.
    SplitHorizontally(m_list, m_html, 160);
}

// Reacts to the hints 6, 8 and 9 and ignores all others.
void CQuintorSplitter::OnDocumentUpdate(int hint)
{
    if (hint != 6 && hint != 8 && hint != 9)
        return;
    // While another tab is in front, nothing is loaded or filled; the panes are only marked, and
    // OnActivateView catches up later. Several updates in that time cost a single refresh.
    if (m_frame.GetCurrentViewIndex() != kViewQuintor) {
        m_list->SetStale(true);
        m_html->SetStale(true);
        return;
    }
    // The browser that recorded an entry keeps its page.
    if (!m_html->IsSending()) {
        m_html->ShowPage();
        m_html->SetStale(false);
    }
    // The list is refilled even when the browser is spared, since the entry just recorded has to
    // appear in it.
    m_list->Fill();
    m_list->SetStale(false);
}

// Refreshes only the panes marked stale, so coming back to an unchanged tab keeps the browser's
// page. Without a document the marks stay set for a later activation.
void CQuintorSplitter::OnActivateView(bool activate)
{
    if (!activate || !m_frame.GetActiveSiteDocument())
        return;
    if (m_list->IsStale()) {
        m_list->Fill();
        m_list->SetStale(false);
    }
    if (m_html->IsStale()) {
        m_html->ShowPage();
        m_html->SetStale(false);
    }
}
