#pragma once

// The one shared modeless progress window of long operations on the UI thread: a title, two
// lines of text, a progress bar and Cancel. An operation obtains it (GetProgressDialog),
// updates it, polls Cancelled() and releases it (ReleaseProgressDialog); while one holds
// it, nobody else gets it.

#include <wx/gauge.h>

class CDlgProgress : public wxDialog {
public:
    enum : int { IDC_PROGRESS = 1396, IDC_SECOND_LINE = 1397, IDC_FIRST_LINE = 1398 };

    CDlgProgress();

    // The bar's range (also before the window shows).
    void SetRange(int low, int high);
    // Enables Cancel, clears the cancelled mark, sets the title when given, then the texts and
    // the position as SetStatus does, and shows the window.
    void Start(const char* title, const char* first, const char* second, const int* position);
    // Sets each text and the position that is given (null leaves it).
    void SetStatus(const char* first, const char* second, const int* position);
    // True once the user pressed Cancel (or Escape, or closed the window).
    bool Cancelled() const { return m_bCancelled; }

    wxString FirstLine() const { return m_first->GetLabel(); }
    wxString SecondLine() const { return m_second->GetLabel(); }
    wxGauge& Bar() { return *m_bar; }
    wxButton& CancelButton() { return *m_cancel; }

private:
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void Cancel();

    wxStaticText* m_first = nullptr;
    wxStaticText* m_second = nullptr;
    wxGauge* m_bar = nullptr;
    wxButton* m_cancel = nullptr;
    bool m_bCancelled = false;
    int m_nLow = 0;
    int m_nHigh = 100;
};

// The dialog, marked in use; null while it is in use (or when it cannot be made).
CDlgProgress* GetProgressDialog();
// Destroys the window, forgets it, nulls the caller's pointer and clears the in-use mark
// (with a null pointer only the mark).
void ReleaseProgressDialog(CDlgProgress*& dialog);
