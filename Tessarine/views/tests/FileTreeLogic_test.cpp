// The File View's behaviour over a tree kept in memory and a site of local files: the fill
// and its order, finding a page's item, the multiple selection and its keys, the answers to
// update hints, new folders, files and renames through a recording file-operation port,
// deployment marks of folders, and the context menu's rules.

#include "FileTreeLogic.h"
#include "FileTreePaths.h"
#include "MemoryFileTree.h"
#include "RecordingFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// A site document whose engine lists a fixed set of files (absolute paths of a local site).
class SiteDocument : public IFileTreeDocument {
public:
    explicit SiteDocument(std::set<std::string> files) : files(std::move(files)) {}

    int ScanStatus() const override { return status; }
    int HomePageType() const override { return homePageType; }
    bool CaseSensitive() const override { return false; }
    bool UpdateFileView(IFileTreeControl& tree, const std::string& folderPath, TreeItem parent) override
    {
        ++fills;
        filledPaths.push_back(folderPath);
        const std::string folder = folderPath.empty() ? std::string() : folderPath;
        std::map<std::string, FileTreeChild> children;
        for (const std::string& file : files) {
            if (!file.starts_with(folder + "/"))
                continue;
            const std::string rest = file.substr(folder.size() + 1);
            const std::size_t slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            children[name] = {name, folder + "/" + name, slash != std::string::npos, 0};
        }
        std::vector<FileTreeChild> list;
        for (auto& [name, child] : children)
            list.push_back(child);
        FillTreeFolder(tree, parent, list, [&](const FileTreeChild& child, const CFileViewItem& data, int& image, int& selected) {
            FileItemIcons(child.folder, child.fileFlags, marks.contains(ItemUrl(data.m_strPath)), false, image, selected);
        });
        return true;
    }
    std::string ItemUrl(const std::string& itemPath) const override { return ItemPathToUrl(itemPath, homePageType, "http"); }
    std::string CanonicalUrl(const std::string& url) const override { return url; }
    void SetSelectedPage(const std::string& url) override { selectedPage = url; }
    std::string SelectedPageUrl() const override { return selectedPage; }
    std::vector<std::string> SelectedUrls() const override { return selectedUrls; }
    void SetContextUrl(const std::string& url) override { contextUrl = url; }
    bool SelectedPageHasActiveContent() const override { return activeContent; }
    int ActiveViewIndex() const override { return activeView; }
    bool CanEnterDefects() const override { return defectTool; }
    std::set<std::string>& DeploymentMarks() override { return marks; }
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::set<std::string> files;
    int status = 7;
    int homePageType = 2;
    bool activeContent = false;
    int activeView = 0;
    bool defectTool = false;
    int fills = 0;
    std::vector<std::string> filledPaths;
    std::string selectedPage, contextUrl;
    std::vector<std::string> selectedUrls;
    std::set<std::string> marks;
    std::vector<int> hints;
    std::vector<std::string> messages;
};

// Records every file operation and answers as told.
const std::set<std::string> kSite {"/site/B.htm", "/site/a.htm", "/site/img/logo.gif", "/site/img/icons/x.png",
                                   "/site/docs/guide.html", "/site/docs/api/index.html"};

class FileTreeLogic : public ::testing::Test {
protected:
    MemoryFileTree tree;
    SiteDocument doc {kSite};
    CFileTreeLogic logic {tree, doc};
    RecordingFiles files;

    void SetUp() override { logic.RefreshTree(6); }
    TreeItem at(const std::string& texts)
    {
        TreeItem item = tree.Find(texts);
        EXPECT_NE(item, nullptr) << texts;
        return item;
    }
};

TEST_F(FileTreeLogic, FillsTheTopOpensTheSiteFolderAndListsFoldersBeforeFilesWithoutRegardToCase)
{
    EXPECT_EQ(tree.ChildTexts(nullptr), std::vector<std::string>{"site"});
    const TreeItem site = at("site");
    EXPECT_TRUE(MemoryFileTree::N(site)->bold);
    EXPECT_TRUE(tree.IsExpanded(site));
    EXPECT_EQ(tree.ChildTexts(site), (std::vector<std::string>{"docs", "img", "a.htm", "B.htm"}));
    EXPECT_EQ(tree.GetImage(at("site/docs")), kIconFolder);
    EXPECT_EQ(tree.GetImage(at("site/a.htm")), kIconFile);
    // A folder not yet opened holds only its placeholder, which is never selected.
    const TreeItem docs = at("site/docs");
    EXPECT_TRUE(logic.IsUnfilled(docs));
    logic.OnLeftClick(tree.FirstChild(docs), false, false);
    EXPECT_TRUE(logic.Selection().empty());
    // A click on it fetches its children.
    logic.OnLeftClick(docs, false, false);
    EXPECT_EQ(tree.ChildTexts(docs), (std::vector<std::string>{"api", "guide.html"}));
}

// A fill appends a folder's children in their final order: the order a sort of the listed
// children gives (folders first, then the paths without regard to case, equal ones as
// listed), into an empty folder and into one that holds items already; at the top the
// first folder listed is bold.
TEST(FillTreeFolder, LeavesTheChildrenInTheOrderOfASortOfTheListedOnes)
{
    const auto child = [](const std::string& name, bool folder) { return FileTreeChild {name, "/s/" + name, folder, 0}; };
    std::vector<std::vector<FileTreeChild>> lists {
        {child("b.htm", false), child("Z", true), child("A.htm", false), child("a", true), child("c.htm", false)},
        {child("a.htm", false), child("A.HTM", false), child("a.htm", false), child("B", true), child("b", true)},
        {child("page10.html", false), child("page1.html", false), child("Page1.html", false), child("page", true)},
        // Names alike in their first 8 bytes, a name that is all the others share, a zero byte.
        {child("abcdefghij1", false), child("ABCDEFGHIJ0", false), child("abcdefghij0", false), child("ab", false),
         child(std::string("ab\0", 3), false), child("", false), child("abcdefgh", false)},
        {child("x", true)},
        {},
    };
    // Many names of few letters in both cases and of every length up to 12, folders among them.
    std::mt19937 random(6);
    std::vector<FileTreeChild> generated;
    for (int i = 0; i < 3000; ++i) {
        std::string name(random() % 13, ' ');
        for (char& c : name)
            c = "aAbB0\x80"[random() % 6];
        generated.push_back(child(name, random() % 10 == 0));
    }
    lists.push_back(generated);
    const auto icons = [](const FileTreeChild& c, const CFileViewItem&, int& image, int& selected) {
        FileItemIcons(c.folder, c.fileFlags, false, false, image, selected);
    };
    const auto appendedAndSorted = [&](MemoryFileTree& tree, TreeItem parent, const std::vector<FileTreeChild>& list) {
        for (const FileTreeChild& c : list)
            tree.AppendItem(parent, c.rawText, 0, 0, std::make_unique<CFileViewItem>(CFileViewItem {c.folder, false, c.key, false}));
        tree.SortChildren(parent);
    };
    for (const auto& list : lists) {
        MemoryFileTree filled, expected;
        FillTreeFolder(filled, nullptr, list, icons);
        appendedAndSorted(expected, nullptr, list);
        EXPECT_EQ(filled.ChildTexts(nullptr), expected.ChildTexts(nullptr));
        for (const TreeItem item : filled.Children(nullptr))
            EXPECT_EQ(MemoryFileTree::N(item)->bold, filled.GetText(item) == list.front().rawText && list.front().folder)
                << filled.GetText(item);
        // Into a folder that holds items already (its placeholder goes).
        MemoryFileTree mixed, mixedExpected;
        for (MemoryFileTree* tree : {&mixed, &mixedExpected}) {
            const TreeItem top = tree->AppendItem(nullptr, "s", 0, 0, std::make_unique<CFileViewItem>(CFileViewItem {true, false, "/s", false}));
            tree->AppendItem(top, "(empty)", 0, 0, std::make_unique<CFileViewItem>(CFileViewItem {false, false, {}, true}));
        }
        const TreeItem top = mixed.FirstRoot();
        FillTreeFolder(mixed, top, {child("m.htm", false), child("N", true)}, icons);
        FillTreeFolder(mixed, top, list, icons);
        const TreeItem topExpected = mixedExpected.FirstRoot();
        mixedExpected.DeleteItem(mixedExpected.FirstChild(topExpected));
        appendedAndSorted(mixedExpected, topExpected, {child("m.htm", false), child("N", true)});
        appendedAndSorted(mixedExpected, topExpected, list);
        EXPECT_EQ(mixed.ChildTexts(top), mixedExpected.ChildTexts(topExpected));
    }
}

TEST_F(FileTreeLogic, FindingAPageOpensOnlyTheFoldersOnItsPath)
{
    const int fillsBefore = doc.fills;
    const TreeItem logo = logic.SelectItemForNode("file:///SITE/IMG/logo.gif");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(tree.GetText(logo), "logo.gif");
    EXPECT_EQ(doc.filledPaths.back(), "/site/img");
    EXPECT_EQ(doc.fills, fillsBefore + 1) << "docs is not on the way";
    EXPECT_FALSE(tree.IsExpanded(at("site/docs")));
    EXPECT_EQ(logic.SelectItemForNode("file:///site/img/missing.gif"), nullptr);
    EXPECT_EQ(logic.SelectItemForNode("file:///elsewhere/a.htm"), nullptr);
    // The deep page of an unopened folder.
    EXPECT_NE(logic.SelectItemForNode("file:///site/docs/api/index.html"), nullptr);
}

TEST_F(FileTreeLogic, ClicksWithShiftAndCtrlMakeTheSelection)
{
    logic.ExpandItem(at("site/img"));
    // site, docs(+placeholder), img, icons(+placeholder), logo.gif, a.htm, B.htm
    logic.OnLeftClick(at("site/a.htm"), false, false);
    EXPECT_EQ(tree.SelectedTexts(), std::vector<std::string>{"a.htm"});
    EXPECT_EQ(doc.selectedPage, "file:///site/a.htm");
    EXPECT_EQ(doc.hints.back(), 8);

    // Shift: every visible item between the anchor and the click, placeholders left out.
    logic.OnLeftClick(at("site/docs"), true, false);
    EXPECT_EQ(tree.SelectedTexts(), (std::vector<std::string>{"docs", "img", "icons", "logo.gif", "a.htm"}));

    // Ctrl on a selected item unselects it; the previous caret stays selected.
    logic.OnLeftClick(at("site/img/logo.gif"), false, true);
    EXPECT_EQ(tree.SelectedTexts(), (std::vector<std::string>{"docs", "img", "icons", "a.htm"}));
    logic.OnLeftClick(at("site/B.htm"), false, true);
    EXPECT_EQ(tree.SelectedTexts(), (std::vector<std::string>{"docs", "img", "icons", "a.htm", "B.htm"}));
    EXPECT_EQ(logic.GetSelectedCount(), 5);
    EXPECT_EQ(logic.GetURLsOfSelectedItems(),
              (std::vector<std::string>{"file:///site/B.htm", "file:///site/a.htm", "file:///site/docs",
                                        "file:///site/img", "file:///site/img/icons"}));

    // A plain click on an unselected item leaves it alone.
    logic.OnLeftClick(at("site/img/logo.gif"), false, false);
    EXPECT_EQ(tree.SelectedTexts(), std::vector<std::string>{"logo.gif"});
    EXPECT_EQ(logic.CopyUrlsText(), "file:///site/img/logo.gif\r\n");
}

TEST_F(FileTreeLogic, UpAndDownLeaveOneItemSelectedSkipPlaceholdersAndEndAtTheEdges)
{
    logic.OnLeftClick(at("site/a.htm"), false, false);
    EXPECT_TRUE(logic.OnKey(CFileTreeLogic::kKeyUp, false));
    // Up from a.htm passes img (closed) to reach it; img's placeholder is not visible.
    EXPECT_EQ(tree.SelectedTexts(), std::vector<std::string>{"img"});
    EXPECT_TRUE(logic.OnKey(CFileTreeLogic::kKeyDown, false));
    EXPECT_EQ(tree.SelectedTexts(), std::vector<std::string>{"a.htm"});
    EXPECT_EQ(doc.selectedPage, "file:///site/a.htm");
    // Open docs: Up from a.htm... down from docs steps over docs' placeholder is not there:
    // docs is open with its children now.
    logic.ExpandItem(at("site/docs"));
    for (int i = 0; i < 20; ++i)
        logic.OnKey(CFileTreeLogic::kKeyDown, false);
    EXPECT_EQ(tree.SelectedTexts(), std::vector<std::string>{"B.htm"});
    for (int i = 0; i < 20; ++i)
        logic.OnKey(CFileTreeLogic::kKeyUp, false);
    EXPECT_EQ(tree.SelectedTexts(), std::vector<std::string>{"site"});
    // Shift+Down widens the range.
    logic.OnKey(CFileTreeLogic::kKeyDown, true);
    logic.OnKey(CFileTreeLogic::kKeyDown, true);
    EXPECT_EQ(tree.SelectedTexts(), (std::vector<std::string>{"site", "docs", "api"}));
    // Other keys do nothing.
    EXPECT_FALSE(logic.OnKey(CFileTreeLogic::kKeyOther, false));
    EXPECT_EQ(tree.SelectedTexts(), (std::vector<std::string>{"site", "docs", "api"}));
}

TEST_F(FileTreeLogic, AStepOntoOnlyPlaceholdersEnds)
{
    // A tree whose only other visible item is a placeholder: the caret stays.
    MemoryFileTree small;
    const TreeItem folder = small.AppendItem(nullptr, "f", kIconFolder, kIconOpenFolder,
                                             std::make_unique<CFileViewItem>(CFileViewItem {true, true, "/f", false}));
    small.AppendItem(folder, "(empty)", kIconFile, kIconFile,
                     std::make_unique<CFileViewItem>(CFileViewItem {false, false, {}, true}));
    small.Expand(folder);
    CFileTreeLogic lone(small, doc);
    lone.OnLeftClick(folder, false, false);
    lone.OnKey(CFileTreeLogic::kKeyDown, false);
    lone.OnKey(CFileTreeLogic::kKeyPageDown, false);
    EXPECT_EQ(small.SelectedTexts(), std::vector<std::string>{"f"});
}

// A document replaced by another (a New, a scan plan opened) has no selected page: any
// update but 8 shows the new document's tree, none of the old one's.
TEST_F(FileTreeLogic, AnUpdateWithoutASelectedPageShowsTheDocumentsOwnTree)
{
    for (const int hint : {9, 2, 0}) {
        SCOPED_TRACE(hint);
        doc.files = {"/other/index.html", "/other/news.html"};
        doc.selectedPage.clear();
        doc.selectedUrls.clear();
        logic.RefreshTree(hint);
        EXPECT_EQ(tree.ChildTexts(nullptr), std::vector<std::string>{"other"});
        EXPECT_EQ(tree.ChildTexts(at("other")), (std::vector<std::string>{"index.html", "news.html"}));
        EXPECT_TRUE(logic.Selection().empty());
        doc.files = kSite;
        logic.RefreshTree(6);
    }
}

TEST_F(FileTreeLogic, HintsSelectTheDocumentsPagesAndARebuildReopensFolders)
{
    logic.ExpandItem(at("site/docs"));
    doc.selectedPage = "file:///site/img/logo.gif";
    doc.selectedUrls = {"file:///site/a.htm", "file:///site/B.htm", "file:///site/img/logo.gif"};
    logic.RefreshTree(2);
    EXPECT_EQ(tree.SelectedTexts(), (std::vector<std::string>{"logo.gif", "a.htm", "B.htm"}));
    const int fills = doc.fills;
    logic.RefreshTree(8);
    EXPECT_EQ(doc.fills, fills);
    logic.RefreshTree(6);
    EXPECT_TRUE(tree.IsExpanded(at("site/docs"))) << "open before the rebuild";
    EXPECT_TRUE(tree.IsExpanded(at("site/img")));
    EXPECT_EQ(tree.SelectedTexts(), std::vector<std::string>{"logo.gif"});
    // Nothing held points at the items of the old tree.
    for (TreeItem item : logic.Selection())
        EXPECT_EQ(tree.GetText(item), "logo.gif");
}

TEST_F(FileTreeLogic, NewFoldersAndFilesTakeFreeNamesAndAbandonedOrFailedOnesLeaveNothing)
{
    logic.SetFileOperations(&files);
    logic.OnLeftClick(at("site/docs"), false, false);
    TreeItem item = logic.BeginNewFolder();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetText(item), "New Folder");
    logic.EndLabelEdit(item, "New Folder", false);
    EXPECT_EQ(files.calls, std::vector<std::string>{"folder file:///site/docs/New Folder"});
    logic.OnLeftClick(at("site/docs"), false, false);
    item = logic.BeginNewFolder();
    EXPECT_EQ(tree.GetText(item), "New Folder (1)");
    // A name that is no single component is refused and the item goes.
    logic.EndLabelEdit(item, "../x", false);
    EXPECT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(tree.Find("site/docs/New Folder (1)"), nullptr);
    EXPECT_EQ(doc.messages.size(), 1u);
    // Escape calls nothing and leaves no item.
    logic.OnLeftClick(at("site/docs"), false, false);
    item = logic.BeginNewFile();
    EXPECT_EQ(tree.GetText(item), "newfile.html");
    logic.EndLabelEdit(item, "typed.html", true);
    EXPECT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(tree.ChildTexts(at("site/docs")), (std::vector<std::string>{"api", "New Folder", "guide.html"}));
    // A failed creation removes its item too.
    files.succeed = false;
    files.existing.insert("file:///site/docs/newfile.html");
    logic.OnLeftClick(at("site/docs"), false, false);
    item = logic.BeginNewFile();
    EXPECT_EQ(tree.GetText(item), "newfile0.html");
    logic.EndLabelEdit(item, "newfile0.html", false);
    EXPECT_EQ(tree.ChildTexts(at("site/docs")), (std::vector<std::string>{"api", "New Folder", "guide.html"}));
    EXPECT_EQ(doc.messages.back(), "cannot make file:///site/docs/newfile0.html");
    EXPECT_TRUE(logic.Selection().size() == 1 && logic.Selection().front() == at("site/docs"));
}

TEST_F(FileTreeLogic, RenamesRefuseBadCharactersAndIgnoreTheSameText)
{
    logic.SetFileOperations(&files);
    logic.OnLeftClick(at("site/a.htm"), false, false);
    TreeItem item = logic.BeginRename();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(logic.EndLabelEdit(item, "what?.htm", false)) << "the edit opens again";
    EXPECT_EQ(doc.messages.back(), kInvalidNameMessage);
    EXPECT_FALSE(logic.EndLabelEdit(item, "a.htm", false));
    EXPECT_TRUE(files.calls.empty());
    item = logic.BeginRename();
    logic.EndLabelEdit(item, "c.htm", true);
    EXPECT_TRUE(files.calls.empty()) << "a cancelled rename renames nothing";
    item = logic.BeginRename();
    logic.EndLabelEdit(item, "c.htm", false);
    EXPECT_EQ(files.calls, std::vector<std::string>{"rename file:///site/a.htm file:///site/c.htm"});
    EXPECT_EQ(tree.ChildTexts(at("site")), (std::vector<std::string>{"docs", "img", "B.htm", "c.htm"}));
    EXPECT_EQ(doc.selectedPage, "file:///site/c.htm");
    EXPECT_EQ(logic.SelectItemForNode("file:///site/c.htm"), at("site/c.htm"));
}

TEST_F(FileTreeLogic, MarkingAFolderMarksEverythingBelowItAndUnmarkingUndoesIt)
{
    logic.SetDeploymentMark("file:///site/img", true);
    EXPECT_EQ(doc.marks, (std::set<std::string>{"file:///site/img", "file:///site/img/icons",
                                                "file:///site/img/icons/x.png", "file:///site/img/logo.gif"}));
    EXPECT_EQ(tree.GetImage(at("site/img")), kIconMarkedFolder);
    EXPECT_EQ(tree.GetImage(at("site/img/icons/x.png")), kIconMarkedFile);
    EXPECT_EQ(tree.GetImage(at("site/a.htm")), kIconFile);
    // A rebuild shows the marks again from the document's set.
    logic.RefreshTree(6);
    EXPECT_EQ(tree.GetImage(at("site/img/logo.gif")), kIconMarkedFile);
    logic.SetDeploymentMark("file:///site/img", false);
    EXPECT_TRUE(doc.marks.empty());
    EXPECT_EQ(tree.GetImage(at("site/img/logo.gif")), kIconFile);
    EXPECT_EQ(tree.GetImage(at("site/img")), kIconFolder);
}

TEST_F(FileTreeLogic, ContextMenuRulesFollowTheSiteAndTheSelection)
{
    logic.SetFileOperations(&files);
    logic.OnRightClick(at("site/a.htm"));
    TreeMenuState menu = logic.MenuFor(at("site/a.htm"));
    EXPECT_TRUE(menu.shown);
    EXPECT_TRUE(menu.deployBlock && menu.newBlock && menu.newForFileRemoved);
    EXPECT_TRUE(menu.deployGreyed) << "nothing is marked";
    EXPECT_FALSE(menu.propertiesGreyed || menu.renameGreyed || menu.copyUrlPlural);
    logic.OnLeftClick(at("site/B.htm"), false, true);
    menu = logic.MenuFor(at("site/B.htm"));
    EXPECT_TRUE(menu.propertiesGreyed && menu.renameGreyed && menu.copyUrlPlural && menu.viewGreyed);
    // A site on a web server has no file commands.
    doc.homePageType = 1;
    menu = logic.MenuFor(at("site/B.htm"));
    EXPECT_FALSE(menu.deployBlock || menu.newBlock);
    // No menu while there is no site map, or over an unfilled folder's placeholder.
    doc.status = 2;
    EXPECT_FALSE(logic.MenuFor(at("site/a.htm")).shown);
    doc.status = 7;
    EXPECT_FALSE(logic.MenuFor(tree.FirstChild(at("site/docs"))).shown);
}

// The viewing entries: one page offers them, the tab in front checks its own (Source and
// Browser then grey), active content only for a page that has it; a folder or several items
// offer none, and a folder no Refresh State. Enter Defects needs the defect tool.
TEST_F(FileTreeLogic, ViewingEntriesFollowTheItemTheTabInFrontAndThePagesContent)
{
    const struct {
        const char* what;
        std::vector<std::string> items;  // clicked in order, the later ones with Ctrl
        int tab;
        bool activeContent;
        bool viewGreyed, refreshGreyed, sourceChecked, browserChecked, activeChecked, activeEnabled;
    } cases[] = {
        {"page, Site Properties in front", {"site/a.htm"}, 5, false, false, false, false, false, false, false},
        {"page with active content", {"site/a.htm"}, 5, true, false, false, false, false, false, true},
        {"page, Source View in front", {"site/a.htm"}, 3, false, false, false, true, false, false, false},
        {"page, Browser View in front", {"site/a.htm"}, 1, false, false, false, false, true, false, false},
        {"page, Quintor View in front", {"site/a.htm"}, 6, true, false, false, false, false, true, true},
        {"folder", {"site/img"}, 5, true, true, true, false, false, false, false},
        {"two pages", {"site/a.htm", "site/B.htm"}, 3, true, true, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc.activeView = c.tab;
        doc.activeContent = c.activeContent;
        logic.OnRightClick(at(c.items.front()));
        for (std::size_t i = 1; i < c.items.size(); ++i)
            logic.OnLeftClick(at(c.items[i]), false, true);
        const TreeMenuState menu = logic.MenuFor(at(c.items.back()));
        EXPECT_EQ(menu.viewGreyed, c.viewGreyed);
        EXPECT_EQ(menu.refreshGreyed, c.refreshGreyed);
        EXPECT_EQ(menu.sourceChecked, c.sourceChecked);
        EXPECT_EQ(menu.browserChecked, c.browserChecked);
        EXPECT_EQ(menu.activeContentChecked, c.activeChecked);
        EXPECT_EQ(menu.activeContentEnabled, c.activeEnabled);
        EXPECT_TRUE(menu.defectsGreyed);
        logic.ClearSelection(false);
    }
    doc.defectTool = true;
    logic.OnRightClick(at("site/a.htm"));
    EXPECT_FALSE(logic.MenuFor(at("site/a.htm")).defectsGreyed);
}

TEST(FileTreeNames, OneComponentAndTheRenameCharacters)
{
    const struct {
        const char* name;
        bool created;
        bool renamed;
    } cases[] = {
        {"page.html", true, true}, {"", false, false},      {".", false, false},        {"..", false, false},
        {"../x", false, false},    {"a/b", false, false},   {"what?.htm", true, false}, {"a:b", true, false},
        {"a\\b", true, false},     {"q\"t", true, false},   {"#1", true, false},        {"New Folder (1)", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidNewItemName(c.name), c.created) << c.name;
        EXPECT_EQ(IsValidRenameName(c.name), c.renamed) << c.name;
    }
    EXPECT_FALSE(IsValidNewItemName(std::string("a\0b", 3)));
}

TEST(FileTreePaths, ItemPathsAndTheirUrls)
{
    const struct {
        const char* url;
        const char* path;
    } paths[] = {
        {"http://host/dir/a.html", "/host/dir/a.html"},
        {"https://host:8080/a.php?x=1#top", "/host:8080/a.php?x=1"},
        {"file:///site/dir/page.html", "/site/dir/page.html"},
        {"ftp://host/dir/f.txt", "/dir/f.txt"},
    };
    for (const auto& p : paths)
        EXPECT_EQ(UrlToItemPath(p.url), p.path) << p.url;
    EXPECT_EQ(ItemPathToUrl("/host/dir/a.html", 1, "https"), "https://host/dir/a.html");
    EXPECT_EQ(ItemPathToUrl("/site/dir/a.html", 2, "file"), "file:///site/dir/a.html");
    EXPECT_EQ(ItemPathToUrl("/host/dir/<default>", 1, "http"), "http://host/dir/");
    EXPECT_EQ(ItemPathToUrl("/host/a.html", 3, "http"), "");
}

}  // namespace

// Clipboard, drops and the items of moved files.
TEST_F(FileTreeLogic, CutAndPasteMovesTheFilesOnceAndCopyPastesIntoEveryFolder)
{
    logic.SetFileOperations(&files);
    for (const char* folder : {"site/docs", "site/docs/api", "site/img"})
        logic.ExpandItem(at(folder));
    logic.OnLeftClick(at("site/a.htm"), false, false);
    logic.OnLeftClick(at("site/B.htm"), false, true);
    logic.Cut();
    EXPECT_TRUE(logic.ClipboardIsCut());
    EXPECT_EQ(tree.cut, (std::set<TreeItem>{at("site/a.htm"), at("site/B.htm")}));
    // Pasting onto a file goes into its folder.
    logic.OnLeftClick(at("site/docs/guide.html"), false, false);
    ASSERT_TRUE(logic.CanPaste());
    std::string message;
    EXPECT_EQ(logic.Paste(message), 1);
    EXPECT_EQ(files.calls.back(), "move file:///site/a.htm file:///site/B.htm -> file:///site/docs");
    EXPECT_EQ(tree.ChildTexts(at("site/docs")), (std::vector<std::string>{"api", "a.htm", "B.htm", "guide.html"}));
    EXPECT_EQ(tree.Find("site/a.htm"), nullptr);
    EXPECT_EQ(tree.Find("site/B.htm"), nullptr);
    // A cut is pasted once.
    EXPECT_TRUE(logic.Clipboard().empty());
    EXPECT_TRUE(tree.cut.empty());

    // A copied folder lands in two folders and stays a folder; the clipboard stays filled.
    logic.OnLeftClick(at("site/img/icons"), false, false);
    logic.Copy();
    EXPECT_FALSE(logic.ClipboardIsCut());
    EXPECT_TRUE(tree.cut.empty());
    for (const char* folder : {"site/docs", "site/docs/api"}) {
        logic.OnLeftClick(at(folder), false, false);
        EXPECT_EQ(logic.Paste(message), 1) << folder;
        const TreeItem copy = at(std::string(folder) + "/icons");
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(tree.GetData(copy)->m_bFolder);
        EXPECT_TRUE(logic.IsUnfilled(copy)) << "opened, it is filled from the engine";
    }
    EXPECT_NE(tree.Find("site/img/icons"), nullptr);
    EXPECT_EQ(logic.Clipboard().size(), 1u);

    // A refused paste shows nothing here (the caller tells the message) and changes no item.
    files.succeed = false;
    logic.OnLeftClick(at("site/img"), false, false);
    EXPECT_EQ(logic.Paste(message), 0);
    EXPECT_EQ(message, "cannot move");
    EXPECT_EQ(tree.ChildTexts(at("site/img")), (std::vector<std::string>{"icons", "logo.gif"}));
}

TEST_F(FileTreeLogic, DropsGoOnlyOntoFoldersOutsideTheDraggedOnesUnlessCopying)
{
    logic.SetFileOperations(&files);
    for (const char* folder : {"site/docs", "site/docs/api", "site/img"})
        logic.ExpandItem(at(folder));
    logic.OnLeftClick(at("site/docs"), false, false);
    EXPECT_TRUE(logic.CanModifyItem(at("site/docs")));
    EXPECT_FALSE(logic.CanModifyItem(at("site"))) << "the first top item stays";
    struct Case {
        const char* target;
        bool copy;
        bool valid;
    };
    for (const Case& c : {Case {"site/docs/api", false, false}, Case {"site/docs", false, false},
                          Case {"site/img", false, true}, Case {"site/a.htm", false, false},
                          Case {"site/docs/api", true, true}})
        EXPECT_EQ(logic.IsValidDropTarget(at(c.target), c.copy), c.valid) << c.target << " copy " << c.copy;
    std::string message;
    EXPECT_EQ(logic.Drop(at("site/docs/api"), false, message), 2);
    EXPECT_TRUE(files.calls.empty());
    // With Ctrl the document decides (it refuses a folder into itself).
    files.succeed = false;
    EXPECT_EQ(logic.Drop(at("site/docs/api"), true, message), 0);
    EXPECT_EQ(files.calls.back(), "copy file:///site/docs -> file:///site/docs/api");
    files.succeed = true;

    // Two files onto a folder: they move; with placeholders left the old items stay.
    logic.OnLeftClick(at("site/a.htm"), false, false);
    logic.OnLeftClick(at("site/B.htm"), false, true);
    files.leavePlaceholders = true;
    EXPECT_EQ(logic.Drop(at("site/img"), false, message), 1);
    EXPECT_NE(tree.Find("site/a.htm"), nullptr);
    EXPECT_EQ(tree.ChildTexts(at("site/img")), (std::vector<std::string>{"icons", "a.htm", "B.htm", "logo.gif"}));
    // Not on a site of a web server.
    doc.homePageType = 1;
    EXPECT_FALSE(logic.CanModifyItem(at("site/docs")));
    EXPECT_FALSE(logic.IsValidDropTarget(at("site/docs/api"), true));
    EXPECT_FALSE(logic.CanCutCopyDelete());
}

TEST_F(FileTreeLogic, ItemOperationsRemoveRenameAndInsertAndAnEmptiedFolderKeepsItsExpander)
{
    for (const char* folder : {"site/docs", "site/img", "site/img/icons"})
        logic.ExpandItem(at(folder));
    logic.RemoveItems({"file:///site/img/icons/x.png", "file:///site/nowhere.htm"});
    EXPECT_EQ(logic.Current(), nullptr);
    EXPECT_EQ(tree.Find("site/img/icons/x.png"), nullptr);
    EXPECT_TRUE(logic.IsUnfilled(at("site/img/icons"))) << "a placeholder child keeps the expander";

    logic.RenameItem("file:///site/a.htm", "file:///site/zz.htm");
    EXPECT_EQ(tree.Find("site/a.htm"), nullptr);
    const TreeItem renamed = at("site/zz.htm");
    EXPECT_EQ(logic.Selection(), std::vector<TreeItem>{renamed});
    EXPECT_EQ(doc.selectedPage, "file:///site/zz.htm");
    EXPECT_EQ(logic.GetUrlFromTreeItem(renamed), "file:///site/zz.htm");

    // Inserted once, sorted; not into a folder that was never filled.
    logic.InsertItemsForFiles({"file:///site/docs/new.html", "file:///site/docs/new.html", "file:///site/img/icons/y.png"});
    EXPECT_EQ(tree.ChildTexts(at("site/docs")), (std::vector<std::string>{"api", "guide.html", "new.html"}));
    EXPECT_TRUE(logic.IsUnfilled(at("site/img/icons")));
    // A renamed open folder lists its children again from their new paths, and stays open.
    for (const std::string file : {"/site/docs/guide.html", "/site/docs/api/index.html"})
        doc.files.insert("/site/manual" + file.substr(std::string("/site/docs").size()));
    logic.RenameItem("file:///site/docs", "file:///site/manual");
    const TreeItem manual = at("site/manual");
    EXPECT_TRUE(tree.IsExpanded(manual));
    EXPECT_EQ(tree.ChildTexts(manual), (std::vector<std::string>{"api", "guide.html"}));
    EXPECT_EQ(logic.GetUrlFromTreeItem(at("site/manual/guide.html")), "file:///site/manual/guide.html");
    EXPECT_EQ(logic.SelectItemForNode("file:///site/docs/guide.html"), nullptr);
    const TreeItem below = logic.SelectItemForNode("file:///site/manual/api/index.html");
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(tree.GetText(below), "index.html");
}
