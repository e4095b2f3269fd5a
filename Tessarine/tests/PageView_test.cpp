// The Page View under Xvfb with the map of a site crawled from a loopback web server: the
// home page of the end-to-end fixture with its inbound and outbound levels, expansion with
// the real mouse, re-centring, zoom and fit, the tracking window, the context menu, the lazy
// rebuild, printing into a PDF file through the print dialog, directly and in the preview,
// and a command of the page's menu (Refresh State, also on a local site crawled from a
// folder); and a page with 2,000 inbound links.

#include "CMainFrame.h"
#include "CPageView.h"
#include "CPageViewCaptionWnd.h"
#include "CPageViewGrid.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "DialogScript.h"
#include "PdfPrintout.h"
#include "PrintDialog.h"
#include "SiteMapCrawl.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include "E2eSite.h"
#include "NginxPeer.h"
#include "TestEnvironment.h"
#include "Uri.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/print.h>

#include <fstream>
#include <map>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktoptest::DesktopSession;

namespace {

class PageViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
    }

    // Serves the site, crawls it into a map and opens the map in the program.
    void openSite(const loopback::NginxPeer::Options& options)
    {
        peer = std::make_unique<loopback::NginxPeer>(options);
        TStartupParameters params;
        params.start_URI = peer->url("/index.html");
        params.home_page_type = TStartupParameters::kHttpSite;
        openMapOf(params);
    }
    // Crawls the folder as a local site into a map and opens the map in the program.
    void openFolder(const fs::path& folder)
    {
        localSite = folder;
        TStartupParameters params;
        params.start_URI = address("/index.html");
        params.site_root = "file://" + folder.string();
        params.home_page_type = TStartupParameters::kLocalSite;
        openMapOf(params);
    }
    void openMapOf(TStartupParameters params)
    {
        const fs::path map = session.Folder() / "site.vts";
        params.num_scanning_threads = 4;
        ASSERT_TRUE(desktoptest::CrawlIntoMap(params, map));
        ASSERT_TRUE(desktoptest::OpenMap(session, map)) << "the site map did not open";
        frame = session.Frame();
        view = frame->GetPageView();
        ASSERT_NE(view, nullptr);
    }
    // The page becomes the selected page and the Page View tab comes forward with its grid.
    void showPage(const std::string& path)
    {
        select(path);
        frame->GetViewContainer()->ActivatePage(kViewPage);
        ASSERT_TRUE(session.Pump([&] { return grid() && grid()->Model().ColumnCount() > 0; }))
            << "the page view was not built";
        settle();
    }
    void select(const std::string& path)
    {
        const std::unique_ptr<CUri> uri = session.Doc()->MakeSiteUri(address(path));
        ASSERT_TRUE(uri);
        session.Doc()->SetCurrentNode(*uri, true);
    }
    // The address of a path of the site (from "/"): on the web server or in the local folder.
    std::string address(const std::string& path) const
    {
        return peer ? peer->url(path) : "file://" + localSite.string() + path;
    }
    void settle() { session.Pump([] { return false; }, 200ms); }
    CPageViewGrid* grid() const { return view->GetGrid(); }
    const CPageViewModel& model() const { return grid()->Model(); }

    // The cell texts of a level's node column, read through the grid's table, or as the
    // cells draw them in their width.
    std::vector<std::string> texts(int level, bool drawn = false)
    {
        const PageViewLevel& l = model().Levels()[static_cast<std::size_t>(level)];
        std::vector<std::string> shown;
        for (int n = 0; n < static_cast<int>(l.nodes.size()); ++n) {
            const int row = l.firstRow + n, col = l.column + 1;
            shown.push_back((drawn ? grid()->ShownCellText(row, col) : grid()->GetCellValue(row, col)).utf8_string());
        }
        return shown;
    }
    std::vector<std::string> shownTexts(int level) { return texts(level, true); }
    // The row of the node of a level whose cell text ends with the text.
    int rowOf(int level, const std::string& ending)
    {
        const PageViewLevel& l = model().Levels()[static_cast<std::size_t>(level)];
        for (int n = 0; n < static_cast<int>(l.nodes.size()); ++n)
            if (const std::string& url = l.nodes[static_cast<std::size_t>(n)].url();
                url.size() >= ending.size() && url.compare(url.size() - ending.size(), ending.size(), ending) == 0 &&
                l.nodes[static_cast<std::size_t>(n)].fragment().empty())
                return l.firstRow + n;
        ADD_FAILURE() << ending << " is not in level " << level;
        return -1;
    }
    // The middle of a cell on the screen (scrolled into view first).
    wxPoint screenPointOf(int row, int col)
    {
        grid()->MakeCellVisible(row, col);
        settle();
        const wxRect rect = grid()->CellToRect(row, col);
        const wxPoint at = grid()->CalcScrolledPosition(rect.GetTopLeft()) +
                           wxPoint(rect.GetWidth() / 2, std::min(rect.GetHeight() / 2, 8));
        return grid()->GetGridWindow()->ClientToScreen(at);
    }
    // A real click (or double click) on a cell; waits until changed answers true.
    bool click(int row, int col, const std::function<bool()>& changed, bool twice = false)
    {
        wxUIActionSimulator& s = sim();
        s.MouseMove(screenPointOf(row, col));
        settle();
        if (twice)
            s.MouseDblClick();
        else
            s.MouseClick();
        return session.Pump(changed, 20s);
    }
    wxUIActionSimulator& sim()
    {
        if (!m_sim)
            m_sim = std::make_unique<wxUIActionSimulator>();
        return *m_sim;
    }
    void tool(int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(view->GetToolBar());
        view->GetToolBar()->ProcessWindowEvent(event);
        settle();
    }
    // A command of the main window's menus, as a click on it sends it.
    void menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    // The pages of a PDF file the printing writes (once it has written them all).
    int printedPages(const std::string& pdf)
    {
        std::string text;
        std::size_t pages = 0;
        session.Pump([&] {
            text = fs::exists(pdf) ? desktoptest::PdfText(pdf) : std::string();
            const std::size_t now = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\f'));
            const bool steady = now > 0 && now == pages;
            pages = now;
            return steady;
        });
        return static_cast<int>(pages);
    }
    // A real right click on the centre page, its menu watched (see MenuWatch::Run).
    bool centreMenu(int key, const std::string& picture, const std::function<void(wxMenu&)>& inspect)
    {
        desktoptest::MenuWatch watch(*grid());
        const int row = model().CenterRow();
        return watch.Run(
            session,
            [&] {
                sim().MouseMove(screenPointOf(row, model().CenterColumn()));
                sim().MouseClick(wxMOUSE_BTN_RIGHT);
            },
            key, picture, inspect);
    }
    std::string shot(const std::string& name)
    {
        const std::string path = desktoptest::ArtifactFolder() + "/" + name;
        EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, path));
        return path;
    }

    DesktopSession session;
    std::unique_ptr<loopback::NginxPeer> peer;
    fs::path localSite;
    CMainFrame* frame = nullptr;
    CPageView* view = nullptr;
    std::unique_ptr<wxUIActionSimulator> m_sim;
};

bool EndsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Each ending ends one of the texts (a page the map knows by an anchored address may show
// it with "#" and the anchor: the map keeps the address it first met).
void ExpectEndings(const std::vector<std::string>& texts, const std::vector<std::string>& endings)
{
    const auto shows = [](const std::string& text, const std::string& ending) {
        return EndsWith(text, ending) || text.find(ending + "#") != std::string::npos;
    };
    for (const std::string& ending : endings)
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return shows(t, ending); }))
            << ending << " is not shown among " << testing::PrintToString(texts);
}

TEST_F(PageViewWindow, TheHomePageShowsItsLevelsAndTheMouseWalksTheLinks)
{
    ASSERT_NO_FATAL_FAILURE(openSite(testsupport::e2eSite::peerOptions()));
    ASSERT_NO_FATAL_FAILURE(showPage("/index.html"));
    ASSERT_EQ(model().Levels().size(), 3u);
    ASSERT_EQ(model().CentreLevel(), 1);
    // Pages that link to the home page on the left, what it links to on the right.
    ExpectEndings(texts(0), {"/about.html", "/frames.html", "/contact.html"});
    ExpectEndings(texts(2), {"/about.html", "team", "/products/index.html", "/frames.html", "/img/logo.gif",
                             "/missing.html"});
    EXPECT_EQ(grid()->GetCellValue(model().CenterRow() - model().CentreHalfRows(), model().CenterColumn()),
              wxString::FromUTF8(peer->url("/index.html")));
    EXPECT_EQ(grid()->GetNumberCols(), 9);
    EXPECT_EQ(grid()->GetNumberRows(), model().RowCount());
    shot("pageview-home.png");

    // An expander adds the node's links as a level further out.
    const int expander = model().Levels()[2].column;
    ASSERT_TRUE(click(rowOf(2, "/products/index.html"), expander, [&] { return model().Levels().size() == 4; }));
    ExpectEndings(texts(3), {"/products/widget.html", "/products/gadget.html", "/products/discontinued.html"});
    ASSERT_TRUE(click(rowOf(3, "/products/gadget.html"), model().Levels()[3].column,
                      [&] { return model().Levels().size() == 5; }));
    shot("pageview-expanded.png");
    // A second node of the same level collapses the first and takes the levels beyond it.
    ASSERT_TRUE(click(rowOf(2, "/about.html"), expander,
                      [&] { return model().Levels().size() == 4 && model().Levels()[3].nodes.size() != 3; }));
    ExpectEndings(texts(3), {"/img/photo.gif", "/index.html", "/contact.html"});
    EXPECT_TRUE(model().Levels()[2].nodes[static_cast<std::size_t>(rowOf(2, "/products/index.html") -
                                                                   model().Levels()[2].firstRow)]
                    .collapsed);
    EXPECT_EQ(model().CheckLayout(), "");

    // A left click selects the page (bold) and makes it the document's selected page.
    ASSERT_TRUE(click(rowOf(2, "/frames.html"), expander + 1,
                      [&] { return session.Doc()->GetCurrentNodeUrl() == peer->url("/frames.html"); }));
    EXPECT_TRUE(model().SelectedCell());

    // A double click re-centres on the page (its first press selected it, as a click does).
    ASSERT_TRUE(click(rowOf(2, "/products/index.html"), expander + 1,
                      [&] {
                          return model().CentreLevel() >= 0 &&
                                 EndsWith(model().Levels()[static_cast<std::size_t>(model().CentreLevel())]
                                              .nodes.front()
                                              .url(),
                                          "/products/index.html");
                      },
                      true));
    EXPECT_EQ(session.Doc()->GetCurrentNodeUrl(), peer->url("/products/index.html"));
    ExpectEndings(texts(model().CentreLevel() + 1), {"/products/widget.html", "/products/gadget.html"});
    shot("pageview-recentred.png");
}

TEST_F(PageViewWindow, ZoomStopsAtItsEndsAndFitKeepsAnEmptyViewAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(openSite(testsupport::e2eSite::peerOptions()));
    ASSERT_NO_FATAL_FAILURE(showPage("/index.html"));
    const int nodeColumn = model().Levels()[0].column + 1;
    for (int i = 0; i < 4; ++i)
        tool(ID_PAGEVIEW_ZOOM_IN);
    EXPECT_DOUBLE_EQ(model().Zoom(), 2.0);
    EXPECT_EQ(grid()->GetColSize(nodeColumn), 320);
    EXPECT_EQ(grid()->GetDefaultRowSize(), 40);
    shot("pageview-zoom2.png");
    for (int i = 0; i < 6; ++i)
        tool(ID_PAGEVIEW_ZOOM_OUT);
    EXPECT_DOUBLE_EQ(model().Zoom(), 0.5);
    EXPECT_EQ(grid()->GetColSize(nodeColumn), 80);
    EXPECT_EQ(grid()->GetDefaultRowSize(), 10);
    EXPECT_EQ(model().CheckLayout(), "");
    shot("pageview-zoom05.png");
    // Fit: the columns fill the window.
    tool(ID_PAGEVIEW_FIT_WIDTH);
    const int width = grid()->GetClientSize().GetWidth();
    if (model().Zoom() > CPageViewModel::kMinZoom && model().Zoom() < CPageViewModel::kMaxZoom) {
        EXPECT_NEAR(model().TotalWidth(), width, 6);
    }

    // A picture the image list does not have is traced once and left out, never asked about.
    {
        wxBitmap canvas(40, 40);
        wxMemoryDC dc(canvas);
        const std::size_t prompts = session.Prompts().size();
        for (int i = 0; i < 3; ++i)
            grid()->DrawNodePicture(dc, 999, 0, 0, 16);
        EXPECT_EQ(grid()->MissingPictureCount(), 1u);
        EXPECT_EQ(session.Prompts().size(), prompts);
    }

    // An empty view (no selected page): fit changes nothing.
    session.Doc()->ForgetSiteAddresses();
    grid()->RefreshFromDocument();
    settle();
    ASSERT_EQ(grid()->GetNumberCols(), 0);
    const double zoom = model().Zoom();
    tool(ID_PAGEVIEW_FIT_WIDTH);
    EXPECT_DOUBLE_EQ(model().Zoom(), zoom);
    EXPECT_EQ(grid()->GetNumberCols(), 0);
}

TEST_F(PageViewWindow, RestingOnANodeShowsTheTrackingWindowAndTheMenuFollowsThePage)
{
    ASSERT_NO_FATAL_FAILURE(openSite(testsupport::e2eSite::peerOptions()));
    ASSERT_NO_FATAL_FAILURE(showPage("/index.html"));
    const int nodeColumn = model().Levels()[2].column + 1;
    const int row = rowOf(2, "/products/index.html");
    sim().MouseMove(screenPointOf(row, nodeColumn));
    ASSERT_TRUE(session.Pump([&] { return grid()->IsTrackingShown(); }, 20s)) << "no tracking window";
    EXPECT_EQ(grid()->TrackedCell(), wxGridCellCoords(row, nodeColumn));
    EXPECT_TRUE(grid()->GetTrackingWindow()->IsShown());
    EXPECT_TRUE(grid()->GetTrackingWindow()->GetText().utf8_string().find(peer->url("/products/index.html")) !=
                std::string::npos);
    shot("pageview-tracking.png");
    // Moving within the cell keeps it; moving to the arrow column hides it.
    const unsigned paints = grid()->PaintCount();
    sim().MouseMove(screenPointOf(row, nodeColumn) + wxPoint(3, 0));
    settle();
    EXPECT_TRUE(grid()->IsTrackingShown());
    EXPECT_EQ(grid()->PaintCount(), paints) << "a move within the cell redraws nothing";
    sim().MouseMove(screenPointOf(model().CenterRow(), model().Levels()[2].column - 2));
    ASSERT_TRUE(session.Pump([&] { return !grid()->IsTrackingShown(); }, 20s));
    EXPECT_FALSE(grid()->GetTrackingWindow()->IsShown());

    // The centre page's menu: no refresh of the view, no deployment entries on a web site.
    std::vector<int> commands;
    ASSERT_TRUE(centreMenu(WXK_ESCAPE, "pageview-menu.png", [&](wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                commands.push_back(CPageViewGrid::CommandOfMenuId(item->GetId()));
    }));
    EXPECT_FALSE(commands.empty());
    for (int absent : {kCmdRefreshView, kCmdMarkForDeployment, kCmdUnmarkForDeployment, kCmdDeploy})
        EXPECT_EQ(std::count(commands.begin(), commands.end(), absent), 0) << absent;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), kCmdCopyUrl), 1);
    // A node's menu has the refresh; the right click made the node the selected page.
    const std::unique_ptr<wxMenu> nodeMenu = grid()->MakeContextMenu(row, nodeColumn);
    ASSERT_TRUE(nodeMenu);
    EXPECT_NE(nodeMenu->FindItem(CPageViewGrid::MenuId(kCmdRefreshView)), nullptr);
    EXPECT_EQ(session.Doc()->GetCurrentNodeUrl(), peer->url("/index.html"));
    // Copy URL puts the selected page's address on the clipboard.
    grid()->RunMenuCommand(kCmdCopyUrl);
    wxTextDataObject copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    const bool read = wxTheClipboard->GetData(copied);
    wxTheClipboard->Close();
    ASSERT_TRUE(read);
    EXPECT_EQ(copied.GetText().utf8_string(), peer->url("/index.html"));
}

TEST_F(PageViewWindow, UpdatesRebuildLazilyAndPrintingFillsThePagesItCounted)
{
    ASSERT_NO_FATAL_FAILURE(openSite(testsupport::e2eSite::peerOptions()));
    ASSERT_NO_FATAL_FAILURE(showPage("/index.html"));
    const int builds = view->GetBuildCount();
    // Hint 4 (the view's own selection) never rebuilds; hint 9 refreshes from the selection.
    select("/about.html");
    frame->UpdateAllViews(4);
    settle();
    EXPECT_TRUE(EndsWith(model().Levels()[static_cast<std::size_t>(model().CentreLevel())].nodes.front().url(),
                         "/index.html"));
    frame->UpdateAllViews(9);
    ASSERT_TRUE(session.Pump([&] {
        return EndsWith(model().Levels()[static_cast<std::size_t>(model().CentreLevel())].nodes.front().url(),
                        "/about.html");
    }));
    EXPECT_EQ(view->GetBuildCount(), builds);
    // While the tab is hidden an update only notes the rebuild; the next showing builds anew.
    frame->GetViewContainer()->ActivatePage(kViewList);
    settle();
    select("/products/index.html");
    frame->UpdateAllViews(2);
    EXPECT_TRUE(view->IsRebuildNeeded());
    EXPECT_EQ(view->GetBuildCount(), builds);
    frame->GetViewContainer()->ActivatePage(kViewPage);
    ASSERT_TRUE(session.Pump([&] { return view->GetBuildCount() == builds + 1 && grid()->Model().ColumnCount() > 0; }));
    EXPECT_FALSE(view->IsRebuildNeeded());
    EXPECT_TRUE(EndsWith(model().Levels()[static_cast<std::size_t>(model().CentreLevel())].nodes.front().url(),
                         "/products/index.html"));

    // Printing: the PDF has the pages the set-up counted, with the pages' addresses on them.
    const std::unique_ptr<wxPrintout> printout = view->MakePrintout();
    ASSERT_TRUE(printout);
    const std::string pdf = desktoptest::ArtifactFolder() + "/pageview-print.pdf";
    const int printed = desktoptest::PrintToPdf(*printout, pdf);
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_GE(printed, 1);
    EXPECT_EQ(printed, maxPage);
    const std::string text = desktoptest::PdfText(pdf);
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\f')), printed);
    EXPECT_NE(text.find("Products"), std::string::npos) << "the centre page's title\n" << text;
    EXPECT_NE(text.find("top"), std::string::npos) << "the anchored link's fragment\n" << text;
}

// The dark pixels in the middle of a window's picture (where a preview shows its page, away
// from the page's edges).
int InkInTheMiddle(const std::string& png)
{
    const wxImage image(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    int ink = 0;
    for (int y = image.GetHeight() / 10; y < image.GetHeight() * 9 / 10; ++y)
        for (int x = image.GetWidth() * 3 / 10; x < image.GetWidth() * 7 / 10; ++x)
            ink += image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100;
    return ink;
}

// With the Page View in front, File > Print prints it through the print dialog, and File >
// Print Preview shows as many pages. Direct printing asks through the dialog while no printer
// was chosen, and while the one chosen is the file printer (here, always). A preview left open
// while the view builds a new grid shows blank pages rather than the old grid's.
TEST_F(PageViewWindow, FilePrintPreviewAndDirectPrintTakeThePageViewInFront)
{
    if (const std::string why = desktoptest::PrintDialogDriver::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(openSite(testsupport::e2eSite::peerOptions()));
    ASSERT_NO_FATAL_FAILURE(showPage("/index.html"));
    // Wide columns: the levels print in more than one band of pages.
    tool(ID_PAGEVIEW_ZOOM_IN);
    tool(ID_PAGEVIEW_ZOOM_IN);

    // Every printing here writes the one file (the dialog remembers where it wrote last, and
    // would ask before it writes over a file).
    const std::string pdf = desktoptest::ArtifactFolder() + "/pageview-file-print.pdf";
    // The print dialog, driven to the file printer, while the action runs.
    const auto throughDialog = [&](const std::function<void()>& action, const std::string& picture) {
        fs::remove(pdf);
        desktoptest::PrintDialogDriver driver(pdf);
        dialogtest::ModalScript script({[&] { return driver.Step(picture); }});
        action();
        EXPECT_TRUE(script.finished()) << "the print dialog was not driven";
        return printedPages(pdf);
    };
    // Direct printing before any printer was chosen asks for one.
    const int pages = throughDialog([&] { tool(ID_PAGEVIEW_PRINT_DIRECT); }, "");
    EXPECT_GE(pages, 2);
    EXPECT_EQ(throughDialog([&] { menu(wxID_PRINT); }, "pageview-print-dialog.png"), pages);
    const std::string text = desktoptest::PdfText(pdf);
    EXPECT_NE(text.find("Home"), std::string::npos) << "the centre page's title\n" << text;
    EXPECT_NE(text.find("top"), std::string::npos) << "the anchored link's fragment\n" << text;

    // The file printer prints through its dialog alone: direct printing to it asks again.
    EXPECT_EQ(throughDialog([&] { tool(ID_PAGEVIEW_PRINT_DIRECT); }, ""), pages);
    EXPECT_NE(desktoptest::PdfText(pdf).find("Home"), std::string::npos);

    // The preview shows the pages the printer got.
    menu(wxID_PREVIEW);
    wxPreviewFrame* preview = nullptr;
    ASSERT_TRUE(session.Pump([&] { return (preview = desktoptest::ShownPreviewFrame()) != nullptr; }))
        << "no preview frame";
    settle();
    wxPrintPreviewBase* shownPages = preview->GetControlBar() ? preview->GetControlBar()->GetPrintPreview() : nullptr;
    ASSERT_NE(shownPages, nullptr);
    EXPECT_EQ(shownPages->GetMaxPage(), pages);
    // Each page shows its part of the view at the preview's scale.
    for (int page : {1, 2}) {
        EXPECT_TRUE(shownPages->SetCurrentPage(page));
        settle();
        const std::string picture = desktoptest::ArtifactFolder() + "/pageview-preview-" + std::to_string(page) + ".png";
        ASSERT_TRUE(desktoptest::SaveWindowShot(*preview, picture));
        EXPECT_GT(InkInTheMiddle(picture), 200) << "page " << page << " shows nothing: " << picture;
    }

    // A new grid while the preview is open: the old printout draws nothing.
    const int builds = view->GetBuildCount();
    frame->GetViewContainer()->ActivatePage(kViewList);
    settle();
    frame->UpdateAllViews(2);
    frame->GetViewContainer()->ActivatePage(kViewPage);
    ASSERT_TRUE(session.Pump([&] { return view->GetBuildCount() == builds + 1; }));
    EXPECT_TRUE(shownPages->SetCurrentPage(1));
    settle();
    preview->Close(true);
    EXPECT_TRUE(session.Pump([] { return desktoptest::ShownPreviewFrame() == nullptr; }));
}

// The page's menu runs the document's commands: Refresh State has the engine read the page
// again, and the view shows the link the page has gained since the scan.
// Refresh State from the centre page's menu: the page, given a new link on disk, is read
// again and its new link shown, on a web site and on a local one (whose pages the engine
// keys by their paths, not by the addresses the view has).
class PageViewRefreshState : public PageViewWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(PageViewRefreshState, FromThePagesMenuShowsItsNewLinks)
{
    const bool local = GetParam();
    testsupport::TempDir site;
    const auto page = [&](const std::string& name, const std::string& links) {
        std::ofstream(site.path() / name) << "<html><head><title>" << name << "</title></head><body>" << links
                                          << "</body></html>";
    };
    page("index.html", "<a href=\"a.html\">a</a>");
    page("a.html", "<a href=\"index.html\">home</a>");
    if (local) {
        ASSERT_NO_FATAL_FAILURE(openFolder(site.path()));
    } else {
        loopback::NginxPeer::Options options;
        options.root = site.path();
        ASSERT_NO_FATAL_FAILURE(openSite(options));
    }
    ASSERT_NO_FATAL_FAILURE(showPage("/index.html"));
    const auto outbound = [&] {
        const int level = model().CentreLevel() + 1;
        return level > 0 && level < static_cast<int>(model().Levels().size()) ? texts(level) : std::vector<std::string>{};
    };
    ExpectEndings(outbound(), {"/a.html"});
    page("b.html", "<a href=\"index.html\">home</a>");
    page("index.html", "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a>");

    // Each entry has a key of its own, so that its key chooses it.
    std::map<wxChar, int> keys;
    ASSERT_TRUE(centreMenu('r', {}, [&](wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            if (const int at = item->GetItemLabel().Find('&'); at != wxNOT_FOUND)
                ++keys[wxTolower(item->GetItemLabel()[static_cast<std::size_t>(at) + 1])];
    }));
    for (const auto& [key, entries] : keys)
        EXPECT_EQ(entries, 1) << "entries with the key " << wxString(key);
    ASSERT_TRUE(session.Pump(
        [&] {
            const std::vector<std::string> shown = outbound();
            return std::any_of(shown.begin(), shown.end(), [](const std::string& t) { return EndsWith(t, "/b.html"); });
        },
        90s))
        << "the new link is not shown: " << testing::PrintToString(outbound());
    ExpectEndings(outbound(), {"/a.html", "/b.html"});
    // The cells as drawn keep each page's name: a local site's addresses share a long start.
    ExpectEndings(shownTexts(model().CentreLevel() + 1), {"a.html", "b.html"});
    EXPECT_TRUE(session.Prompts().empty()) << testing::PrintToString(session.Prompts());
    if (local)
        shot("page-view-local-refresh-state.png");
}

INSTANTIATE_TEST_SUITE_P(WebAndLocalSites, PageViewRefreshState, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Local" : "Web"; });

TEST_F(PageViewWindow, APageWithTwoThousandInboundLinksShowsAndScrolls)
{
    testsupport::TempDir site;
    constexpr int kPages = 2000;
    {
        std::ofstream index(site.path() / "index.html");
        index << "<html><head><title>Index</title></head><body><a href=\"hub.html\">hub</a>\n";
        for (int i = 0; i < kPages; ++i) {
            index << "<a href=\"p" << i << ".html\">" << i << "</a>\n";
            std::ofstream(site.path() / ("p" + std::to_string(i) + ".html"))
                << "<html><head><title>P" << i << "</title></head><body><a href=\"hub.html\">hub</a></body></html>";
        }
        index << "</body></html>";
        std::ofstream(site.path() / "hub.html") << "<html><head><title>Hub</title></head><body>hub</body></html>";
    }
    loopback::NginxPeer::Options options;
    options.root = site.path();
    ASSERT_NO_FATAL_FAILURE(openSite(options));
    ASSERT_NO_FATAL_FAILURE(showPage("/hub.html"));
    ASSERT_EQ(model().CentreLevel(), 1);
    const PageViewLevel& inbound = model().Levels()[0];
    EXPECT_EQ(inbound.nodes.size(), static_cast<std::size_t>(kPages + 1));
    EXPECT_GE(grid()->GetNumberRows(), kPages + 3);
    EXPECT_EQ(model().CheckLayout(), "");
    // Scrolled to its last node and back, the grid still answers and shows the nodes.
    const int last = inbound.firstRow + static_cast<int>(inbound.nodes.size()) - 1;
    grid()->MakeCellVisible(last, inbound.column + 1);
    settle();
    EXPECT_TRUE(grid()->IsVisible(last, inbound.column + 1, false));
    EXPECT_FALSE(grid()->GetCellValue(last, inbound.column + 1).empty());
    shot("pageview-2000.png");
    grid()->MakeCellVisible(0, 0);
    settle();
    EXPECT_TRUE(grid()->IsVisible(0, 0, false));
}

}  // namespace
