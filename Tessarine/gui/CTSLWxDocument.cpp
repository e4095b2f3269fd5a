#include "CTSLWxDocument.h"

#include "CMainFrame.h"
#include "CTSLApp.h"
#include "CWxDocumentUi.h"
#include "DesktopStrings.h"
#include "TSLDoc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTSLWxDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CTSLWxView, wxView);

CTSLWxDocument::CTSLWxDocument()
    : m_doc(std::make_unique<CTSLDoc>(wxGetApp().GetMainFrame()->GetDocumentUi()))
{
}

CTSLWxDocument::~CTSLWxDocument() = default;

bool CTSLWxDocument::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    if (!m_doc->OnNewDocument())
        return false;
    const wxFileName name(wxString::FromUTF8(m_doc->GetPathName()));
    if (name.IsOk() && !name.GetFullName().empty()) {
        SetTitle(name.GetName());
        SetFilename(name.GetFullPath(), true);
    }
    UpdateAllViews();
    // The File View says what the new document holds (no site map), from the first start on.
    if (CMainFrame* frame = wxGetApp().GetMainFrame())
        frame->FillFileTree();
    // Each New of the program makes a document of its own: every New after the start-up's
    // opens the scan-parameter editor (the start-up opens it as its switches say).
    if (!wxGetApp().m_bProcessingCommandLine)
        wxGetApp().GetMainFrame()->GetDocumentUi().EditStartupParms(0);
    return true;
}

bool CTSLWxDocument::OnOpenDocument(const wxString& file)
{
    // The document opens a scan plan or a site map; names keep their letter case.
    if (!m_doc->OnOpenDocument(file.utf8_string()))
        return false;
    // The desktop opens a document unchanged: only the user's edits ask for a save.
    Modify(false);
    SetFilename(file, true);
    UpdateAllViews();
    return true;
}

bool CTSLWxDocument::OnSaveModified()
{
    // The questions need the main window: once it has gone (the program is ending) there is
    // no one to ask and nothing may stop the close.
    if (!wxGetApp().GetMainFrame())
        return true;
    return m_doc->SaveModified();
}

bool CTSLWxDocument::OnSaveDocument(const wxString& file)
{
    if (!m_doc->SaveScanPlanFile(file.utf8_string()))
        return false;
    Modify(false);
    return true;
}

bool CTSLWxDocument::DeleteContents()
{
    m_doc->DeleteContents();
    if (CMainFrame* frame = wxGetApp().GetMainFrame())
        frame->OnDocumentUpdate(9);
    return true;
}

bool CTSLWxDocument::IsModified() const
{
    return m_doc->IsModified();
}

void CTSLWxDocument::Modify(bool modified)
{
    m_doc->SetModifiedFlag(modified);
    wxDocument::Modify(modified);
}

bool CTSLWxView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    SetFrame(wxGetApp().GetMainFrame());
    Activate(true);
    return true;
}

bool CTSLWxView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    return true;
}

void CTSLWxView::OnChangeFilename()
{
    if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
        frame->UpdateFrameTitle();
}
