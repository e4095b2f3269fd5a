// CHTMLEditCtl: the context menu and its commands. The link commands act on the link the
// menu was opened on; on a modified text they only tell the views (hint 9), so that the
// Source View offers to save first: the links were found in the text as loaded.

#include "CHTMLEditCtl.h"

#include "CDlgFixLink.h"
#include "CMainFrame.h"
#include "CPropertiesSheet.h"
#include "EditorContextMenu.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "Uri.h"

#include <wx/utils.h>

namespace {

constexpr int kHintChanged = 9;
// Tab indices as ShowInBrowser takes them, counted from 0 in the order in which the main frame
// adds its views: 1 is the Browser View, 4 the Page View, 6 the Quintor View. Reordering the
// frame's titles means changing these too.
constexpr int kTabBrowser = 1;
constexpr int kTabPageView = 4;
constexpr int kTabActiveContent = 6;
// The frame's state while links are read again.
constexpr int kGUIStateRereadingPages = 6;
// The scan-parameter editor on the page-rule page, the start address read-only.
constexpr int kPageRuleEditorFlags = 24;

// Builds the menu depth first. Children are tested before the id, so an entry with children
// becomes a submenu whatever its id is, and id 0 without children means a separator. The parent
// menu owns each submenu it is given.
void Fill(wxMenu& menu, const std::vector<EditorMenuItem>& items)
{
    for (const EditorMenuItem& item : items) {
        if (!item.children.empty()) {
            auto* submenu = new wxMenu;
            Fill(*submenu, item.children);
            menu.AppendSubMenu(submenu, wxString::FromUTF8(item.text))->Enable(item.enabled);
        } else if (item.id == 0) {
            menu.AppendSeparator();
        } else {
            menu.Append(CHTMLEditCtl::MenuId(item.id), wxString::FromUTF8(item.text))->Enable(item.enabled);
        }
    }
}

}  // namespace

// OnMenuCommand undoes this shift with the same two constants, so both places have to change
// together.
int CHTMLEditCtl::MenuId(int command)
{
    return kMenuIdBase + command - ID_EDITOR_CUT;
}

void CHTMLEditCtl::OnRightDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    // The position is negative when no character is near the point. The caret then stays where it
    // is, and unless a link is found the state keeps its default place.
    const int position = CharPositionFromPointClose(point.x, point.y);
    // The caret goes to the character clicked, unless that lies in the selection.
    if (position >= 0 && (position < GetSelectionStart() || position >= GetSelectionEnd()))
        SetEmptySelection(position);
    CTSLDoc* doc = Doc();
    EditorMenuState state;
    state.selection = GetSelectionStart() != GetSelectionEnd();
    state.readOnly = GetReadOnly();
    state.canPaste = CanPaste();
    state.localSite = doc && doc->GetScanParameters().home_page_type == TStartupParameters::kLocalSite;
    state.defectTool = doc && doc->FindDefectEntryTool();
    TagInfo* tag = TagInfoAt(point);
    if (tag) {
        m_pContextTag = tag;
        // The attribute is kept as the page writes it, so HREF and href must compare equal here.
        const std::string attribute = wxString::FromUTF8(tag->m_strAttribute).Lower().utf8_string();
        state.place = attribute == "href" || attribute == "src" ? EditorMenuState::kLink
                                                                 : EditorMenuState::kOtherAttribute;
        // A link for which no address could be built is still shown, by its raw text.
        state.linkUrl = tag->m_pUri ? tag->m_pUri->fullOriginal() : tag->m_strLink;
        state.status = tag->m_info.m_status;
        state.location = tag->m_info.m_Location;
        state.kind = tag->m_info.m_kind;
        state.robotsExcluded = tag->m_info.m_isrobotstxtexcluded != 0;
        state.activeContent = tag->m_info.m_hasActiveContent != 0;
    } else if (position >= 0) {
        state.place = EditorMenuState::kPlainText;
    }
    const std::vector<EditorMenuItem> items = EditorContextMenu(state);
    if (items.empty())
        return;
    HideTip();
    wxMenu menu;
    Fill(menu, items);
    // PopupMenu returns once the menu is dismissed, so the menu can live on the stack.
    PopupMenu(&menu, point);
}

// Runs a document command on the link's target as the selected page, then selects the
// page again.
void CHTMLEditCtl::WithLinkCurrent(const std::function<void(CTSLDoc&)>& step)
{
    CTSLDoc* doc = Doc();
    if (!doc || !m_pContextTag || !m_pContextTag->m_pUri)
        return;
    const CUri* current = doc->GetCurrentNode();
    // A copy is taken because the document's own pointer need not outlast the change of selection
    // on the next line.
    const std::unique_ptr<CUri> remembered = current ? current->clone() : nullptr;
    doc->SetCurrentNode(*m_pContextTag->m_pUri, true);
    step(*doc);
    // With no page selected before, there is nothing to go back to and the link's target stays
    // selected.
    if (remembered)
        doc->SetCurrentNode(*remembered, true);
}

void CHTMLEditCtl::OnMenuCommand(wxCommandEvent& event)
{
    CTSLDoc* doc = Doc();
    // Back from the toolkit id to the command number, the reverse of MenuId.
    const int id = event.GetId() - kMenuIdBase + ID_EDITOR_CUT;
    // The edit commands come first and return, because they work on the text alone and need no
    // document.
    switch (id) {
    case ID_EDITOR_CUT:
    case ID_EDITOR_COPY:
        if (GetSelectionStart() != GetSelectionEnd()) {
            // The selection is cut back to the text's length before it is copied or removed.
            if (GetSelectionEnd() > GetLength())
                SetSelectionEnd(GetLength());
            id == ID_EDITOR_CUT ? Cut() : Copy();
        }
        return;
    case ID_EDITOR_PASTE:
        Paste();
        return;
    case ID_EDITOR_CLEAR:
        Clear();
        return;
    default:
        break;
    }
    if (!doc)
        return;
    TagInfo* tag = m_pContextTag;
    // These three work from the links as they were found in the loaded text, so they are held back
    // while the text has unsaved edits.
    const bool linkCommand = id == ID_EDITOR_REFRESH_LINK || id == ID_EDITOR_FIX_LINK || id == ID_EDITOR_REFRESH_ALL_LINKS;
    if (linkCommand && IsModified()) {
        m_frame.UpdateAllViews(kHintChanged);
        return;
    }
    switch (id) {
    case ID_EDITOR_REFRESH_LINK:
        if (tag && tag->m_pUri)
            doc->RefreshState({tag->m_pUri->fullOriginal()});
        break;
    case ID_EDITOR_SHOW_PAGE_VIEW:
    case ID_EDITOR_SHOW_BROWSER:
        if (!tag || !tag->m_pUri)
            break;
        if (id == ID_EDITOR_SHOW_BROWSER)
            m_frame.ShowInBrowser(kTabBrowser);
        doc->SetCurrentNode(*tag->m_pUri, true);
        if (id == ID_EDITOR_SHOW_PAGE_VIEW)
            m_frame.ShowInBrowser(kTabPageView);
        m_frame.UpdateAllViews(kHintChanged);
        break;
    case ID_EDITOR_SHOW_ACTIVE_CONTENT:
        m_frame.ShowInBrowser(kTabActiveContent);
        m_frame.UpdateAllViews(kHintChanged);
        break;
    case ID_EDITOR_EDIT_FILE:
        WithLinkCurrent([](CTSLDoc& d) { d.OnEditFile(); });
        break;
    case ID_EDITOR_OPEN_TEXT_EDITOR:
        WithLinkCurrent([](CTSLDoc& d) { d.OnOpenWithNotepad(); });
        break;
    case ID_EDITOR_OPEN_WORD_PROCESSOR:
        WithLinkCurrent([](CTSLDoc& d) { d.OnOpenWithWordPad(); });
        break;
    case ID_EDITOR_OPEN_WITH:
        doc->OnOpenWith();
        break;
    case ID_EDITOR_PROPERTIES:
        WithLinkCurrent([this](CTSLDoc&) { ShowSelectedPageProperties(m_frame); });
        break;
    case ID_EDITOR_PAGE_RULES:
        // The tag needs no test of its own: it is the pointer WithLinkCurrent checks, with its
        // address, before it runs the step.
        WithLinkCurrent([tag](CTSLDoc& d) { d.EditStartupParms(kPageRuleEditorFlags, tag->m_pUri->fullOriginal()); });
        break;
    case ID_EDITOR_FIX_LINK:
        if (tag) {
            CDlgFixLink dialog(this, tag->m_strLink);
            if (dialog.ShowModal() == wxID_OK)
                doc->FixLink(tag->m_strLink, dialog.Url());
        }
        break;
    case ID_EDITOR_REFRESH_ALL_LINKS: {
        wxBusyCursor wait;
        std::vector<std::string> urls;
        // Links without an address are left out, since the document is asked by address.
        for (const auto& each : m_tags)
            if (each->m_pUri)
                urls.push_back(each->m_pUri->fullOriginal());
        // With no address to ask for, the frame's state is left alone; otherwise it is set before
        // the reading starts.
        if (!urls.empty()) {
            m_frame.SetGUIState(kGUIStateRereadingPages);
            doc->RefreshState(urls);
        }
        break;
    }
    default:
        // Commands not known here go on to the next handler.
        event.Skip();
        break;
    }
}
