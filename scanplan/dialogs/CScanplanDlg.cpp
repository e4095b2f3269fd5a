/*
 * Presents the sheet's pages in a notebook and acts as the host the pages call back. A page is
 * activated when it is selected and asked for permission when it is left; OK and Start save the
 * whole sheet and close the dialog only if the checks pass. Pages report back through
 * PageActivated, SchemeSwitched and EnableStart, the first two of which defer their work until the
 * current event is done. ChangeSelection sends no page events, so code that uses it must do the
 * activation or error display itself.
 */
#include "CScanplanDlg.h"

#include "PageTips.h"
#include "ScanplanDialogIds.h"
#include "ScanplanDialogOptions.h"
#include "framework/MessageBoxRouter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

// Sheet and catalogue are held by reference and must outlive the dialog.
CScanplanDlg::CScanplanDlg(wxWindow* parent, CScanplanSheet& sheet, const CWxPageCatalogue& catalogue)
    : wxDialog(parent, IDD_SCANPLAN_DIALOG, "Scan Parameters"), m_sheet(sheet), m_catalogue(catalogue)
{
    m_bTipsShown = ReadTipsShown();
    const CScanplanState& state = m_sheet.State();

    auto* top = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(this, wxID_ANY);
    top->Add(m_notebook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_tipsButton = new wxButton(this, IDC_SHOW_HIDE_TIPS, "&Hide Tips <<");
    m_showAtStartup = new wxCheckBox(this, IDC_SHOW_AT_STARTUP, "Show at startu&p");
    m_setAsDefault = new wxCheckBox(this, IDC_SET_AS_DEFAULT, "Set as &default");
    m_start = new wxButton(this, IDC_START, "Sta&rt");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    auto* ok = new wxButton(this, wxID_OK, "OK");
    row->Add(m_tipsButton, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    row->Add(m_showAtStartup, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(m_setAsDefault, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(m_start, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(ok, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 7);

    m_tips = new wxHtmlWindow(this, IDC_TIPS_PANE, wxDefaultPosition, ConvertDialogToPixels(wxSize(401, 86)),
                              wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN);
    top->Add(m_tips, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
    SetSizer(top);

    m_showAtStartup->SetValue(m_sheet.Envelope().showAtStartup != 0);
    if (state.HasFlag(kHideShowAtStartup))
        m_showAtStartup->Hide();
    if (state.HasFlag(kHideStart))
        m_start->Hide();

    // Runs after the Start button and the tips pane exist, because the pages receive this dialog
    // as their host and may call it.
    AddPages();
    // The flags that open the sheet on another page; the page rule page reads the scope the
    // flags ask for itself, and 0x80 is applied last.
    const bool local = m_sheet.PageSetLocal();
    int openOn = 0;
    if (state.HasFlag(kOpenRuleRelative) || state.HasFlag(kOpenRuleGlobal))
        openOn = CPageCatalogue::DialogAt(4, local);
    if (state.HasFlag(kOpenPageTen))
        openOn = CPageCatalogue::DialogAt(10, local);
    // If the wanted page has no window in this set, the first page, selected by AddPages, stays
    // open.
    if (openOn && PageWindow(openOn)) {
        m_notebook->ChangeSelection(m_notebook->FindPage(PageWindow(openOn)));
        ActivateSelection();
    }

    Fit();
    const wxSize least = ConvertDialogToPixels(wxSize(415, 268));
    SetSize(std::max(GetSize().x, least.x), std::max(GetSize().y, least.y));
    // Both sizes are measured while the tips pane still has its place in the layout, so this must
    // precede ApplyTips. With a full height of 600 and a pane of 140, the folded height is 600 -
    // 140 - 10 = 450.
    m_fullSize = GetSize();
    m_foldedSize = wxSize(m_fullSize.x, m_fullSize.y - m_tips->GetSize().y - 10);
    ApplyTips();
    m_start->SetDefault();
    CentreOnScreen();

    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CScanplanDlg::OnPageChanging, this);
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CScanplanDlg::OnPageChanged, this);
    m_tipsButton->Bind(wxEVT_BUTTON, &CScanplanDlg::OnToggleTips, this);
    m_start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveAndEnd(CScanplanSheet::kStart); });
    // Handling the click here without Skip keeps wxDialog from closing by itself with wxID_OK, so
    // the dialog ends with the sheet's own value and only after a successful save. Cancel below
    // likewise replaces wxID_CANCEL.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveAndEnd(CScanplanSheet::kOk); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(CScanplanSheet::kCancel); });
}

// Searches by dialog id, since notebook positions change with the page set and pages without a
// window are left out.
CScanplanWxPage* CScanplanDlg::PageWindow(int dialogId) const
{
    for (size_t index = 0; index < m_notebook->GetPageCount(); ++index)
        if (auto* page = dynamic_cast<CScanplanWxPage*>(m_notebook->GetPage(index)); page && page->DialogId() == dialogId)
            return page;
    return nullptr;
}

CScanplanWxPage* CScanplanDlg::CurrentPage() const
{
    return dynamic_cast<CScanplanWxPage*>(m_notebook->GetCurrentPage());
}

void CScanplanDlg::AddPages()
{
    // Page objects keep their values across a rebuild; a removed page's window goes and is
    // built again when the page is next shown.
    m_bBuilding = true;
    // Adding or deleting pages may raise page change events; m_bBuilding makes both handlers
    // ignore them.
    m_notebook->DeleteAllPages();
    for (const int dialogId : m_sheet.PageSet()) {
        CPageLogic* logic = m_sheet.Page(dialogId);
        CScanplanWxPage* page = logic ? m_catalogue.Make(dialogId, m_notebook, *logic, *this) : nullptr;
        if (page)
            m_notebook->AddPage(page, CPageCatalogue::SlotOf(dialogId)->title);
    }
    m_bBuilding = false;
    if (m_notebook->GetPageCount() > 0) {
        m_notebook->ChangeSelection(0);
        ActivateSelection();
    }
}

void CScanplanDlg::ActivateSelection()
{
    if (CScanplanWxPage* page = CurrentPage())
        page->Activate();
}

void CScanplanDlg::OnPageChanging(wxBookCtrlEvent& event)
{
    const int oldSelection = event.GetOldSelection();
    if (m_bBuilding || oldSelection == wxNOT_FOUND)
        return;
    auto* page = dynamic_cast<CScanplanWxPage*>(m_notebook->GetPage(oldSelection));
    if (!page || page->Leave())
        return;
    event.Veto();
    // A change asked for by a call (not a click) can go ahead despite the veto, without its
    // changed event: it is undone.
    CallAfter([this, oldSelection] {
        // After a vetoed click the selection is still the old one and nothing is left to do. If a
        // call moved from page 2 to page 5 regardless, page 2 is selected again without events, so
        // page 5 is not checked for leaving, and the focus goes to the fault.
        if (m_notebook->GetSelection() == oldSelection)
            return;
        m_notebook->ChangeSelection(oldSelection);
        if (auto* stayed = dynamic_cast<CScanplanWxPage*>(m_notebook->GetPage(oldSelection)))
            stayed->FocusFault();
    });
}

void CScanplanDlg::OnPageChanged(wxBookCtrlEvent&)
{
    if (!m_bBuilding)
        ActivateSelection();
}

void CScanplanDlg::PageActivated(int dialogId)
{
    CallAfter([this, dialogId] { ShowTip(dialogId); });
}

void CScanplanDlg::SchemeSwitched()
{
    // The rebuild destroys the page windows, including the one that may be making this call, so it
    // waits until that page's handler has returned.
    CallAfter([this] {
        if (!m_sheet.TakeLocalScanFlag())
            return;
        // The page that switched writes the new scheme into the record first (its checks
        // wait while the switch is pending), so that the rebuilt pages read it.
        if (CScanplanWxPage* page = CurrentPage())
            page->Leave();
        AddPages();
    });
}

void CScanplanDlg::EnableStart(bool enable)
{
    m_start->Enable(enable);
}

void CScanplanDlg::ShowTip(int dialogId)
{
    m_nTip = TipNumberOf(dialogId);
    m_tips->SetPage(wxString::FromUTF8(TipText(m_nTip)));
    m_tips->Scroll(0, 0);
}

void CScanplanDlg::ApplyTips()
{
    // A hidden window takes no space in its sizer. Layout is called explicitly because SetSize may
    // leave the size unchanged, and the space must still be shared out anew.
    m_tips->Show(m_bTipsShown);
    m_tipsButton->SetLabel(m_bTipsShown ? "&Hide Tips <<" : "S&how Tips >>");
    SetSize(m_bTipsShown ? m_fullSize : m_foldedSize);
    Layout();
    Refresh();
}

void CScanplanDlg::OnToggleTips(wxCommandEvent&)
{
    m_bTipsShown = !m_bTipsShown;
    // A store that refuses the value leaves the choice to this dialog alone.
    WriteTipsShown(m_bTipsShown);
    ApplyTips();
}

void CScanplanDlg::SaveAndEnd(int endValue)
{
    m_sheet.Envelope().showAtStartup = m_showAtStartup->GetValue() ? 1 : 0;
    m_sheet.Envelope().setAsDefault = m_setAsDefault->GetValue() ? 1 : 0;
    int failedPage = 0;
    // The sheet calls back with a page's logic so that the window can hand over its current input.
    // A page without a window is skipped and keeps the values its logic already holds.
    const PageCheck check = m_sheet.Save(failedPage, [this](CPageLogic& logic) {
        if (CScanplanWxPage* page = PageWindow(logic.DialogId()))
            page->TakeForCheck();
    });
    if (check.ok) {
        EndModal(endValue);
        return;
    }
    // A failed page is brought forward to show its own error. With failedPage 0, or no window for
    // that page, the message appears in a box instead; either way the dialog stays open.
    if (CScanplanWxPage* page = failedPage ? PageWindow(failedPage) : nullptr) {
        m_notebook->ChangeSelection(m_notebook->FindPage(page));
        page->ShowCheck(check);
    } else {
        platform::framework::ShowMessageBox(check.message, m_sheet.State().applicationName,
                                            platform::framework::MB_OK | platform::framework::MB_ICONERROR);
    }
}
