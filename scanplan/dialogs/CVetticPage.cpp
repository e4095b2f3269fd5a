/*
 * Edits a list of rules kept by the logic object in m_rules; the window itself holds only
 * controls. Adding takes the controls over, lets the logic object act and refills the page from
 * it. Removing and editing work on the selected line and refill the page only if the logic object
 * reports success. Each radio group ends in a hidden button that stands for the index -1, and
 * CheckedIndex and Check translate between the two.
 */
#include "CVetticPage.h"

#include "ListAndRulePageIds.h"
#include "PageWxText.h"
#include "PageMessageBoxes.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

using Rules = CVetticPageLogic;

// The type buttons in type order with their ids and labels.
struct TypeButton {
    int id;
    const char* label;
};
// The position in this table is the type number, and it is also the index into m_type; the ids
// don't follow that order. The ActiveX entry, for example, is type 6 with id 1279. A new type has
// to go in at the place that matches its number in the logic class.
constexpr TypeButton kTypeButtons[Rules::kTypeCount] = {
    {1274, "Displa&y text"}, {1275, "&Tag text"},        {1276, "&Link"},          {1277, "&Frame"},
    {1278, "For&m"},         {IDC_TYPE_REGULAR_EXPRESSION, "Regular expression"}, {1279, "Active&X control"},
    {1280, "&Java applet"},  {1281, "&VB script"},       {1282, "Java&Script"},    {IDC_TYPE_CUSTOM, "C&ustom"}};

// The index of the checked button of a group; the hidden last button means none (-1).
template <std::size_t N>
int CheckedIndex(const std::array<wxRadioButton*, N>& group)
{
    // The bound leaves out the hidden button. With N = 3 the loop tests buttons 0 and 1, and if
    // button 2 is the checked one it falls through to -1.
    for (std::size_t n = 0; n + 1 < N; ++n)
        if (group[n]->GetValue())
            return static_cast<int>(n);
    return -1;
}

// The reverse of CheckedIndex. wx doesn't let a button of a group be unchecked by itself, only by
// checking another one, so "nothing chosen" is shown by checking the hidden button.
template <std::size_t N>
void Check(const std::array<wxRadioButton*, N>& group, int index)
{
    // With N = 3 an index of 0 or 1 is used as it is, while -1, 2 or anything beyond becomes 2,
    // the hidden button.
    group[index >= 0 && index + 1 < static_cast<int>(N) ? index : N - 1]->SetValue(true);
}

}  // namespace

CVetticPage::CVetticPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, CVetticPageLogic& rules)
    : CScanplanWxPage(parent, logic, host), m_rules(rules)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);

    // A radio group with a hidden last button that stands for "nothing chosen".
    const auto group = [this](wxStaticBoxSizer* box, std::initializer_list<std::pair<int, const char*>> buttons,
                              wxRadioButton** out, int columns) {
        auto* grid = new wxGridSizer(columns, wxSize(8, 2));
        bool first = true;
        for (const auto& [id, label] : buttons) {
            *out = new wxRadioButton(box->GetStaticBox(), id, label, wxDefaultPosition, wxDefaultSize,
                                     first ? wxRB_GROUP : 0);
            // Stores the button in the caller's array, adds it to the grid and moves on to the
            // next slot. After two buttons the pointer stands at slot 2, where the hidden one
            // goes, so the array needs one slot more than there are labels.
            grid->Add(*out++);
            first = false;
        }
        *out = new wxRadioButton(box->GetStaticBox(), wxID_ANY, "none");
        (*out)->Hide();
        // The hidden button was left out of the grid and so takes up no cell. Created without
        // wxRB_GROUP, it still belongs to the group before it.
        box->Add(grid, wxSizerFlags().Border(wxALL, 4));
    };

    auto* scopeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Vettic scope");
    group(scopeBox, {{IDC_SCOPE_GLOBAL, "Global"}, {IDC_SCOPE_RELATIVE, "Relative"}}, m_scope.data(), 1);
    auto* ruleBox = new wxStaticBoxSizer(wxVERTICAL, this, "Vettic rule");
    group(ruleBox, {{IDC_RULE_PRESENCE, "Pr&esence of"}, {IDC_RULE_ABSENCE, "A&bsence of"}}, m_rule.data(), 1);
    m_case = new wxCheckBox(ruleBox->GetStaticBox(), IDC_RULE_CASE, "&Case sensitive");
    ruleBox->Add(m_case, wxSizerFlags().Border(wxALL, 4));
    auto* typeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Vettic type");
    {
        // Built by hand from kTypeButtons instead of by the lambda above, but to the same plan:
        // type 0 opens the group and the hidden button takes the last slot, kTypeCount.
        auto* grid = new wxGridSizer(3, wxSize(8, 2));
        for (int n = 0; n < Rules::kTypeCount; ++n) {
            m_type[n] = new wxRadioButton(typeBox->GetStaticBox(), kTypeButtons[n].id, kTypeButtons[n].label,
                                          wxDefaultPosition, wxDefaultSize, n == 0 ? wxRB_GROUP : 0);
            grid->Add(m_type[n]);
        }
        m_type[Rules::kTypeCount] = new wxRadioButton(typeBox->GetStaticBox(), wxID_ANY, "none");
        m_type[Rules::kTypeCount]->Hide();
        typeBox->Add(grid, wxSizerFlags().Border(wxALL, 4));
    }
    boxes->Add(scopeBox, wxSizerFlags().Expand().Border(wxRIGHT));
    boxes->Add(ruleBox, wxSizerFlags().Expand().Border(wxRIGHT));
    boxes->Add(typeBox, wxSizerFlags(1).Expand());
    column->Add(boxes, wxSizerFlags().Expand().Border());

    auto* fields = new wxFlexGridSizer(3, wxSize(8, 4));
    // Column 1 holds the text fields, which get the spare width when the page grows.
    fields->AddGrowableCol(1);
    // Adds only two of the three cells of a row. Each call must be followed by adding one more
    // item, here a button, or the rows after it shift by a cell.
    const auto field = [&](const char* label, int id) {
        fields->Add(new wxStaticText(this, wxID_ANY, label), wxSizerFlags().CentreVertical());
        auto* text = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
        fields->Add(text, wxSizerFlags().Expand());
        return text;
    };
    m_name = field("Vettic name", IDC_RULE_NAME);
    fields->Add(new wxButton(this, IDC_RULE_EDIT, "Edit"));
    m_path = field("Root relative path", IDC_RULE_PATH);
    fields->Add(new wxButton(this, IDC_ADD, "&Add"));
    m_value = field("Vettic value", IDC_RULE_VALUE);
    m_findModule = new wxButton(this, IDC_FIND_MODULE, "Find DLL");
    fields->Add(m_findModule);
    column->Add(fields, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT));

    column->Add(new wxStaticText(this, wxID_ANY, "Current list of Vettics"), wxSizerFlags().Border(wxLEFT | wxTOP));
    m_list = new wxListBox(this, IDC_RULE_LIST, wxDefaultPosition, wxSize(-1, 90), 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    column->Add(m_list, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_REMOVE, "&Remove"));
    buttons->AddStretchSpacer();
    auto* help = MakeHelpButton();
    help->SetLabel("Hel&p");
    buttons->Add(help);
    column->Add(buttons, wxSizerFlags().Expand().Border());
    SetSizer(column);

    // "C&ustom" and "Find DLL" only with the sheet's show-custom flag.
    m_type[Rules::kCustom]->Show(m_rules.m_bShowCustom);
    m_findModule->Show(m_rules.m_bShowCustom);

    // The buttons are not kept in members. Their command events travel up to the page, which picks
    // them out by id.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, IDC_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, IDC_RULE_EDIT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindModule(); }, IDC_FIND_MODULE);
    // Scope and type clicks: the values are taken back and the controls' states follow.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
        // The handler catches the clicks of all three groups. The whole page is read first,
        // because UpdateControls works from the values in m_rules.
        TakeControls();
        if (event.GetId() == IDC_SCOPE_GLOBAL || event.GetId() == IDC_SCOPE_RELATIVE) {
            // The scope is passed on once more through the setter so that the logic object can
            // adjust the path to it. Only the path field is then shown anew; the other fields
            // already match what was just taken.
            m_rules.SetScope(m_rules.m_nScope);
            m_path->ChangeValue(FromUtf8Text(m_rules.m_sPath));
        }
        UpdateControls();
    });
}

// The lines must stay in the order of Lines, because OnRemove and OnEdit hand a position in the
// list box to the logic object as the rule's index. Refilling the list drops its selection.
void CVetticPage::FillControls()
{
    // The list box scrolls sideways by itself (wxLB_HSCROLL) to its widest line.
    m_list->Clear();
    for (const std::string& line : m_rules.Lines())
        m_list->Append(FromUtf8Text(line));
    // Setting a radio button from code sends no event, so the click handler doesn't run in the
    // middle of filling.
    Check(m_scope, m_rules.m_nScope);
    Check(m_rule, m_rules.m_nRule);
    Check(m_type, m_rules.m_nType);
    m_case->SetValue(m_rules.m_bCaseSensitive);
    m_name->ChangeValue(FromUtf8Text(m_rules.m_sName));
    m_path->ChangeValue(FromUtf8Text(m_rules.m_sPath));
    m_value->ChangeValue(FromUtf8Text(m_rules.m_sValue));
}

// A group with nothing chosen is stored as -1. The list box is not read here; its selection
// matters only to the handlers that ask for it.
void CVetticPage::TakeControls()
{
    m_rules.m_nScope = CheckedIndex(m_scope);
    m_rules.m_nRule = CheckedIndex(m_rule);
    m_rules.m_nType = CheckedIndex(m_type);
    m_rules.m_bCaseSensitive = m_case->GetValue();
    m_rules.m_sName = m_name->GetValue().utf8_string();
    m_rules.m_sPath = m_path->GetValue().utf8_string();
    m_rules.m_sValue = m_value->GetValue().utf8_string();
}

// The states are fetched once as a set, so the controls are all set from the same answer. The
// scope and type buttons are not among them and stay as they are.
void CVetticPage::UpdateControls()
{
    const CVetticPageLogic::SControlStates states = m_rules.ControlStates();
    m_rule[0]->Enable(states.presenceAbsence);
    m_rule[1]->Enable(states.presenceAbsence);
    m_case->Enable(states.caseSensitive);
    m_findModule->Enable(states.findModule);
    m_value->Enable(states.value);
    m_path->Enable(states.path);
}

// The controls are not read first, so text typed but not yet taken is replaced by what the logic
// object holds.
void CVetticPage::SetScopeRelative(const std::string& path)
{
    m_rules.SetScopeRelative(path);
    FillControls();
    UpdateControls();
}

void CVetticPage::SetScopeGlobal()
{
    m_rules.SetScopeGlobal();
    FillControls();
    UpdateControls();
}

// No messages means that the rule was accepted, and the page is refilled to show the new list.
// With messages the typed text stays for the user to correct. The boxes come up last, over a page
// whose controls are already in their new state.
void CVetticPage::OnAdd()
{
    TakeControls();
    const std::vector<SPageMessage> messages = m_rules.Add();
    if (messages.empty())
        FillControls();
    UpdateControls();
    // The table ties the logic's field names to the control ids of this page, so the logic class
    // needs to know nothing of windows.
    ShowPageMessages(*this, messages, Logic().State().applicationName,
                     {{SPageMessage::kNameField, IDC_RULE_NAME},
                      {SPageMessage::kValueField, IDC_RULE_VALUE},
                      {SPageMessage::kPathField, IDC_RULE_PATH}});
}

// Typed text is taken over before the removal because FillControls rewrites every field; without
// that step, removing a line would wipe out a rule being typed.
void CVetticPage::OnRemove()
{
    const int line = m_list->GetSelection();
    if (line == wxNOT_FOUND)
        return;
    TakeControls();
    if (m_rules.Remove(line))
        FillControls();
}

// Unlike in OnRemove, the fields are not taken first: on success they are overwritten with what
// the logic object holds after Edit. The type may have changed with it, so the enabled states are
// worked out anew.
void CVetticPage::OnEdit()
{
    const int line = m_list->GetSelection();
    if (line == wxNOT_FOUND)
        return;
    if (m_rules.Edit(line)) {
        FillControls();
        UpdateControls();
    }
}

// The page is read first because the value field is rewritten from m_sValue at the end. If
// ChooseModule leaves that value alone, the text the user typed comes back and not an older one.
void CVetticPage::OnFindModule()
{
    TakeControls();
    wxFileDialog chooser(this, "Find DLL", FromUtf8Text(m_rules.ModuleFolder().string()), wxEmptyString,
                         "Checker modules (*.so)|*.so", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    ShowPageMessages(*this, m_rules.ChooseModule(chooser.GetPath().utf8_string()), Logic().State().applicationName,
                     {{SPageMessage::kValueField, IDC_RULE_VALUE}});
    m_value->ChangeValue(FromUtf8Text(m_rules.m_sValue));
}
