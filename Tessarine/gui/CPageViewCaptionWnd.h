#pragma once

// The caption window: a small grey window that names what lies under the mouse (the page
// view's tracking window; the source editor can use it as its own). It shows its text
// word-wrapped and paints nothing while the text is empty.

#include "TessarinePch.h"

#include <string>

class CPageViewCaptionWnd : public wxWindow {
public:
    CPageViewCaptionWnd(wxWindow* parent, const wxString& title);

    void SetText(const wxString& text) { m_text = text; }
    const wxString& GetText() const { return m_text; }
    // The size the text needs word-wrapped in the width, measured with this window's font.
    wxSize MeasureText(int width) const;
    // Shows the text at the point (in the parent's co-ordinates), as wide as the wrapped text
    // and 3 pixels higher, on top and painted at once.
    void ShowAt(const wxPoint& point, int wrapWidth);

    // The lines of the text word-wrapped in the width on the context.
    static wxArrayString WrapLines(wxDC& dc, const wxString& text, int width);

private:
    void OnPaint(wxPaintEvent& event);

    wxString m_text;
};
