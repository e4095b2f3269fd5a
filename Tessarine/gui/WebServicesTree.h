#pragma once

// The Web Services View of the workspace bar: the web services the local web server knows
// and their methods. This version lists none; the tree is there for the workspace bar's
// coupling with the Web Methods tab.

#include "TessarinePch.h"

class WebServicesTree : public wxTreeCtrl {
public:
    WebServicesTree(wxWindow* parent, wxWindowID id);
    // Frees every service and method record and deletes the items.
    void DeleteAllItems() override { wxTreeCtrl::DeleteAllItems(); }
};
