/*
 * Lays out a bordered panel that holds a bold title with a grey note under it, both centred
 * across; the stretch spacers above and below share the spare height, so the pair stays in the
 * middle.
 */
#include "CPlaceholderView.h"

CPlaceholderView::CPlaceholderView(wxWindow* parent, const wxString& title)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(this, wxID_ANY, title);
    name->SetFont(wxFontInfo(14).Bold());
    auto* note = new wxStaticText(this, wxID_ANY, "This view is not available in this version.");
    note->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    sizer->AddStretchSpacer();
    sizer->Add(name, 0, wxALIGN_CENTRE | wxALL, 4);
    sizer->Add(note, 0, wxALIGN_CENTRE | wxALL, 4);
    sizer->AddStretchSpacer();
    SetSizer(sizer);
}
