/*
 * Gives a static text the look of a link and passes each release of the left button to Open, which
 * recolours it on success.
 */
#include "CHyperlinkStatic.h"

#include "ExternalCommands.h"

CHyperlinkStatic::CHyperlinkStatic(wxWindow* parent, const std::string& text, const std::string& url)
    : wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text)), m_strUrl(url)
{
    SetForegroundColour(wxColour(0, 0, 255));
    SetFont(GetFont().Underlined());
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Open(); });
}

bool CHyperlinkStatic::Open()
{
    if (m_strUrl.empty())
        m_strUrl = GetLabel().utf8_string();
    // A refused address or a nonzero start result leaves colour and visited flag unchanged.
    if (!IsOpenableLink(m_strUrl) || StartDetached(OpenDocumentCommand(m_strUrl)) != 0)
        return false;
    m_bVisited = true;
    SetForegroundColour(wxColour(128, 0, 128));
    Refresh();
    return true;
}
