#pragma once

// A text drawn as an underlined link (blue, purple once opened) with a hand cursor. A click
// opens its address with the desktop's opener; only web and mail addresses are opened.

#include <wx/stattext.h>

#include <string>

class CHyperlinkStatic : public wxStaticText {
public:
    // An empty address opens the control's own text.
    CHyperlinkStatic(wxWindow* parent, const std::string& text, const std::string& url = {});

    bool IsVisited() const { return m_bVisited; }
    // What a click does; true when the opener started.
    bool Open();

private:
    std::string m_strUrl;
    bool m_bVisited = false;
};
