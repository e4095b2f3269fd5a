#pragma once

// The regular-expression tester: a modeless window that searches the Source View's text
// with an expression, counts the matches and selects one at each Find. One per document;
// the document forgets it when its window goes.

#include "RegexTesterModel.h"
#include "RegexTesterPort.h"
#include "TessarinePch.h"

#include <wx/spinctrl.h>

#include <memory>

class CMainFrame;
class CSourceView;
class CTSLDoc;

class CDlgRegExTester : public wxDialog, public IRegexTester {
public:
    // Opens the document's tester, or brings the open one forward (command 49188).
    static CDlgRegExTester* Open(CMainFrame& frame, CTSLDoc& doc);

    CDlgRegExTester(CMainFrame& frame, CSourceView& view, CTSLDoc& doc);
    ~CDlgRegExTester() override;

    // IRegexTester: the next Find searches again.
    void Reset() override;
    void Find();
    void Clear();
    // Saves the history and closes.
    void CloseTester();

    wxComboBox* ExpressionBox() const { return m_expression; }
    wxCheckBox* MatchCaseBox() const { return m_matchCase; }
    wxSpinCtrl* SubExpressionBox() const { return m_subExpression; }
    wxString ResultText() const { return m_result->GetLabel(); }
    const CRegexTesterModel& Model() const { return m_model; }

private:
    void ShowHistory();
    void ReadControls();

    CMainFrame& m_frame;
    CSourceView& m_view;
    std::weak_ptr<CTSLDoc*> m_doc;
    CRegexTesterModel m_model;
    wxComboBox* m_expression = nullptr;
    wxCheckBox* m_matchCase = nullptr;
    wxSpinCtrl* m_subExpression = nullptr;
    wxStaticText* m_result = nullptr;
};
