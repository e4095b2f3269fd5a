/*
 * Moves values between a page's controls and its logic as the page is entered and left. Activate
 * loads the logic before filling the controls; Leave takes the controls back before saving. A
 * failed save remembers the control at fault, so the focus can return to it later.
 */
#include "ScanplanWxPage.h"

#include "HelpPages.h"
#include "PageCatalogue.h"
#include "framework/MessageBoxRouter.h"

#include <wx/button.h>

#include <cctype>

CScanplanWxPage::CScanplanWxPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host)
    : wxPanel(parent, logic.DialogId()), m_logic(logic), m_host(host)
{
}

CScanplanWxPage::~CScanplanWxPage()
{
    // The logic can outlive its window, and clearing the flag makes the next window initialise it
    // again.
    m_logic.SetHasWindow(false);
}

void CScanplanWxPage::Activate()
{
    const bool first = !m_logic.HasWindow();
    if (first) {
        m_logic.SetHasWindow(true);
        m_logic.Initialize();
    } else {
        m_logic.Load();
    }
    FillControls();
    UpdateControls();
    if (first)
        OnFirstShow();
    m_host.PageActivated(DialogId());
}

bool CScanplanWxPage::Leave()
{
    TakeControls();
    const PageCheck check = m_logic.Save();
    // This runs even after a failed check, since saving may have changed the logic's state.
    UpdateControls();
    if (!check.ok)
        ShowCheck(check);
    return check.ok;
}

void CScanplanWxPage::ShowCheck(const PageCheck& check)
{
    using namespace platform::framework;
    // A check without a message was answered by the user already (a folder not to be made).
    if (!check.message.empty())
        ShowMessageBox(check.message, m_logic.State().applicationName,
                       MB_OK | (check.error ? MB_ICONERROR : MB_ICONWARNING));
    m_nFaultControl = check.control;
    FocusFault();
}

void CScanplanWxPage::FocusFault()
{
    // Control id 0 means that the check named no control.
    if (wxWindow* control = m_nFaultControl ? FindWindow(m_nFaultControl) : nullptr)
        control->SetFocus();
}

wxButton* CScanplanWxPage::MakeHelpButton()
{
    auto* button = new wxButton(this, kHelpButtonId, "He&lp");
    const int dialogId = DialogId();
    button->Bind(wxEVT_BUTTON, [dialogId](wxCommandEvent&) {
        OpenHelpPages(ScanplanHelpSection(dialogId), "Scan Parameters");
    });
    return button;
}

std::string ScanplanHelpSection(int dialogId)
{
    std::string section = "scan-parameters";
    if (const PageSlot* slot = CPageCatalogue::SlotOf(dialogId)) {
        section += '-';
        // The title "Session IDs" would give "scan-parameters-session-ids"; an unknown dialog
        // number leaves the bare prefix. The unsigned char cast keeps tolower defined for negative
        // chars.
        for (const char* c = slot->title; *c; ++c)
            section += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return section;
}
