#pragma once

// A text that acts as a hyperlink: drawn underlined in blue (purple once visited), with a
// hand cursor; a click opens its target with the desktop's opener (xdg-open).

#include "TessarinePch.h"

class CStaticLink : public wxStaticText {
public:
    // An empty link opens the control's own text.
    CStaticLink(wxWindow* parent, wxWindowID id, const wxString& text, const std::string& link = {});

    static const wxColour kUnvisitedColour;
    static const wxColour kVisitedColour;

    bool IsVisited() const { return m_bVisited; }
    const std::string& Link() const { return m_link; }
    // What a click does: opens the target; true when the opener started.
    bool Open();

private:
    void OnClick(wxMouseEvent& event);

    bool m_bVisited = false;
    std::string m_link;
};
