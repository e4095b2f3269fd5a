#pragma once

// The page-rule editor over CAssertionEditorModel: the rules not in the expression, the
// compound rules, AND and OR, the expression being built and its name; Add, Remove, Up,
// Down, Clear, Save, Edit and Delete act on the model and show it again.

#include "AssertionEditorModel.h"
#include "TessarinePch.h"

class CDlgAssertionEditor : public wxDialog {
public:
    enum : int {
        kTemplateId = 331,
        ID_EXPRESSION = 1435,
        ID_COMPOUNDS = 1437,
        ID_NAME = 1438,
        ID_REMOVE = 1440,
        ID_ADD = 1441,
        ID_SAVE = 1442,
        ID_CLEAR = 1443,
        ID_DELETE = 1444,
        ID_OPERATORS = 1445,
        ID_EDIT = 1446,
        ID_UP = 1447,
        ID_DOWN = 1448,
        ID_RULES = 1455,
    };

    CDlgAssertionEditor(wxWindow* parent, CAssertionEditorModel& model);
    void Press(int id);

private:
    void Refill();

    CAssertionEditorModel& m_model;
    wxListBox* m_rules = nullptr;
    wxListBox* m_compounds = nullptr;
    wxListBox* m_operators = nullptr;
    wxListBox* m_expression = nullptr;
    wxTextCtrl* m_name = nullptr;
};
