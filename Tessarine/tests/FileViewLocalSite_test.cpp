// The File View of a local site under Xvfb, driven by clicks and keys sent through the X
// server: marking a folder for deployment from its context menu marks every file below it
// (pictures and the document's set) and unmarking takes the marks away; new folders, new
// files and renames reach a recording file-operation port only when their label edit is
// committed with a name that is one path component.

#include "CMainFrame.h"
#include "CTSTreeView.h"
#include "DesktopSession.h"
#include "RecordingFiles.h"
#include "SiteMapCrawl.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include "E2eSite.h"
#include "MemoryFileTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace fs = std::filesystem;
using desktoptest::DesktopSession;

namespace {

class FileViewLocalSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
        site = session.Folder() / "site";
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        TStartupParameters params;
        params.start_URI = "file://" + (site / "index.html").string();
        params.site_root = "file://" + site.string();
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        const fs::path map = session.Folder() / "local.vts";
        ASSERT_TRUE(desktoptest::CrawlIntoMap(params, map));
        ASSERT_TRUE(desktoptest::OpenMap(session, map)) << "the site map's tree did not appear";
        tree = session.Frame()->GetFileTree();
    }

    std::string urlOf(const std::string& relative) const { return "file://" + (site / relative).string(); }
    TreeItem itemOf(const std::string& relative) { return tree->Logic().SelectItemForNode(urlOf(relative)); }
    std::vector<std::string> childNames(TreeItem folder)
    {
        std::vector<std::string> names;
        for (TreeItem c = tree->Control().FirstChild(folder); c; c = tree->Control().NextSibling(c))
            names.push_back(tree->Control().GetText(c));
        return names;
    }
    // Every item below the folder, the folder's own first.
    std::vector<TreeItem> below(TreeItem folder)
    {
        std::vector<TreeItem> items {folder};
        for (std::size_t i = 0; i < items.size(); ++i)
            for (TreeItem c = tree->Control().FirstChild(items[i]); c; c = tree->Control().NextSibling(c))
                items.push_back(c);
        return items;
    }
    std::function<void()> rightClick(TreeItem item)
    {
        return [this, item] { input.ClickItem(*tree, item, wxMOD_NONE, wxMOUSE_BTN_RIGHT); };
    }
    void readMenu(wxMenu& menu)
    {
        entries.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                entries[item->GetItemLabelText().utf8_string()] = item->IsEnabled();
    }
    wxTextCtrl* editor() { return tree->GetEditControl(); }
    bool editorOpens() { return session.Pump([&] { return editor() != nullptr; }, std::chrono::seconds(20)); }
    bool editorCloses() { return session.Pump([&] { return editor() == nullptr; }, std::chrono::seconds(20)); }

    DesktopSession session;
    fs::path site;
    CTSTreeView* tree = nullptr;
    desktoptest::UserInput input {session};
    std::map<std::string, bool> entries;  // the menu's labels: enabled
};

TEST_F(FileViewLocalSite, MarkingAFolderFromItsMenuMarksEveryFileBelowItAndUnmarkingClearsThem)
{
    desktoptest::MenuWatch menus(*tree);
    const auto read = [this](wxMenu& menu) { readMenu(menu); };
    const TreeItem top = itemOf("index.html") ? tree->Control().GetParent(itemOf("index.html")) : nullptr;
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, top));
    ASSERT_TRUE(menus.Run(session, rightClick(top), 'm', "file-view-menu-mark.png", read));
    EXPECT_TRUE(entries["Mark for Deployment"]);
    EXPECT_FALSE(entries["Deploy"]) << "nothing was marked yet";

    std::set<std::string>& marks = session.Doc()->DeploymentMarks();
    const std::vector<TreeItem> items = below(top);
    int files = 0;
    for (TreeItem item : items) {
        const std::string url = tree->Logic().GetUrlFromTreeItem(item);
        const bool folder = tree->Control().GetData(item)->m_bFolder;
        files += folder ? 0 : 1;
        EXPECT_TRUE(marks.contains(url)) << url;
        EXPECT_EQ(tree->Control().GetImage(item), folder ? kIconMarkedFolder : kIconMarkedFile) << url;
    }
    EXPECT_GE(files, 15) << "every folder below was filled and marked";
    EXPECT_EQ(marks.size(), items.size());
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/file-view-marked.png"));

    // The menu of a marked file offers Unmark only; choosing it on the top folder unmarks all.
    const TreeItem logo = itemOf("img/logo.gif");
    ASSERT_TRUE(input.ClickItem(*tree, logo));
    ASSERT_TRUE(menus.Run(session, rightClick(logo), WXK_ESCAPE, "", read));
    EXPECT_FALSE(entries["Mark for Deployment"]);
    EXPECT_TRUE(entries["Unmark for Deployment"]);
    ASSERT_TRUE(input.ClickItem(*tree, top));
    ASSERT_TRUE(menus.Run(session, rightClick(top), 'u', "", read));
    EXPECT_TRUE(marks.empty());
    for (TreeItem item : below(top))
        EXPECT_NE(tree->Control().GetImage(item), tree->Control().GetData(item)->m_bFolder ? kIconMarkedFolder : kIconMarkedFile)
            << tree->Control().GetText(item);
}

TEST_F(FileViewLocalSite, LabelEditsReachTheFilePortOnlyWhenCommittedWithAValidName)
{
    RecordingFiles port;
    tree->Logic().SetFileOperations(&port);
    desktoptest::MenuWatch menus(*tree);
    const TreeItem news = itemOf("news/latest.html") ? tree->Control().GetParent(itemOf("news/latest.html")) : nullptr;
    ASSERT_NE(news, nullptr);
    const auto chooseOnNews = [&](int key) {
        return input.ClickItem(*tree, news) && menus.Run(session, rightClick(news), key);
    };

    // New Folder, committed with its offered name; the second offers the next free name.
    ASSERT_TRUE(chooseOnNews('f'));
    ASSERT_TRUE(editorOpens());
    EXPECT_EQ(editor()->GetValue(), "New Folder");
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/file-view-new-folder.png"));
    ASSERT_TRUE(input.PressKey(WXK_RETURN));
    ASSERT_TRUE(session.Pump([&] { return !port.calls.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(port.calls, std::vector<std::string>{"folder " + urlOf("news/New Folder")});
    EXPECT_EQ(childNames(news), (std::vector<std::string>{"New Folder", "archive.html", "latest.html"}));

    ASSERT_TRUE(chooseOnNews('f'));
    ASSERT_TRUE(editorOpens());
    EXPECT_EQ(editor()->GetValue(), "New Folder (1)");
    // A name that is no single path component is refused: nothing made, the item goes.
    editor()->SetValue("../x");
    ASSERT_TRUE(input.PressKey(WXK_RETURN));
    ASSERT_TRUE(session.Pump([&] { return childNames(news).size() == 3; }, std::chrono::seconds(20)));
    EXPECT_EQ(port.calls.size(), 1u);
    EXPECT_NE(std::find(session.Prompts().begin(), session.Prompts().end(), "\"../x\" is no name for a file or folder."),
              session.Prompts().end());

    // Escape abandons a new file: nothing called, no item left.
    ASSERT_TRUE(chooseOnNews('e'));
    ASSERT_TRUE(editorOpens());
    EXPECT_EQ(editor()->GetValue(), "newfile.html");
    ASSERT_TRUE(input.PressKey(WXK_ESCAPE));
    ASSERT_TRUE(editorCloses());
    ASSERT_TRUE(session.Pump([&] { return childNames(news).size() == 3; }, std::chrono::seconds(20)))
        << testing::PrintToString(childNames(news)) << testing::PrintToString(port.calls);
    EXPECT_EQ(port.calls.size(), 1u);

    // A right click elsewhere abandons the edit as well.
    ASSERT_TRUE(chooseOnNews('f'));
    ASSERT_TRUE(editorOpens());
    editor()->SetValue("typed");
    ASSERT_TRUE(menus.Run(session, rightClick(itemOf("index.html")), WXK_ESCAPE));
    ASSERT_TRUE(editorCloses());
    ASSERT_TRUE(session.Pump([&] { return childNames(news).size() == 3; }, std::chrono::seconds(20)));
    EXPECT_EQ(port.calls.size(), 1u);

    // Rename: Escape renames nothing, Return renames through the port.
    const TreeItem latest = itemOf("news/latest.html");
    ASSERT_TRUE(input.ClickItem(*tree, latest));
    ASSERT_TRUE(menus.Run(session, rightClick(latest), 'r'));
    ASSERT_TRUE(editorOpens());
    EXPECT_EQ(editor()->GetValue(), "latest.html");
    editor()->SetValue("other.html");
    ASSERT_TRUE(input.PressKey(WXK_ESCAPE));
    ASSERT_TRUE(editorCloses());
    session.Pump([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(tree->Control().GetText(latest), "latest.html");

    ASSERT_TRUE(menus.Run(session, rightClick(latest), 'r'));
    ASSERT_TRUE(editorOpens());
    editor()->SetValue("renamed.html");
    ASSERT_TRUE(input.PressKey(WXK_RETURN));
    ASSERT_TRUE(session.Pump([&] { return port.calls.size() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(port.calls.back(), "rename " + urlOf("news/latest.html") + " " + urlOf("news/renamed.html"));
    EXPECT_EQ(childNames(news), (std::vector<std::string>{"New Folder", "archive.html", "renamed.html"}));
}

// A folder of many pages in the window's tree control: the fill leaves its children in the
// tree's order (folders first, then the paths without regard to case), as a sort of the
// listed children leaves them, and the view shows the folder's first entries.
TEST(FileViewLargeFolder, AFolderOfManyPagesOpensInTheTreesOrder)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "File View", wxPoint(60, 40), wxSize(360, 520));
    auto* view = new CTSTreeView(frame, wxID_ANY);
    frame->Show();
    IFileTreeControl& tree = view->Control();
    const auto icons = [](const FileTreeChild& child, const CFileViewItem&, int& image, int& selected) {
        FileItemIcons(child.folder, child.fileFlags, false, false, image, selected);
    };
    constexpr int kPages = 3000;
    std::vector<FileTreeChild> pages;
    for (int i = kPages; i-- > 0;) {
        const std::string name = (i % 7 == 0 ? "Page" : "page") + std::to_string(i) + ".html";
        pages.push_back({name, "/site/big/" + name, false, i % 3});
    }
    pages.push_back({"Images", "/site/big/Images", true, 0});
    pages.push_back({"archive", "/site/big/archive", true, 0});
    FillTreeFolder(tree, nullptr, {{"big", "/site/big", true, 0}}, icons);
    const TreeItem big = tree.FirstRoot();
    FillTreeFolder(tree, big, pages, icons);
    tree.Expand(big);
    session.Pump([] { return false; }, std::chrono::milliseconds(300));

    MemoryFileTree sorted;
    const TreeItem folder = sorted.AppendItem(nullptr, "big", 0, 0, nullptr);
    for (const FileTreeChild& page : pages)
        sorted.AppendItem(folder, page.rawText, 0, 0, std::make_unique<CFileViewItem>(CFileViewItem {page.folder, false, page.key, false}));
    sorted.SortChildren(folder);
    const std::vector<TreeItem> shown = tree.Children(big);
    const std::vector<std::string> expected = sorted.ChildTexts(folder);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(tree.GetText(shown[i]), expected[i]) << "child " << i;
    EXPECT_EQ(tree.GetImage(shown[0]), kIconFolder);
    EXPECT_TRUE(tree.IsExpanded(big));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/file-view-large-folder.png"));

    // The control is given an item's text when its row is drawn: the rows on the screen carry
    // their texts, at the top and after a scroll to the end, and a click finds their labels.
    const auto drawnWithText = [&](std::size_t i) {
        const wxTreeItemId id = CTSTreeView::Id(shown[i]);
        EXPECT_EQ(view->wxTreeCtrl::GetItemText(id).utf8_string(), expected[i]) << "child " << i;
        wxRect label;
        EXPECT_TRUE(view->GetBoundingRect(id, label, true));
        int flags = 0;
        EXPECT_EQ(view->HitTest(label.GetPosition() + wxPoint(label.width - 3, label.height / 2), flags), id);
        EXPECT_TRUE(flags & wxTREE_HITTEST_ONITEMLABEL) << "child " << i;
    };
    drawnWithText(0);
    drawnWithText(3);
    view->EnsureVisible(CTSTreeView::Id(shown.back()));
    view->Update();
    session.Pump([] { return false; }, std::chrono::milliseconds(300));
    drawnWithText(shown.size() - 1);
    drawnWithText(shown.size() - 4);
    EXPECT_EQ(tree.GetText(shown[kPages / 2]), expected[kPages / 2]);
    EXPECT_EQ(view->GetItemText(CTSTreeView::Id(shown[kPages / 2])).utf8_string(), expected[kPages / 2]);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/file-view-large-folder-end.png"));
    frame->Destroy();
    session.Pump([] { return false; }, std::chrono::milliseconds(100));
}

}  // namespace
