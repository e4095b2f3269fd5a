#pragma once

// The Quintor View tab: the selected page's active-content entries in a list above, the page
// itself in a web view below. Once the page has loaded, the navigations the user starts in
// it are caught instead of followed: a user script in the page's main frame reports link
// clicks and form submissions (method, action and the data urlencoded) to the view, which
// records them with the document as entries of the page; a navigation a script of the page
// starts while handling a click (a script link) is vetoed and recorded too. Loads of the
// page's frames run as usual, and the page may open no new window.

#include "ContentViews.h"
#include "TessarinePch.h"

#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/webview.h>

#include <chrono>
#include <string>
#include <vector>

class CMainFrame;
class CTSLDoc;

// The browser's tool bar and the list's popup command (the toolkit takes ids up to 32767).
enum QuintorCommand : int {
    ID_QUINTOR_STOP = 32877,
    ID_QUINTOR_REFRESH = 32879,
    ID_QUINTOR_NEXT = 32908,
    ID_QUINTOR_PREVIOUS = 32909,
    ID_QUINTOR_PROCESS = 30167,
    ID_QUINTOR_REMOVE = 30169,
};

// The entry list: the selected page's entries (URL, method).
class CQuintorListView : public wxListCtrl {
public:
    CQuintorListView(wxWindow* parent, CMainFrame& frame);
    // Shows the document's heading and entries for the selected page.
    void Fill();
    bool IsStale() const { return m_bStale; }
    void SetStale(bool stale) { m_bStale = stale; }
    // The URLs of the selected rows, in row order.
    std::vector<std::string> SelectedUrls() const;
    // Removes the selected rows' entries from the document and shows the rest.
    void RemoveSelected();

private:
    CTSLDoc* Doc() const;
    void OnRightClick(wxListEvent& event);

    CMainFrame& m_frame;
    bool m_bStale = true;
};

// The browser of the selected page.
class CQuintorHtmlView : public wxPanel {
public:
    CQuintorHtmlView(wxWindow* parent, CMainFrame& frame);
    // Disarms the view and loads the document's page for it (the selected page, else the
    // page saying there is none).
    void ShowPage();
    bool IsArmed() const { return m_bArmed; }
    bool IsStale() const { return m_bStale; }
    void SetStale(bool stale) { m_bStale = stale; }
    // True while the view tells the other views of an entry it recorded: it keeps its page.
    bool IsSending() const { return m_bSending; }
    // The address last loaded for the document.
    const std::string& LastAddress() const { return m_lastAddress; }
    // New windows the page asked for and was refused, in order.
    const std::vector<std::string>& RefusedWindows() const { return m_refusedWindows; }
    wxWebView* Browser() const { return m_browser; }
    wxToolBar* Tools() const { return m_tools; }

    // The name the user script posts its reports under.
    static const char* MessageHandlerName();
    // The user script (for the main frame only): each report is one text of lines, the
    // kind ("click", "done", "get", "post"), the URL and the urlencoded data.
    static std::string UserScript();

private:
    CTSLDoc* Doc() const;
    void OnNavigating(wxWebViewEvent& event);
    void OnScriptMessage(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void OnTool(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    // Hands a caught navigation to the document and tells the other views.
    void Record(const std::string& url, const std::string& method, const std::string& data);

    CMainFrame& m_frame;
    wxToolBar* m_tools = nullptr;
    wxWebView* m_browser = nullptr;
    bool m_bArmed = false;
    bool m_bStale = true;
    bool m_bNavigationComplete = false;
    bool m_bSending = false;
    // A click of the main frame is being handled: a navigation it starts is caught.
    bool m_bClickPending = false;
    std::chrono::steady_clock::time_point m_clickTime;
    std::string m_lastAddress;
    std::vector<std::string> m_refusedWindows;
};

// The tab: the list above the browser.
class CQuintorSplitter : public wxSplitterWindow, public IActivatableView {
public:
    CQuintorSplitter(wxWindow* parent, CMainFrame& frame);
    void OnActivateView(bool activate) override;
    // Hints 6, 8 and 9 refresh both views while the tab is in front; otherwise they refresh on
    // the tab's next activation.
    void OnDocumentUpdate(int hint) override;
    CQuintorListView* List() const { return m_list; }
    CQuintorHtmlView* Html() const { return m_html; }

private:
    CMainFrame& m_frame;
    CQuintorListView* m_list = nullptr;
    CQuintorHtmlView* m_html = nullptr;
};
