/*
 * Styles a static text as a link and, on a click, hands its target to the desktop, changing colour
 * only when that succeeds.
 */
#include "CStaticLink.h"

#include "ShellCommands.h"
#include "VarloRunTime.h"

const wxColour CStaticLink::kUnvisitedColour(0, 0, 255);
const wxColour CStaticLink::kVisitedColour(128, 0, 128);

CStaticLink::CStaticLink(wxWindow* parent, wxWindowID id, const wxString& text, const std::string& link)
    : wxStaticText(parent, id, text), m_link(link)
{
    wxFont font = GetFont();
    font.SetUnderlined(true);
    SetFont(font);
    SetForegroundColour(kUnvisitedColour);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_LEFT_UP, &CStaticLink::OnClick, this);
}

bool CStaticLink::Open()
{
    // The label is read at the first opening and kept, so a later label change does not alter the
    // target.
    if (m_link.empty())
        m_link = GetLabel().utf8_string();
    if (ShellOpenFile(m_link, {})) {
        m_bVisited = true;
        SetForegroundColour(kVisitedColour);
        Refresh();
        return true;
    }
    wxBell();
    RuntimeTraceGeneral("File: %s, Line: %d\n", __FILE__, __LINE__);
    RuntimeTraceGeneral("*** WARNING: CStaticLink: unable to execute file %s\n", m_link.c_str());
    return false;
}

void CStaticLink::OnClick(wxMouseEvent& event)
{
    Open();
    // Skipping lets the control's default handling see the click too.
    event.Skip();
}
