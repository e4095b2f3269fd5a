/*
 * Builds the source editor's context menu as a list of items for the place and state of the click.
 * EditorContextMenu starts from the complete list, sets the enabled flags by id and then cuts out
 * what does not belong. Plain text leaves early with the edit commands and the refresh of all
 * links; a link goes on to get its label, its own flags and one of the two fix commands.
 */
#include "EditorContextMenu.h"

#include <algorithm>

namespace {

// The whole menu, in its order: the link's commands, refresh all links, the edit commands
// and the properties.
std::vector<EditorMenuItem> FullMenu()
{
    // Positions count here: the label must stay first and "Open With" at index 8, because
    // EditorContextMenu reaches both by position. "Open With" has id 0 like the separators, so a
    // search by id would stop at the first separator instead.
    return {
        {ID_EDITOR_LINK_LABEL, "Link", true, {}},
        {0, "", true, {}},
        {ID_EDITOR_REFRESH_LINK, "&Refresh Link", true, {}},
        {ID_EDITOR_SHOW_PAGE_VIEW, "Show in Pa&ge View", true, {}},
        {ID_EDITOR_SHOW_BROWSER, "Show in &Browser View", true, {}},
        {ID_EDITOR_SHOW_ACTIVE_CONTENT, "Show &Active Content", true, {}},
        {0, "", true, {}},
        {ID_EDITOR_EDIT_FILE, "&Edit", true, {}},
        {0, "Open &With", true,
         {{ID_EDITOR_OPEN_TEXT_EDITOR, "&Text Editor", true, {}},
          {ID_EDITOR_OPEN_WORD_PROCESSOR, "&Word Processor", true, {}},
          {ID_EDITOR_OPEN_WITH, "&Other Program...", true, {}}}},
        {ID_EDITOR_PAGE_RULES, "Page R&ules...", true, {}},
        {ID_EDITOR_ENTER_DEFECT, "Enter &Defect...", true, {}},
        {ID_EDITOR_FIX_LINK, "&Fix Link...", true, {}},
        {ID_EDITOR_FIX_LINK_REMOTE, "&Fix Link (local sites only)", true, {}},
        {ID_EDITOR_REFRESH_ALL_LINKS, "Refresh A&ll Links", true, {}},
        {0, "", true, {}},
        {ID_EDITOR_CUT, "Cu&t", true, {}},
        {ID_EDITOR_COPY, "&Copy", true, {}},
        {ID_EDITOR_PASTE, "&Paste", true, {}},
        {ID_EDITOR_CLEAR, "De&lete", true, {}},
        {0, "", true, {}},
        {ID_EDITOR_PROPERTIES, "Pr&operties", true, {}},
    };
}

// Gives items.size() when the id is absent, which callers must check before indexing. Submenus are
// not searched.
std::size_t PositionOf(const std::vector<EditorMenuItem>& items, int id)
{
    const auto found = std::find_if(items.begin(), items.end(), [id](const EditorMenuItem& i) { return i.id == id; });
    return static_cast<std::size_t>(found - items.begin());
}

void Enable(std::vector<EditorMenuItem>& items, int id, bool enabled)
{
    if (const std::size_t at = PositionOf(items, id); at < items.size())
        items[at].enabled = enabled;
}

void Remove(std::vector<EditorMenuItem>& items, int id)
{
    if (const std::size_t at = PositionOf(items, id); at < items.size())
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::string EditorMenuLinkLabel(std::string_view url)
{
    // 30 characters are kept whole; 31 become the first 27 and three dots, 30 again.
    return url.size() > 30 ? std::string(url.substr(0, 27)) + "..." : std::string(url);
}

bool EditorPageRulesApply(const EditorMenuState& state)
{
    if (state.status == 0)
        return false;
    // Kinds 10 and 27 count only off the local site or at location 1, kind 18 only in the
    // remaining case, and kind 1 in both.
    if (!state.localSite || state.location == 1)
        return state.kind == 1 || state.kind == 10 || state.kind == 27;
    return state.kind == 1 || state.kind == 18;
}

std::vector<EditorMenuItem> EditorContextMenu(const EditorMenuState& state)
{
    if (state.place == EditorMenuState::kNowhere || state.place == EditorMenuState::kOtherAttribute)
        return {};
    std::vector<EditorMenuItem> items = FullMenu();
    Enable(items, ID_EDITOR_COPY, state.selection);
    Enable(items, ID_EDITOR_CUT, state.selection && !state.readOnly);
    Enable(items, ID_EDITOR_PASTE, !state.readOnly && state.canPaste);
    Enable(items, ID_EDITOR_CLEAR, !state.readOnly && state.selection);
    Enable(items, ID_EDITOR_FIX_LINK_REMOTE, false);
    if (state.place == EditorMenuState::kPlainText) {
        // The text's own commands: everything before "refresh all links", and the
        // properties with the separator before them.
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(PositionOf(items, ID_EDITOR_REFRESH_ALL_LINKS)));
        // Eight items are left at this point, with the properties at 7, so positions 6 and 7 go
        // and six remain. This relies on a separator standing directly before the properties.
        const std::size_t properties = PositionOf(items, ID_EDITOR_PROPERTIES);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(properties - 1),
                    items.begin() + static_cast<std::ptrdiff_t>(properties + 1));
        return items;
    }
    // Only valid after the plain text branch has returned, since that branch erases the label
    // item.
    items.front().text = EditorMenuLinkLabel(state.linkUrl);
    Enable(items, ID_EDITOR_SHOW_ACTIVE_CONTENT, state.activeContent);
    Enable(items, ID_EDITOR_ENTER_DEFECT, state.defectTool);
    Enable(items, ID_EDITOR_PAGE_RULES, EditorPageRulesApply(state));
    // The programs that open a file: for a good file of this local site.
    items[8].enabled = state.status == 1 && state.location == 0 && !state.robotsExcluded && state.localSite;
    // Status 0 enables this while it rules out the page rules and "Open With", which needs status
    // 1.
    Enable(items, ID_EDITOR_FIX_LINK, state.status == 0);
    // Exactly one fix command stays, and the remote one was disabled above. Both removals here lie
    // behind index 8, so they do not shift "Open With".
    Remove(items, state.localSite ? ID_EDITOR_FIX_LINK_REMOTE : ID_EDITOR_FIX_LINK);
    Remove(items, ID_EDITOR_REFRESH_ALL_LINKS);
    return items;
}
