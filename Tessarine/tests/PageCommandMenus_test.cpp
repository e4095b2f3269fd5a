// The page commands of the File View's and the List View's context menus on a scanned copy of
// the fixture site (a local folder), under Xvfb: each menu is opened with real right clicks,
// each entry's state is checked against the rules for a page and for a folder, and each
// enabled entry is chosen with the keyboard and shows what it did: the tab it brings to the
// front, the program it started (the defect tool and the desktop's programs are recording
// stand-ins), the dialog or properties sheet it opened, the mark it set, the clipboard's text.
// Edit > Properties shows the File View's one selected item, or the selected page while
// another view is in front.

#include "CDlgDeploy.h"
#include "CGridView.h"
#include "CPropertiesSheet.h"
#include "CQuintorView.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "CWebViews.h"
#include "DesktopIds.h"
#include "DialogScript.h"
#include "FtpTransferRules.h"
#include "LocalSiteSession.h"
#include "TSLDoc.h"

#include "registry/Registry.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/grid.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dialogtest::ModalScript;
using desktoptest::MenuWatch;
using sitefiles::fileText;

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

std::string ClipboardText()
{
    wxTextDataObject copied;
    if (!wxTheClipboard->Open())
        return "(no clipboard)";
    const bool read = wxTheClipboard->GetData(copied);
    wxTheClipboard->Close();
    return read ? copied.GetText().utf8_string() : "(nothing)";
}

// One enabled entry of a menu, chosen; check looks at what the user then sees. A dialog the
// entry opens is handled by the steps.
struct EntryRun {
    std::string entry;
    std::function<void()> check;
    std::vector<ModalScript::Step> dialog = {};
};

class PageCommandMenus : public desktoptest::LocalSiteTest {
protected:
    void prepareSite() override
    {
        // About runs a script: its page has active content.
        std::string about = fileText(site / "about.html");
        about.replace(about.find("</body>"), 7, "<script>var shown = 1;</script>\n</body>");
        testsupport::writeFile(site / "about.html", about);
        // Recording stand-ins: the desktop's opener, its text editor and word processor (the
        // defaults for their types), a program to pick and the defect-entry tool.
        bin = session.Folder() / "bin";
        fs::create_directories(bin);
        for (const char* name : {"xdg-open", "text-editor", "word-processor", "chosen", "defect-tool"})
            writeRecorder(name);
        // Registered where the toolkit looks for the whole test program, and taken away again
        // when the test ends.
        const fs::path applications = desktoptest::DesktopSession::ToolkitFolder("XDG_DATA_HOME") / "applications";
        fs::create_directories(applications);
        for (const auto& [type, name] : {std::pair<std::string, std::string> {"text/plain", "text-editor"},
                                         {"application/vnd.oasis.opendocument.text", "word-processor"}}) {
            registered.push_back(applications / (name + ".desktop"));
            std::ofstream(registered.back())
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << (bin / name).string()
                << " %f\nMimeType=" << type << ";\n";
        }
        const fs::path config = desktoptest::DesktopSession::ToolkitFolder("XDG_CONFIG_HOME");
        fs::create_directories(config);
        registered.push_back(config / "mimeapps.list");
        std::ofstream(registered.back()) << "[Default Applications]\ntext/plain=text-editor.desktop\n"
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
                               << recordOf(name).string() << ".part' && mv '" << recordOf(name).string()
                               << ".part' '" << recordOf(name).string() << "'\n";
        ::chmod(program.c_str(), 0755);
    }
    fs::path recordOf(const std::string& name) const { return session.Folder() / ("args-" + name); }
    // The arguments the stand-in was started with, one a line, once it has written them
    // (it runs apart from the program); the record is then cleared for the next run.
    std::string takeRecord(const std::string& name)
    {
        session.Pump([&] { return fs::exists(recordOf(name)); }, 20s);
        std::string text = fs::exists(recordOf(name)) ? fileText(recordOf(name)) : "(not started)";
        fs::remove(recordOf(name));
        return text;
    }
    void settle() { session.Pump([] { return false; }, 200ms); }
    void TearDown() override
    {
        // The watches' unbound handlers go at the windows' next idle event, before they close.
        watches.clear();
        settle();
        for (const fs::path& file : registered)
            fs::remove(file);
    }
    MenuWatch& watchOf(wxWindow& window)
    {
        if (!watches.contains(&window))
            watches[&window] = std::make_unique<MenuWatch>(window);
        return *watches[&window];
    }
    // A user's click on the item of the path, then the right click that opens its menu (the
    // item found again each time: a refresh builds the tree anew).
    std::function<void()> clickThenMenu(const std::string& relative)
    {
        return [this, relative] {
            const TreeItem item = itemOf(relative);
            ASSERT_NE(item, nullptr) << relative;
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
        MenuWatch& menus = watchOf(window);
        // The menu before has gone from the screen.
        settle();
        // A window behind another tab gets no click: no menu would open.
        if (!window.IsShownOnScreen()) {
            ADD_FAILURE() << "the window is not on the screen";
            return false;
        }
        std::vector<std::string> labels;
        for (std::size_t at = 0, slash; at <= entry.size() && !entry.empty(); at = slash + 1) {
            slash = entry.find('/', at);
            if (slash == std::string::npos)
                slash = entry.size();
            labels.push_back(entry.substr(at, slash - at));
        }
        return menus.Run(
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
    }
    // Runs a menu entry that opens a modal dialog the steps handle.
    bool chooseWithDialog(wxWindow& window, const std::function<void()>& act, const std::string& entry,
                          std::vector<ModalScript::Step> steps)
    {
        ModalScript script(std::move(steps));
        const bool ran = choose(window, act, entry);
        return session.Pump([&] { return script.finished(); }, 60s) && ran;
    }
    // Runs each entry from the menu that act opens; states checks the menu's entries as they
    // were read before each choice.
    void runEach(wxWindow& window, const std::function<void()>& act, const std::vector<EntryRun>& runs,
                 const std::function<void()>& states)
    {
        for (const EntryRun& run : runs) {
            SCOPED_TRACE(run.entry);
            before();
            const bool ran = run.dialog.empty() ? choose(window, act, run.entry)
                                                : chooseWithDialog(window, act, run.entry, run.dialog);
            ASSERT_TRUE(ran) << "the menu did not open, take the key and close";
            states();
            run.check();
        }
    }
    // The viewing entries of a File View page, the tab in front deciding the checked one.
    void expectPageViewing(int tab, bool activeContent)
    {
        EXPECT_EQ(entries["View Source"].enabled, tab != kViewSource);
        EXPECT_EQ(entries["View Source"].checked, tab == kViewSource);
        EXPECT_EQ(entries["View in Browser"].enabled, tab != kViewBrowser);
        EXPECT_EQ(entries["View in Browser"].checked, tab == kViewBrowser);
        EXPECT_EQ(entries["View Active Content"].enabled, activeContent);
        EXPECT_EQ(entries["View Active Content"].checked, tab == kViewQuintor);
    }
    // Mark, Unmark and Deploy by the item's mark and the marks of the site.
    void expectDeployBlock(bool marked, bool anyMarked)
    {
        EXPECT_EQ(entries["Mark for Deployment"].enabled, !marked);
        EXPECT_EQ(entries["Mark for Deployment"].checked, marked);
        EXPECT_EQ(entries["Unmark for Deployment"].enabled, marked);
        EXPECT_EQ(entries["Unmark for Deployment"].checked, !marked);
        EXPECT_EQ(entries["Deploy"].enabled, anyMarked);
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
            if (!picture.empty()) {
                EXPECT_TRUE(desktoptest::SaveWindowShot(*sheet, desktoptest::ArtifactFolder() + "/" + picture));
            }
            sheet->EndModal(wxID_OK);
            return true;
        };
    }
    // The deploy dialog's count of marked files, then cancelled.
    static ModalScript::Step readDeployCount(std::string& count)
    {
        return [&count] {
            wxDialog* dialog = dialogtest::ShownWithId(CDlgDeploy::kTemplateId);
            if (!dialog)
                return false;
            if (auto* text = dynamic_cast<wxStaticText*>(dialog->FindWindow(CDlgDeploy::ID_DEPLOY_COUNT)))
                count = text->GetLabel().utf8_string();
            dialog->EndModal(wxID_CANCEL);
            return true;
        };
    }
    // The program picked in Open With's file dialog: the chooser takes the path in its own
    // time, then OK.
    static ModalScript::Step pickProgram(dialogtest::ShownFileDialog& dialogs, const fs::path& program)
    {
        auto rounds = std::make_shared<int>(0);
        return [&dialogs, program, rounds] {
            if (!dialogs.shown || (*rounds)++ < 10)
                return false;
            if (*rounds == 11)
                dialogs.shown->SetPath(wxString::FromUTF8(program.string()));
            if (dialogs.shown->GetPath().utf8_string() != program.string())
                return false;
            dialogs.shown->EndModal(wxID_OK);
            return true;
        };
    }
    int imageOf(TreeItem item) { return tree->Control().GetImage(item); }
    // The tab in front, its view showing the selected page: the Source View its text, the
    // Browser View and the active content's browser its address.
    void expectTabShows(int tab, const std::string& url, const fs::path& file)
    {
        CMainFrame& frame = *session.Frame();
        EXPECT_EQ(frame.GetCurrentViewIndex(), tab);
        if (tab == kViewSource) {
            auto* source = dynamic_cast<CSourceView*>(frame.GetView(kViewSource));
            ASSERT_NE(source, nullptr);
            EXPECT_TRUE(session.Pump([&] { return source->GetTextBytes() == fileText(file); }, 20s))
                << source->GetTextBytes();
        } else if (tab == kViewBrowser) {
            auto* browser = dynamic_cast<CWebView*>(frame.GetView(kViewBrowser));
            ASSERT_NE(browser, nullptr);
            EXPECT_TRUE(session.Pump([&] { return browser->Address()->GetValue().utf8_string() == url; }, 20s))
                << browser->Address()->GetValue();
        } else if (tab == kViewQuintor) {
            auto* active = dynamic_cast<CQuintorSplitter*>(frame.GetView(kViewQuintor));
            ASSERT_NE(active, nullptr);
            EXPECT_TRUE(session.Pump([&] { return active->Html()->LastAddress().ends_with("/about.html"); }, 20s))
                << active->Html()->LastAddress();
        }
    }
    // The page's links as the engine counts them: Refresh State has it read the file again.
    long outboundLinks(const std::string& url) { return session.Doc()->GetPropertiesForPath(url).m_lOutboundLinks; }
    void addLinkTo(const std::string& page, const std::string& target)
    {
        std::string text = fileText(site / page);
        text.replace(text.find("</body>"), 7, "<a href=\"" + target + "\">more</a>\n</body>");
        testsupport::writeFile(site / page, text);
    }
    bool engineIdle()
    {
        return session.Frame()->GetGUIState() == 0 && session.Doc()->GetScanStatus() != CTSLDoc::kScanning;
    }
    // The runs every page menu shares: the viewing tabs, Open With's programs, Refresh State,
    // the defect tool, the sheet and the deployment marks, each seen as the user sees it.
    std::vector<EntryRun> pageRuns(const std::string& relative)
    {
        const std::string url = urlOf(relative);
        const fs::path file = site / relative;
        auto name = std::make_shared<std::string>();
        auto kind = std::make_shared<std::string>();
        auto count = std::make_shared<std::string>();
        auto links = std::make_shared<long>(0);
        const int image = imageOf(itemOf(relative));
        return {
            {"View Source", [=, this] { expectTabShows(kViewSource, url, file); }},
            {"View in Browser", [=, this] { expectTabShows(kViewBrowser, url, file); }},
            {"View Active Content", [=, this] { expectTabShows(kViewQuintor, url, file); }},
            {"Open With/Edit File", [=, this] { EXPECT_EQ(takeRecord("xdg-open"), file.string() + "\n"); }},
            {"Open With/Open with Text Editor", [=, this] { EXPECT_EQ(takeRecord("text-editor"), file.string() + "\n"); }},
            {"Open With/Open with Word Processor",
             [=, this] { EXPECT_EQ(takeRecord("word-processor"), file.string() + "\n"); }},
            {"Open With/Open With...", [=, this] { EXPECT_EQ(takeRecord("chosen"), file.string() + "\n"); },
             {pickProgram(fileDialogs, bin / "chosen")}},
            {"Enter Defects...",
             [=, this] {
                 const std::string record = takeRecord("defect-tool");
                 EXPECT_TRUE(record.starts_with("/D\n")) << record;
                 EXPECT_NE(record.find("\n/N\n"), std::string::npos) << record;
                 EXPECT_NE(record.find(relative), std::string::npos) << record;
             }},
            {"Properties",
             [=] {
                 EXPECT_EQ(*name, fs::path(relative).filename().string());
                 EXPECT_EQ(*kind, "file");
             },
             {readSheet(*name, *kind, {})}},
            {"Mark for Deployment",
             [=, this] {
                 EXPECT_TRUE(session.Doc()->IsMarkedForDeployment(url));
                 EXPECT_EQ(imageOf(itemOf(relative)), kIconMarkedFile);
             }},
            {"Deploy", [=] { EXPECT_EQ(*count, ftpdoc::DeployFileCountText(1)); }, {readDeployCount(*count)}},
            {"Unmark for Deployment",
             [=, this] {
                 EXPECT_FALSE(session.Doc()->IsMarkedForDeployment(url));
                 EXPECT_EQ(imageOf(itemOf(relative)), image);
                 // The file changes on disk; Refresh State next has the engine read it again.
                 *links = outboundLinks(url);
                 addLinkTo(relative, "orphan.html");
             }},
            {"Refresh State",
             [=, this] {
                 EXPECT_TRUE(session.Pump([&] { return engineIdle() && outboundLinks(url) == *links + 1; }, 60s))
                     << outboundLinks(url) << " links, " << *links << " before";
             }},
        };
    }

    fs::path bin;
    std::optional<testsupport::ScopedEnv> path;
    std::vector<fs::path> registered;
    MenuEntries entries;
    std::map<wxWindow*, std::unique_ptr<MenuWatch>> watches;
    dialogtest::ShownFileDialog fileDialogs;
    // Runs before each menu is opened.
    std::function<void()> before = [] {};
    // The state before the menu opened: the tab in front, the item's mark, any mark.
    int tab = -1;
    bool marked = false;
    bool anyMarked = false;
    void noteState(const std::string& url)
    {
        tab = session.Frame()->GetCurrentViewIndex();
        marked = session.Doc()->IsMarkedForDeployment(url);
        anyMarked = !session.Doc()->DeploymentMarks().empty();
    }
};

TEST_F(PageCommandMenus, TheFileViewsMenuOfAPageAndAFolderOffersThePageCommandsAndRunsEachOne)
{
    CTSLDoc& doc = *session.Doc();
    CMainFrame& frame = *session.Frame();
    fileDialogs.Register();
    const TreeItem page = itemOf("about.html");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, page));
    const std::string url = urlOf("about.html");
    ASSERT_EQ(doc.GetCurrentNodeUrl(), url);
    ASSERT_TRUE(doc.GetCurrentNodeProperties().m_bHasActiveContent) << "the page runs a script";
    ASSERT_TRUE(doc.CanEditCurrentNode());

    // A page: every page command is offered; nothing is marked, so Deploy is grey.
    ASSERT_NE(frame.GetCurrentViewIndex(), kViewSource);
    ASSERT_TRUE(choose(*tree, clickThenMenu("about.html"), "", "file-view-menu-local-page.png"));
    expectPageViewing(frame.GetCurrentViewIndex(), true);
    for (const char* entry : {"Open With", "Open With/Edit File", "Open With/Open with Text Editor",
                              "Open With/Open with Word Processor", "Open With/Open With...", "Refresh State",
                              "Enter Defects...", "Properties", "Copy URL"})
        EXPECT_TRUE(entries[entry].enabled) << entry;
    expectDeployBlock(false, false);
    EXPECT_FALSE(entries.contains("New Folder")) << "a file has no New Folder";

    // Each entry chosen: the tab in front decides the viewing entries' states, the marks the
    // deployment entries'.
    before = [&] { noteState(url); };
    std::vector<EntryRun> runs = pageRuns("about.html");
    runs.push_back({"Copy URL", [&] { EXPECT_EQ(ClipboardText(), url + "\r\n"); }});
    runEach(*tree, clickThenMenu("about.html"), runs, [&] {
        expectPageViewing(tab, true);
        expectDeployBlock(marked, anyMarked);
    });
    before = [] {};

    // A folder: no page commands but Enter Defects and Properties, which shows the folder.
    const TreeItem folder = itemOf("products");
    ASSERT_NE(folder, nullptr);
    const std::string folderUrl = urlOf("products");
    const TreeItem inFolder = itemOf("products/gadget.html");
    ASSERT_TRUE(choose(*tree, clickThenMenu("products"), "", "file-view-menu-local-folder.png"));
    for (const char* entry : {"View Source", "View in Browser", "View Active Content", "Open With", "Refresh State"})
        EXPECT_FALSE(entries[entry].enabled) << entry;
    for (const char* entry : {"New Folder", "New File", "Enter Defects...", "Properties", "Copy URL", "Expand All",
                              "Collapse All"})
        EXPECT_TRUE(entries[entry].enabled) << entry;
    std::string name, kind, count;
    const TreeItem news = itemOf("news");
    const std::vector<EntryRun> folderRuns {
        {"Properties",
         [&] {
             EXPECT_EQ(name, "products");
             EXPECT_EQ(kind, "folder") << "the folder's own sheet";
         },
         {readSheet(name, kind, "file-view-properties-folder.png")}},
        {"Enter Defects...",
         [&] {
             const std::string record = takeRecord("defect-tool");
             EXPECT_NE(record.find("\n/N\n"), std::string::npos) << record;
             EXPECT_NE(record.find("products"), std::string::npos) << record;
         }},
        {"Copy URL", [&] { EXPECT_EQ(ClipboardText(), folderUrl + "\r\n"); }},
        {"Mark for Deployment",
         [&] {
             EXPECT_EQ(imageOf(folder) == kIconMarkedFolder || imageOf(folder) == kIconMarkedOpenFolder, true)
                 << imageOf(folder);
             EXPECT_TRUE(doc.IsMarkedForDeployment(urlOf("products/gadget.html"))) << "the files below are marked";
             EXPECT_EQ(imageOf(inFolder), kIconMarkedFile);
         }},
        {"Deploy",
         [&] {
             EXPECT_NE(count.find(std::to_string(doc.DeploymentMarks().size()) + " file"), std::string::npos) << count;
         },
         {readDeployCount(count)}},
        {"Unmark for Deployment",
         [&] {
             EXPECT_TRUE(doc.DeploymentMarks().empty());
             EXPECT_NE(imageOf(inFolder), kIconMarkedFile);
         }},
        {"Expand All", [&] { EXPECT_TRUE(tree->Control().IsExpanded(news)); }},
        {"Collapse All", [&] { EXPECT_FALSE(tree->Control().IsExpanded(news)); }},
    };
    runEach(*tree, clickThenMenu("products"), folderRuns, [] {});
}

// The List View's menu of a page's row: the same page commands, chosen from a report the
// user went to the list for, which comes back to the front by its tab after a command that
// showed another tab.
TEST_F(PageCommandMenus, TheListViewsMenuOfAPageOffersThePageCommandsAndRunsEachOne)
{
    constexpr int kHtmlPagesReport = 32799 + 2;
    CTSLDoc& doc = *session.Doc();
    CMainFrame& frame = *session.Frame();
    fileDialogs.Register();
    doc.OnSelectReport(kHtmlPagesReport);
    ASSERT_TRUE(session.Pump([&] { return frame.GetCurrentViewIndex() == kViewList; }));
    CGridView& list = *frame.GetListView();
    wxGrid& grid = *list.GetGrid();
    const std::string url = urlOf("about.html");
    const auto rowOf = [&](const std::string& path) {
        const int column = list.FindColumn("Path*");
        for (int r = 0; column >= 0 && r < grid.GetNumberRows(); ++r)
            if (grid.GetCellValue(r, column).utf8_string() == path)
                return r;
        return -1;
    };
    ASSERT_TRUE(session.Pump([&] { return rowOf(url) >= 0; }, 60s)) << "no row of the page";
    // A click on the row's path, then the right click that opens its menu.
    const auto clickThenRowMenu = [&] {
        const int row = rowOf(url);
        const int column = list.FindColumn("Path*");
        ASSERT_GE(row, 0);
        grid.MakeCellVisible(row, column);
        const wxRect cell = grid.CellToRect(row, column);
        const wxPoint point =
            grid.CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2);
        input.ClickAt(*grid.GetGridWindow(), point);
        input.ClickAt(*grid.GetGridWindow(), point, wxMOD_NONE, wxMOUSE_BTN_RIGHT);
    };
    noteState(url);
    ASSERT_TRUE(choose(list, clickThenRowMenu, "", "list-view-menu-local-page.png"));
    ASSERT_EQ(doc.GetCurrentNodeUrl(), url);
    // The list's viewing entries carry no check marks; a good page's link has nothing to fix.
    const auto expectPageStates = [&] {
        for (const char* entry : {"View Source", "View in Browser", "View Active Content", "Open With",
                                  "Open With/Edit File", "Open With/Open with Text Editor",
                                  "Open With/Open with Word Processor", "Open With/Open With...", "Refresh State",
                                  "Copy Path", "Select All", "Enter Defects...", "Properties"})
            EXPECT_TRUE(entries[entry].enabled) << entry;
        EXPECT_FALSE(entries["View Source"].checked);
        EXPECT_TRUE(entries.contains("Fix Link..."));
        EXPECT_FALSE(entries["Fix Link..."].enabled);
        expectDeployBlock(marked, anyMarked);
    };
    noteState(url);
    expectPageStates();

    // A command that showed another tab sent the user back to the list by its tab.
    before = [&] {
        if (frame.GetCurrentViewIndex() != kViewList) {
            ASSERT_TRUE(input.ClickTab(*frame.GetViewContainer(), kViewList));
        }
        noteState(url);
    };
    std::vector<EntryRun> runs = pageRuns("about.html");
    runs.push_back({"Copy Path", [&] { EXPECT_EQ(ClipboardText(), url + "\r\n"); }});
    runs.push_back({"Select All", [&] {
                        for (int r = 0; r < grid.GetNumberRows(); ++r)
                            EXPECT_TRUE(grid.IsInSelection(r, 0)) << r;
                        EXPECT_GT(grid.GetNumberRows(), 1);
                    }});
    runEach(list, clickThenRowMenu, runs, expectPageStates);
}

// Edit > Properties, reached with the keyboard, shows the File View's one selected item while
// the File View is the active view (a folder's own sheet), is grey with two items selected,
// and shows the selected page while another view is in front.
TEST_F(PageCommandMenus, EditPropertiesShowsTheFileViewsOneItemOrTheSelectedPage)
{
    CMainFrame& frame = *session.Frame();
    wxUIActionSimulator keys;
    const auto editMenu = [&] { keys.Char('e', wxMOD_ALT); };
    std::string name, kind;
    bool enabled = false;
    const auto properties = [&](const std::string& picture) {
        ModalScript script({readSheet(name, kind, {})});
        const bool ran = watchOf(frame).Run(session, editMenu, 'r', picture, [&](wxMenu& menu) {
            const int id = menu.FindItem("Properties...");
            enabled = id != wxNOT_FOUND && menu.IsEnabled(id);
        });
        return session.Pump([&] { return script.finished(); }, 60s) && ran;
    };

    // The page about.html is the selected page; then the folder is the File View's one item.
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("about.html")));
    const TreeItem folder = itemOf("products");
    ASSERT_TRUE(input.ClickItem(*tree, folder));
    ASSERT_EQ(session.Doc()->GetCurrentNodeUrl(), urlOf("about.html"));
    ASSERT_TRUE(properties("edit-menu-properties-folder.png"));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(name, "products");
    EXPECT_EQ(kind, "folder");

    // Another view in front, the File View no longer active: the selected page.
    ASSERT_TRUE(input.ClickTab(*frame.GetViewContainer(), kViewSource));
    name.clear();
    ASSERT_TRUE(properties({}));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(name, "about.html");
    EXPECT_EQ(kind, "file");

    // Two items of the File View: grey.
    ASSERT_TRUE(input.ClickItem(*tree, folder));
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("about.html"), wxMOD_CONTROL));
    ASSERT_EQ(tree->Logic().GetSelectedCount(), 2);
    ASSERT_TRUE(watchOf(frame).Run(session, editMenu, WXK_ESCAPE, "edit-menu-properties-two-items.png",
                                 [&](wxMenu& menu) {
                                     const int id = menu.FindItem("Properties...");
                                     enabled = id != wxNOT_FOUND && menu.IsEnabled(id);
                                 }));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(ShownPropertiesSheet(), nullptr);
}

}  // namespace
