/*
 * Places itself once, from the parent's size at construction, and paints its label centred in the
 * system's button colours.
 */
#include "CStatusBand.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

CStatusBand::CStatusBand(wxWindow* parent, const wxString& text)
    : wxWindow(parent, kId, wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED)
{
    SetLabel(text);
    SetFont(parent->GetFont());
    const wxSize client = parent->GetClientSize();
    const int left = client.x / 4;
    const int top = (client.y - 50) / 2;
    // A quarter of the space right of the left edge stays free: in a parent 400 wide, left is 100
    // and right is 400 - 300 / 4 = 325.
    const int right = client.x - (client.x - left) / 4;
    SetSize(left, top, right - left, 50);
    Bind(wxEVT_PAINT, &CStatusBand::OnPaint, this);
}

void CStatusBand::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString text = GetLabel();
    const wxSize extent = dc.GetTextExtent(text);
    const wxSize client = GetClientSize();
    dc.DrawText(text, (client.x - extent.x) / 2, (client.y - extent.y) / 2);
}
