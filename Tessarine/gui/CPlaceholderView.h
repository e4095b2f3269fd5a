#pragma once

// A tab of the view container whose view is not part of this version of the program: it
// shows the view's name and that it is not available.

#include "TessarinePch.h"

class CPlaceholderView : public wxPanel {
public:
    CPlaceholderView(wxWindow* parent, const wxString& title);
};
