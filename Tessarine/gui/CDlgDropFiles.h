#pragma once

// The choice after files were dropped on a link in the source editor: three choices, the
// explanation under them following the checked one. ShowModal answers 1, 2 or 4 for the
// checked choice after OK, 0 for Cancel.

#include "DropFilesChoice.h"
#include "TessarinePch.h"

class CDlgDropFiles : public wxDialog {
public:
    enum : int {
        kTemplateId = 339,
        ID_HEADLINE = 1425,
        ID_EXPLANATION = 1427,
        ID_THIRD = 1429,
        ID_FIRST = 1466,
        ID_SECOND = 1467,
    };
    CDlgDropFiles(wxWindow* parent, const CDropFilesChoice& model);
    int Checked() const;

private:
    const CDropFilesChoice& m_model;
    wxStaticText* m_explanation = nullptr;
};
