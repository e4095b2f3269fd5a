/*
 * Shows the details of one event from a private copy and sends changes to the stored event through
 * the controller, which finds it by id. Construction marks the outcome as seen, decides the
 * buttons once, builds the controls and then fills the results and history pages. Analyze and View
 * as HTML end the dialog with one result code, Close and Clear Report with the other.
 */
#include "CDetailsDialog.h"

#include "CEventListCtrl.h"
#include "EventLog.h"
#include "EventLogRows.h"
#include "ExternalCommands.h"
#include "MonitorController.h"
#include "ResultsContent.h"
#include "ScheduleInfo.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ctime>

CDetailsDialog::CDetailsDialog(wxWindow* parent, CMonitorController& controller, std::unique_ptr<CScheduleInfo> event)
    : wxDialog(parent, wxID_ANY, "Details", wxDefaultPosition, wxSize(560, 460), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_controller(controller),
      m_event(std::move(event))
{
    const std::uint32_t id = m_event->m_dwEventId;
    // The lambda captures the id by value and looks the event up when it runs, because the stored
    // event may no longer exist; in that case nothing is marked.
    m_controller.Call([id] {
        if (CScheduleInfo* stored = FindEvent(id))
            MarkOutcomeSeen(*stored);
    });
    m_buttons = DecideDetailsButtons(*m_event, DesktopProgramPath());

    auto* counts = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(DetailsCountsText(*m_event)));
    m_pages = new wxNotebook(this, wxID_ANY);
    m_result = new wxTextCtrl(m_pages, wxID_ANY, {}, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    // The false leaves out the right-click menu, whose commands act on events and not on the past
    // runs listed here.
    m_history = new CEventListCtrl(m_pages, wxID_ANY, false);
    m_pages->AddPage(m_result, "Most Recent Results");
    m_pages->AddPage(m_history, "Event History");

    m_analyze = new wxButton(this, wxID_ANY, "&Analyze");
    m_view = new wxButton(this, wxID_ANY, "&View as HTML");
    m_clear = new wxButton(this, wxID_ANY, "Clear &Report");
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    close->SetDefault();
    m_analyze->Show(m_buttons.analyze.shown);
    m_analyze->Enable(m_buttons.analyze.enabled);
    m_view->Show(m_buttons.viewHtml.shown);
    m_view->Enable(m_buttons.viewHtml.enabled);
    m_analyze->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAnalyze(); });
    m_view->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewAsHtml(); });
    m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearReport(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kClosed); });
    // Escape now acts as a press of Close, so both end the dialog with kClosed.
    SetEscapeId(wxID_CANCEL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {m_analyze, m_view, m_clear})
        buttons->Add(button, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(close);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(counts, 0, wxALL, 8);
    all->Add(m_pages, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
    Layout();
    // Filling comes after Layout, because the column widths and the centring are computed from the
    // sizes of the controls.
    FillResults();
    FillHistory();
}

CDetailsDialog::~CDetailsDialog() = default;

void CDetailsDialog::FillResults()
{
    const ResultsContent content = ChooseResultsContent(*m_event);
    // Fixed-pitch content is shown as it stands, in a font that keeps its columns aligned, and
    // needs no centring.
    if (content.fixedPitch) {
        m_result->SetFont(wxFont(wxFontInfo(GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE)));
        m_result->SetValue(wxString::FromUTF8(content.text));
        return;
    }
    // The long message, centred in a large font.
    wxFont large = GetFont();
    // Doubles the dialog's own size, so 10 points become 20.
    large.SetPointSize(large.GetPointSize() * 2);
    m_result->SetWindowStyleFlag(m_result->GetWindowStyleFlag() | wxTE_CENTRE);
    m_result->SetFont(large);
    // Kept without the blank lines, so that each resize can work out the padding anew.
    m_message = content.text;
    CentreMessage();
    // The box has its size only once the dialog is laid out and shown.
    m_result->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Lets the text control do its own work for the new size as well.
        event.Skip();
        CentreMessage();
    });
}

void CDetailsDialog::CentreMessage()
{
    // At least 1, since it is the divisor below. A client height of 210 with lines of 20 gives 10
    // visible lines; the partial line is dropped.
    const int lineHeight = std::max(1, m_result->GetCharHeight());
    const int visible = m_result->GetClientSize().y / lineHeight;
    std::string text;
    // Blank lines above the message push it down; a count of zero or less adds none.
    for (int i = CountCentringLines(visible, CountTextLines(m_message)); i > 0; --i)
        text += "\n";
    text += m_message;
    // Replacing the text can change the scroll bars and so cause another size event; writing only
    // a different text keeps that from repeating.
    if (m_result->GetValue().utf8_string() != text)
        m_result->ChangeValue(wxString::FromUTF8(text));
}

void CDetailsDialog::FillHistory()
{
    // Two equal columns, each at least 100 wide: a list 500 wide gives 250 each, while one of 150
    // would give 75 and gets 100.
    const int half = std::max(100, m_history->GetClientSize().x / 2);
    m_history->AddColumn(0, "Time", half);
    m_history->AddColumn(1, "Status", half);
    for (const auto& row : ReadEventHistoryRows(m_event->m_dwEventId)) {
        const long index = m_history->AddRow(row[0], 0, -1, false);
        // If the row could not be added, the index is negative and SetCellText refuses it.
        m_history->SetCellText(index, 1, row[1]);
    }
}

void CDetailsDialog::LogSpawnFailure(int error)
{
    AppendEventLog(m_event->m_dwEventId, SpawnFailureLogText(std::time(nullptr), error));
}

void CDetailsDialog::OnAnalyze()
{
    const std::string program = DesktopProgramPath();
    // A missing program is given the error code ENOENT, so it is logged in the same way as a start
    // that failed.
    const int error = program.empty() ? ENOENT : StartDetached(AnalyzeCommand(program, m_event->SiteMapPath()));
    if (error)
        LogSpawnFailure(error);
    EndModal(kActionStarted);
}

void CDetailsDialog::OnViewAsHtml()
{
    // Log analysis events have their report shown by the desktop program; for other events the
    // page found at construction is opened, if there is one.
    if (m_event->m_nEventType == kEventAnalyzeLogs) {
        const std::string program = DesktopProgramPath();
        const int error = program.empty() ? ENOENT : StartDetached(ViewLogReportCommand(program));
        if (error)
            LogSpawnFailure(error);
    } else if (!m_buttons.reportPage.empty()) {
        StartDetached(OpenDocumentCommand(m_buttons.reportPage));
    }
    EndModal(kActionStarted);
}

void CDetailsDialog::OnClearReport()
{
    const std::uint32_t id = m_event->m_dwEventId;
    // Clears the stored event, not the copy shown here. The dialog closes right after, so its
    // counts and history need no refresh.
    m_controller.Call([id] {
        if (CScheduleInfo* stored = FindEvent(id))
            ClearEventReport(*stored);
    });
    EndModal(kClosed);
}
