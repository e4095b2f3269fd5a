/*
 * Shows a scan's model in a modal window and hands the user's presses back to the document.
 * Changes reported from outside and a 250 ms timer both enter ModelChanged, which draws if the
 * state is new or the throttle allows it. Draw copies the model into the controls and is the one
 * place that does so. Presses go through Act: the model turns them into an action, the callback
 * receives it, and the window is redrawn. The handlers here do not close the window; that is left
 * to End.
 */
#include "CDlgScanStatus.h"

namespace {

// Used both as the throttle's interval and as the timer's period, so a change the throttle held
// back is looked at again about one interval later.
constexpr int kTickMs = 250;

}  // namespace

CDlgScanStatus::CDlgScanStatus(wxWindow* parent, CScanStatusModel& model,
                               std::function<void(CScanStatusModel::Action)> onAction)
    : wxDialog(parent, wxID_ANY, "Scan Status", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(model), m_onAction(std::move(onAction)), m_throttle(std::chrono::milliseconds(kTickMs)), m_tick(this)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    m_animation = new wxActivityIndicator(this, IDC_ANIMATION);
    m_status = new wxStaticText(this, IDC_STATUS, "", wxDefaultPosition, wxSize(420, -1),
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    line->Add(m_animation, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    line->Add(m_status, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(line, 0, wxEXPAND | wxALL, 8);

    m_connections = new wxListCtrl(this, IDC_CONNECTIONS, wxDefaultPosition, wxSize(380, 160),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_connections->AppendColumn("Connection", wxLIST_FORMAT_LEFT, 40 * 2);
    m_connections->AppendColumn("File", wxLIST_FORMAT_LEFT, 243);
    m_connections->AppendColumn("State", wxLIST_FORMAT_LEFT, 72 * 2);
    top->Add(m_connections, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    m_stage = new wxStaticText(this, IDC_STAGE, "");
    m_progress = new wxGauge(this, IDC_PROGRESS, 100);
    top->Add(m_stage, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(m_progress, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_resume = new wxButton(this, IDC_RESUME, "&Resume");
    m_pause = new wxButton(this, IDC_PAUSE, "&Pause");
    m_stop = new wxButton(this, IDC_STOP, "&Stop");
    m_help = new wxButton(this, IDC_HELP, "&Help");
    for (wxButton* button : {m_resume, m_pause, m_stop, m_help})
        buttons->Add(button, 0, wxALL, 4);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top);
    // Escape counts as a press of Stop and so goes through OnButton, instead of ending the modal
    // loop as a plain cancel would.
    SetEscapeId(IDC_STOP);

    Bind(wxEVT_BUTTON, &CDlgScanStatus::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgScanStatus::OnClose, this);
    Bind(wxEVT_TIMER, &CDlgScanStatus::OnTick, this);
    // m_nShownMode starts at -1, so a mode of 0 or above gets its layout in this first draw,
    // before the window is centred by its size.
    Draw();
    CentreOnScreen();
    m_tick.Start(kTickMs);
}

void CDlgScanStatus::ModelChanged()
{
    // A new state (its buttons) shows at once; the rest when the throttle allows.
    if (m_model.GetState() != m_nDrawnState || m_throttle.Due(m_model.Revision(), CRefreshThrottle::Clock::now()))
        Draw();
}

void CDlgScanStatus::End()
{
    // The timer stops first, so no tick redraws a window whose loop is over. EndModal is valid
    // only for a dialog that is running modally, hence the test.
    m_tick.Stop();
    if (IsModal())
        EndModal(wxID_OK);
}

void CDlgScanStatus::ApplyLayout()
{
    const bool stage = m_model.GetMode() == CScanStatusModel::kModeStage;
    m_connections->Show(!stage);
    for (wxButton* button : {m_resume, m_pause, m_stop, m_help})
        button->Show(!stage);
    m_stage->Show(stage);
    m_progress->Show(stage);
    // Hidden controls take no room in the sizer. Fit then sizes the window to what is left, so a
    // size the user dragged is given up when the mode changes.
    GetSizer()->Layout();
    Fit();
    m_nShownMode = m_model.GetMode();
}

void CDlgScanStatus::Draw()
{
    ++m_nDraws;
    m_nDrawnState = m_model.GetState();
    // A draw forced by a button is reported as well, so the throttle knows which revision is on
    // screen.
    m_throttle.Drawn(m_model.Revision(), CRefreshThrottle::Clock::now());
    if (m_nShownMode != m_model.GetMode())
        ApplyLayout();
    const wxString status = wxString::FromUTF8(m_model.GetStatusLine());
    // This label and the controls below are written only when their value differs, which spares
    // repaints on the timer's frequent draws.
    if (m_status->GetLabel() != status)
        m_status->SetLabel(status);
    const wxString stage = wxString::FromUTF8(m_model.GetStageText());
    if (m_stage->GetLabel() != stage)
        m_stage->SetLabel(stage);
    if (m_progress->GetValue() != m_model.GetBarPosition())
        m_progress->SetValue(m_model.GetBarPosition());

    const auto& rows = m_model.GetRows();
    m_connections->Freeze();
    // Existing items are reused and missing ones appended blank: with 2 items and 5 rows, three
    // are inserted here and filled in the loop below.
    while (m_connections->GetItemCount() < static_cast<int>(rows.size()))
        m_connections->InsertItem(m_connections->GetItemCount(), "");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long item = static_cast<long>(i);
        const wxString cells[] = {wxString::FromUTF8(rows[i].connection), wxString::FromUTF8(rows[i].file),
                                  wxString::FromUTF8(rows[i].state)};
        for (int column = 0; column < 3; ++column)
            if (m_connections->GetItemText(item, column) != cells[column])
                m_connections->SetItem(item, column, cells[column]);
    }
    m_connections->Thaw();

    m_resume->Enable(m_model.ResumeEnabled());
    m_pause->Enable(m_model.PauseEnabled());
    m_stop->Enable(m_model.StopEnabled());
    if (m_model.IsAnimating() && !m_animation->IsRunning())
        m_animation->Start();
    else if (!m_model.IsAnimating() && m_animation->IsRunning())
        m_animation->Stop();
}

void CDlgScanStatus::Act(CScanStatusModel::Action action)
{
    // The document may end the window from here (a stop while paused).
    m_onAction(action);
    // End merely makes the modal loop finish and destroys nothing, so the controls still exist
    // here. The callback must not delete the window itself.
    Draw();
    // Draw may just have disabled the button that had the focus; the dialog takes it so that keys
    // such as Escape still arrive.
    SetFocus();
}

void CDlgScanStatus::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case IDC_PAUSE: Act(m_model.Pause()); break;
    case IDC_STOP:
    case wxID_CANCEL: Act(m_model.Stop()); break;
    case IDC_RESUME: Act(m_model.Resume()); break;
    case IDC_HELP:
        if (wxWindow* frame = wxTheApp->GetTopWindow()) {
            // Posted rather than handled at once: the help command runs from the event loop after
            // this handler has returned.
            wxCommandEvent help(wxEVT_MENU, wxID_HELP_CONTENTS);
            wxPostEvent(frame, help);
        }
        break;
    default: event.Skip(); break;
    }
}

void CDlgScanStatus::OnClose(wxCloseEvent& event)
{
    // The close box does what Stop does; the window itself closes only when the document
    // ends it.
    if (event.CanVeto())
        event.Veto();
    // Reached for a close that cannot be vetoed too, so the scan is asked to stop in either case.
    Act(m_model.Stop());
}

void CDlgScanStatus::OnTick(wxTimerEvent&)
{
    ModelChanged();
}
