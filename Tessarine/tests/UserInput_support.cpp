/*
 * Sends pointer and key input to the program's windows as a user would and waits until the program
 * has handled it. An event filter counts button and key releases; each left click, drag or key
 * press reads the count first, sends its input, then pumps the session until the count has passed
 * that mark. Menus need another path, because a popup can keep control in a loop of its own: a
 * script of steps is set up before the menu is opened, then watches for it and types into it from
 * inside that loop.
 */
#include "UserInput.h"

#include "CTSTreeView.h"
#include "DialogScript.h"

#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/notebook.h>

using namespace std::chrono_literals;

namespace desktoptest {

namespace {

// Counts the releases of buttons and keys the program's windows handle.
class ReleaseCounter : public wxEventFilter {
public:
    ReleaseCounter() { wxEvtHandler::AddFilter(this); }
    ~ReleaseCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_LEFT_UP)
            ++leftUps;
        else if (type == wxEVT_KEY_UP)
            ++keyUps;
        return Event_Skip;
    }
    int leftUps = 0;
    int keyUps = 0;
};

// Counting starts at the first call, so callers must come here for their starting count before
// they send input.
ReleaseCounter& Releases()
{
    static ReleaseCounter counter;
    return counter;
}

}  // namespace

wxUIActionSimulator& UserInput::Sim()
{
    // Made at first use, not in the constructor: a test fixture can hold this object as a member
    // before its session has started.
    if (!m_sim)
        m_sim = std::make_unique<wxUIActionSimulator>();
    return *m_sim;
}

bool UserInput::WaitForRelease(wxEventType type, int& seen)
{
    ReleaseCounter& counter = Releases();
    // A reference, so that the wait below sees the filter's increments.
    int& count = type == wxEVT_LEFT_UP ? counter.leftUps : counter.keyUps;
    const bool arrived = m_session.Pump([&] { return count > seen; }, 20s);
    seen = count;
    // What the release set off (a selected page's views, a filled folder) runs too.
    m_session.Pump([] { return false; }, 50ms);
    return arrived;
}

bool UserInput::ItemCentre(CTSTreeView& tree, TreeItem item, wxPoint& point)
{
    tree.EnsureVisible(CTSTreeView::Id(item));
    tree.Update();
    m_session.Pump([] { return false; }, 50ms);
    wxRect rect;
    // The last argument asks for the label's rectangle alone, so the centre falls on the text and
    // not on blank row space.
    if (!tree.GetBoundingRect(CTSTreeView::Id(item), rect, true)) {
        ADD_FAILURE() << "the item has no place on the screen";
        return false;
    }
    point = tree.ClientToScreen(rect.GetPosition() + wxPoint(rect.GetWidth() / 2, rect.GetHeight() / 2));
    return true;
}

bool UserInput::ClickItem(CTSTreeView& tree, TreeItem item, int modifiers, int button)
{
    wxPoint point;
    return ItemCentre(tree, item, point) && ClickAt(tree, tree.ScreenToClient(point), modifiers, button);
}

bool UserInput::ClickAt(wxWindow& window, const wxPoint& point, int modifiers, int button)
{
    int seen = Releases().leftUps;
    Sim().MouseMove(window.ClientToScreen(point));
    Hold(modifiers, true);
    Sim().MouseClick(button);
    Hold(modifiers, false);
    // Only left releases are counted. For other buttons true means that the click was sent, not
    // that it was handled.
    if (button != wxMOUSE_BTN_LEFT)
        return true;
    return WaitForRelease(wxEVT_LEFT_UP, seen);
}

bool UserInput::ClickTab(wxNotebook& tabs, int page)
{
    const wxSize size = tabs.GetClientSize();
    for (int y = size.y - 2; y > 0; y -= 2)
        for (int x = 2; x < size.x; x += 4)
            if (tabs.HitTest(wxPoint(x, y)) == page) {
                // The toolkit's tab row takes the click itself: what shows it arrived is the
                // page in front.
                ClickAt(tabs, wxPoint(x, y));
                return m_session.Pump([&] { return tabs.GetSelection() == page; }, 20s);
            }
    ADD_FAILURE() << "no tab " << page;
    return false;
}

bool UserInput::DragItem(CTSTreeView& tree, TreeItem from, TreeItem to, int modifiers,
                         const std::function<bool()>& whileOver)
{
    wxPoint start, end;
    // The start is measured last because measuring may scroll the tree, and the press must hit the
    // item. The end point holds only if both items fit in view together.
    if (!ItemCentre(tree, to, end) || !ItemCentre(tree, from, start))
        return false;
    return DragBetween(start, end, modifiers, whileOver);
}

bool UserInput::DragItemTo(CTSTreeView& tree, TreeItem from, wxWindow& window, const wxPoint& point)
{
    wxPoint start;
    if (!ItemCentre(tree, from, start))
        return false;
    return DragBetween(start, window.ClientToScreen(point), wxMOD_NONE, {});
}

bool UserInput::DragBetween(const wxPoint& start, const wxPoint& end, int modifiers,
                            const std::function<bool()>& whileOver)
{
    int seen = Releases().leftUps;
    Sim().MouseMove(start);
    Sim().MouseDown();
    m_session.Pump([] { return false; }, 50ms);
    // Pressed after the button, so the press itself is a plain one and the modifiers apply to the
    // movement and the drop.
    Hold(modifiers, true);
    // In steps, as a hand moves, so that the program sees the drag begin and go on.
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        // Multiplying before dividing makes the last step land exactly on the end: over 100
        // pixels, 100 * 8 / 8 is 100, while dividing first would lose the fraction.
        Sim().MouseMove(start + (end - start) * step / kSteps);
        m_session.Pump([] { return false; }, 30ms);
    }
    // A timeout is recorded but the drag goes on, so the button is still released.
    if (whileOver && !m_session.Pump(whileOver, 20s))
        ADD_FAILURE() << "the drop target did not answer while the pointer rested on it";
    Sim().MouseUp();
    Hold(modifiers, false);
    return WaitForRelease(wxEVT_LEFT_UP, seen);
}

bool UserInput::PressKey(int key, int modifiers)
{
    int seen = Releases().keyUps;
    Hold(modifiers, true);
    Sim().Char(key);
    // The modifiers' own releases count as well: wait for the key's.
    seen += Hold(modifiers, false);
    return WaitForRelease(wxEVT_KEY_UP, seen);
}

// Returns how many keys it pressed or released, which PressKey adds to its mark: with Shift and
// Control and a count of 10, the mark becomes 12 and the wait ends at 13. Flags other than these
// two are ignored.
int UserInput::Hold(int modifiers, bool down)
{
    int keys = 0;
    for (const auto& [flag, key] : {std::pair {wxMOD_SHIFT, WXK_SHIFT}, std::pair {wxMOD_CONTROL, WXK_CONTROL}})
        if (modifiers & flag) {
            if (down)
                Sim().KeyDown(key);
            else
                Sim().KeyUp(key);
            ++keys;
        }
    return keys;
}

// The window must outlive this object, whose destructor unbinds from it.
MenuWatch::MenuWatch(wxWindow& window) : m_window(window)
{
    m_window.Bind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
    m_window.Bind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
}

MenuWatch::~MenuWatch()
{
    m_window.Unbind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
    m_window.Unbind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
}

void MenuWatch::OnOpen(wxMenuEvent& event)
{
    // Only the first menu is kept, so submenus opening later do not replace it and their closing
    // does not end the run.
    if (!m_open)
        m_open = event.GetMenu();
    event.Skip();
}

void MenuWatch::OnClose(wxMenuEvent& event)
{
    if (m_open && event.GetMenu() == m_open)
        m_closed = true;
    event.Skip();
}

bool MenuWatch::Run(DesktopSession& session, const std::function<void()>& act, int key,
                    const std::string& pictureName, const std::function<void(wxMenu&)>& inspect)
{
    return Run(session, act, [key](wxMenu&) { return std::vector<int> {key}; }, pictureName, inspect);
}

bool MenuWatch::Run(DesktopSession& session, const std::function<void()>& act,
                    const std::function<std::vector<int>(wxMenu&)>& keysOf, const std::string& pictureName,
                    const std::function<void(wxMenu&)>& inspect)
{
    m_open = nullptr;
    m_closed = false;
    wxUIActionSimulator sim;
    // Shared pointers, because the steps capture by copy yet must see each other's changes.
    auto drawn = std::make_shared<int>(0);
    auto keys = std::make_shared<std::vector<int>>();
    auto pressed = std::make_shared<std::size_t>(0);
    dialogtest::ModalScript script({
        [this] { return m_open != nullptr; },
        [=, this] {
            // A few rounds, so that the menu is drawn before it is pictured.
            if ((*drawn)++ < 10)
                return false;
            if (inspect)
                inspect(*m_open);
            if (!pictureName.empty()) {
                EXPECT_TRUE(SaveScreenShot(ArtifactFolder() + "/" + pictureName));
            }
            *keys = keysOf(*m_open);
            // An empty list, as KeysTo gives for a path it cannot find, becomes Escape: the menu
            // still closes, and the next step has a key to send.
            if (keys->empty())
                keys->push_back(WXK_ESCAPE);
            return true;
        },
        [&sim, keys, pressed, drawn] {
            // A few rounds between the keys: a submenu opens before the next one.
            if ((*drawn)++ % 4 != 0)
                return false;
            // The round counter arrives here at 11, so keys go out at 12, 16, 20 and so on.
            sim.Char((*keys)[(*pressed)++]);
            return *pressed == keys->size();
        },
    }, 30s);
    act();
    const bool ended = session.Pump([&] { return script.finished() && m_closed; }, 60s);
    // The chosen entry's command runs once the menu's loop has ended.
    session.Pump([] { return false; }, 100ms);
    return ended;
}

// Turns a path of labels into key presses. If the second enabled entry opens a submenu whose
// second enabled entry is wanted, the result is Down, Down, Right, Down, Return. A missing or
// disabled label gives an empty list.
std::vector<int> MenuWatch::KeysTo(wxMenu& menu, const std::vector<std::string>& labels)
{
    std::vector<int> keys;
    wxMenu* at = &menu;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        int steps = 0;
        wxMenuItem* found = nullptr;
        for (wxMenuItem* item : at->GetMenuItems()) {
            // Not counted as steps, on the footing that Down passes over them.
            if (item->IsSeparator() || !item->IsEnabled())
                continue;
            ++steps;
            if (item->GetItemLabelText().utf8_string() == labels[i]) {
                found = item;
                break;
            }
        }
        if (!found)
            return {};
        // A submenu opened with Right has its first entry chosen already.
        keys.insert(keys.end(), i == 0 ? steps : steps - 1, WXK_DOWN);
        if (i + 1 < labels.size()) {
            if (!found->GetSubMenu())
                return {};
            keys.push_back(WXK_RIGHT);
            at = found->GetSubMenu();
        }
    }
    keys.push_back(WXK_RETURN);
    return keys;
}

}  // namespace desktoptest
