#pragma once

// The document manager of the desktop program: one document at a time, and File > Open with
// the program's own file filter. A site map opened by name is named after the scan-plan
// file beside it (sample.vts becomes sample.spln), which File > Save writes.

#include "TessarinePch.h"

class CTSLDocManager : public wxDocManager {
public:
    CTSLDocManager();

    // Opens a scan plan or site map as the document; null when it cannot be opened.
    wxDocument* OpenPath(const wxString& path);

    static const char* const kOpenFilter;

private:
    void OnOpen(wxCommandEvent& event);
};
