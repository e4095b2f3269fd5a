/*
 * Builds the whole dialog in its constructor: a column of texts and two links beside the icon,
 * with a Close button below. The links handle their own clicks and wxDialog handles wxID_OK, so
 * nothing is bound here.
 */
#include "CMonitorAboutDialog.h"

#include "CHyperlinkStatic.h"
#include "MonitorPictures.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

CMonitorAboutDialog::CMonitorAboutDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About VARLO Pellorin")
{
    auto* text = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(this, wxID_ANY, "VARLO Pellorin");
    name->SetFont(name->GetFont().Bold().Scaled(1.3f));
    text->Add(name, 0, wxBOTTOM, 4);
    text->Add(new wxStaticText(this, wxID_ANY, "Version 6.0"), 0, wxBOTTOM, 2);
    // Both macros give the time this source file was compiled, not the time of the last link.
    text->Add(new wxStaticText(this, wxID_ANY, wxString("Built ") + __DATE__ + " " + __TIME__), 0, wxBOTTOM, 8);
    text->Add(new wxStaticText(this, wxID_ANY, "Copyright Varlo Software Inc."), 0, wxBOTTOM, 8);
    m_web = new CHyperlinkStatic(this, "https://www.varlo.example/");
    // The shown text lacks the mailto scheme, so the address is passed separately.
    m_mail = new CHyperlinkStatic(this, "support@varlo.example", "mailto:support@varlo.example");
    text->Add(m_web, 0, wxBOTTOM, 4);
    text->Add(m_mail, 0, wxBOTTOM, 4);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(ProgramIcon(64))), 0, wxALL, 12);
    top->Add(text, 1, wxTOP | wxRIGHT | wxBOTTOM, 12);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND);
    all->Add(new wxButton(this, wxID_OK, "Close"), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(all);
    CentreOnParent();
}
