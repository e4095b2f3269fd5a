#pragma once

// The small "please wait" band the mail page shows over itself while it tests an SMTP
// server: a framed child window whose text is drawn on one line, centred.

#include <wx/window.h>

class CStatusBand : public wxWindow {
public:
    enum : int { kId = 909 };

    // Placed over the middle of the parent's client area: half its width, 50 pixels high.
    CStatusBand(wxWindow* parent, const wxString& text);

private:
    void OnPaint(wxPaintEvent&);
};
