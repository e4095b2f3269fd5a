/*
 * Builds a five-page settings sheet, fills it from stored values and writes them back on OK. The
 * constructor reads the value objects, builds the controls and then copies the values in; after
 * that, methods find controls by window id instead of keeping pointers. The array of visited pages
 * decides what OK may check and write, so settings on a page the user never opened stay as they
 * are stored. The Lotus flags come from the document and go back to it, while the other pages
 * write through their own value objects.
 */
#include "CPreferencesSheet.h"

#include "CMainFrame.h"
#include "DesktopStrings.h"
#include "TSLDoc.h"

#include <wx/bookctrl.h>

// The position in this array is the bit number, and the ids do not run in step with it: bit 3 is
// control 1416 and bit 8 is control 1415. Go from bit to control through the array, never by
// adding to the first id.
const int CPreferencesSheet::kLotusBoxIds[LotusPreferences::kBoxes] = {1412, 1413, 1414, 1416, 1417,
                                                                       1418, 1419, 1420, 1415};

namespace {

// Looks up a control by id among the descendants of the window given, which may be the whole sheet
// or one page. The result is null when the id is missing or belongs to another control type;
// callers use it unchecked, so a control must be built with the matching type before it is asked
// for.
template <class T>
T* Control(wxWindow* sheet, int id)
{
    return dynamic_cast<T*>(sheet->FindWindow(id));
}

}  // namespace

// The order of the steps matters: the values are read first, the controls must exist before
// ShowValues fills them, and the pages and buttons must be there before the layout measures them.
CPreferencesSheet::CPreferencesSheet(CMainFrame* frame, CTSLDoc* doc, int firstPage)
    : m_frame(frame), m_doc(doc)
{
    Create(frame, wxID_ANY, "Preferences");
    m_general.Read();
    m_report.Read();
    m_programs.Read();
    m_messages.Read();
    // Without a document every Lotus box starts clear; BuildPages then disables the page, and
    // saving skips it.
    m_lotus.FromFlags(m_doc ? m_doc->GetLotusFlags() : 0);
    BuildPages();
    CreateButtons(wxOK | wxCANCEL);
    LayoutDialog();
    // Wide enough for every tab, so none hides behind the tab strip's scroll arrows.
    int tabs = 0;
    // Adds up each title's width plus 40 pixels for the tab around it. Five titles of 60 pixels
    // give 500, so a sheet 420 wide is widened to 500 and cannot be made narrower.
    for (size_t page = 0; page < GetBookCtrl()->GetPageCount(); ++page)
        tabs += GetTextExtent(GetBookCtrl()->GetPageText(page)).x + 40;
    if (GetSize().x < tabs) {
        SetMinSize(wxSize(tabs, GetSize().y));
        SetSize(wxSize(tabs, GetSize().y));
    }
    ShowValues();
    // An index outside 0 to 4, such as -1 or 5, opens the General page.
    const int first = firstPage >= 0 && firstPage < kPageCount ? firstPage : kGeneral;
    GetBookCtrl()->SetSelection(static_cast<size_t>(first));
    // The first page is marked by hand, because the handler that marks pages is bound only after
    // the selection is made.
    m_visited[first] = true;
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        if (event.GetSelection() >= 0 && event.GetSelection() < kPageCount)
            m_visited[event.GetSelection()] = true;
        // Lets the book control and the dialog go on with their own handling of the page change.
        event.Skip();
    });
    // This handler takes the OK click without skipping it, so the dialog's standard closing does
    // not run; the sheet ends only when saving succeeds. Cancel keeps its standard behaviour and
    // writes nothing.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (SaveVisitedPages())
                EndModal(wxID_OK);
        },
        wxID_OK);
}

// The book control is the parent and owner of the page. The vertical sizer set here is the one
// BuildPages gets back with GetSizer and fills from top to bottom.
wxPanel* CPreferencesSheet::AddPage(int id, const char* title)
{
    auto* page = new wxPanel(GetBookCtrl(), id);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    GetBookCtrl()->AddPage(page, title);
    return page;
}

wxCheckBox* CPreferencesSheet::AddCheck(wxPanel* page, wxSizer* sizer, int id, const char* text)
{
    auto* box = new wxCheckBox(page, id, text);
    sizer->Add(box, 0, wxALL, 5);
    return box;
}

// Adds an optional label line and under it a row with the text field, which takes up the spare
// width. A null or empty label adds no line, as for the mail program, whose radio button serves as
// its label. A browse id other than wxID_NONE also adds a button to the row.
wxTextCtrl* CPreferencesSheet::AddField(wxPanel* page, wxSizer* sizer, int id, const char* label, int browseId)
{
    if (label && *label)
        sizer->Add(new wxStaticText(page, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* field = new wxTextCtrl(page, id, "", wxDefaultPosition, wxSize(360, -1));
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
    if (browseId != wxID_NONE) {
        auto* browse = new wxButton(page, browseId, "Browse...");
        row->Add(browse, 0, wxLEFT, 6);
        // Captures the field's id by value, so the handler looks the field up at the time of the
        // click.
        browse->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { BrowseProgram(id); });
    }
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    return field;
}

// Pages must be added in the order of the Page enum: its values serve both as book positions and
// as indexes of the visited array. Inserting a page in between means renumbering the enum to
// match.
void CPreferencesSheet::BuildPages()
{
    wxPanel* general = AddPage(IDD_GENERAL, "General");
    wxSizer* sizer = general->GetSizer();
    AddCheck(general, sizer, IDC_SHOW_WELCOME, "Show the tip of the day at start-up");
    AddCheck(general, sizer, IDC_INTEGRATED_BROWSER, "Show pages in the program's own browser view");
    AddCheck(general, sizer, IDC_INTEGRATED_BROWSER_REPORTS, "Show reports in the program's own browser view");

    wxPanel* report = AddPage(IDD_REPORT_OPTIONS, "Report Options");
    sizer = report->GetSizer();
    AddField(report, sizer, IDC_TEMPLATE_FOLDER, "Template folder:");
    AddField(report, sizer, IDC_IMAGES_FOLDER, "Images folder:");
    AddField(report, sizer, IDC_REPORT_PATH, "Summary report path and name:");
    AddField(report, sizer, IDC_SETTINGS_STYLE_SHEET, "Settings style sheet:");
    AddField(report, sizer, IDC_PROPERTIES_STYLE_SHEET, "Properties style sheet:");

    wxPanel* programs = AddPage(IDD_PROGRAMS, "External Programs");
    sizer = programs->GetSizer();
    AddCheck(programs, sizer, IDC_DEFAULT_HTML_EDITOR, "Edit HTML pages with the desktop's program for them");
    AddField(programs, sizer, IDC_HTML_EDITOR, "HTML editor:", IDC_BROWSE_HTML_EDITOR);
    AddCheck(programs, sizer, IDC_DEFAULT_IMAGE_EDITOR, "Edit images with the desktop's program for them");
    AddField(programs, sizer, IDC_IMAGE_EDITOR, "Image editor:", IDC_BROWSE_IMAGE_EDITOR);
    // wxRB_GROUP starts a group, and the two radio buttons created later without it join that
    // group, so choosing one mail method clears the other two.
    auto* forms = new wxRadioButton(programs, IDC_USE_MAIL_FORMS, "Send mail with the program's own mail forms",
                                    wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* program = new wxRadioButton(programs, IDC_USE_MAIL_PROGRAM, "Send mail with this e-mail program:");
    sizer->Add(forms, 0, wxALL, 5);
    sizer->Add(program, 0, wxALL, 5);
    AddField(programs, sizer, IDC_MAIL_PROGRAM, "", IDC_BROWSE_MAIL_PROGRAM);
    // Mail straight to an SMTP server.
    auto* smtp = new wxRadioButton(programs, IDC_USE_SMTP, "Send mail straight to this SMTP server:");
    sizer->Add(smtp, 0, wxALL, 5);
    auto* server = new wxFlexGridSizer(2, wxSize(6, 4));
    server->AddGrowableCol(1);
    // Adds a label and then its field, which fills one row of the two-column grid. Adding a single
    // item would shift every later pair by one column.
    const auto serverField = [&](int id, const char* label, long style) {
        server->Add(new wxStaticText(programs, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        server->Add(new wxTextCtrl(programs, id, "", wxDefaultPosition, wxSize(260, -1), style), 1, wxEXPAND);
    };
    serverField(IDC_SMTP_SERVER, "Server (name[:port]):", 0);
    serverField(IDC_MAIL_SENDER, "Sender address:", 0);
    serverField(IDC_MAIL_RECIPIENT, "Recipient address:", 0);
    serverField(IDC_SMTP_USER, "User name (optional):", 0);
    serverField(IDC_SMTP_PASSWORD, "Password:", wxTE_PASSWORD);
    sizer->Add(server, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    for (int id : {IDC_DEFAULT_HTML_EDITOR, IDC_DEFAULT_IMAGE_EDITOR})
        Control<wxCheckBox>(programs, id)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableProgramFields(); });
    // All three buttons need the handler, since each choice changes which of the mail fields can
    // be used.
    for (wxRadioButton* radio : {forms, program, smtp})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableProgramFields(); });

    wxPanel* messages = AddPage(IDD_MESSAGES, "Messages");
    sizer = messages->GetSizer();
    AddCheck(messages, sizer, IDC_STOP_WARNING, "Ask before a scan is stopped");
    AddCheck(messages, sizer, IDC_STOP_QUINTOR_WARNING, "Warn about active content");
    AddCheck(messages, sizer, IDC_QUINTOR_TIP, "Show the active-content tip");
    AddCheck(messages, sizer, IDC_ACTIVE_LINK_WARNING, "Warn when an active link exists");
    AddCheck(messages, sizer, IDC_STOP_REPORT_WARNING, "Ask whether to report after a stopped scan");

    wxPanel* lotus = AddPage(IDD_LOTUS, "Lotus");
    sizer = lotus->GetSizer();
    sizer->Add(new wxStaticText(lotus, wxID_ANY, "Treat the Lotus Notes URLs of these commands as the same object:"),
               0, wxALL, 5);
    // Ids and captions are both taken by bit number, so the box for bit n carries the name of
    // command n.
    for (int bit = 0; bit < LotusPreferences::kBoxes; ++bit)
        AddCheck(lotus, sizer, kLotusBoxIds[bit], LotusPreferences::CommandNames()[static_cast<size_t>(bit)]);
    if (!m_doc)
        lotus->Disable();
}

// Copies the value objects into the controls, the counterpart of ReadValues. A new setting needs a
// line in both, or it is lost between showing and saving.
void CPreferencesSheet::ShowValues()
{
    const auto check = [this](int id, bool value) { Control<wxCheckBox>(this, id)->SetValue(value); };
    // ChangeValue sets the text without sending a text event, unlike SetValue on a text control.
    const auto text = [this](int id, const std::string& value) {
        Control<wxTextCtrl>(this, id)->ChangeValue(wxString::FromUTF8(value));
    };
    check(IDC_SHOW_WELCOME, m_general.showWelcome);
    check(IDC_INTEGRATED_BROWSER, m_general.useIntegratedBrowser);
    check(IDC_INTEGRATED_BROWSER_REPORTS, m_general.useIntegratedBrowserForReports);
    text(IDC_TEMPLATE_FOLDER, m_report.templateFolder);
    text(IDC_IMAGES_FOLDER, m_report.imagesFolder);
    text(IDC_REPORT_PATH, m_report.reportPathAndName);
    text(IDC_SETTINGS_STYLE_SHEET, m_report.settingsStyleSheet);
    text(IDC_PROPERTIES_STYLE_SHEET, m_report.propertiesStyleSheet);
    check(IDC_DEFAULT_HTML_EDITOR, m_programs.useDefaultHtmlEditor);
    text(IDC_HTML_EDITOR, m_programs.htmlEditor);
    check(IDC_DEFAULT_IMAGE_EDITOR, m_programs.useDefaultImageEditor);
    text(IDC_IMAGE_EDITOR, m_programs.imageEditor);
    // Two flags are mapped to three choices, and SMTP wins: with useSmtp and useMapi both set the
    // SMTP button is chosen, with only useMapi the mail forms, and with neither the mail program.
    Control<wxRadioButton>(this, m_programs.useSmtp   ? IDC_USE_SMTP
                                 : m_programs.useMapi ? IDC_USE_MAIL_FORMS
                                                      : IDC_USE_MAIL_PROGRAM)
        ->SetValue(true);
    text(IDC_MAIL_PROGRAM, m_programs.mailReader);
    text(IDC_SMTP_SERVER, m_programs.smtpServer);
    text(IDC_MAIL_SENDER, m_programs.mailSender);
    text(IDC_MAIL_RECIPIENT, m_programs.mailRecipient);
    text(IDC_SMTP_USER, m_programs.smtpUser);
    text(IDC_SMTP_PASSWORD, m_programs.smtpPassword);
    check(IDC_STOP_WARNING, m_messages.stopWarning);
    check(IDC_STOP_QUINTOR_WARNING, m_messages.stopQuintorWarning);
    check(IDC_QUINTOR_TIP, m_messages.showQuintorTip);
    check(IDC_ACTIVE_LINK_WARNING, m_messages.stopActiveLinkExistsWarning);
    check(IDC_STOP_REPORT_WARNING, m_messages.stopGenerateReportAfterStopWarning);
    for (int bit = 0; bit < LotusPreferences::kBoxes; ++bit)
        check(kLotusBoxIds[bit], m_lotus.boxes[static_cast<size_t>(bit)]);
    // Setting boxes and radio buttons from code sends no events, so the fields have to be enabled
    // or disabled here to match the values just shown.
    EnableProgramFields();
}

// Reads the controls of every page, visited or not. That changes only the sheet's own copies;
// SaveVisitedPages decides which of them are written.
void CPreferencesSheet::ReadValues()
{
    const auto check = [this](int id) { return Control<wxCheckBox>(this, id)->GetValue(); };
    const auto text = [this](int id) { return Control<wxTextCtrl>(this, id)->GetValue().utf8_string(); };
    m_general.showWelcome = check(IDC_SHOW_WELCOME);
    m_general.useIntegratedBrowser = check(IDC_INTEGRATED_BROWSER);
    m_general.useIntegratedBrowserForReports = check(IDC_INTEGRATED_BROWSER_REPORTS);
    m_report.templateFolder = text(IDC_TEMPLATE_FOLDER);
    m_report.imagesFolder = text(IDC_IMAGES_FOLDER);
    m_report.reportPathAndName = text(IDC_REPORT_PATH);
    m_report.settingsStyleSheet = text(IDC_SETTINGS_STYLE_SHEET);
    m_report.propertiesStyleSheet = text(IDC_PROPERTIES_STYLE_SHEET);
    m_programs.useDefaultHtmlEditor = check(IDC_DEFAULT_HTML_EDITOR);
    m_programs.htmlEditor = text(IDC_HTML_EDITOR);
    m_programs.useDefaultImageEditor = check(IDC_DEFAULT_IMAGE_EDITOR);
    m_programs.imageEditor = text(IDC_IMAGE_EDITOR);
    // The mail program has no flag of its own: choosing it leaves both useMapi and useSmtp false,
    // which ShowValues turns back into the same radio button.
    m_programs.useMapi = Control<wxRadioButton>(this, IDC_USE_MAIL_FORMS)->GetValue();
    m_programs.mailReader = text(IDC_MAIL_PROGRAM);
    m_programs.useSmtp = Control<wxRadioButton>(this, IDC_USE_SMTP)->GetValue();
    m_programs.smtpServer = text(IDC_SMTP_SERVER);
    m_programs.mailSender = text(IDC_MAIL_SENDER);
    m_programs.mailRecipient = text(IDC_MAIL_RECIPIENT);
    m_programs.smtpUser = text(IDC_SMTP_USER);
    m_programs.smtpPassword = text(IDC_SMTP_PASSWORD);
    m_messages.stopWarning = check(IDC_STOP_WARNING);
    m_messages.stopQuintorWarning = check(IDC_STOP_QUINTOR_WARNING);
    m_messages.showQuintorTip = check(IDC_QUINTOR_TIP);
    m_messages.stopActiveLinkExistsWarning = check(IDC_ACTIVE_LINK_WARNING);
    m_messages.stopGenerateReportAfterStopWarning = check(IDC_STOP_REPORT_WARNING);
    for (int bit = 0; bit < LotusPreferences::kBoxes; ++bit)
        m_lotus.boxes[static_cast<size_t>(bit)] = check(kLotusBoxIds[bit]);
}

// Brings the enabled state of the program and server fields in line with the boxes and radio
// buttons. A disabled field keeps its text, so ReadValues still reads it and the user gets it back
// on switching the choice again.
void CPreferencesSheet::EnableProgramFields()
{
    // A ticked box means that the desktop's program is used, so the path field and its button are
    // enabled only while the box is clear.
    const bool html = !Control<wxCheckBox>(this, IDC_DEFAULT_HTML_EDITOR)->GetValue();
    const bool image = !Control<wxCheckBox>(this, IDC_DEFAULT_IMAGE_EDITOR)->GetValue();
    const bool mail = Control<wxRadioButton>(this, IDC_USE_MAIL_PROGRAM)->GetValue();
    FindWindow(IDC_HTML_EDITOR)->Enable(html);
    FindWindow(IDC_BROWSE_HTML_EDITOR)->Enable(html);
    FindWindow(IDC_IMAGE_EDITOR)->Enable(image);
    FindWindow(IDC_BROWSE_IMAGE_EDITOR)->Enable(image);
    FindWindow(IDC_MAIL_PROGRAM)->Enable(mail);
    FindWindow(IDC_BROWSE_MAIL_PROGRAM)->Enable(mail);
    const bool smtp = Control<wxRadioButton>(this, IDC_USE_SMTP)->GetValue();
    for (int id : {IDC_SMTP_SERVER, IDC_MAIL_SENDER, IDC_MAIL_RECIPIENT, IDC_SMTP_USER, IDC_SMTP_PASSWORD})
        FindWindow(id)->Enable(smtp);
}

void CPreferencesSheet::BrowseProgram(int fieldId)
{
    wxFileDialog dialog(this, "Choose the program", "", "", "All files (*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling the file dialog leaves the field's text as it was.
    if (dialog.ShowModal() == wxID_OK)
        Control<wxTextCtrl>(this, fieldId)->ChangeValue(dialog.GetPath());
}

// Works in two stages: the programs page is checked first, and only then are pages written. A
// refusal therefore leaves every page unsaved, including General, which comes before it.
bool CPreferencesSheet::SaveVisitedPages()
{
    ReadValues();
    // A page that was not visited is not checked either, so a stored value it would refuse cannot
    // stop the user from saving another page.
    if (m_visited[kPrograms]) {
        std::string message;
        const ProgramPreferences::Field field = m_programs.Check(message);
        if (field != ProgramPreferences::kNoField) {
            // The page is brought to the front before the message and the focus call, since a
            // field on a hidden page cannot usefully take the focus.
            GetBookCtrl()->SetSelection(kPrograms);
            wxMessageBox(wxString::FromUTF8(message), kProductName, wxOK | wxICON_ERROR, this);
            // Maps the refused field to its control. Any field not named here ends at the mail
            // program, so a new kind of field needs its own case.
            const int id = field == ProgramPreferences::kHtmlEditor      ? IDC_HTML_EDITOR
                           : field == ProgramPreferences::kImageEditor   ? IDC_IMAGE_EDITOR
                           : field == ProgramPreferences::kSmtpServer    ? IDC_SMTP_SERVER
                           : field == ProgramPreferences::kMailSender    ? IDC_MAIL_SENDER
                           : field == ProgramPreferences::kMailRecipient ? IDC_MAIL_RECIPIENT
                           : field == ProgramPreferences::kSmtpUser      ? IDC_SMTP_USER
                                                                         : IDC_MAIL_PROGRAM;
            auto* edit = Control<wxTextCtrl>(this, id);
            edit->SetFocus();
            // Selects the whole text so that typing replaces it, then scrolls to its end, where
            // the file name of a long path stands.
            edit->SelectAll();
            edit->ShowPosition(edit->GetLastPosition());
            return false;
        }
    }
    if (m_visited[kGeneral]) {
        m_general.Write();
        // The running frame is told at once, so the browser choice does not wait for the stored
        // value to be read again.
        if (m_frame)
            m_frame->SetUsesIntegratedBrowser(m_general.useIntegratedBrowser);
    }
    if (m_visited[kReportOptions]) {
        // Written even unchanged, and copied into the document at once.
        m_report.Write();
        if (m_doc)
            m_doc->SetReportOptions(m_report.templateFolder, m_report.imagesFolder, m_report.reportPathAndName,
                                    m_report.settingsStyleSheet, m_report.propertiesStyleSheet);
    }
    // Reached only after the check above accepted the values.
    if (m_visited[kPrograms])
        m_programs.Write();
    if (m_visited[kMessages])
        m_messages.Write();
    // These flags belong to the document, so there is nowhere to put them without one, even if the
    // disabled page was opened.
    if (m_visited[kLotus] && m_doc)
        m_doc->ChangeLotusFlags(m_lotus.ToFlags());
    return true;
}
