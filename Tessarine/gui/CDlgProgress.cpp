/*
 * Runs the process's single progress window, which operations borrow one at a time.
 * GetProgressDialog makes the window on demand and marks it used; the borrower updates it and
 * polls Cancelled(), and ReleaseProgressDialog destroys it and clears the mark. Cancelling only
 * sets a flag: the operation has to notice it and stop by itself.
 */
#include "CDlgProgress.h"

#include "VarloRunTime.h"

#include <algorithm>

namespace {

// The process's one progress dialog and whether an operation holds it (UI thread only).
CDlgProgress* g_pProgressDialog = nullptr;
bool g_bProgressDialogInUse = false;

}  // namespace

CDlgProgress::CDlgProgress()
    : wxDialog(nullptr, wxID_ANY, "Progress", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_first = new wxStaticText(this, IDC_FIRST_LINE, "", wxDefaultPosition, wxSize(380, -1),
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    m_second = new wxStaticText(this, IDC_SECOND_LINE, "", wxDefaultPosition, wxSize(380, -1),
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    m_bar = new wxGauge(this, IDC_PROGRESS, m_nHigh - m_nLow);
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    top->Add(m_first, 0, wxEXPAND | wxALL, 8);
    top->Add(m_second, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(m_bar, 0, wxEXPAND | wxALL, 8);
    top->Add(m_cancel, 0, wxALIGN_CENTER | wxBOTTOM, 8);
    SetSizerAndFit(top);
    CentreOnScreen();
    Bind(wxEVT_BUTTON, &CDlgProgress::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgProgress::OnClose, this);
}

// Call this before passing a position, which is measured against the range set last. An empty
// range still gives the gauge a length of 1.
void CDlgProgress::SetRange(int low, int high)
{
    m_nLow = low;
    m_nHigh = high;
    // wxGauge counts from 0: positions are shown relative to the low bound.
    m_bar->SetRange(high > low ? high - low : 1);
}

void CDlgProgress::Start(const char* title, const char* first, const char* second, const int* position)
{
    m_cancel->Enable();
    m_bCancelled = false;
    if (title)
        SetTitle(wxString::FromUTF8(title));
    SetStatus(first, second, position);
    Show();
}

void CDlgProgress::SetStatus(const char* first, const char* second, const int* position)
{
    if (first)
        m_first->SetLabel(wxString::FromUTF8(first));
    if (second)
        m_second->SetLabel(wxString::FromUTF8(second));
    // With a range of 100 to 300, position 250 sets the gauge to 150, and 500 is first cut to 300
    // and sets it to 200.
    if (position)
        m_bar->SetValue(std::clamp(*position, m_nLow, m_nHigh) - m_nLow);
}

void CDlgProgress::Cancel()
{
    // The window stays until the operation releases it.
    m_bCancelled = true;
    m_cancel->Disable();
}

void CDlgProgress::OnCancel(wxCommandEvent&)
{
    Cancel();
}

// Closing counts as Cancel. The event is not skipped, so no default handling takes the window away
// under the running operation.
void CDlgProgress::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto())
        event.Veto();
    Cancel();
}

CDlgProgress* GetProgressDialog()
{
    if (g_bProgressDialogInUse)
        return nullptr;
    g_bProgressDialogInUse = true;
    if (!g_pProgressDialog) {
        try {
            g_pProgressDialog = new CDlgProgress();
        } catch (...) {
            RuntimeTrace(crG29, "Unknown exception in GetProgressDialog().");
            g_pProgressDialog = nullptr;
        }
    }
    return g_pProgressDialog;
}

// The parameter refers to the caller's own pointer, so it is compared with the shared one before
// it is nulled. Forgetting the shared pointer makes the next GetProgressDialog build a new window,
// even if the old one still awaits deletion.
void ReleaseProgressDialog(CDlgProgress*& dialog)
{
    if (dialog) {
        // The framework owns top-level windows: Destroy deletes it once pending events ran.
        dialog->Destroy();
        if (dialog == g_pProgressDialog)
            g_pProgressDialog = nullptr;
        dialog = nullptr;
    }
    g_bProgressDialogInUse = false;
}
