#pragma once

// The Details dialog of one event: its run counts, the results page (the last outcome) and
// the history page (its runs, newest first), and three actions: Analyze opens the site map's
// problems in the desktop program, View as HTML opens the report, Clear Report starts the
// counts and history over. It works on a copy of the event; the changes go through the
// controller.

#include "DetailsRules.h"

#include <wx/dialog.h>

#include <memory>
#include <string>

class CEventListCtrl;
class CMonitorController;
class CScheduleInfo;
class wxButton;
class wxNotebook;
class wxTextCtrl;

class CDetailsDialog : public wxDialog {
public:
    enum Result { kActionStarted = 0, kClosed = 1 };

    CDetailsDialog(wxWindow* parent, CMonitorController& controller, std::unique_ptr<CScheduleInfo> event);
    ~CDetailsDialog() override;

    const DetailsButtons& Buttons() const { return m_buttons; }
    wxButton* AnalyzeButton() const { return m_analyze; }
    wxButton* ViewButton() const { return m_view; }
    wxButton* ClearButton() const { return m_clear; }
    wxTextCtrl* ResultText() const { return m_result; }
    CEventListCtrl* History() const { return m_history; }
    wxNotebook* Pages() const { return m_pages; }

    void OnAnalyze();
    void OnViewAsHtml();
    void OnClearReport();

private:
    void FillResults();
    void FillHistory();
    // Puts the long message in the middle of the box's height.
    void CentreMessage();
    void LogSpawnFailure(int error);

    CMonitorController& m_controller;
    std::unique_ptr<CScheduleInfo> m_event;
    DetailsButtons m_buttons;
    std::string m_message;
    wxNotebook* m_pages = nullptr;
    wxTextCtrl* m_result = nullptr;
    CEventListCtrl* m_history = nullptr;
    wxButton* m_analyze = nullptr;
    wxButton* m_view = nullptr;
    wxButton* m_clear = nullptr;
};
