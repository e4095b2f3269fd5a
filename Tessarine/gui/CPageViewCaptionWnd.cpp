/*
 * Draws a small caption whose size follows its word-wrapped text. ShowAt measures the text through
 * MeasureText, sizes and raises the window, and forces a paint; OnPaint wraps the text again for
 * the resulting client width. Both use WrapLines with the same font, so the measured and the
 * painted lines agree.
 */
#include "CPageViewCaptionWnd.h"

namespace {

const wxColour kCaptionBackground(200, 200, 200);

}  // namespace

CPageViewCaptionWnd::CPageViewCaptionWnd(wxWindow* parent, const wxString& title)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0), wxBORDER_SIMPLE, title)
{
    // OnPaint fills the background itself, so the system doesn't erase it first, which would
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Hide();
    Bind(wxEVT_PAINT, &CPageViewCaptionWnd::OnPaint, this);
}

wxArrayString CPageViewCaptionWnd::WrapLines(wxDC& dc, const wxString& text, int width)
{
    wxArrayString lines;
    // The '\0' turns off wxSplit's default backslash escape, so backslashes in the text survive.
    // An empty paragraph still yields an empty line.
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        wxString line;
        const auto fits = [&](const wxString& t) { return dc.GetTextExtent(t).GetWidth() <= width; };
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            const wxString joined = line.empty() ? word : line + " " + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.empty())
                lines.push_back(line);
            // A word wider than the width (a long address) breaks by characters.
            line.clear();
            for (const wxUniChar c : word) {
                // Each line takes at least one character, however small the width. With room for
                // 10 equal characters, "see abcdefghijklmno x" becomes "see", "abcdefghij" and
                // "klmno x".
                if (!line.empty() && !fits(line + c)) {
                    lines.push_back(line);
                    line.clear();
                }
                line += c;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

wxSize CPageViewCaptionWnd::MeasureText(int width) const
{
    wxClientDC dc(const_cast<CPageViewCaptionWnd*>(this));
    dc.SetFont(GetFont());
    int widest = 0;
    const wxArrayString lines = WrapLines(dc, m_text, width);
    for (const wxString& line : lines)
        widest = std::max(widest, dc.GetTextExtent(line).GetWidth());
    return {widest, dc.GetCharHeight() * static_cast<int>(lines.size())};
}

void CPageViewCaptionWnd::ShowAt(const wxPoint& point, int wrapWidth)
{
    const wxSize text = MeasureText(wrapWidth);
    // With a one-pixel border, text 120 wide gives a window of 124 and a client width of 122;
    // OnPaint takes off 2 and wraps at 120 again.
    SetSize(point.x, point.y, text.GetWidth() + 4, text.GetHeight() + 3);
    Show();
    Raise();
    Refresh();
    Update();
}

void CPageViewCaptionWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_text.empty())
        return;
    const wxSize size = GetClientSize();
    dc.SetBrush(wxBrush(kCaptionBackground));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    int y = 1;
    for (const wxString& line : WrapLines(dc, m_text, std::max(1, size.GetWidth() - 2))) {
        dc.DrawText(line, 2, y);
        y += dc.GetCharHeight();
    }
}
