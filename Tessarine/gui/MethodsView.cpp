/*
 * Runs the panel on which a web service's method is called and its page rules are made, changed
 * and removed. OnDocumentUpdate loads the document's current method and rule into the two grids;
 * TestMethod and OnSaveAssertion later read the method, the typed values and the target back from
 * those grids. The rules' items are added and removed through the tree, whose StoreRules call ends
 * each save and delete. The document and the tree are looked up afresh by each handler and may be
 * null, so they are checked before use.
 */
#include "MethodsView.h"

#include "CMainFrame.h"
#include "CWorkspaceBar.h"
#include "DesktopIds.h"
#include "DesktopStrings.h"
#include "TSLDoc.h"
#include "WebParamsGrids.h"
#include "WebServicesTree.h"
#include "XMLReader.h"
#include "framework/MessageBoxRouter.h"

namespace {

// Six controls of 90 pixels share the button row: 6 * 90 = 540. A smaller minimum would give the
// panel between them, w - 540 wide, a negative width.
constexpr int kMinWidth = 540;

}  // namespace

// The XML reader reports through Tell, so its messages appear as message boxes. Its callback may
// keep this because the view owns the reader.
MethodsView::MethodsView(wxWindow* parent, CMainFrame& frame)
    : wxPanel(parent, wxID_ANY), m_frame(frame), m_reader(std::make_unique<XMLReader>([this](const std::string& text) { Tell(text); }))
{
    m_title = new wxStaticText(this, IDC_WS_TITLE, "   Web Methods View", wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    m_new = new wxButton(this, IDC_WS_NEW, "New Assertion");
    m_edit = new wxButton(this, IDC_WS_EDIT, "Edit Assertion");
    m_delete = new wxButton(this, IDC_WS_DELETE, "Delete Assertion");
    m_panel = new wxStaticText(this, IDC_WS_PANEL, "", wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    m_save = new wxButton(this, IDC_WS_SAVE, "Save Assertion");
    m_name = new wxTextCtrl(this, IDC_WS_NAME, "", wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    m_name->SetMaxLength(1023);
    m_test = new wxButton(this, IDC_WS_TEST, "Test Method");
    m_input = new InputParamsGrid(this, IDC_WS_INPUT_GRID);
    m_output = new OutputParamsGrid(this, IDC_WS_OUTPUT_GRID);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (wxWindow* control : std::initializer_list<wxWindow*> {m_title, m_panel, m_new, m_edit, m_delete, m_save, m_test, m_name})
        control->SetFont(font);
    // The buttons are 90 pixels wide: their labels take a smaller size of the font where
    // this one would cut them ("Test Assertion" is the longest a button shows).
    wxFont buttonFont = font;
    // Measures with the candidate font without setting it on the button. The limit of 78 leaves 6
    // pixels at each side of a 90 pixel button.
    const auto fits = [&](const wxFont& f) {
        for (const char* label : {"New Assertion", "Edit Assertion", "Delete Assertion", "Save Assertion", "Test Assertion"}) {
            int width = 0, height = 0;
            m_new->GetTextExtent(label, &width, &height, nullptr, nullptr, &f);
            if (width > 78)
                return false;
        }
        return true;
    };
    // Goes down a point at a time and ends at 6 points at the latest, a size that is taken without
    // being measured.
    while (buttonFont.GetPointSize() > 6 && !fits(buttonFont))
        buttonFont.SetPointSize(buttonFont.GetPointSize() - 1);
    for (wxButton* button : {m_new, m_edit, m_delete, m_save, m_test})
        button->SetFont(buttonFont);
    // Nothing can be used until OnDocumentUpdate finds a current method.
    for (wxWindow* control : std::initializer_list<wxWindow*> {m_new, m_edit, m_delete, m_save, m_test, m_name, m_input, m_output})
        control->Disable();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Layout(event.GetSize().GetWidth(), event.GetSize().GetHeight());
        event.Skip();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TestMethod(); }, IDC_WS_TEST);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveAssertion(); }, IDC_WS_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditAssertion(); }, IDC_WS_EDIT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteAssertion(); }, IDC_WS_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewAssertion(); }, IDC_WS_NEW);
}

// Defined here, where XMLReader is a complete type; the header only declares it, which is not
// enough for unique_ptr to delete it.
MethodsView::~MethodsView() = default;

CTSLDoc* MethodsView::Document() const
{
    return m_frame.GetActiveSiteDocument();
}

WebServicesTree* MethodsView::Tree() const
{
    CWorkspaceBar* bar = m_frame.GetWorkspaceBar();
    return bar ? bar->GetWebServicesTree() : nullptr;
}

void MethodsView::Tell(const std::string& text)
{
    platform::framework::ShowMessageBox(text, kProductName, platform::framework::MB_OK);
}

// Fills the button row from both ends, with the panel taking what is left: at w = 800 the panel is
// 260 wide and ends at 530, where Save starts. The output grid keeps the lowest 200 pixels and the
// input grid gets the space between, so at cy = 600 the input runs from 40 to 400 and the output
// from 400 to 600.
void MethodsView::Layout(int cx, int cy)
{
    const int w = std::max(cx, kMinWidth);
    m_title->SetSize(0, 0, w, 20);
    m_new->SetSize(0, 20, 90, 20);
    m_edit->SetSize(90, 20, 90, 20);
    m_delete->SetSize(180, 20, 90, 20);
    m_panel->SetSize(270, 20, w - 540, 20);
    m_save->SetSize(w - 270, 20, 90, 20);
    m_name->SetSize(w - 180, 20, 90, 20);
    m_test->SetSize(w - 90, 20, 90, 20);
    // A view too low for both grids still gives the input grid a row's height.
    m_input->SetSize(0, 40, w, std::max(cy - 240, 20));
    m_input->AdjustColumns();
    m_output->SetSize(0, cy - 200, w, 200);
    m_output->AdjustColumns();
}

// Other hints, and updates while another tab shows, leave the controls as they are. Without a
// current method everything is disabled and both grids are loaded with null.
void MethodsView::OnDocumentUpdate(int hint)
{
    CTSLDoc* doc = Document();
    if (hint != 1 || !doc || m_frame.GetCurrentViewIndex() != kViewWebMethods)
        return;
    WsdlMessage* method = doc->GetCurrentWebMethod();
    CWebServiceAssertion* rule = doc->GetCurrentWebRule();
    WsdlMessage* output = method ? FindOutputMessage(*method) : nullptr;
    if (method) {
        m_name->ChangeValue(rule ? wxString::FromUTF8(rule->m_sName) : wxString());
        m_test->SetLabel(rule ? "Test Assertion" : "Test Method");
    }
    m_new->Enable(method != nullptr);
    m_edit->Enable(rule != nullptr);
    m_delete->Enable(rule != nullptr);
    // A selected rule is locked at first: its name and Save stay disabled until OnEditAssertion
    // enables them. A method without a selected rule can be saved as a new rule straight away.
    m_save->Enable(method && !rule);
    m_name->Enable(method && !rule);
    m_test->Enable(method != nullptr);
    m_input->Enable(method != nullptr);
    m_output->Enable(method != nullptr);
    m_input->Load(method, rule);
    m_output->Load(output, rule);
}

void MethodsView::TestMethod()
{
    CTSLDoc* doc = Document();
    const WsdlMessage* method = m_input->GetMethod();
    if (!doc || !method || !method->m_pService)
        return;
    const QueryPairs pairs = m_input->GetParameters();
    // Kept before the call is made, so LastRequest also gives the text of a call that failed.
    m_sLastRequest = BuildMethodRequest(method->m_pService->m_sName, m_input->GetMethodName(), pairs);
    std::string answer;
    wxBusyCursor busy;
    // Any result but 0, or an empty answer, ends the test with the grids and the rule's last
    // response unchanged.
    if (doc->GetWSDLForService(m_sLastRequest, answer) != 0 || answer.empty())
        return;
    if (!m_reader->LoadXml(answer))
        return;
    WsdlMessage* output = m_output->GetMessage();
    std::string last;
    if (output) {
        const std::string target = m_output->GetTargetValue();
        // The output grid holds one target value, and every output parameter takes it before the
        // answer is applied.
        for (WebParam& param : output->m_params)
            param.m_sTarget = target;
        last = ApplyAnswer(*m_reader, *output);
    }
    // A method without an output message leaves last empty, which clears the rule's earlier
    // response.
    if (CWebServiceAssertion* rule = doc->GetCurrentWebRule())
        rule->m_sResponse = last;
    m_output->Load(output, doc->GetCurrentWebRule());
}

// All checks come before the first change, so a refused save leaves the rules as they were. A
// changed rule is not updated in place: the current one is removed and a new one is added.
void MethodsView::OnSaveAssertion()
{
    CTSLDoc* doc = Document();
    // The grid hands the method out as const, but the new rule has to be added to its list.
    auto* method = const_cast<WsdlMessage*>(m_input->GetMethod());
    const std::string name = m_name->GetValue().utf8_string();
    if (name.empty()) {
        Tell("Please enter a name for the Assertion");
        m_name->SetFocus();
        return;
    }
    CWebServiceAssertion* current = doc ? doc->GetCurrentWebRule() : nullptr;
    if (method) {
        for (const auto& rule : method->m_rules.rules()) {
            // The rule being edited is left out of the comparison, so it can be saved again under
            // its own name. Names that differ only in case count as different.
            if (rule.get() != current && rule->m_sName == name) {
                Tell("Please enter a unique name for the Assertion");
                m_name->SetFocus();
                return;
            }
        }
    }
    const QueryPairs pairs = m_input->GetParameters();
    const std::string target = m_output->GetTargetValue();
    // A line break or form feed would end the rule's record in the stored text early.
    bool fits = FitsRuleRecord(name) && FitsRuleRecord(target);
    for (const auto& [unused, value] : pairs)
        fits = fits && FitsRuleRecord(value);
    if (!fits) {
        Tell("The name, the values and the target value of an Assertion cannot hold line breaks or form feeds");
        m_name->SetFocus();
        return;
    }
    WebServicesTree* tree = Tree();
    if (!method || !tree || !doc || !method->m_pService)
        return;
    // The name, values and target were copied above, and current is not used after this.
    if (current)
        tree->RemoveRule(current);
    auto rule = std::make_unique<CWebServiceAssertion>();
    rule->m_sName = name;
    rule->m_sService = method->m_pService->m_sName;
    rule->m_sMethod = m_input->GetMethodName();
    rule->m_sQuery = JoinQuery(pairs);
    rule->m_sExpected = target;
    // Taken before the move, which leaves rule empty; the tree finds the new item by this pointer.
    CWebServiceAssertion* added = rule.get();
    method->m_rules.Add(std::move(rule));
    tree->AddRuleItem(method, added);
    const wxTreeItemId item = tree->FindRuleItem(added);
    if (item.IsOk())
        tree->SelectItem(item);
    // Comes last so that the new rule is among those stored.
    tree->StoreRules();
}

// Only opens the controls. The rule stays the document's current one, which is how OnSaveAssertion
// knows that it must replace it.
void MethodsView::OnEditAssertion()
{
    CTSLDoc* doc = Document();
    if (!doc || !doc->GetCurrentWebRule())
        return;
    m_input->MakeValuesEditable();
    m_output->MakeTargetEditable();
    m_name->Enable();
    m_save->Enable();
}

void MethodsView::OnNewAssertion()
{
    CTSLDoc* doc = Document();
    WsdlMessage* method = doc ? doc->GetCurrentWebMethod() : nullptr;
    if (!method)
        return;
    // Must precede the update below: with no current rule, OnDocumentUpdate enables the name and
    // Save, and OnSaveAssertion adds a rule instead of replacing one.
    doc->SetCurrentWebRule(nullptr);
    if (WebServicesTree* tree = Tree()) {
        // Selecting the method's item updates the views; when it is selected already, so
        // does this.
        const wxTreeItemId item = tree->FindMethodItem(method);
        if (item.IsOk() && tree->GetSelection() != item)
            tree->SelectItem(item);
        else if (item.IsOk())
            m_frame.UpdateAllViews(1);
    }
    // Clearing follows the update, which loads the grids again and would otherwise overwrite the
    // cleared state.
    m_input->ClearForNew();
    m_output->ClearForNew();
}

void MethodsView::OnDeleteAssertion()
{
    CTSLDoc* doc = Document();
    WebServicesTree* tree = Tree();
    // The tree is required too, since both the removal and the storing go through it.
    if (!doc || !doc->GetCurrentWebRule() || !tree)
        return;
    tree->RemoveRule(doc->GetCurrentWebRule());
    tree->StoreRules();
}
