/*
 * Draws the start-up window entirely in its paint handler, without child controls; construction is
 * in two steps, so Create must succeed before the window is shown.
 */
#include "CSplashWnd.h"

#include "DesktopStrings.h"
#include "ProgramIcon.h"
#include "VarloRunTime.h"

bool CSplashWnd::Create(wxWindow* parent)
{
    if (!wxFrame::Create(parent, wxID_ANY, kProductName, wxDefaultPosition, wxSize(420, 220),
                         wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_SIMPLE)) {
        RuntimeTraceGeneral("File: %s, Line: %d\n", __FILE__, __LINE__);
        RuntimeTraceGeneral("Warning: creation of CSplashWnd dialog failed\n");
        return false;
    }
    // wxAutoBufferedPaintDC requires this style, which also stops the background being erased
    // before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSplashWnd::OnPaint, this);
    CentreOnParent();
    return true;
}

void CSplashWnd::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.GradientFillLinear(wxRect(size), wxColour(31, 92, 168), wxColour(12, 40, 84), wxSOUTH);
    // Centred vertically: a client height of 220 gives y = 62. The picture ends at x = 120, 20
    // pixels before the text.
    dc.DrawBitmap(MakeProgramBitmap(96), 24, (size.y - 96) / 2, true);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(20).Bold());
    dc.DrawText(kProductName, 140, size.y / 2 - 36);
    dc.SetFont(wxFontInfo(10));
    dc.DrawText("Web site analysis and maintenance", 140, size.y / 2 + 4);
    dc.DrawText("Version 6.0", 140, size.y / 2 + 24);
}
