// Three commands of the menus reached from the keyboard under the private Xvfb display, as a
// user reaches them: View > Show Start Page (and Alt+Home) brings the site's start page into
// the File View and the Source View; Tools > Launch Monitor starts the monitor program, whose
// window appears (the test closes it again), or says that it cannot be found; Scan > Add
// Global Page Rule opens the scan-parameter editor on its page rules with the global scope,
// and a rule entered there with clicks and keys joins the document's scan parameters as a
// global rule. Without a site map or a start address the commands are grey. Each menu gives
// each of its entries a letter of its own.

#include "CMainFrame.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "CTSTreeView.h"
#include "DesktopIds.h"
#include "DialogScript.h"
#include "LocalSiteSession.h"
#include "TSLDoc.h"
#include "ToolCommands.h"
#include "UserInput.h"
#include "ViewCommands.h"

#include "TestEnvironment.h"
#include "TopWindows.h"

#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cctype>
#include <csignal>
#include <map>
#include <fstream>
#include <unistd.h>

// A namespace of its own: the test files are compiled in groups, and other groups' files
// name their helpers alike.
namespace documentmenucommands {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktoptest::DesktopSession;
using dialogtest::ModalScript;

// Opens a menu of the main window from the keyboard (Alt and the menu's letter) with the
// pointer over the window, so that the keys reach it, and chooses the entry of the key (its
// mnemonic; WXK_ESCAPE closes the menu).
bool MenuKey(DesktopSession& session, char menu, int key, const std::function<void(wxMenu&)>& inspect = {})
{
    CMainFrame& frame = *session.Frame();
    bool ran = false;
    {
        desktoptest::MenuWatch menus(frame);
        wxUIActionSimulator keys;
        keys.MouseMove(frame.GetScreenRect().GetTopLeft() + wxPoint(frame.GetSize().x / 2, 10));
        ran = menus.Run(session, [&] { keys.Char(menu, wxMOD_ALT); }, key, {}, inspect);
    }
    // The frame's next event clears the watch's unbound handlers.
    session.Pump([] { return false; }, 20ms);
    return ran;
}

// The entry of the menu: its label (without mnemonic) and whether it may be chosen.
std::string EntryOf(wxMenu& menu, int id)
{
    wxMenuItem* item = menu.FindItem(id);
    if (!item)
        return "(none)";
    return item->GetItemLabelText().utf8_string() + (item->IsEnabled() ? "" : " (grey)");
}

// A pointer click on the middle of a window, through the X server; what it sets off is
// waited for by the caller.
void ClickOn(wxWindow& window)
{
    wxUIActionSimulator mouse;
    mouse.MouseMove(window.GetScreenRect().GetPosition() + window.GetSize() / 2);
    mouse.MouseClick();
}

// The letter a user presses for an entry of an open menu: the one after its "&".
char MnemonicOf(const wxMenuItem& item)
{
    const std::string label = item.GetItemLabel().BeforeFirst('\t').utf8_string();
    for (std::size_t at = 0; at + 1 < label.size(); ++at) {
        if (label[at] != '&')
            continue;
        if (label[at + 1] != '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(label[at + 1])));
        ++at;
    }
    return 0;
}

// Entries of one menu (and of each submenu on its own) that share their letter: pressing the
// letter then only moves between them, and none of them runs.
void CollectSharedMnemonics(wxMenu& menu, const std::string& path, std::vector<std::string>& shared)
{
    std::map<char, std::string> owners;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string label = item->GetItemLabelText().utf8_string();
        if (const char key = MnemonicOf(*item)) {
            auto [owner, fresh] = owners.emplace(key, label);
            if (!fresh)
                shared.push_back(path + ": '" + std::string(1, key) + "' " + owner->second + " / " + label);
        }
        if (wxMenu* sub = item->GetSubMenu())
            CollectSharedMnemonics(*sub, path + " > " + label, shared);
    }
}

// View > Show Start Page and its key Alt+Home.
class ShowStartPage : public desktoptest::LocalSiteTest {
protected:
    CSourceView& sourceView() { return *dynamic_cast<CSourceView*>(session.Frame()->GetView(kViewSource)); }
    // The page clicked in the File View, shown by the Source View.
    void pickPage(const std::string& relative, const std::string& text)
    {
        ASSERT_TRUE(input.ClickItem(*tree, itemOf(relative)));
        ASSERT_TRUE(session.Pump([&] { return sourceView().GetTextBytes().find(text) != std::string::npos; }, 20s))
            << relative;
        ASSERT_EQ(session.Doc()->GetCurrentNodeUrl(), urlOf(relative));
    }
    // The start page is the selected page: the File View shows its item selected alone, the
    // Source View its text.
    void expectStartPageShown(const std::string& how)
    {
        SCOPED_TRACE(how);
        const std::string start = urlOf("index.html");
        EXPECT_TRUE(session.Pump([&] { return session.Doc()->GetCurrentNodeUrl() == start; }, 20s))
            << session.Doc()->GetCurrentNodeUrl();
        EXPECT_EQ(tree->Logic().GetURLsOfSelectedItems(), std::vector<std::string> {start});
        wxArrayTreeItemIds shown;
        tree->GetSelections(shown);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(tree->GetItemText(shown[0]).utf8_string(), "index.html");
        EXPECT_TRUE(session.Pump([&] { return sourceView().GetTextBytes() == startText; }, 20s))
            << sourceView().GetTextBytes().substr(0, 300);
    }

    std::string startText;
};

TEST_F(ShowStartPage, AltHomeAndTheViewMenuMakeTheStartPageTheSelectedPage)
{
    startText = testsupport::readFile(site / "index.html");
    CMainFrame& frame = *session.Frame();
    ASSERT_TRUE(input.ClickTab(*frame.GetViewContainer(), kViewSource));

    // Alt+Home, the pointer over the File View that has the focus.
    const std::string aboutText = testsupport::readFile(site / "about.html");
    ASSERT_NO_FATAL_FAILURE(pickPage("about.html", aboutText));
    wxUIActionSimulator keys;
    keys.Char(WXK_HOME, wxMOD_ALT);
    expectStartPageShown("Alt+Home");

    // View > Show Start Page, the menu opened with Alt+V.
    ASSERT_NO_FATAL_FAILURE(pickPage("about.html", aboutText));
    std::string entry;
    ASSERT_TRUE(MenuKey(session, 'v', 's', [&](wxMenu& menu) {
        entry = EntryOf(menu, ID_SHOW_START_PAGE);
        EXPECT_EQ(menu.FindItem(ID_SHOW_START_PAGE)->GetItemLabel().AfterFirst('\t'), "Alt+Home");
    }));
    EXPECT_EQ(entry, "Show Start Page");
    expectStartPageShown("View > Show Start Page");
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(frame, desktoptest::ArtifactFolder() + "/show-start-page.png"));
}

// The monitor program's processes that this process started.
std::vector<pid_t> MonitorsStartedHere()
{
    const fs::path monitor = fs::canonical(fs::path(VARLO_BUILD_DIR) / "bin" / "varlo-monitor");
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) != monitor || error)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t nameEnd = line.rfind(')');
        if (nameEnd != std::string::npos && nameEnd + 4 < line.size() &&
            std::atol(line.c_str() + nameEnd + 4) == ::getpid())
            found.push_back(std::stoi(name));
    }
    return found;
}

bool MonitorWindowShown()
{
    for (const testsupport::TopWindow& window : testsupport::ViewableTopWindows(wxGetDisplay()))
        if (window.title == "VARLO Pellorin")
            return true;
    return false;
}

// Each menu of the bar, opened from the keyboard on a scanned site (where every command is
// in its menu), gives each of its entries a letter of its own.
class MenuLetters : public desktoptest::LocalSiteTest {};

TEST_F(MenuLetters, EveryMenuOpenedFromTheKeyboardHasALetterForEachEntry)
{
    std::vector<std::string> shared;
    for (const auto& [letter, name] : std::vector<std::pair<char, std::string>> {
             {'f', "File"}, {'e', "Edit"}, {'v', "View"}, {'s', "Scan"}, {'t', "Tools"}, {'r', "Reports"}, {'h', "Help"}}) {
        bool opened = false;
        ASSERT_TRUE(MenuKey(session, letter, WXK_ESCAPE, [&](wxMenu& menu) {
            opened = true;
            CollectSharedMnemonics(menu, name, shared);
        })) << name;
        EXPECT_TRUE(opened) << name;
    }
    EXPECT_EQ(shared, std::vector<std::string> {});
}

TEST(LaunchMonitor, ToolsLaunchMonitorShowsTheMonitorsWindowOrSaysItCannotBeFound)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    ASSERT_TRUE(MonitorsStartedHere().empty());

    // The monitor on the PATH: its window comes up.
    {
        testsupport::ScopedEnv path("PATH", std::string(VARLO_BUILD_DIR) + "/bin");
        std::string entry;
        ASSERT_TRUE(MenuKey(session, 't', 'l', [&](wxMenu& menu) { entry = EntryOf(menu, ID_LAUNCH_MONITOR); }));
        EXPECT_EQ(entry, "Launch Monitor");
    }
    EXPECT_TRUE(session.Pump(MonitorWindowShown, 60s)) << "the monitor's window did not appear";
    session.Pump([] { return false; }, 500ms);
    EXPECT_TRUE(desktoptest::SaveScreenShot(desktoptest::ArtifactFolder() + "/launch-monitor.png"));
    const std::vector<pid_t> monitors = MonitorsStartedHere();
    EXPECT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();
    // The monitor stops on SIGTERM as on its own Exit command.
    for (pid_t monitor : monitors)
        ::kill(monitor, SIGTERM);
    EXPECT_TRUE(session.Pump([] { return MonitorsStartedHere().empty() && !MonitorWindowShown(); }, 60s))
        << "the monitor did not end";

    // No monitor beside the program nor on the PATH: a message says so, nothing starts.
    testsupport::TempDir empty;
    testsupport::ScopedEnv path("PATH", empty.path().string());
    ASSERT_TRUE(MenuKey(session, 't', 'l'));
    ASSERT_EQ(session.Prompts().size(), 1u);
    EXPECT_NE(session.Prompts()[0].find("could not start VARLO Pellorin (varlo-monitor)"), std::string::npos)
        << session.Prompts()[0];
    EXPECT_TRUE(MonitorsStartedHere().empty());
}

// The scan-parameter editor (made by its component): its window, the start address of its
// URL page, its page-rule page and the controls there.
constexpr int kEditorId = 201;
constexpr int kEditorAddressId = 203;
constexpr int kScopeGlobalId = 286;
constexpr int kPresenceId = 1272;
constexpr int kDisplayTextId = 1274;
constexpr int kRuleNameId = 44;
constexpr int kRuleValueId = 1015;
constexpr int kRuleListId = 240;
constexpr int kAddRuleId = 24;

wxNotebook* EditorPages()
{
    wxDialog* editor = dialogtest::ShownWithId(kEditorId);
    if (!editor)
        return nullptr;
    for (wxWindow* child : editor->GetChildren())
        if (auto* pages = dynamic_cast<wxNotebook*>(child))
            return pages;
    return nullptr;
}

std::string EditorTab()
{
    wxNotebook* pages = EditorPages();
    return pages && pages->GetSelection() != wxNOT_FOUND
               ? pages->GetPageText(static_cast<size_t>(pages->GetSelection())).utf8_string()
               : std::string();
}

// A control of the page in front.
template <typename Control = wxWindow>
Control* InFront(int id)
{
    wxNotebook* pages = EditorPages();
    wxWindow* page = pages ? pages->GetCurrentPage() : nullptr;
    return page ? dynamic_cast<Control*>(page->FindWindow(id)) : nullptr;
}

// A step that clicks the control of the page in front once it is there, and the step that
// waits for what the click does.
std::vector<ModalScript::Step> ClickAndWait(int id, std::function<bool()> done)
{
    return {[id] {
                wxWindow* control = InFront(id);
                if (!control || !control->IsShownOnScreen() || !control->IsEnabled())
                    return false;
                ClickOn(*control);
                return true;
            },
            std::move(done)};
}

// Clicks into the text field and types the text with the keys. (Without a window manager
// the dialog is not the active window: the toolkit moves the field's focus, which the keys
// reach, but tells no one; the text is what shows the keys arrived.)
std::vector<ModalScript::Step> TypeInto(int id, const std::string& text)
{
    auto rounds = std::make_shared<int>(0);
    return ClickAndWait(id, [id, text, rounds] {
        // A few rounds for the click to arrive first.
        if ((*rounds)++ == 5) {
            wxUIActionSimulator keys;
            keys.Text(text.c_str());
        }
        auto* field = InFront<wxTextCtrl>(id);
        return field && field->GetValue().utf8_string() == text;
    });
}

class AddGlobalPageRule : public desktoptest::LocalSiteTest {};

TEST_F(AddGlobalPageRule, TheEditorOpensOnGlobalRulesAndARuleEnteredThereJoinsTheScanParameters)
{
    CTSLDoc& doc = *session.Doc();
    ASSERT_EQ(doc.GetScanParameters().page_rules, "");
    bool opened = false;
    bool global = false;
    bool addressFixed = false;
    std::vector<ModalScript::Step> steps {[&] {
        if (EditorTab() != "Vettics")
            return false;
        opened = true;
        auto* scope = InFront<wxRadioButton>(kScopeGlobalId);
        global = scope && scope->GetValue();
        wxWindow* address = dialogtest::ShownWithId(kEditorId)->FindWindow(kEditorAddressId);
        addressFixed = address && !address->IsEnabled();
        return true;
    }};
    auto add = [&steps](std::vector<ModalScript::Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add(ClickAndWait(kPresenceId, [] { return InFront<wxRadioButton>(kPresenceId)->GetValue(); }));
    add(ClickAndWait(kDisplayTextId, [] { return InFront(kRuleValueId)->IsEnabled(); }));
    add(TypeInto(kRuleValueId, "Copyright"));
    add(TypeInto(kRuleNameId, "Notice"));
    add(ClickAndWait(kAddRuleId, [] { return InFront<wxListBox>(kRuleListId)->GetCount() == 1; }));
    std::string listed;
    steps.push_back([&] {
        listed = InFront<wxListBox>(kRuleListId)->GetString(0).utf8_string();
        return true;
    });
    steps.push_back(dialogtest::KeepPicture([] { return dialogtest::ShownWithId(kEditorId); }, "add-global-page-rule.png"));
    steps.push_back([] {
        wxWindow* ok = dialogtest::ShownWithId(kEditorId)->FindWindow(wxID_OK);
        ClickOn(*ok);
        return true;
    });
    ModalScript script(std::move(steps));

    std::string entry;
    ASSERT_TRUE(MenuKey(session, 's', 'g', [&](wxMenu& menu) { entry = EntryOf(menu, ID_ADD_GLOBAL_PAGE_RULE); }));
    EXPECT_EQ(entry, "Add Global Page Rule...");
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !dialogtest::ShownWithId(kEditorId); }, 90s));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(global) << "the page rules open with the global scope";
    EXPECT_TRUE(addressFixed) << "the start address cannot change";
    EXPECT_EQ(listed, "Notice: Presence of display text - Copyright");

    // The rule is the scan parameters' one global rule (scope bit 0x4000, no path):
    // presence (0x1) of display text (0x10).
    EXPECT_EQ(doc.GetScanParameters().page_rules, "\r\fNotice\f16401\fCopyright\f\f");
    EXPECT_EQ(doc.GetScanParameters().start_URI, urlOf("index.html"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();
}

// A plain start has no site map (no start page to show) and no start address (no page
// rule to add): both commands are grey.
TEST(DocumentMenuCommands, APlainStartHasNoStartPageToShowNorAPageRuleToAdd)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    std::string startPage;
    ASSERT_TRUE(MenuKey(session, 'v', WXK_ESCAPE, [&](wxMenu& menu) { startPage = EntryOf(menu, ID_SHOW_START_PAGE); }));
    EXPECT_EQ(startPage, "Show Start Page (grey)");
    std::string pageRule;
    ASSERT_TRUE(
        MenuKey(session, 's', WXK_ESCAPE, [&](wxMenu& menu) { pageRule = EntryOf(menu, ID_ADD_GLOBAL_PAGE_RULE); }));
    EXPECT_EQ(pageRule, "Add Global Page Rule... (grey)");
}

}  // namespace documentmenucommands
