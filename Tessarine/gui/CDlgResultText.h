#pragma once

// The result of a document operation as text in a read-only box, with OK, or with Yes and
// No when the caller asks a question about it (ShowModal then answers wxID_YES or wxID_NO).

#include "TessarinePch.h"

#include <string>

class CDlgResultText : public wxDialog {
public:
    enum : int { kTemplateId = 336, ID_TEXT = 1163, ID_HEADING = 1433 };

    // A non-empty caption replaces the dialog's own; the heading above the text shows unless
    // showHeading is false.
    CDlgResultText(wxWindow* parent, const std::string& text, const std::string& caption, bool yesNo = false,
                   bool showHeading = true);
};
