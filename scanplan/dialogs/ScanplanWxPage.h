#pragma once

// The wx half of one page of the scan-parameter sheet: a panel whose controls are bound to
// the page's logic (CPageLogic). A page fills its controls from the logic's values and takes
// them back; the logic converts them to and from the record and checks them. The panel's
// window id is the page's dialog number and its controls carry their own ids, so that tests
// (and a component loaded as its own library) find them by number.

#include "PageLogic.h"

#include <wx/panel.h>

class wxButton;

// What a page asks of the sheet dialog that holds it.
class IScanplanSheetHost {
public:
    virtual ~IScanplanSheetHost() = default;
    // The page became active: the dialog shows its tip (posted, so it runs after the page's
    // own event).
    virtual void PageActivated(int dialogId) = 0;
    // The URL page switched between a web scheme and Local: the dialog rebuilds its page set
    // when the local-scan flag no longer matches it (posted).
    virtual void SchemeSwitched() = 0;
    // "Sta&rt" is enabled exactly when the URL page's address box holds text.
    virtual void EnableStart(bool enable) = 0;
};

class CScanplanWxPage : public wxPanel {
public:
    // The id of every page's "He&lp" button.
    static constexpr int kHelpButtonId = 9;

    CScanplanWxPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host);
    ~CScanplanWxPage() override;

    CPageLogic& Logic() { return m_logic; }
    int DialogId() const { return m_logic.DialogId(); }

    // The page becomes active: its logic initialises (the first time this window shows) or
    // loads from the record, the controls are filled and the dialog is told.
    void Activate();
    // The page is left: the controls go back into the logic, which saves and checks them. A
    // failed check is shown (message box, focus on the control); false then.
    bool Leave();
    // The controls into the logic's values only (the sheet checks the page itself).
    void TakeForCheck() { TakeControls(); }
    // Shows a failed check: a message box with the application's name as caption (none for
    // a check without a message) and the focus on the control that holds the fault.
    void ShowCheck(const PageCheck& check);
    // Gives the focus back to the control of the last failed check.
    void FocusFault();

protected:
    // The controls from the logic's values.
    virtual void FillControls() = 0;
    // The logic's values from the controls.
    virtual void TakeControls() = 0;
    // After each exchange (either direction): enabling and other states of the controls.
    virtual void UpdateControls() {}
    // After the first filling of this window (the page's own first-show steps).
    virtual void OnFirstShow() {}

    IScanplanSheetHost& Host() { return m_host; }
    // "He&lp", which opens the help pages at the page's section.
    wxButton* MakeHelpButton();

private:
    CPageLogic& m_logic;
    IScanplanSheetHost& m_host;
    int m_nFaultControl = 0;
};

// The help pages' section of a page ("scan-parameters-url" for the URL page).
std::string ScanplanHelpSection(int dialogId);
