/*
 * Builds the dialog in one of two forms and paints the icon control used by the about form. The
 * constructor fills a vertical sizer with either the usage text or the icon, texts and links, then
 * adds the OK button to both. The child windows belong to the dialog, and the nested sizers to the
 * outermost one.
 */
#include "CAboutDialog.h"

#include "CStaticLink.h"
#include "DesktopStrings.h"
#include "ProfileSection.h"
#include "ProgramIcon.h"
#include "TSLCommandLineInfo.h"

CIconButton::CIconButton(wxWindow* parent, wxWindowID id, int iconSize)
    : wxControl(parent, id, wxDefaultPosition, wxSize(2 * iconSize + 8, 2 * iconSize + 8), wxBORDER_NONE)
{
    // wxAutoBufferedPaintDC requires this style; in return OnPaint must fill the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);  // the background is never erased
    Bind(wxEVT_PAINT, &CIconButton::OnPaint, this);
}

void CIconButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int h = size.y;
    // The parent's colour shows in the two corners that neither frame nor shadow covers.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    // The shadow strips, then the frame, then the enlarged icon inside it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxGREY_BRUSH);
    // Both strips start 4 pixels in, so the shadow looks shifted down and to the right.
    dc.DrawRectangle(w - 4, 4, 4, h - 4);
    dc.DrawRectangle(4, h - 4, w - 4, 4);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, w - 4, h - 4);
    // For an icon size of 32 the control is 72 pixels wide, the frame 68 and the bitmap 64, which
    // leaves one white pixel between bitmap and outline on each side.
    const int inner = std::min(w, h) - 8;
    if (inner > 0)
        dc.DrawBitmap(MakeProgramBitmap(inner), 2, 2, true);
}

std::string GetUsageText() { return CTSLCommandLineInfo::UsageText(); }

// The usage text is used by the kUsage form only; in that form both link pointers stay null.
CAboutDialog::CAboutDialog(wxWindow* parent, Form form, const std::string& usageText)
    : wxDialog(parent, wxID_ANY, form == kUsage ? wxString("Usage of ") + kProductName : wxString("About ") + kProductName)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (form == kUsage) {
        auto* text = new wxTextCtrl(this, 1021, wxString::FromUTF8(usageText), wxDefaultPosition, wxSize(560, 220),
                                    wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
        // A fixed-pitch font, together with wxTE_DONTWRAP, keeps aligned columns in the text
        // aligned.
        text->SetFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier"));
        sizer->Add(text, 1, wxEXPAND | wxALL, 10);
    } else {
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        const int iconSize = 32;
        top->Add(new CIconButton(this, 1008, iconSize), 0, wxALL, 10);
        auto* texts = new wxBoxSizer(wxVERTICAL);
        const wxFont big = wxFontInfo(18).FaceName("Arial");
        auto* name = new wxStaticText(this, 1041, kProductName);
        name->SetFont(big);
        auto* version = new wxStaticText(this, 1043, "Version 6.0");
        version->SetFont(big);
        texts->Add(name);
        texts->Add(version);
        texts->Add(new wxStaticText(this, wxID_ANY, "Finds broken links, orphans and problems of web sites\n"
                                                    "and helps to repair them."),
                   0, wxTOP, 8);
        const std::string web =
            ProfileSection::ForReading("Settings").GetString("WebPage", kMakerWebAddress);
        // The configured address serves as the visible label too, unlike the mail link, which has
        // a fixed label.
        m_webLink = new CStaticLink(this, 1422, wxString::FromUTF8(web), web);
        m_mailLink = new CStaticLink(this, 1423, "Write to us", kMakerMailAddress);
        texts->Add(m_webLink, 0, wxTOP, 8);
        texts->Add(m_mailLink, 0, wxTOP, 4);
        top->Add(texts, 1, wxALL, 10);
        sizer->Add(top, 1, wxEXPAND);
    }
    sizer->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    // Fits the dialog to its contents, so it has to follow the last Add and precede the centring,
    // which depends on the final size.
    SetSizerAndFit(sizer);
    CentreOnParent();
}
