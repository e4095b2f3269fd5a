// The site map in the desktop's File View and List View, under Xvfb, with a stored map of
// the end-to-end fixture site crawled from a loopback web server: the tree lists the site's
// folders and files with their pictures, a click makes a page the selected page, the
// broken-links report lists the fixture's broken links, a row picks its tree item, and the
// report pages at two rows, sorts both ways, loses a column and moves another.

#include "CGridView.h"
#include "CMainFrame.h"
#include "CTSTreeView.h"
#include "CrandleClient.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "GridRules.h"
#include "PrivateBus.h"
#include "StartupParameters.h"
#include "TSLDoc.h"

#include "E2eSite.h"
#include "NginxPeer.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <set>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktoptest::DesktopSession;

namespace {

constexpr int kLinksNotFound = 25;
constexpr int kHtmlPages = 3;
constexpr int kReportCommandBase = 32798;

// Crawls the site at start through an engine of a bus of its own and stores the map at path.
bool CrawlIntoMap(const std::string& start, const fs::path& path)
{
    testsupport::PrivateBus bus;
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    TStartupParameters params;
    params.start_URI = start;
    params.home_page_type = TStartupParameters::kHttpSite;
    params.num_scanning_threads = 2;
    std::string plans;
    params.WriteXml(plans);
    if (engine.call([&](CCrandleProxy& e) { return e.StartScan(plans); }) != S_OK)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    HRESULT stored = E_FAIL;
    while (FAILED(stored) && std::chrono::steady_clock::now() < deadline) {
        std::int32_t status = 0;
        engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status);
        if (status == CTSLDoc::kScanComplete)
            stored = engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(path.string()); });
        if (FAILED(stored))
            std::this_thread::sleep_for(20ms);
    }
    return SUCCEEDED(stored);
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
        ASSERT_TRUE(CrawlIntoMap(peer->url("/index.html"), map));
        desktoptest::SessionOptions options;
        options.file = map.string();
        ASSERT_TRUE(session.Start(options));
        ASSERT_TRUE(session.Pump([&] {
            CTSTreeView* tree = session.Frame() ? session.Frame()->GetFileTree() : nullptr;
            return session.Doc() && session.Doc()->GetScanStatus() == CTSLDoc::kSiteMapLoaded && tree &&
                   session.Frame()->GetGUIState() == 0 && tree->Control().FirstRoot() &&
                   tree->Control().GetData(tree->Control().FirstRoot());
        })) << "the site map's tree did not appear";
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
