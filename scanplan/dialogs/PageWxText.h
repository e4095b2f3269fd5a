#pragma once

// Texts between the pages' logic (UTF-8) and their controls, and a labelled text field as
// one row of a two-column grid.

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

inline wxTextCtrl* AddLabelledField(wxWindow* parent, wxFlexGridSizer& grid, const char* label, int id, long style = 0)
{
    grid.Add(new wxStaticText(parent, wxID_ANY, label), wxSizerFlags().CentreVertical());
    auto* field = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(320, -1), style);
    grid.Add(field, wxSizerFlags().Expand());
    return field;
}

inline wxString FromUtf8Text(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}
