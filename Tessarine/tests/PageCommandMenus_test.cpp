// The page commands of the File View's context menu on a scanned copy of the fixture site (a
// local folder), under Xvfb: the menu is opened with real right clicks, each entry's state is
// checked against the rules for a page and for a folder (the defect tool and the desktop's
// programs are recording stand-ins), and Properties, chosen with the keyboard, shows the
// folder's own sheet.

#include "CPropertiesSheet.h"
#include "DesktopIds.h"
#include "DialogScript.h"
#include "LocalSiteSession.h"
#include "TSLDoc.h"

#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dialogtest::ModalScript;
using desktoptest::MenuWatch;

namespace {

constexpr const char* kDefectToolKey = "SOFTWARE\\Morvane Software\\Morvane Test\\8";

// A menu's entries as the user sees them: label to enabled and checked, submenus' entries
// under "<submenu>/<entry>".
struct MenuEntry {
    bool enabled = false;
    bool checked = false;
};
using MenuEntries = std::map<std::string, MenuEntry>;

void ReadEntries(wxMenu& menu, MenuEntries& entries, const std::string& prefix = {})
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string label = prefix + item->GetItemLabelText().utf8_string();
        entries[label] = {item->IsEnabled(), item->IsCheckable() && item->IsChecked()};
        if (item->GetSubMenu())
            ReadEntries(*item->GetSubMenu(), entries, label + "/");
    }
}

CPropertiesSheet* ShownPropertiesSheet()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CPropertiesSheet*>(window); sheet && sheet->IsShown())
            return sheet;
    return nullptr;
}

class PageCommandMenus : public desktoptest::LocalSiteTest {
protected:
    void prepareSite() override
    {
        // Recording stand-ins: the desktop's opener, its text editor and word processor (the
        // defaults for their types), a program to pick and the defect-entry tool.
        bin = session.Folder() / "bin";
        fs::create_directories(bin);
        for (const char* name : {"xdg-open", "text-editor", "word-processor", "chosen", "defect-tool"})
            writeRecorder(name);
        const fs::path applications = session.Folder() / "data" / "applications";
        fs::create_directories(applications);
        for (const auto& [type, name] : {std::pair<std::string, std::string> {"text/plain", "text-editor"},
                                         {"application/vnd.oasis.opendocument.text", "word-processor"}})
            std::ofstream(applications / (name + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << (bin / name).string()
                << " %f\nMimeType=" << type << ";\n";
        fs::create_directories(session.Folder() / "config");
        std::ofstream(session.Folder() / "config" / "mimeapps.list")
            << "[Default Applications]\ntext/plain=text-editor.desktop\n"
               "application/vnd.oasis.opendocument.text=word-processor.desktop\n";
        path.emplace("PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        std::unique_ptr<platform::registry::Key> key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine, kDefectToolKey,
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
        ASSERT_EQ(key->writeString("Defect Entry Exe", (bin / "defect-tool").string()), platform::registry::Status::Ok);
    }
    void writeRecorder(const std::string& name)
    {
        const fs::path program = bin / name;
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                               << recordOf(name).string() << "'\n";
        ::chmod(program.c_str(), 0755);
    }
    fs::path recordOf(const std::string& name) const { return session.Folder() / ("args-" + name); }
    void settle() { session.Pump([] { return false; }, 200ms); }
    // A user's click on the item, then the right click that opens its menu.
    std::function<void()> clickThenMenu(TreeItem item)
    {
        return [this, item] {
            input.ClickItem(*tree, item);
            input.ClickItem(*tree, item, wxMOD_NONE, wxMOUSE_BTN_RIGHT);
        };
    }
    // Opens the menu with act and reads it (pictured under picture when given), then
    // chooses the entry (a submenu's entry as "Open With/Open with Text Editor") with the
    // keyboard; an empty entry closes the menu with Escape.
    bool choose(wxWindow& window, const std::function<void()>& act, const std::string& entry,
                const std::string& picture = {})
    {
        if (!watches.contains(&window))
            watches[&window] = std::make_unique<MenuWatch>(window);
        MenuWatch& menus = *watches[&window];
        // The menu before has gone from the screen.
        settle();
        std::vector<std::string> labels;
        for (std::size_t at = 0, slash; at <= entry.size() && !entry.empty(); at = slash + 1) {
            slash = entry.find('/', at);
            if (slash == std::string::npos)
                slash = entry.size();
            labels.push_back(entry.substr(at, slash - at));
        }
        const bool ran = menus.Run(
            session, act,
            [&](wxMenu& menu) {
                std::vector<int> keys = labels.empty() ? std::vector<int> {WXK_ESCAPE} : MenuWatch::KeysTo(menu, labels);
                EXPECT_FALSE(keys.empty()) << entry << " is not offered";
                return keys;
            },
            picture, [&](wxMenu& menu) {
                entries.clear();
                ReadEntries(menu, entries);
            });
        if (!ran)
            desktoptest::SaveScreenShot(desktoptest::ArtifactFolder() + "/dbg-fail.png");
        return ran;
    }
    // The viewing entries of a page, the tab in front deciding the checked one.
    void expectPageViewing(int tab, bool activeContent)
    {
        EXPECT_EQ(entries["View Source"].enabled, tab != kViewSource);
        EXPECT_EQ(entries["View Source"].checked, tab == kViewSource);
        EXPECT_EQ(entries["View in Browser"].enabled, tab != kViewBrowser);
        EXPECT_EQ(entries["View in Browser"].checked, tab == kViewBrowser);
        EXPECT_EQ(entries["View Active Content"].enabled, activeContent);
    }
    // Runs a menu entry that opens a modal dialog the steps handle.
    bool chooseWithDialog(wxWindow& window, const std::function<void()>& act, const std::string& entry,
                          std::vector<ModalScript::Step> steps)
    {
        ModalScript script(std::move(steps));
        const bool ran = choose(window, act, entry);
        return session.Pump([&] { return script.finished(); }, 60s) && ran;
    }
    // The properties sheet's name, then closed.
    ModalScript::Step readSheet(std::string& name, std::string& kind, const std::string& picture)
    {
        auto rounds = std::make_shared<int>(0);
        return [&name, &kind, picture, rounds] {
            CPropertiesSheet* sheet = ShownPropertiesSheet();
            if (!sheet || (*rounds)++ < 10)
                return false;
            name = sheet->FieldText("Name:").utf8_string();
            kind = sheet->FieldShown("Download time:") ? "file" : "folder";
            EXPECT_TRUE(desktoptest::SaveWindowShot(*sheet, desktoptest::ArtifactFolder() + "/" + picture));
            sheet->EndModal(wxID_OK);
            return true;
        };
    }

    fs::path bin;
    std::optional<testsupport::ScopedEnv> path;
    MenuEntries entries;
    std::map<wxWindow*, std::unique_ptr<MenuWatch>> watches;
};

TEST_F(PageCommandMenus, TheFileViewsMenuOfAPageAndAFolderOffersThePageCommandsAndShowsTheFoldersProperties)
{
    CTSLDoc& doc = *session.Doc();
    CMainFrame& frame = *session.Frame();
    const TreeItem page = itemOf("about.html");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, page));
    const std::string url = urlOf("about.html");
    ASSERT_EQ(doc.GetCurrentNodeUrl(), url);
    const bool activeContent = doc.GetCurrentNodeProperties().m_bHasActiveContent != 0;
    ASSERT_TRUE(doc.CanEditCurrentNode());

    // A page: every page command is offered; nothing is marked, so Deploy is grey.
    const int tab = frame.GetCurrentViewIndex();
    ASSERT_TRUE(choose(*tree, clickThenMenu(page), "", "file-view-menu-local-page.png"));
    expectPageViewing(tab, activeContent);
    for (const char* entry : {"Open With", "Open With/Edit File", "Open With/Open with Text Editor",
                              "Open With/Open with Word Processor", "Open With/Open With...", "Refresh State",
                              "Mark for Deployment", "Enter Defects...", "Properties", "Copy URL"})
        EXPECT_TRUE(entries[entry].enabled) << entry;
    EXPECT_FALSE(entries["Unmark for Deployment"].enabled);
    EXPECT_TRUE(entries["Unmark for Deployment"].checked);
    EXPECT_FALSE(entries["Deploy"].enabled);
    EXPECT_FALSE(entries.contains("New Folder")) << "a file has no New Folder";

    std::string name, kind;
    // A folder: no page commands but Enter Defects and Properties, which shows the folder.
    const TreeItem folder = itemOf("products");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(choose(*tree, clickThenMenu(folder), "", "file-view-menu-local-folder.png"));
    for (const char* entry : {"View Source", "View in Browser", "View Active Content", "Open With", "Refresh State"})
        EXPECT_FALSE(entries[entry].enabled) << entry;
    for (const char* entry : {"New Folder", "New File", "Mark for Deployment", "Enter Defects...", "Properties"})
        EXPECT_TRUE(entries[entry].enabled) << entry;
    ASSERT_TRUE(chooseWithDialog(*tree, clickThenMenu(folder), "Properties",
                                 {readSheet(name, kind, "file-view-properties-folder.png")}));
    EXPECT_EQ(name, "products");
    EXPECT_EQ(kind, "folder") << "the folder's own sheet";
}

}  // namespace
