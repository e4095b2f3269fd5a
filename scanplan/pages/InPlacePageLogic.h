#pragma once

// The sheet's page logic (CPageLogic) around a page logic that edits the record in place:
// the list, page-rule, proxy and FTP pages. Their values live in the record itself, so
// saving checks nothing; loading runs the page's own activation step where it has one.

#include "FtpPageLogic.h"
#include "PageLogic.h"
#include "ProxyPageLogic.h"
#include "VetticPageLogic.h"

#include <utility>

template <class Logic>
class CInPlacePageLogic : public CPageLogic {
public:
    CInPlacePageLogic(CScanplanState& state, int dialogId, Logic logic)
        : CPageLogic(state, dialogId), m_logic(std::move(logic))
    {
    }

    Logic& Page() { return m_logic; }

    void Load() override
    {
        if constexpr (requires { m_logic.Activate(); })
            m_logic.Activate();
    }
    PageCheck Save() override { return PageCheck::Ok(); }

private:
    Logic m_logic;
};

// "Vettics": takes the sheet's show-custom flag; the first showing clears the inputs and
// applies the scope the sheet was opened for (flag 0x10: Relative with the selected page's
// path; 0x20, applied last: Global); every later activation checks "Global".
class CVetticPageInSheet : public CInPlacePageLogic<CVetticPageLogic> {
public:
    CVetticPageInSheet(CScanplanState& state, int dialogId)
        : CInPlacePageLogic(state, dialogId, CVetticPageLogic(state.record))
    {
        Page().m_bShowCustom = state.HasFlag(kShowCustomRules);
    }
    void Initialize() override
    {
        Page().ClearInputs();
        Load();
        if (State().HasFlag(kOpenRuleRelative))
            Page().SetScopeRelative(State().selectedPage);
        if (State().HasFlag(kOpenRuleGlobal))
            Page().SetScopeGlobal();
    }
    void Load() override { Page().SetScopeGlobal(); }
};

// "FTP": an empty starting path shows as "/".
class CFtpPageInSheet : public CInPlacePageLogic<CFtpPageLogic> {
public:
    CFtpPageInSheet(CScanplanState& state, int dialogId) : CInPlacePageLogic(state, dialogId, CFtpPageLogic(state.record))
    {
    }
    void Load() override { Page().PrepareFill(); }
};
