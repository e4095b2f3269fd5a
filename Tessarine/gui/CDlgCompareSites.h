#pragma once

// The site-comparison dialog: the window over CCompareSitesModel. Each side has a from-file
// box, a path box and a button that browses for a site map (from file) or opens the
// scan-parameter editor (to be scanned); the report folder has a browse button. OK stays
// open, names the faulty field and puts the focus there while the model's check fails.

#include "CompareSitesModel.h"
#include "TessarinePch.h"

class CDlgCompareSites : public wxDialog {
public:
    enum : int {
        kTemplateId = 118,
        ID_COMPARISON_PATH = 1404,
        ID_BASELINE_BUTTON = 1405,
        ID_COMPARISON_BUTTON = 1406,
        ID_REPORT_FOLDER = 1407,
        ID_FOLDER_BUTTON = 1408,
        ID_BASELINE_PATH = 1409,
        ID_BASELINE_FROM_FILE = 1410,
        ID_COMPARISON_FROM_FILE = 1411,
        ID_PROBLEM_TEXT = 1424,
    };

    CDlgCompareSites(wxWindow* parent, CCompareSitesModel& model);

    // The fields shown from the model, and read back into it.
    void FillControls();
    void ReadControls();

private:
    void OnFromFile();
    void OnSideButton(CCompareSitesModel::Side side);
    void OnFolderButton(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    CCompareSitesModel& m_model;
    wxCheckBox* m_fromFile[2] {};
    wxTextCtrl* m_path[2] {};
    wxButton* m_button[2] {};
    wxTextCtrl* m_folder = nullptr;
    wxStaticText* m_problem = nullptr;
};
