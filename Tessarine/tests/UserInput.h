#pragma once

// A user's mouse and keyboard for the desktop tests: pointer moves, clicks and keys are sent
// through the X server (its test extension), so the windows get them as they get a user's,
// with the toolkit's own hit testing, focus, grabs and modifier state. A popup menu that a
// click opens runs its own modal loop: MenuWatch acts on it from a timer while it is open.

#include "DesktopSession.h"
#include "FileTreeControl.h"

#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTSTreeView;
class wxMenu;
class wxMenuEvent;
class wxNotebook;

namespace desktoptest {

class UserInput {
public:
    explicit UserInput(DesktopSession& session) : m_session(session) {}

    // Clicks on the middle of an item's label (scrolled into view first), holding the
    // modifiers (wxMOD_SHIFT, wxMOD_CONTROL); with the left button it returns once the
    // program has handled the release (false when it did not arrive). A right click opens a
    // menu: run it inside MenuWatch::Run.
    bool ClickItem(CTSTreeView& tree, TreeItem item, int modifiers = wxMOD_NONE, int button = wxMOUSE_BTN_LEFT);
    // The same at a point of a window (its client co-ordinates).
    bool ClickAt(wxWindow& window, const wxPoint& point, int modifiers = wxMOD_NONE, int button = wxMOUSE_BTN_LEFT);
    // Clicks on the tab of a page of the container (found by its own hit test); returns once
    // that page is in front (false when it did not come).
    bool ClickTab(wxNotebook& tabs, int page);
    // Drags one item's label onto another's with the left button; the modifiers are held from
    // just after the press to just after the release. When whileOver is given, the pointer
    // rests on the target until it answers true (at most 20 s) before the release. Returns
    // once the program has handled the release.
    bool DragItem(CTSTreeView& tree, TreeItem from, TreeItem to, int modifiers = wxMOD_NONE,
                  const std::function<bool()>& whileOver = {});
    // Drags an item's label to a point of a window (its client co-ordinates).
    bool DragItemTo(CTSTreeView& tree, TreeItem from, wxWindow& window, const wxPoint& point);
    // Presses and releases a key with the modifiers; returns once the program has handled
    // the release (false when it did not arrive).
    bool PressKey(int key, int modifiers = wxMOD_NONE);

private:
    // A left-button drag between two screen points, in steps; see DragItem.
    bool DragBetween(const wxPoint& start, const wxPoint& end, int modifiers, const std::function<bool()>& whileOver);
    // The middle of an item's label on the screen, the item scrolled into view first.
    bool ItemCentre(CTSTreeView& tree, TreeItem item, wxPoint& point);
    bool WaitForRelease(wxEventType type, int& seen);
    // Presses or releases the modifiers' keys; how many.
    int Hold(int modifiers, bool down);
    // Made on first use, once the toolkit has its display.
    wxUIActionSimulator& Sim();

    DesktopSession& m_session;
    std::unique_ptr<wxUIActionSimulator> m_sim;
};

// Watches the popup menus the window opens. Act right-clicks; once the menu is on the screen
// and drawn, the watch keeps a picture of it (when pictureName is not empty), then presses
// the key (a mnemonic, or WXK_ESCAPE to close the menu) and waits until the menu is gone.
// The menu's entries can be read in the meantime through the menu argument of inspect.
class MenuWatch {
public:
    explicit MenuWatch(wxWindow& window);
    ~MenuWatch();
    // True when a menu opened, was inspected and pictured, got the key and closed.
    bool Run(DesktopSession& session, const std::function<void()>& act, int key, const std::string& pictureName = {},
             const std::function<void(wxMenu&)>& inspect = {});
    // The same with the keys chosen once the menu is open and inspected (keysOf answers
    // them from the menu), pressed one after another.
    bool Run(DesktopSession& session, const std::function<void()>& act,
             const std::function<std::vector<int>(wxMenu&)>& keysOf, const std::string& pictureName = {},
             const std::function<void(wxMenu&)>& inspect = {});
    // The keys that reach an entry as a user does with the keyboard: Down over the enabled
    // entries to it, Right into a submenu, Return on the entry. labels names the entry and
    // the submenus on its way (texts without mnemonics); none when an entry is missing or
    // disabled.
    static std::vector<int> KeysTo(wxMenu& menu, const std::vector<std::string>& labels);

private:
    void OnOpen(wxMenuEvent& event);
    void OnClose(wxMenuEvent& event);

    wxWindow& m_window;
    wxMenu* m_open = nullptr;
    bool m_closed = false;
};

}  // namespace desktoptest
