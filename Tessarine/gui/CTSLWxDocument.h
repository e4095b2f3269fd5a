#pragma once

// The desktop's wxDocument: owns the site document CTSLDoc, which knows no window toolkit
// and reaches the screen through the main frame's UI port, and forwards the framework's overrides to it. The one
// view, CTSLWxView, only ties the document to the main frame; the frame's tabs are the
// document's views.

#include "TessarinePch.h"

#include <memory>

class CTSLDoc;

class CTSLWxDocument : public wxDocument {
public:
    CTSLWxDocument();
    ~CTSLWxDocument() override;

    CTSLDoc& Doc() { return *m_doc; }

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& file) override;
    bool OnSaveDocument(const wxString& file) override;
    // The questions before a close: the scan plan, then the site map.
    bool OnSaveModified() override;
    bool DeleteContents() override;
    bool IsModified() const override;
    void Modify(bool modified) override;

private:
    std::unique_ptr<CTSLDoc> m_doc;

    wxDECLARE_DYNAMIC_CLASS(CTSLWxDocument);
};

class CTSLWxView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;
    // The frame's title: the document's site map, then the program's name.
    void OnChangeFilename() override;

private:
    wxDECLARE_DYNAMIC_CLASS(CTSLWxView);
};
