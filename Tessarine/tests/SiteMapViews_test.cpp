// The site map in the desktop's File View and List View, under Xvfb, with a stored map of
// the end-to-end fixture site crawled from a loopback web server: the tree lists the site's
// folders and files with their pictures, a click makes a page the selected page, the
// broken-links report lists the fixture's broken links, a row picks its tree item, and the
// report pages at two rows, sorts both ways, loses a column and moves another, and three
// selected rows of the wide report print alone, in column bands, into a PDF file.

#include "CGridView.h"
#include "CMainFrame.h"
#include "CTSTreeView.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "DialogScript.h"
#include "GridRules.h"
#include "PdfPrintout.h"
#include "PrintDialog.h"
#include "SiteMapCrawl.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include "E2eSite.h"
#include "NginxPeer.h"

#include <gtest/gtest.h>

#include <wx/print.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktoptest::DesktopSession;
using desktoptest::PdfText;
using desktoptest::PrintToPdf;

namespace {

constexpr int kLinksNotFound = 25;
constexpr int kHtmlPages = 3;
constexpr int kReportCommandBase = 32798;

std::size_t Occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

std::string PathOf(const std::string& url)
{
    const std::size_t slash = url.find('/', url.find("//") + 2);
    return slash == std::string::npos ? url : url.substr(slash);
}

class SiteMapViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
        peer = std::make_unique<loopback::NginxPeer>(testsupport::e2eSite::peerOptions());
        map = session.Folder() / "fixture.vts";
        TStartupParameters params;
        params.start_URI = peer->url("/index.html");
        params.home_page_type = TStartupParameters::kHttpSite;
        params.num_scanning_threads = 2;
        ASSERT_TRUE(desktoptest::CrawlIntoMap(params, map));
        ASSERT_TRUE(desktoptest::OpenMap(session, map)) << "the site map's tree did not appear";
        frame = session.Frame();
        tree = frame->GetFileTree();
        list = frame->GetListView();
    }
    void settle() { session.Pump([] { return false; }, 300ms); }
    // The tree's item of a site path, its folders opened on the way.
    TreeItem itemOf(const std::string& path) { return tree->Logic().SelectItemForNode(peer->url(path)); }
    // The "Path*" texts of the rows shown.
    std::vector<std::string> paths()
    {
        std::vector<std::string> texts;
        const int column = list->FindColumn("Path*");
        for (int row = 0; column >= 0 && row < list->GetGrid()->GetNumberRows(); ++row)
            texts.push_back(list->GetGrid()->GetCellValue(row, column).utf8_string());
        return texts;
    }
    // The files of the site's top folder, in the tree's order.
    std::vector<TreeItem> topFiles()
    {
        IFileTreeControl& control = tree->Control();
        std::vector<TreeItem> files;
        for (TreeItem c = control.FirstChild(control.GetParent(itemOf("/index.html"))); c; c = control.NextSibling(c))
            if (!control.GetData(c)->m_bFolder)
                files.push_back(c);
        return files;
    }
    // The names of the items the logic holds selected, and of those the control shows selected.
    std::set<std::string> selectedNames()
    {
        std::set<std::string> names;
        for (TreeItem item : tree->Logic().Selection())
            names.insert(tree->Control().GetText(item));
        return names;
    }
    std::set<std::string> shownSelectedNames()
    {
        wxArrayTreeItemIds ids;
        tree->GetSelections(ids);
        std::set<std::string> names;
        for (std::size_t i = 0; i < ids.size(); ++i)
            names.insert(tree->GetItemText(ids[i]).utf8_string());
        return names;
    }
    // The HTML pages report with rows 1, 3 and 5 selected; the paths of its first six rows.
    std::vector<std::string> selectRowsOneThreeFive()
    {
        showReport(kHtmlPages);
        const std::vector<std::string> shown = paths();
        EXPECT_GE(shown.size(), 6u);
        wxGrid& grid = *list->GetGrid();
        grid.ClearSelection();
        for (int row : {1, 3, 5})
            grid.SelectRow(row, true);
        EXPECT_EQ(list->GetSelectedRowCount(), 3);
        return shown;
    }
    // The printed text holds rows 1, 3 and 5 alone, in column bands on pages with heading
    // and footer.
    void expectRowsOneThreeFivePrinted(const std::string& text, int pages, const std::vector<std::string>& shown)
    {
        ASSERT_FALSE(text.empty()) << "pdftotext read nothing";
        ASSERT_GE(shown.size(), 6u);
        // The report is wider than the paper: its columns print in bands, the same rows on each.
        EXPECT_GE(pages, 2);
        EXPECT_EQ(Occurrences(text, "\f"), static_cast<std::size_t>(pages)) << text;
        for (int page = 1; page <= pages; ++page)
            EXPECT_EQ(Occurrences(text, "Page " + std::to_string(page) + " "), 1u) << page << "\n" << text;
        EXPECT_EQ(Occurrences(text, "List View Report - "), static_cast<std::size_t>(pages));
        EXPECT_GE(Occurrences(text, peer->url("/index.html")), static_cast<std::size_t>(pages))
            << "the start page heads each page";
        // Only the selected rows, each once (the path column is in one band).
        for (std::size_t row = 0; row < 6; ++row) {
            const std::size_t expected = row % 2 == 1 ? 1 : 0;
            EXPECT_EQ(Occurrences(text, shown[row] + " "), expected) << shown[row] << "\n" << text;
        }
    }
    void showReport(int report)
    {
        session.Doc()->OnSelectReport(kReportCommandBase + report);
        ASSERT_TRUE(session.Pump([&] { return frame->GetCurrentViewIndex() == kViewList; }));
        settle();
    }

    DesktopSession session;
    std::unique_ptr<loopback::NginxPeer> peer;
    fs::path map;
    CMainFrame* frame = nullptr;
    CTSTreeView* tree = nullptr;
    CGridView* list = nullptr;
};

TEST_F(SiteMapViews, TheTreeListsTheSiteAndAClickSelectsAPage)
{
    IFileTreeControl& control = tree->Control();
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    // Every page and image of the facts has an item, files with the page picture, in
    // folders with the folder picture.
    std::vector<std::string> files = facts.pages;
    for (const auto& image : facts.images)
        files.push_back(image.path);
    for (const std::string& file : files) {
        const TreeItem item = itemOf(file);
        ASSERT_NE(item, nullptr) << file;
        EXPECT_EQ(control.GetText(item), file.substr(file.rfind('/') + 1));
        EXPECT_FALSE(control.GetData(item)->m_bFolder) << file;
        EXPECT_EQ(control.GetImage(item), kIconFile) << file;
        const TreeItem parent = control.GetParent(item);
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(control.GetImage(parent), kIconFolder);
    }
    // The folders of the site come before its files.
    const TreeItem folder = control.GetParent(itemOf("/index.html"));
    std::vector<std::string> names;
    bool filesBegun = false;
    for (TreeItem child = control.FirstChild(folder); child; child = control.NextSibling(child)) {
        const bool isFolder = control.GetData(child)->m_bFolder;
        EXPECT_FALSE(isFolder && filesBegun) << control.GetText(child);
        filesBegun = filesBegun || !isFolder;
        names.push_back(control.GetText(child));
    }
    for (const char* name : {"frames", "img", "news", "products", "about.html", "index.html"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // A click on a page makes it the selected page.
    const TreeItem about = itemOf("/about.html");
    tree->EnsureVisible(CTSTreeView::Id(about));
    settle();
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(CTSTreeView::Id(about), rect, true));
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(rect.GetPosition() + wxPoint(4, rect.GetHeight() / 2));
    click.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(session.Doc()->GetCurrentNodeUrl(), peer->url("/about.html"));
    EXPECT_TRUE(tree->IsSelected(CTSTreeView::Id(about)));
    EXPECT_EQ(tree->Logic().GetURLsOfSelectedItems(), std::vector<std::string>{peer->url("/about.html")});
    settle();
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/site-map-tree.png"));
}

TEST_F(SiteMapViews, TheListShowsTheBrokenLinksPagesSortsAndMovesColumns)
{
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    showReport(kLinksNotFound);
    std::set<std::string> shown;
    for (const std::string& path : paths())
        shown.insert(PathOf(path));
    for (const std::string& target : facts.brokenTargets())
        EXPECT_TRUE(shown.contains(target)) << target;
    EXPECT_EQ(paths().size(), facts.brokenTargets().size() + facts.brokenAnchors.size());
    EXPECT_NE(list->GetCaption().Find("Links Not Found"), wxNOT_FOUND) << list->GetCaption();
    settle();
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/site-map-broken-links.png"));

    // A row picks its page in the tree.
    showReport(kHtmlPages);
    const std::size_t total = paths().size();
    ASSERT_GE(total, facts.pages.size()) << "rows of the HTML pages";
    const std::string second = paths().at(1);
    list->SelectPageOfRow(1);
    session.Pump([] { return false; }, 200ms);
    EXPECT_EQ(session.Doc()->GetCurrentNodeUrl(), second);
    EXPECT_EQ(tree->Logic().GetURLsOfSelectedItems(), std::vector<std::string>{second});

    // Two rows a page; the next page, and no page past the last.
    list->OnUpdateItemsPerPage("2");
    EXPECT_EQ(paths().size(), 2u);
    const std::vector<std::string> first = paths();
    list->OnNext();
    EXPECT_EQ(list->GetCurrentPage(), 1);
    EXPECT_NE(paths(), first);
    for (int i = 0; i < 20; ++i)
        list->OnNext();
    EXPECT_EQ(list->GetCurrentPage(), static_cast<int>((total + 1) / 2) - 1);
    list->OnUpdateItemsPerPage("0");
    EXPECT_EQ(list->GetItemsPerPage(), 2) << "0 rows a page is refused";
    list->OnUpdateItemsPerPage("999999999");
    EXPECT_EQ(list->GetItemsPerPage(), kMaxItemsPerPage);
    EXPECT_EQ(paths().size(), total);

    // Sorting by the path column both ways.
    const int pathColumn = list->FindColumn("Path*");
    list->SortByColumn(pathColumn, false);
    std::vector<std::string> up = paths();
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << up.front();
    list->SortByColumn(pathColumn, true);
    std::vector<std::string> down = paths();
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << down.front();

    // A column removed, and the path column moved one place to the right.
    const int columns = list->GetGrid()->GetNumberCols();
    ASSERT_GE(columns, 3);
    ColumnInfoArray info;
    ASSERT_TRUE(session.Doc()->GetReportColumns(info));
    const std::string removedTitle = list->GetGrid()->GetColLabelValue(columns - 1).utf8_string();
    std::int32_t removedId = -1;
    for (const ColumnInfo& column : info.columns())
        if (column.selected && !column.required && removedTitle.starts_with(column.title))
            removedId = column.id;
    ASSERT_GE(removedId, 0) << removedTitle;
    session.Doc()->DeleteColumn(removedId);
    settle();
    EXPECT_EQ(list->GetGrid()->GetNumberCols(), columns - 1);
    const int path = list->FindColumn("Path*");
    session.Doc()->MoveColumn(path, path + 1);
    settle();
    EXPECT_EQ(list->FindColumn("Path*"), path + 1);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/site-map-list.png"));
}

}  // namespace

TEST_F(SiteMapViews, ThreeSelectedRowsOfAWideReportPrintAloneInColumnBands)
{
    const std::vector<std::string> shown = selectRowsOneThreeFive();
    const std::string pdf = desktoptest::ArtifactFolder() + "/list-view-selection.pdf";
    const std::unique_ptr<wxPrintout> printout = list->MakePrintout([] { return true; });
    const int pages = PrintToPdf(*printout, pdf);
    expectRowsOneThreeFivePrinted(PdfText(pdf), pages, shown);

    // File > Print Preview shows the pages File > Print prints: the selected rows' bands.
    // Its paper is the program's print set-up's, which may be shorter than the PDF's A4.
    EXPECT_GE(desktoptest::PagesOfFilePrintPreview(session, *frame), std::min(pages, 2));
}

// File > Print with three rows selected: the toolkit's print dialog, set to print to a file,
// prints those rows alone.
TEST_F(SiteMapViews, FilePrintThroughThePrintDialogPrintsTheSelectedRowsToAFile)
{
    if (const std::string why = desktoptest::PrintDialogDriver::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<std::string> shown = selectRowsOneThreeFive();
    const std::string pdf = desktoptest::ArtifactFolder() + "/list-view-print-dialog.pdf";
    fs::remove(pdf);
    desktoptest::PrintDialogDriver driver(pdf);
    dialogtest::ModalScript script({[&] { return driver.Step("print-dialog.png"); }});
    wxCommandEvent print(wxEVT_MENU, wxID_PRINT);
    frame->ProcessWindowEvent(print);
    ASSERT_TRUE(script.finished()) << "the print dialog was not driven";
    // The file printer writes the file once the dialog has gone.
    std::string text;
    ASSERT_TRUE(session.Pump([&] {
        text = fs::exists(pdf) ? PdfText(pdf) : std::string();
        return Occurrences(text, "\f") >= 2 || !session.Prompts().empty();
    })) << pdf << "\n" << text;
    ASSERT_TRUE(session.Prompts().empty()) << session.Prompts().front();
    ASSERT_GE(Occurrences(text, "\f"), 2u) << pdf << "\n" << text;
    settle();
    text = PdfText(pdf);
    expectRowsOneThreeFivePrinted(text, static_cast<int>(Occurrences(text, "\f")), shown);
}

// File > Print after the rows selected in one report were left for another report (chosen
// from the Reports menu with the keys): the new report prints, every row of it, not the rows
// the old selection named.
TEST_F(SiteMapViews, FilePrintAfterAReportChangePrintsTheNewReportNotTheOldSelection)
{
    if (const std::string why = desktoptest::PrintDialogDriver::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    showReport(kHtmlPages);
    desktoptest::UserInput input(session);
    wxGrid& grid = *list->GetGrid();
    const auto clickRow = [&](int row, int modifiers) {
        const wxRect cell = grid.CellToRect(row, 0);
        const wxPoint middle = grid.CalcScrolledPosition(cell.GetPosition() + cell.GetSize() / 2);
        return input.ClickAt(*grid.GetGridWindow(), middle, modifiers);
    };
    ASSERT_TRUE(clickRow(1, wxMOD_NONE));
    for (int row : {3, 5})
        ASSERT_TRUE(clickRow(row, wxMOD_CONTROL));
    settle();
    ASSERT_EQ(list->GetSelectedRowCount(), 3);
    const std::vector<std::string> htmlPages = paths();

    // Reports > List Reports > All Files.
    const auto menuKeys = [&](char menu, const std::function<std::vector<int>(wxMenu&)>& keysOf) {
        desktoptest::MenuWatch menus(*frame);
        wxUIActionSimulator keys;
        return menus.Run(session, [&] { keys.Char(menu, wxMOD_ALT); }, keysOf);
    };
    ASSERT_TRUE(menuKeys('r', [](wxMenu& menu) {
        // Opened from the keyboard, the menu has its first entry chosen already.
        std::vector<int> keys = desktoptest::MenuWatch::KeysTo(menu, {"List Reports", "All Files"});
        if (!keys.empty() && keys.front() == WXK_DOWN)
            keys.erase(keys.begin());
        return keys;
    }));
    ASSERT_TRUE(session.Pump([&] { return list->GetCaption().Contains("All Files") && paths() != htmlPages; }, 20s))
        << list->GetCaption();
    settle();
    const std::vector<std::string> allFiles = paths();
    ASSERT_GT(allFiles.size(), 6u);
    EXPECT_EQ(list->GetSelectedRowCount(), 0) << "rows of the HTML pages report are no rows of this one";

    // File > Print through the print dialog, to a file.
    const std::string pdf = desktoptest::ArtifactFolder() + "/list-view-after-report-change.pdf";
    fs::remove(pdf);
    desktoptest::PrintDialogDriver driver(pdf);
    dialogtest::ModalScript script({[&] { return driver.Step("print-dialog-after-report-change.png"); }});
    ASSERT_TRUE(menuKeys('f', [](wxMenu&) { return std::vector<int> {'p'}; }));
    std::string text;
    ASSERT_TRUE(session.Pump([&] {
        text = script.finished() && fs::exists(pdf) ? PdfText(pdf) : std::string();
        return (Occurrences(text, "\f") >= 1 && text.find("All Files") != std::string::npos) ||
               !session.Prompts().empty();
    })) << pdf << "\n" << text;
    ASSERT_TRUE(session.Prompts().empty()) << session.Prompts().front();
    settle();
    text = PdfText(pdf);
    for (const std::string& path : allFiles)
        EXPECT_NE(text.find(path + " "), std::string::npos) << path << "\n" << text;
}

// Clicks and keys reach the tree through the X server, as a user's do: each step leaves the
// selection the logic asks for, shown so by the control, and the page the logic selects.
TEST_F(SiteMapViews, ClicksWithShiftOrCtrlAndTheFourKeysSelectAsTheUserAsks)
{
    desktoptest::UserInput input(session);
    IFileTreeControl& control = tree->Control();
    const std::vector<TreeItem> files = topFiles();
    ASSERT_GE(files.size(), 4u);
    const auto name = [&](TreeItem item) { return control.GetText(item); };
    const auto names = [&](std::initializer_list<int> indexes) {
        std::set<std::string> set;
        for (int i : indexes)
            set.insert(name(files[i]));
        return set;
    };
    enum Kind { kClick, kKey };
    const struct {
        const char* what;
        Kind kind;
        int target;  // a file's index, or a key
        int modifiers;
        std::set<std::string> selected;
        int page;  // the index of the selected page's file
    } steps[] = {
        {"click", kClick, 0, wxMOD_NONE, names({0}), 0},
        {"Shift-click extends", kClick, 2, wxMOD_SHIFT, names({0, 1, 2}), 2},
        {"Ctrl-click takes one away", kClick, 1, wxMOD_CONTROL, names({0, 2}), 2},
        {"Ctrl-click adds one", kClick, 3, wxMOD_CONTROL, names({0, 2, 3}), 3},
        {"click selects one alone", kClick, 1, wxMOD_NONE, names({1}), 1},
        {"Down", kKey, WXK_DOWN, wxMOD_NONE, names({2}), 2},
        {"Shift-Down", kKey, WXK_DOWN, wxMOD_SHIFT, names({2, 3}), 3},
        {"Up", kKey, WXK_UP, wxMOD_NONE, names({2}), 2},
        {"Shift-Up", kKey, WXK_UP, wxMOD_SHIFT, names({1, 2}), 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.kind == kClick)
            ASSERT_TRUE(input.ClickItem(*tree, files[step.target], step.modifiers)) << "the click did not arrive";
        else
            ASSERT_TRUE(input.PressKey(step.target, step.modifiers)) << "the key did not arrive";
        EXPECT_EQ(selectedNames(), step.selected);
        EXPECT_EQ(shownSelectedNames(), step.selected);
        EXPECT_EQ(session.Doc()->GetCurrentNodeUrl(), tree->Logic().GetUrlFromTreeItem(files[step.page]));
    }
    settle();
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/file-view-selection.png"));

    // Page Down and Page Up move ten visible items (or to the end) and select that one alone.
    ASSERT_TRUE(input.ClickItem(*tree, files[0]));
    const auto walk = [&](TreeItem from, bool down) {
        for (int i = 0; i < 10; ++i)
            if (TreeItem next = down ? control.NextVisible(from) : control.PrevVisible(from))
                from = next;
        return from;
    };
    const TreeItem below = walk(files[0], true);
    ASSERT_TRUE(input.PressKey(WXK_PAGEDOWN));
    EXPECT_EQ(selectedNames(), std::set<std::string>{name(below)});
    EXPECT_EQ(shownSelectedNames(), std::set<std::string>{name(below)});
    const TreeItem above = walk(below, false);
    ASSERT_TRUE(input.PressKey(WXK_PAGEUP));
    EXPECT_EQ(selectedNames(), std::set<std::string>{name(above)});
    EXPECT_EQ(shownSelectedNames(), std::set<std::string>{name(above)});
    // Other keys do nothing.
    ASSERT_TRUE(input.PressKey(WXK_HOME));
    EXPECT_EQ(selectedNames(), std::set<std::string>{name(above)});
}

// The context menu opened by a right click: its entries follow the selection, Escape closes
// it having run nothing, and an entry's key runs its command.
TEST_F(SiteMapViews, TheContextMenuFollowsTheSelectionAndRunsTheChosenCommand)
{
    desktoptest::UserInput input(session);
    desktoptest::MenuWatch menus(*tree);
    const std::vector<TreeItem> files = topFiles();
    ASSERT_GE(files.size(), 2u);
    std::map<std::string, bool> entries;  // label: enabled
    const auto read = [&](wxMenu& menu) {
        entries.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                entries[item->GetItemLabelText().utf8_string()] = item->IsEnabled();
    };
    const auto rightClick = [&](TreeItem item) {
        return [&, item] { input.ClickItem(*tree, item, wxMOD_NONE, wxMOUSE_BTN_RIGHT); };
    };

    // One page.
    ASSERT_TRUE(input.ClickItem(*tree, files[0]));
    ASSERT_TRUE(menus.Run(session, rightClick(files[0]), WXK_ESCAPE, "file-view-menu-page.png", read));
    EXPECT_TRUE(entries["Copy URL"]);
    EXPECT_FALSE(entries.contains("Copy URLs"));
    EXPECT_TRUE(entries["Expand All"]);
    EXPECT_TRUE(entries["View Source"]) << "one page can be viewed";
    EXPECT_FALSE(entries.contains("Mark for Deployment")) << "a web site has no deployment";

    // Two pages: a right click on one of them keeps both, and the entry names them both.
    ASSERT_TRUE(input.ClickItem(*tree, files[1], wxMOD_SHIFT));
    ASSERT_TRUE(menus.Run(session, rightClick(files[1]), WXK_ESCAPE, "file-view-menu-two-pages.png", read));
    EXPECT_TRUE(entries["Copy URLs"]);
    EXPECT_FALSE(entries.contains("Copy URL"));
    EXPECT_FALSE(entries["View Source"]) << "two pages are not viewed at once";
    EXPECT_FALSE(entries["Properties"]);
    EXPECT_EQ(selectedNames().size(), 2u);

    // Escape ran nothing; Expand All, chosen by its key, opens every folder.
    IFileTreeControl& control = tree->Control();
    std::vector<TreeItem> folders;
    for (TreeItem item = control.FirstRoot(); item; item = control.NextVisible(item))
        if (control.GetData(item) && control.GetData(item)->m_bFolder)
            folders.push_back(item);
    ASSERT_GE(folders.size(), 5u);
    EXPECT_FALSE(control.IsExpanded(folders.back()));
    ASSERT_TRUE(menus.Run(session, rightClick(files[1]), 'x', "", read));
    for (TreeItem item = control.FirstRoot(); item; item = control.NextVisible(item))
        if (control.GetData(item) && control.GetData(item)->m_bFolder) {
            EXPECT_TRUE(control.IsExpanded(item)) << control.GetText(item);
        }
    settle();
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/file-view-expanded.png"));
}
