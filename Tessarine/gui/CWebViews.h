#pragma once

// The views of the view container that show web content in the toolkit's web view: the
// Browser View (tab 1), which follows the document's selected page, and the XML views, which
// show the document's dumps of the scan parameters (tab 0) and the site's properties
// (tab 5) transformed into HTML by their style sheets. A view whose tab is not in front
// remembers that it is out of date and loads on its next activation.

#include "ContentViews.h"
#include "TessarinePch.h"
#include "XmlFileView.h"

#include <wx/webview.h>

#include <string>

class CMainFrame;
class CTSLDoc;

// The Browser View's tool bar.
enum WebViewCommand : int {
    ID_WEB_BACK = 26262,
    ID_WEB_FORWARD = 26263,
    ID_WEB_HOME = 26264,
    ID_WEB_SEARCH = 26265,
    ID_WEB_STOP = 26266,
    ID_WEB_REFRESH = 26267,
};

// A view of an XML file shown through its style sheet.
class CXMLView : public wxPanel, public IXmlFileView, public IActivatableView {
public:
    CXMLView(wxWindow* parent, CMainFrame& frame, int tab);
    // IXmlFileView: the dump is transformed and its HTML shown.
    void LoadXmlFile(const std::string& path) override;
    void OnActivateView(bool activate) override;
    void OnDocumentUpdate(int hint) override;
    bool IsStale() const { return m_bStale; }
    // How many times the view asked the document for its page.
    int LoadCount() const { return m_nLoads; }
    wxWebView* Browser() const { return m_browser; }
    // The HTML last shown.
    const std::string& Html() const { return m_html; }

protected:
    // Has the document show the view's dump.
    virtual void Show(CTSLDoc& doc) = 0;
    // The style sheet of the view's dump.
    virtual std::string StyleSheet(CTSLDoc& doc) const = 0;
    // The update hint the view ignores.
    virtual int IgnoredHint() const = 0;
    // The document has what the view shows; else the view loads once it has.
    virtual bool CanShow(CTSLDoc&) const { return true; }
    CTSLDoc* Doc() const;
    // The view loads again on its next activation.
    void MarkStale() { m_bStale = true; }

private:
    CMainFrame& m_frame;
    int m_nTab;
    wxWebView* m_browser = nullptr;
    bool m_bStale = false;
    int m_nLoads = 0;
    std::string m_html;
};

class CScanPropertiesView : public CXMLView {
public:
    CScanPropertiesView(wxWindow* parent, CMainFrame& frame);

private:
    void Show(CTSLDoc& doc) override;
    std::string StyleSheet(CTSLDoc& doc) const override;
    int IgnoredHint() const override { return 0; }
};

class CSitepropertiesView : public CXMLView {
public:
    CSitepropertiesView(wxWindow* parent, CMainFrame& frame);
    // A continued scan has the view load on its next activation.
    void SetStale() { MarkStale(); }

private:
    void Show(CTSLDoc& doc) override;
    std::string StyleSheet(CTSLDoc& doc) const override;
    int IgnoredHint() const override { return 5; }
    // A document without a site map (replaced, new, loading) has no properties to ask for.
    bool CanShow(CTSLDoc& doc) const override;
};

class CWebView : public wxPanel, public IActivatableView {
public:
    CWebView(wxWindow* parent, CMainFrame& frame);
    // Navigates to the address (nothing for an empty one).
    void Navigate(const std::string& url);
    void OnActivateView(bool activate) override;
    void OnDocumentUpdate(int hint) override;
    bool IsStale() const { return m_bStale; }
    wxWebView* Browser() const { return m_browser; }
    wxToolBar* Tools() const { return m_tools; }
    wxTextCtrl* Address() const { return m_address; }
    // The address last navigated to.
    const std::string& LastAddress() const { return m_lastAddress; }
    // Home (26264): the start page becomes the selected page and is shown.
    void OnHome();
    // The address box after the fifth button, to the view's right edge, at least four
    // button widths wide.
    void PlaceAddressBox();

private:
    CTSLDoc* Doc() const;
    void OnTool(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    void OnLoaded(wxWebViewEvent& event);

    CMainFrame& m_frame;
    wxToolBar* m_tools = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxWebView* m_browser = nullptr;
    bool m_bStale = false;
    std::string m_lastAddress;
};

// Opens an address with the desktop's opener: only http, https, ftp and file addresses,
// each as one argument of the opener (no shell). False for another address or when the
// opener did not start.
bool OpenAddressWithDesktop(const std::string& url);
