#pragma once

// The "Scan Parameters" dialog: a notebook of the sheet's pages, "Show/Hide Tips", "Show at
// startu&p", "Set as &default", "Sta&rt", Cancel and OK in a row below it, and the tips pane
// at the foot. It shows a CScanplanSheet: the pages of its page set (rebuilt when the URL
// page switches between a web scheme and Local), the tip of the active page, the checks of
// the pages when the user leaves a page or saves. ShowModal ends with the sheet's end value:
// 1 OK, 2 Cancel (also the close box and Escape), 10 Start.

#include "ScanplanSheet.h"
#include "ScanplanWxPage.h"
#include "WxPageCatalogue.h"

#include <wx/dialog.h>

#include <map>

class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxHtmlWindow;
class wxNotebook;

class CScanplanDlg : public wxDialog, public IScanplanSheetHost {
public:
    CScanplanDlg(wxWindow* parent, CScanplanSheet& sheet,
                 const CWxPageCatalogue& catalogue = CWxPageCatalogue::Standard());

    // The window of a page of the current page set; nullptr when it is not in the set.
    CScanplanWxPage* PageWindow(int dialogId) const;
    wxNotebook* Notebook() const { return m_notebook; }
    bool TipsShown() const { return m_bTipsShown; }
    // The tip number on show.
    int TipShown() const { return m_nTip; }

    // IScanplanSheetHost
    void PageActivated(int dialogId) override;
    void SchemeSwitched() override;
    void EnableStart(bool enable) override;

private:
    void AddPages();
    void ActivateSelection();
    void ShowTip(int dialogId);
    void ApplyTips();
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnToggleTips(wxCommandEvent& event);
    // Saves the sheet (OK and Start) and ends with the value; stays open when a page fails.
    void SaveAndEnd(int endValue);
    CScanplanWxPage* CurrentPage() const;

    CScanplanSheet& m_sheet;
    const CWxPageCatalogue& m_catalogue;
    wxNotebook* m_notebook = nullptr;
    wxHtmlWindow* m_tips = nullptr;
    wxButton* m_tipsButton = nullptr;
    wxCheckBox* m_showAtStartup = nullptr;
    wxCheckBox* m_setAsDefault = nullptr;
    wxButton* m_start = nullptr;
    bool m_bTipsShown = true;
    bool m_bBuilding = false;
    int m_nTip = 0;
    wxSize m_fullSize;
    wxSize m_foldedSize;
};
