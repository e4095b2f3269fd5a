#pragma once

// The source editor's context menu without a window toolkit: which items it holds and which
// are enabled, on a link, on plain text, or nowhere (no menu). On a link the first item shows
// the link's address; its commands follow the link's status in the site map.

#include <string>
#include <string_view>
#include <vector>

enum EditorMenuCommand : int {
    ID_EDITOR_CUT = 32872,
    ID_EDITOR_COPY = 32873,
    ID_EDITOR_PASTE = 32875,
    ID_EDITOR_CLEAR = 32876,
    ID_EDITOR_LINK_LABEL = 32912,
    ID_EDITOR_REFRESH_LINK = 32915,
    ID_EDITOR_SHOW_PAGE_VIEW = 32916,
    ID_EDITOR_SHOW_BROWSER = 32918,
    ID_EDITOR_SHOW_ACTIVE_CONTENT = 32919,
    ID_EDITOR_EDIT_FILE = 32920,
    ID_EDITOR_OPEN_TEXT_EDITOR = 32921,
    ID_EDITOR_OPEN_WORD_PROCESSOR = 32922,
    ID_EDITOR_OPEN_WITH = 32923,
    ID_EDITOR_PROPERTIES = 32924,
    ID_EDITOR_ENTER_DEFECT = 32925,
    ID_EDITOR_PAGE_RULES = 32926,
    ID_EDITOR_FIX_LINK = 32927,
    ID_EDITOR_FIX_LINK_REMOTE = 32928,
    ID_EDITOR_REFRESH_ALL_LINKS = 32929,
};

// What the menu depends on at the point of the right click.
struct EditorMenuState {
    enum Place { kNowhere, kPlainText, kLink, kOtherAttribute } place = kNowhere;
    std::string linkUrl;        // the link's address
    int status = 0;             // the link target's status (0 broken, 1 good, 2 not verified)
    int location = 0;           // 0 inside the site
    int kind = 0;               // the target's file type
    bool robotsExcluded = false;
    bool activeContent = false;
    bool localSite = false;     // the site is a local folder
    bool defectTool = false;    // the defect-entry tool is there
    bool selection = false;
    bool readOnly = false;
    bool canPaste = false;
};

struct EditorMenuItem {
    int id = 0;                 // 0: a separator, or the submenu when children are given
    std::string text;
    bool enabled = true;
    std::vector<EditorMenuItem> children;
};

// The items of the menu; empty for no menu.
std::vector<EditorMenuItem> EditorContextMenu(const EditorMenuState& state);
// The page-rule command applies to the link's target.
bool EditorPageRulesApply(const EditorMenuState& state);
// The link's address as the first item shows it: cut to 27 characters and "..." past 30.
std::string EditorMenuLinkLabel(std::string_view url);
