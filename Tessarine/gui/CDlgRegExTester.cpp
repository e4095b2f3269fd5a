/*
 * Tries regular expressions on the text of the Source View from a modeless window. The controls
 * feed the model through ReadControls, Find runs the model over the view's current text, and a
 * match is shown in the view. The document keeps a pointer to the open tester, so a second Open
 * raises that one instead of making another. The expression history is loaded on construction and
 * saved by CloseTester.
 */
#include "CDlgRegExTester.h"

#include "CMainFrame.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"
#include "HelpPages.h"
#include "TSLDoc.h"

#include <wx/spinctrl.h>

namespace {

enum RegExTesterControl : int { ID_REGEX_FIND = wxID_HIGHEST + 950, ID_REGEX_RESET, ID_REGEX_CLEAR };

}  // namespace

// Returns null when the frame has no Source View or no view container. The Source page is brought
// to the front before a new tester is made, because Find takes text only from a view that is on
// screen.
CDlgRegExTester* CDlgRegExTester::Open(CMainFrame& frame, CTSLDoc& doc)
{
    if (auto* open = dynamic_cast<CDlgRegExTester*>(doc.GetRegexTester())) {
        open->Raise();
        open->SetFocus();
        return open;
    }
    auto* view = dynamic_cast<CSourceView*>(frame.GetView(kViewSource));
    if (!view || !frame.GetViewContainer())
        return nullptr;
    frame.GetViewContainer()->ActivatePage(kViewSource);
    auto* tester = new CDlgRegExTester(frame, *view, doc);
    tester->Show();
    return tester;
}

// The frame and the view are held by reference and must outlive the tester; only the document is
// held weakly.
CDlgRegExTester::CDlgRegExTester(CMainFrame& frame, CSourceView& view, CTSLDoc& doc)
    : wxDialog(&frame, wxID_ANY, "Regular Expression Tester"), m_frame(frame), m_view(view), m_doc(doc.WeakSelf())
{
    m_expression = new wxComboBox(this, wxID_ANY, {}, wxDefaultPosition, wxSize(360, -1));
    m_matchCase = new wxCheckBox(this, wxID_ANY, "Match &case");
    m_subExpression = new wxSpinCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxSize(90, -1), wxSP_ARROW_KEYS, -1, 99, 0);
    m_result = new wxStaticText(this, wxID_ANY, CRegexTesterModel::kNoMatch, wxDefaultPosition, wxSize(360, -1),
                                wxST_NO_AUTORESIZE);

    auto* fields = new wxFlexGridSizer(2, wxSize(8, 6));
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "&Expression:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_expression, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "&Sub-expression:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_subExpression);
    fields->AddSpacer(0);
    fields->Add(m_matchCase);
    fields->Add(new wxStaticText(this, wxID_ANY, "Result:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_result, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_REGEX_FIND, "&Find"));
    buttons->Add(new wxButton(this, ID_REGEX_RESET, "&Reset"), 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, ID_REGEX_CLEAR, "C&lear"), 0, wxLEFT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CLOSE, "Close"), 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, wxID_HELP, "Help"), 0, wxLEFT, 6);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fields, 0, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetDefaultItem(FindWindow(ID_REGEX_FIND));

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Find(); }, ID_REGEX_FIND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Reset(); }, ID_REGEX_RESET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Clear(); }, ID_REGEX_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTester(); }, wxID_CLOSE);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { OpenHelpPages("regex-tester", "Regular Expression Tester"); }, wxID_HELP);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseTester(); });
    // Any change of what is searched for searches again.
    m_expression->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ReadControls(); });
    m_expression->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ReadControls(); });
    m_matchCase->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadControls(); });
    m_subExpression->Bind(wxEVT_SPINCTRL, [this](wxCommandEvent&) { ReadControls(); });
    // Typed digits arrive as text events and the arrows as spin events, so both are bound.
    m_subExpression->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ReadControls(); });

    m_model.LoadHistory();
    ShowHistory();
    doc.SetRegexTester(this);
    CentreOnScreen();
}

// The comparison with this matters when CloseTester has already signed this window off and a newer
// tester has registered: the newer one must stay.
CDlgRegExTester::~CDlgRegExTester()
{
    // The document must not reach a tester that is gone.
    if (const auto doc = m_doc.lock(); doc && *doc && (*doc)->GetRegexTester() == this)
        (*doc)->SetRegexTester(nullptr);
}

void CDlgRegExTester::ShowHistory()
{
    // Refilling the list is no edit of the expression.
    const wxEventBlocker quiet(m_expression, wxEVT_TEXT);
    // Clear empties the edit field along with the list, so the typed text is saved first and put
    // back afterwards.
    const wxString text = m_expression->GetValue();
    m_expression->Clear();
    for (const std::string& entry : m_model.History())
        m_expression->Append(wxString::FromUTF8(entry));
    m_expression->ChangeValue(text);
}

void CDlgRegExTester::ReadControls()
{
    m_model.SetExpression(m_expression->GetValue().utf8_string());
    m_model.SetMatchCase(m_matchCase->GetValue());
    m_model.SetSubExpression(m_subExpression->GetValue());
}

void CDlgRegExTester::Find()
{
    ReadControls();
    // With another page in front, the model still gets the call, but with empty text and shown as
    // false, and the history list is left alone.
    const bool shown = m_frame.GetCurrentViewIndex() == kViewSource && m_view.IsShownOnScreen();
    const std::string text = shown ? m_view.GetTextBytes() : std::string();
    const auto match = m_model.Find(text, shown);
    if (shown) {
        ShowHistory();
        // All events of the combo box are blocked while the first history entry is selected, so
        // that ReadControls does not run in between.
        const wxEventBlocker quiet(m_expression);
        m_expression->SetSelection(0);
    }
    // The match positions refer to the bytes just read from this view, so they are used before its
    // text can change.
    if (match)
        m_view.ShowMatch(match->start, match->end);
    m_result->SetLabel(wxString::FromUTF8(m_model.Result()));
}

void CDlgRegExTester::Reset()
{
    m_model.Reset();
    m_result->SetLabel(wxString::FromUTF8(m_model.Result()));
    wxStyledTextCtrl* editor = m_view.Editor();
    // Collapses the selection to the caret, leaving the text and the caret position as they are.
    editor->SetEmptySelection(editor->GetCurrentPos());
}

void CDlgRegExTester::Clear()
{
    m_expression->ChangeValue({});
    // ChangeValue sends no text event, so the model has to be told by hand. The case box and the
    // sub-expression keep their values.
    ReadControls();
}

void CDlgRegExTester::CloseTester()
{
    m_model.SaveHistory();
    // Signs off at once, because Destroy may delete the window only later and Open would meanwhile
    // find and raise a closing tester. The lock can succeed while the pointer inside is null,
    // hence the two tests.
    if (const auto doc = m_doc.lock(); doc && *doc && (*doc)->GetRegexTester() == this)
        (*doc)->SetRegexTester(nullptr);
    Destroy();
}
