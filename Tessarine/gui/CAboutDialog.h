#pragma once

// The about box (Help > About) and, in its second form, the usage dialog of the command
// line. The about box shows the program's icon enlarged with a drop shadow, its name and
// version, and links to the maker's web site and mail address.

#include "TessarinePch.h"

class CStaticLink;

// The program's icon drawn enlarged to the button's size inside a black frame with a
// 4-pixel shadow at the right and bottom.
class CIconButton : public wxControl {
public:
    // The button is twice the icon's size and a frame of 4 pixels.
    CIconButton(wxWindow* parent, wxWindowID id, int iconSize);

private:
    void OnPaint(wxPaintEvent& event);
};

class CAboutDialog : public wxDialog {
public:
    enum Form { kAbout, kUsage };
    CAboutDialog(wxWindow* parent, Form form, const std::string& usageText = {});

    CStaticLink* WebLink() const { return m_webLink; }
    CStaticLink* MailLink() const { return m_mailLink; }

private:
    CStaticLink* m_webLink = nullptr;
    CStaticLink* m_mailLink = nullptr;
};

// The usage text of the command line, as the usage box shows it.
std::string GetUsageText();
