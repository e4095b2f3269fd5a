#pragma once

// The Source View's editor: the page's text as the source view loaded it (bytes, byte
// offsets), with its links coloured by their status in the site map (red and underlined for
// a broken link, olive for one not verified, green else). The colours are indicators, which
// leave the text, the selection, the undo history and the modified flag alone, and move with
// the text while it is edited. Resting the mouse on a link shows the linked page's title and
// address in a caption window; the context menu offers the link commands; a file dropped
// from the File View inserts an element that refers to it or points a link at it
// (CHTMLEditCtlDrop.cpp).

#include "TessarinePch.h"
#include "ViewRecords.h"

#include <wx/stc/stc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CPageViewCaptionWnd;
class CSourceView;
class CTSLDoc;
class CUri;

// One link of the text.
struct TagInfo {
    std::string m_strLink;       // as written in the page
    std::string m_strAttribute;  // "href" or "src" as written
    int m_nStart = 0;            // editor positions of the link's first character and past its last
    int m_nEnd = 0;
    int m_nLine = 0;
    std::unique_ptr<CUri> m_pUri;
    tagPageViewInfo m_info;
    TagInfo();
    ~TagInfo();
};

class CHTMLEditCtl : public wxStyledTextCtrl {
public:
    // The indicators that colour the links; each run carries its entry's number plus one.
    enum : int {
        kIndicatorBroken = 8,
        kIndicatorBrokenLine = 9,
        kIndicatorUnverified = 10,
        kIndicatorGood = 11,
    };
    static constexpr int kTrackingTimer = 1;
    static constexpr int kTipDelayMs = 500;
    // The menu item of a context menu command (32872 to 32929): toolkit ids stay below 32767.
    static constexpr int kMenuIdBase = wxID_HIGHEST + 5100;
    static int MenuId(int command);

    CHTMLEditCtl(CSourceView& view, CMainFrame& frame, wxWindowID id);
    ~CHTMLEditCtl() override;

    // Finds the links of the text (the page's bytes as the editor holds them), asks the
    // document for their statuses in one batch and colours them.
    void DoSyntaxHighlighting(CTSLDoc* doc, const std::string& bytes, bool latin1);
    // Asks again for the status of the context menu's link and recolours it; the modified
    // flag stays as it is.
    void UpdateLinkStatus();
    void StopTrackingTimer();
    // Writes the text into the local page (a path or file address inside the site's root);
    // true when all of it was written.
    bool SaveFile(const std::string& path);

    // The link under a point of the client area, null when none.
    TagInfo* TagInfoAt(const wxPoint& point) const;
    // The editor range the link's colour covers now (it moves with edits before it).
    std::pair<int, int> CurrentRange(const TagInfo& tag) const;
    const std::vector<std::unique_ptr<TagInfo>>& Tags() const { return m_tags; }
    CPageViewCaptionWnd* TrackingWindow() const { return m_pTrackingWnd; }
    TagInfo* HoverTag() const { return m_pHoverTag; }
    void SetContextTag(TagInfo* tag) { m_pContextTag = tag; }
    int LineHeight() const { return m_nLineHeight; }

    // A file of the File View dropped at a point of the client area (urls: the File View's
    // selection, the last one dropped): on a link, the question where to point links at it;
    // elsewhere the element that refers to it.
    void OnDropFiles(const wxPoint& point, const std::vector<std::string>& urls);

private:
    // The context menu (CHTMLEditCtlMenu.cpp).
    void OnRightDown(wxMouseEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void WithLinkCurrent(const std::function<void(CTSLDoc&)>& step);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnTrackingTimer(wxTimerEvent& event);
    void HideTip();
    // Colours the editor range as the link's status says; the run carries number.
    void Colour(TagInfo& tag, int number, int start, int end);
    void ClearLinks();
    CTSLDoc* Doc() const;
    // Drops (CHTMLEditCtlDrop.cpp).
    void DropOnLink(CTSLDoc& doc, TagInfo& tag, const std::string& target, const std::string& link);
    void InsertDropSnippet(CTSLDoc& doc, const wxPoint& point, const std::string& relativeLink,
                           const std::string& target);

    CSourceView& m_view;
    CMainFrame& m_frame;
    CTSLDoc* m_pDoc = nullptr;
    std::vector<std::unique_ptr<TagInfo>> m_tags;
    TagInfo* m_pHoverTag = nullptr;
    TagInfo* m_pContextTag = nullptr;
    CPageViewCaptionWnd* m_pTrackingWnd = nullptr;
    wxTimer m_trackingTimer;
    wxPoint m_mouse;
    int m_nLineHeight = 0;
};
