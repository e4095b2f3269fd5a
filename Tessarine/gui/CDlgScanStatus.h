#pragma once

// The scan status window: draws the document's CScanStatusModel (status line, connection
// list or stage text with progress bar, the animation, Resume/Pause/Stop/Help) while the
// document runs it modally. However fast the engine reports, it redraws at most a few times
// a second (CRefreshThrottle); a button press redraws at once.

#include "ScanStatusModel.h"

#include <wx/activityindicator.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>

#include <functional>

class CDlgScanStatus : public wxDialog {
public:
    // Control ids.
    enum : int {
        IDC_STATUS = 1009,
        IDC_ANIMATION = 1469,
        IDC_CONNECTIONS = 1474,
        IDC_PROGRESS = 1475,
        IDC_STAGE = 1477,
        IDC_RESUME = 1487,
        IDC_PAUSE = 1488,
        IDC_STOP = 1427,
        IDC_HELP = 1490,
    };

    CDlgScanStatus(wxWindow* parent, CScanStatusModel& model, std::function<void(CScanStatusModel::Action)> onAction);

    // The model changed: drawn now when the throttle allows, else at the next tick.
    void ModelChanged();
    // Ends the modal loop (the document closes the window).
    void End();
    // Draws the model now.
    void Draw();

    // What the window shows, for its tests.
    wxString StatusText() const { return m_status->GetLabel(); }
    wxListCtrl& Connections() { return *m_connections; }
    wxGauge& Progress() { return *m_progress; }
    int Draws() const { return m_nDraws; }

private:
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTick(wxTimerEvent& event);
    void Act(CScanStatusModel::Action action);
    void ApplyLayout();

    CScanStatusModel& m_model;
    std::function<void(CScanStatusModel::Action)> m_onAction;
    CRefreshThrottle m_throttle;
    wxTimer m_tick;
    wxStaticText* m_status = nullptr;
    wxActivityIndicator* m_animation = nullptr;
    wxListCtrl* m_connections = nullptr;
    wxGauge* m_progress = nullptr;
    wxStaticText* m_stage = nullptr;
    wxButton* m_resume = nullptr;
    wxButton* m_pause = nullptr;
    wxButton* m_stop = nullptr;
    wxButton* m_help = nullptr;
    int m_nShownMode = -1;
    int m_nDrawnState = -1;
    int m_nDraws = 0;
};
