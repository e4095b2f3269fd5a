/*
 * Paints the links of a page's source in colours that show their status, and shows a tip for the
 * link under the mouse. A highlighting pass scans the bytes, gets the statuses from the document
 * and keeps one tag per known link; the tag's place in m_tags plus one is stored in the text as
 * the indicator value. That number leads from a mouse position back to the tag, and from a tag to
 * its text after edits. The hover and context pointers point into m_tags, so they must be reset
 * whenever it is emptied.
 */
#include "CHTMLEditCtl.h"

#include "CMainFrame.h"
#include "CPageViewCaptionWnd.h"
#include "CSourceView.h"
#include "EditorContextMenu.h"
#include "HtmlLinkScanner.h"
#include "SourceBytes.h"
#include "SourceSave.h"
#include "TSLDoc.h"
#include "Uri.h"

#include "VarloRunTime.h"

#include <algorithm>

namespace {

constexpr int kLinkIndicators[] {CHTMLEditCtl::kIndicatorBroken, CHTMLEditCtl::kIndicatorBrokenLine,
                                 CHTMLEditCtl::kIndicatorUnverified, CHTMLEditCtl::kIndicatorGood};

// A link that runs script names no page.
bool IsScriptLink(const std::string& link)
{
    // substr stops at the end of a shorter link, and the lower-casing lets "JavaScript:" match
    // too.
    std::string head = link.substr(0, 10);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head == "javascript";
}

}  // namespace

TagInfo::TagInfo() = default;
TagInfo::~TagInfo() = default;

CHTMLEditCtl::CHTMLEditCtl(CSourceView& view, CMainFrame& frame, wxWindowID id)
    : wxStyledTextCtrl(&view, id), m_view(view), m_frame(frame), m_trackingTimer(this, kTrackingTimer)
{
    const struct {
        int indicator;
        int style;
        wxColour colour;
    } indicators[] {{kIndicatorBroken, wxSTC_INDIC_TEXTFORE, wxColour(255, 0, 0)},
                    {kIndicatorBrokenLine, wxSTC_INDIC_PLAIN, wxColour(255, 0, 0)},
                    {kIndicatorUnverified, wxSTC_INDIC_TEXTFORE, wxColour(160, 160, 0)},
                    {kIndicatorGood, wxSTC_INDIC_TEXTFORE, wxColour(0, 128, 0)}};
    for (const auto& [indicator, style, colour] : indicators) {
        IndicatorSetStyle(indicator, style);
        IndicatorSetForeground(indicator, colour);
        IndicatorSetUnder(indicator, false);
    }
    m_pTrackingWnd = new CPageViewCaptionWnd(this, "Tracking Window");
    // The editor's own menu gives way to the link commands.
    UsePopUp(wxSTC_POPUP_NEVER);
    Bind(wxEVT_RIGHT_DOWN, &CHTMLEditCtl::OnRightDown, this);
    // One handler serves the whole span of ids, so a new command must have its id between these
    // two to arrive here.
    Bind(wxEVT_MENU, &CHTMLEditCtl::OnMenuCommand, this, MenuId(ID_EDITOR_CUT), MenuId(ID_EDITOR_REFRESH_ALL_LINKS));
    Bind(wxEVT_MOTION, &CHTMLEditCtl::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &CHTMLEditCtl::OnMouseLeave, this);
    Bind(wxEVT_TIMER, &CHTMLEditCtl::OnTrackingTimer, this, kTrackingTimer);
}

CHTMLEditCtl::~CHTMLEditCtl()
{
    m_trackingTimer.Stop();
}

CTSLDoc* CHTMLEditCtl::Doc() const
{
    // Asked of the frame on each call, so it can differ from m_pDoc, which keeps the document of
    // the last highlighting.
    return m_frame.GetActiveSiteDocument();
}

void CHTMLEditCtl::ClearLinks()
{
    // The tip and both raw pointers go before the tags they refer to are destroyed.
    HideTip();
    m_pHoverTag = nullptr;
    m_pContextTag = nullptr;
    m_tags.clear();
    for (const int indicator : kLinkIndicators) {
        SetIndicatorCurrent(indicator);
        IndicatorClearRange(0, GetLength());
    }
}

// The offsets found in bytes are used as editor positions, so the control must already hold the
// same text. Without a document or site map the old marks are still cleared and the text stays
// plain.
void CHTMLEditCtl::DoSyntaxHighlighting(CTSLDoc* doc, const std::string& bytes, bool latin1)
{
    m_pDoc = doc;
    ClearLinks();
    m_nLineHeight = TextHeight(0);
    if (!doc || !doc->HasSiteMap())
        return;
    CHtmlLinkScanner scanner(bytes);
    scanner.Scan();
    // These pointers borrow from the scanner, which must outlive the loop below.
    std::vector<const LinkMatch*> matches;
    std::vector<std::string> links;
    for (const LinkMatch& match : scanner.Matches()) {
        if (IsScriptLink(match.link))
            continue;
        matches.push_back(&match);
        links.push_back(match.link);
    }
    // One query for all links; statuses[i] belongs to matches[i], which is why script links are
    // left out of both lists.
    std::vector<CTSLDoc::LinkStatus> statuses = doc->GetLinkStatuses(links);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const LinkMatch& match = *matches[i];
        if (!statuses[i].uri) {
            RuntimeTraceGeneral("CHTMLEditCtl::DoSyntaxHighlighting: pTagInfo->m_pUri is NULL, raw link: %s\n",
                                match.link.c_str());
            continue;
        }
        auto tag = std::make_unique<TagInfo>();
        tag->m_strLink = match.link;
        tag->m_strAttribute = match.attribute;
        const std::size_t past = match.position + match.link.size();
        // Each end is converted on its own, because a character that takes more bytes in UTF-8 can
        // stand before the link or inside it.
        tag->m_nStart = static_cast<int>(latin1 ? Latin1OffsetToUtf8(bytes, match.position) : match.position);
        tag->m_nEnd = static_cast<int>(latin1 ? Latin1OffsetToUtf8(bytes, past) : past);
        tag->m_nLine = LineFromPosition(tag->m_nStart);
        tag->m_pUri = std::move(statuses[i].uri);
        tag->m_info = std::move(statuses[i].record);
        // Copied first, since tag is empty after the move.
        const int start = tag->m_nStart, end = tag->m_nEnd;
        m_tags.push_back(std::move(tag));
        // The size after the push is the number: the first tag gets 1, as 0 means no indicator.
        // With three links and the second unknown, the third gets 2.
        Colour(*m_tags.back(), static_cast<int>(m_tags.size()), start, end);
    }
}

// Clears all four indicators first, so a changed status leaves no old colour behind. Status 0 gets
// red text and an underline, 2 the unverified colour, any other value the good one.
void CHTMLEditCtl::Colour(TagInfo& tag, int number, int start, int end)
{
    for (const int indicator : kLinkIndicators) {
        SetIndicatorCurrent(indicator);
        IndicatorClearRange(start, end - start);
    }
    const int status = tag.m_info.m_status;
    std::vector<int> indicators {status == 0 ? kIndicatorBroken : status == 2 ? kIndicatorUnverified : kIndicatorGood};
    if (status == 0)
        indicators.push_back(kIndicatorBrokenLine);
    for (const int indicator : indicators) {
        SetIndicatorCurrent(indicator);
        // The fill writes the current indicator with the current value, so both must be set before
        // it.
        SetIndicatorValue(number);
        IndicatorFillRange(start, end - start);
    }
    tag.m_nStart = start;
    tag.m_nEnd = end;
}

// Tries the remembered start first, then walks the indicator's runs. If tag 3 was at 40 to 60 and
// ten bytes are typed before it, position 40 no longer holds 3 and the walk returns 50 to 70.
std::pair<int, int> CHTMLEditCtl::CurrentRange(const TagInfo& tag) const
{
    const auto found = std::find_if(m_tags.begin(), m_tags.end(), [&](const auto& t) { return t.get() == &tag; });
    const int number = static_cast<int>(found - m_tags.begin()) + 1;
    auto* self = const_cast<CHTMLEditCtl*>(this);
    for (const int indicator : {kIndicatorBroken, kIndicatorUnverified, kIndicatorGood}) {
        if (tag.m_nStart < GetLength() && self->IndicatorValueAt(indicator, tag.m_nStart) == number)
            return {self->IndicatorStart(indicator, tag.m_nStart), self->IndicatorEnd(indicator, tag.m_nStart)};
        // The link moved with an edit before it: its run is where the number is.
        for (int at = 0; at < GetLength();) {
            const int end = self->IndicatorEnd(indicator, at);
            if (self->IndicatorValueAt(indicator, at) == number)
                return {at, end};
            // A run that does not advance would keep the loop here for ever.
            if (end <= at)
                break;
            at = end;
        }
    }
    // No text carries the number any more, so the last known range is returned.
    return {tag.m_nStart, tag.m_nEnd};
}

TagInfo* CHTMLEditCtl::TagInfoAt(const wxPoint& point) const
{
    auto* self = const_cast<CHTMLEditCtl*>(this);
    // Negative when the point is not close to a character, so blank space beside a line hits no
    // link.
    const int position = self->CharPositionFromPointClose(point.x, point.y);
    if (position < 0)
        return nullptr;
    for (const int indicator : {kIndicatorBroken, kIndicatorUnverified, kIndicatorGood}) {
        const int number = self->IndicatorValueAt(indicator, position);
        if (number > 0 && number <= static_cast<int>(m_tags.size()))
            return m_tags[static_cast<std::size_t>(number - 1)].get();
    }
    return nullptr;
}

void CHTMLEditCtl::UpdateLinkStatus()
{
    CTSLDoc* doc = Doc();
    if (!doc || !m_pContextTag || m_pContextTag->m_strLink.empty())
        return;
    tagPageViewInfo record;
    if (doc->GetLinkStatus(m_pContextTag->m_strLink, record)) {
        m_pContextTag->m_info = record;
        const auto found = std::find_if(m_tags.begin(), m_tags.end(),
                                        [&](const auto& t) { return t.get() == m_pContextTag; });
        // The stored offsets may be out of date after edits; painting them directly could colour
        // the wrong text. The number stays the same, so lookups still find this tag.
        const auto [start, end] = CurrentRange(*m_pContextTag);
        Colour(*m_pContextTag, static_cast<int>(found - m_tags.begin()) + 1, start, end);
    }
}

void CHTMLEditCtl::StopTrackingTimer()
{
    m_trackingTimer.Stop();
}

void CHTMLEditCtl::HideTip()
{
    // The timer repeats, so a tick after the hiding would bring the tip back.
    m_trackingTimer.Stop();
    if (m_pTrackingWnd && m_pTrackingWnd->IsShown())
        m_pTrackingWnd->Hide();
}

void CHTMLEditCtl::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    m_mouse = event.GetPosition();
    TagInfo* tag = TagInfoAt(m_mouse);
    if (!tag) {
        HideTip();
        m_pHoverTag = nullptr;
    } else if (tag != m_pHoverTag) {
        m_pHoverTag = tag;
        // Started only on entering a different link; moves within the same link just update
        // m_mouse for the next tick.
        m_trackingTimer.Start(kTipDelayMs);
    }
}

void CHTMLEditCtl::OnMouseLeave(wxMouseEvent& event)
{
    event.Skip();
    HideTip();
    m_pHoverTag = nullptr;
}

// While the mouse rests on the link the tip follows it: the title and the address below the
// mouse, kept inside the client area.
void CHTMLEditCtl::OnTrackingTimer(wxTimerEvent&)
{
    if (!m_pHoverTag || m_pHoverTag->m_info.m_URI.m_URLFullOriginal.empty())
        return;
    const tagPageViewInfo& info = m_pHoverTag->m_info;
    m_pTrackingWnd->SetText(wxString::FromUTF8(info.m_Title + "\n" + info.m_URI.m_URLFullOriginal));
    constexpr int kWrapWidth = 5000;
    const wxSize text = m_pTrackingWnd->MeasureText(kWrapWidth) + wxSize(4, 3);
    const wxSize client = GetClientSize();
    wxPoint at(m_mouse.x, m_mouse.y + m_nLineHeight + 3);
    // With a client width of 400, a tip 120 wide at 350 is 70 over, moves left by 74 to 276 and
    // ends 4 pixels short of the edge.
    if (at.x + text.x > client.x)
        at.x -= at.x + text.x - client.x + 4;
    if (at.y + text.y > client.y)
        at.y -= at.y + text.y - client.y + 4;
    // A tip larger than the client area would get a negative position; zero keeps its beginning
    // visible.
    m_pTrackingWnd->ShowAt(wxPoint(std::max(0, at.x), std::max(0, at.y)), kWrapWidth);
}

// Writes the bytes the source view supplies, not this control's text directly; a failure is traced
// and reported as false.
bool CHTMLEditCtl::SaveFile(const std::string& path)
{
    std::string file, why;
    if (!WriteLocalPage(m_view.Page().siteRoot, path, m_view.GetTextBytes(), file, why)) {
        RuntimeTraceGeneral("CHTMLEditCtl::SaveFile: Failed to write to file %s: %s\n", file.c_str(), why.c_str());
        return false;
    }
    return true;
}
