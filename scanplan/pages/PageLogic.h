#pragma once

// The display-free half of one page of the scan-parameter sheet: the page's own values,
// their conversion from and to the parameter record, and their checks. The page's window
// only binds its controls to these values. The page's dialog number names it everywhere:
// the sheet's page table, its tip, its help section and its window id.

#include "ScanplanState.h"

#include <string>

// The outcome of taking a page's values back into the record.
struct PageCheck {
    bool ok = true;
    int control = 0;       // the control that holds the fault (it gets the focus)
    std::string message;   // what the user is told
    bool error = false;    // an error icon instead of the warning icon

    static PageCheck Ok() { return {}; }
    static PageCheck Fail(int control, std::string message, bool error = false)
    {
        return {false, control, std::move(message), error};
    }
};

class CPageLogic {
public:
    CPageLogic(CScanplanState& state, int dialogId) : m_state(state), m_dialogId(dialogId) {}
    virtual ~CPageLogic() = default;
    CPageLogic(const CPageLogic&) = delete;
    CPageLogic& operator=(const CPageLogic&) = delete;

    int DialogId() const { return m_dialogId; }

    // The page's first showing (each time its window is built): by default a load.
    virtual void Initialize() { Load(); }
    // The page's values from the record (whenever the page becomes active again).
    virtual void Load() = 0;
    // The page's values into the record, then their checks. On a failed check the record
    // keeps what was written before it; the next successful save overwrites it.
    virtual PageCheck Save() = 0;

    // Whether the page's window exists: only those pages are checked when the sheet saves.
    bool HasWindow() const { return m_bWindow; }
    void SetHasWindow(bool hasWindow) { m_bWindow = hasWindow; }

    CScanplanState& State() { return m_state; }
    const CScanplanState& State() const { return m_state; }
    TStartupParameters& Record() { return m_state.record; }
    bool LocalScan() const { return m_state.localScan; }

private:
    CScanplanState& m_state;
    int m_dialogId;
    bool m_bWindow = false;
};
