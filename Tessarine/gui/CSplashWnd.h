#pragma once

// The start-up splash window: the program's picture and name centred over the main window,
// shown for two seconds while the program starts.

#include "TessarinePch.h"

class CSplashWnd : public wxFrame {
public:
    CSplashWnd() = default;
    // Creates the window over the parent; false (traced) when it cannot be made.
    bool Create(wxWindow* parent);

private:
    void OnPaint(wxPaintEvent& event);
};
