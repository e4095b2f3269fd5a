// The page view's model without a display: levels to shown nodes, columns, rows and centre
// row; expanding, collapsing and re-centring; the filters and the zoom; cell texts, the
// centre label, node pictures and the context menu's rules.

#include "PageViewModel.h"

#include "NodeTypeTables.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A site graph by key: what links to a page and what it links to.
class GraphSource : public IPageViewSource {
public:
    // For an unknown URL the record stays untouched and false goes back, which makes InitialDraw
    // fail.
    bool NodeRecord(const std::string& fullUrl, tagPageViewInfo& record) override
    {
        const auto it = nodes.find(fullUrl);
        if (it == nodes.end())
            return false;
        record = it->second;
        return true;
    }
    std::string KeyOf(const std::string& url, const std::string&) override { return "key:" + url; }
    std::vector<tagPageViewInfo> LinkedNodes(int listType, const std::string& key) override
    {
        // Logged before the lookup, so a request for a key without links counts too. The filter
        // test compares the log's length and the expansion test reads its last entry.
        requests.push_back(std::to_string(listType) + " " + key);
        const auto& lists = listType == kInboundList ? inbound : outbound;
        const auto it = lists.find(key);
        return it == lists.end() ? std::vector<tagPageViewInfo>{} : it->second;
    }

    std::map<std::string, tagPageViewInfo> nodes;
    std::map<std::string, std::vector<tagPageViewInfo>> inbound, outbound;
    std::vector<std::string> requests;
};

tagPageViewInfo Page(const std::string& url, int kind = 1, const std::string& fragment = {}, int location = 0)
{
    tagPageViewInfo r;
    r.m_URI.m_URLOriginal = url;
    r.m_URI.m_URLFullOriginal = "http://site.test" + url;
    r.m_URI.m_Fragment = fragment;
    r.m_kind = kind;
    r.m_status = 1;
    r.m_Location = location;
    r.m_bHasInBoundLinks = r.m_bHasOutBoundLinks = 1;
    return r;
}

std::vector<tagPageViewInfo> Pages(const std::string& prefix, int count)
{
    std::vector<tagPageViewInfo> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(Page(prefix + std::to_string(i) + ".html"));
    return pages;
}

std::vector<int> Kinds(const CPageViewModel& model)
{
    std::vector<int> kinds;
    for (const PageViewColumn& c : model.Columns())
        kinds.push_back(c.kind);
    return kinds;
}

std::vector<std::string> Shown(const PageViewLevel& level)
{
    std::vector<std::string> urls;
    for (const PageViewNode& n : level.nodes)
        urls.push_back(n.url() + (n.fragment().empty() ? "" : "#" + n.fragment()));
    return urls;
}

struct Fixture {
    // Declared before the model, which is built with a reference to it and must be destroyed
    // first.
    GraphSource source;
    CPageViewModel model{source};
    // The centre /c.html with the given inbound and outbound records, laid out for a window
    // of the height.
    Fixture(std::vector<tagPageViewInfo> in, std::vector<tagPageViewInfo> out, int height = 400)
    {
        source.nodes["http://site.test/c.html"] = Page("/c.html");
        source.inbound["key:http://site.test/c.html"] = std::move(in);
        source.outbound["key:http://site.test/c.html"] = std::move(out);
        EXPECT_TRUE(model.InitialDraw("http://site.test/c.html", {}));
        model.DrawAllLevels(height);
    }
    // The row of a shown node of a level (by URL).
    int rowOf(int level, const std::string& url) const
    {
        // A level shows one node per row without gaps, so the row is the first row plus the node's
        // index. A missing node fails the test and gives -1.
        const PageViewLevel& l = model.Levels()[static_cast<std::size_t>(level)];
        for (std::size_t n = 0; n < l.nodes.size(); ++n)
            if (l.nodes[n].url() == url)
                return l.firstRow + static_cast<int>(n);
        ADD_FAILURE() << url << " is not shown in level " << level;
        return -1;
    }
};

constexpr int E = kExpanderColumn, N = kNodeColumn, B = kBracketColumn, A = kArrowColumn, C = kCenterPageColumn,
              X = kNoColumnKind;

// A linked level takes four columns. On the left they run expander, node, bracket, arrow, on the
// right arrow, bracket, expander, node, with the single centre column between. A side with one
// node has no column kind in the bracket's place, as in {E, N, X, A, C}.
TEST(PageViewModel, LevelsBecomeShownNodesColumnsAndRows)
{
    tagPageViewInfo outside = Page("/ext.html", 1, {}, 1);
    tagPageViewInfo image = Page("/img/a.gif", 3);
    tagPageViewInfo type0 = Page("/odd", 0);
    // An empty shown list means not compared, which lets the case with 40 nodes leave its list
    // out. At row height 20 a window of 400 gives 20 rows with the centre in row 10. Forty nodes
    // need more and get 42 rows with the centre in 21, one row free at either end. A window of 40
    // would hold two rows, but the centre page forces 7.
    struct Case {
        const char* name;
        std::vector<tagPageViewInfo> in, out;
        int height;
        std::vector<std::string> shownIn, shownOut;
        std::vector<int> kinds;
        int rows, centerRow;
    } cases[] = {
        {"alone", {}, {}, 400, {}, {}, {C}, 20, 10},
        {"one each side", {Page("/a.html")}, {Page("/b.html")}, 400, {"/a.html"}, {"/b.html"},
         {E, N, X, A, C, A, X, E, N}, 20, 10},
        {"many, repeats once, fragments always", Pages("/in", 3),
         {Page("/b.html"), Page("/b.html"), Page("/b.html", 1, "x"), Page("/b.html", 1, "y"), outside, image, type0},
         400, {"/in0.html", "/in1.html", "/in2.html"},
         {"/b.html", "/b.html#x", "/b.html#y", "/ext.html", "/img/a.gif", "/odd"},
         {E, N, B, A, C, A, B, E, N}, 20, 10},
        {"taller than the window", Pages("/in", 40), {}, 400, {}, {}, {E, N, B, A, C}, 42, 21},
        {"a window lower than the centre page", {Page("/a.html")}, {}, 40, {"/a.html"}, {}, {E, N, X, A, C}, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.in, c.out, c.height);
        const CPageViewModel& m = f.model;
        EXPECT_EQ(Kinds(m), c.kinds);
        EXPECT_EQ(m.RowCount(), c.rows);
        EXPECT_EQ(m.CenterRow(), c.centerRow);
        EXPECT_EQ(m.CheckLayout(), "");
        const int centre = m.CentreLevel();
        if (!c.shownIn.empty()) {
            EXPECT_EQ(Shown(m.Levels()[0]), c.shownIn);
        }
        if (!c.shownOut.empty()) {
            EXPECT_EQ(Shown(m.Levels()[static_cast<std::size_t>(centre) + 1]), c.shownOut);
        }
        // The centre page's joined cells lie inside the grid, the first one names the page.
        const int h = m.CentreHalfRows();
        EXPECT_GE(m.CenterRow() - h, 0);
        EXPECT_LT(m.CenterRow() + h, m.RowCount());
        EXPECT_TRUE(m.CellAt(m.CenterRow() - h, m.CenterColumn()).centreFirst);
        EXPECT_EQ(m.NodeAt(m.CenterRow() + h, m.CenterColumn())->url(), "/c.html");
        // Four columns per level on the left: one level puts the centre in column 4, none in
        // column 0.
        EXPECT_EQ(m.CenterColumn(), 4 * centre);
        // Every shown node sits in its row of its level's node column, centred on the centre row.
        for (const PageViewLevel& level : m.Levels()) {
            if (!level.linked)
                continue;
            const int n = static_cast<int>(level.nodes.size());
            // The half is rounded down: six nodes around row 10 start at row 7 and end at row 12,
            // so row 13 must be empty.
            EXPECT_EQ(level.firstRow, m.CenterRow() - n / 2);
            EXPECT_EQ(m.NodeAt(level.firstRow + n - 1, level.column + 1), &level.nodes.back());
            EXPECT_EQ(m.NodeAt(level.firstRow + n, level.column + 1), nullptr);
        }
    }
}

TEST(PageViewModel, TheFiltersWorkOnTheKeptRecords)
{
    tagPageViewInfo outside = Page("/ext.html", 1, {}, 1);
    Fixture f({}, {Page("/b.html"), Page("/b.html"), outside, Page("/img/a.gif", 30), Page("/odd", 0)});
    // Taken after the first draw, so that the comparison at the end covers the toggles alone.
    const std::size_t asked = f.source.requests.size();
    struct Step {
        PageViewFilter filter;
        std::vector<std::string> shown;
    } steps[] = {
        {kFilterEachPageOnce, {"/b.html", "/b.html", "/ext.html", "/img/a.gif", "/odd"}},
        {kFilterOutsideNodes, {"/b.html", "/b.html", "/img/a.gif", "/odd"}},
        {kFilterImages, {"/b.html", "/b.html", "/odd"}},
        {kFilterType0, {"/b.html", "/b.html"}},
        {kFilterEachPageOnce, {"/b.html"}},
    };
    // The steps build on one another, as a toggle flips one filter of the same model. Showing a
    // page once is on at the start, so the first step brings the second /b.html back and the last
    // one, toggling it again, removes it while the three other filters still hide their nodes.
    for (const Step& s : steps) {
        f.model.ToggleViewFilter(s.filter);
        EXPECT_EQ(Shown(f.model.Levels()[1]), s.shown);
        EXPECT_EQ(f.model.CheckLayout(), "");
    }
    EXPECT_EQ(f.source.requests.size(), asked) << "filters never ask the document again";
    // A level filtered to nothing takes no columns; the arrow of the centre's other side stays.
    Fixture images({}, {Page("/img/a.gif", 3), Page("/img/b.gif", 4)});
    images.model.ToggleViewFilter(kFilterImages);
    // The emptied level stays in the list, so index 1 is still valid; its columns go.
    EXPECT_TRUE(images.model.Levels()[1].nodes.empty());
    EXPECT_EQ(Kinds(images.model), (std::vector<int>{C}));
    EXPECT_EQ(images.model.CheckLayout(), "");
}

TEST(PageViewModel, ExpandingWalksOneNodePerLevelAndCollapsingRemovesTheLevelsBeyond)
{
    Fixture f(Pages("/in", 2), {Page("/b.html"), Page("/d.html"), Page("/img/x.gif", 3)});
    GraphSource& s = f.source;
    s.outbound["key:/b.html"] = {Page("/b1.html"), Page("/b2.html")};
    s.outbound["key:/b1.html"] = {Page("/b11.html")};
    s.outbound["key:/d.html"] = {Page("/d1.html")};
    s.inbound["key:/in0.html"] = {Page("/far.html")};
    CPageViewModel& m = f.model;
    // Level and column are looked up at the click, because expanding on the left shifts the
    // indices and columns of the levels after it.
    const auto expand = [&](int level, const std::string& url) {
        const PageViewLevel& l = m.Levels()[static_cast<std::size_t>(level)];
        return m.ClickExpander(f.rowOf(level, url), l.column);
    };

    // An image has no links to walk; the expander of another column kind does nothing.
    EXPECT_FALSE(expand(2, "/img/x.gif"));
    EXPECT_FALSE(m.ClickExpander(f.rowOf(2, "/b.html"), m.Levels()[2].column + 1));
    ASSERT_TRUE(expand(2, "/b.html"));
    ASSERT_EQ(m.Levels().size(), 4u);
    EXPECT_EQ(Shown(m.Levels()[3]), (std::vector<std::string>{"/b1.html", "/b2.html"}));
    ASSERT_TRUE(expand(3, "/b1.html"));
    // Index 0 holds the inbound pages, 1 the centre, 2 its outbound pages, then come the links of
    // /b.html and of /b1.html.
    ASSERT_EQ(m.Levels().size(), 5u);
    EXPECT_EQ(m.CheckLayout(), "");
    // A second node of the same level: the first collapses, the levels beyond it go.
    ASSERT_TRUE(expand(2, "/d.html"));
    ASSERT_EQ(m.Levels().size(), 4u);
    EXPECT_EQ(Shown(m.Levels()[3]), (std::vector<std::string>{"/d1.html"}));
    EXPECT_TRUE(m.Levels()[2].nodes[0].collapsed);
    EXPECT_FALSE(m.Levels()[2].nodes[1].collapsed);
    EXPECT_EQ(m.Levels()[2].expanded, 1);
    // Collapsing removes them again.
    ASSERT_TRUE(expand(2, "/d.html"));
    EXPECT_EQ(m.Levels().size(), 3u);
    EXPECT_EQ(m.CheckLayout(), "");

    // Left side: a new first level, the centre four columns further right; collapsing leaves
    // the clicked level first, at column 0.
    ASSERT_TRUE(expand(0, "/in0.html"));
    ASSERT_EQ(m.Levels().size(), 4u);
    EXPECT_EQ(m.CentreLevel(), 2);
    EXPECT_EQ(m.CenterColumn(), 8);
    // List type 200 is what the model asks with on the left; the source answers it from the
    // inbound links.
    EXPECT_EQ(s.requests.back(), "200 key:/in0.html");
    // The clicked level moved from index 0 to 1 when the new one was put before it.
    ASSERT_TRUE(expand(1, "/in0.html"));
    EXPECT_EQ(m.CentreLevel(), 1);
    EXPECT_EQ(m.Levels()[0].column, 0);
    EXPECT_EQ(m.CenterColumn(), 4);
    EXPECT_EQ(m.CheckLayout(), "");
    // A node whose links the document does not give stays collapsed and adds no level.
    expand(0, "/in1.html");
    EXPECT_EQ(m.Levels().size(), 3u);
    EXPECT_TRUE(m.Levels()[0].nodes[1].collapsed);
    EXPECT_EQ(m.Levels()[0].expanded, -1);
}

TEST(PageViewModel, AFilterThatHidesTheExpandedNodeTakesItsLevelsAlong)
{
    Fixture f({}, {Page("/b.html"), Page("/ext.html", 1, {}, 1)});
    f.source.outbound["key:/ext.html"] = {Page("/x.html")};
    ASSERT_TRUE(f.model.ClickExpander(f.rowOf(1, "/ext.html"), f.model.Levels()[1].column));
    ASSERT_EQ(f.model.Levels().size(), 3u);
    // /x.html is no outside page and would pass the filter; its level goes because the node it
    // hangs on is hidden.
    f.model.ToggleViewFilter(kFilterOutsideNodes);
    EXPECT_EQ(f.model.Levels().size(), 2u);
    EXPECT_EQ(f.model.Levels()[1].expanded, -1);
    EXPECT_EQ(f.model.CheckLayout(), "");
}

TEST(PageViewModel, SelectionReCentringAndTheBoldCell)
{
    Fixture f({Page("/a.html")}, {Page("/b.html"), Page("/b.html", 1, "sec")});
    f.source.nodes["http://site.test/b.html"] = Page("/b.html");
    // The links of the new centre are looked up under its short URL, unlike those of the first
    // centre in the fixture.
    f.source.inbound["key:/b.html"] = {Page("/c.html")};
    CPageViewModel& m = f.model;
    const int node = m.Levels()[2].column + 1;
    // The plain and the anchored link to /b.html fill two rows, 9 and 10 around centre row 10, so
    // rowB + 1 is the anchored one.
    const int rowB = m.Levels()[2].firstRow;
    // A node cell selects its page and is remembered as the bold cell.
    const auto selected = m.SelectAt(rowB, node);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->fullUrl, "http://site.test/b.html");
    EXPECT_EQ(m.SelectedCell(), std::make_pair(rowB, node));
    // Arrows, brackets, expanders and rows without node select nothing.
    EXPECT_FALSE(m.SelectAt(m.CenterRow(), node - 3));
    // One column before the node is its expander; the arrow tried above lies three columns before
    // it.
    EXPECT_FALSE(m.SelectAt(rowB, node - 1));
    EXPECT_FALSE(m.SelectAt(0, node));
    // The right click names the anchored link with its fragment.
    EXPECT_EQ(m.ContextAt(rowB + 1, node)->fullUrl, "http://site.test/b.html#sec");
    // Any new layout forgets the bold cell (it may show another node or none).
    m.ZoomStep(true);
    EXPECT_FALSE(m.SelectedCell());
    // The centre page selects as its first joined cell.
    ASSERT_TRUE(m.SelectAt(m.CenterRow(), m.CenterColumn()));
    // The click was in the middle row, yet the cell remembered is the top one, CentreHalfRows
    // further up.
    EXPECT_EQ(m.SelectedCell(), std::make_pair(m.CenterRow() - m.CentreHalfRows(), m.CenterColumn()));
    // Double click re-centres on the node's page, and not on the centre itself.
    EXPECT_FALSE(m.Recentre(m.CenterRow(), m.CenterColumn()));
    // The row is read again, since rowB dates from before the zoom step's new layout.
    ASSERT_TRUE(m.Recentre(m.Levels()[2].firstRow, node));
    EXPECT_EQ(m.Levels()[m.CentreLevel()].nodes[0].url(), "/b.html");
    EXPECT_EQ(Shown(m.Levels()[0]), (std::vector<std::string>{"/c.html"}));
    // /b.html has no outbound entry, and a side without links adds no level.
    EXPECT_EQ(m.Levels().size(), 2u);
    EXPECT_FALSE(m.SelectedCell());
}

TEST(PageViewModel, AnchoredNodesAreNeitherSelectedNorMadeTheCentre)
{
    // The anchor is part of both URLs here and the fragment field stays empty, unlike the anchored
    // links of the other tests.
    tagPageViewInfo anchored = Page("/p.html#top");
    anchored.m_URI.m_URLFullOriginal = "http://site.test/p.html#top";
    Fixture f({}, {anchored});
    const int node = f.model.Levels()[1].column + 1;
    const int row = f.model.Levels()[1].firstRow;
    EXPECT_FALSE(f.model.SelectAt(row, node));
    EXPECT_FALSE(f.model.Recentre(row, node));
    // A page the document does not know builds nothing.
    EXPECT_FALSE(f.model.InitialDraw("http://site.test/unknown.html", {}));
    // The failed draw also clears the graph that the fixture had built.
    EXPECT_TRUE(f.model.Levels().empty());
    EXPECT_EQ(f.model.ColumnCount(), 0);
}

TEST(PageViewModel, ZoomStepsStopAtTheEndsAndFitToWidthStaysWithinThem)
{
    Fixture f({Page("/a.html")}, {Page("/b.html"), Page("/d.html")});
    CPageViewModel& m = f.model;
    // At zoom 1.0 a row is 20 high and a node column 160 wide, and both scale with the zoom. The
    // font index counts the steps 0.5, 0.75, 1.0, 1.5 and 2.0 from 0 to 4. The repeated entries
    // are steps tried at either end, where the values stay.
    struct Step {
        bool in;
        double zoom;
        int font, rowHeight, nodeWidth;
    } steps[] = {{true, 1.5, 3, 30, 240},  {true, 2.0, 4, 40, 320},   {true, 2.0, 4, 40, 320},
                 {false, 1.5, 3, 30, 240}, {false, 1.0, 2, 20, 160},  {false, 0.75, 1, 15, 120},
                 {false, 0.5, 0, 10, 80},  {false, 0.5, 0, 10, 80},   {true, 0.75, 1, 15, 120}};
    for (const Step& s : steps) {
        m.ZoomStep(s.in);
        EXPECT_DOUBLE_EQ(m.Zoom(), s.zoom);
        EXPECT_EQ(m.FontIndex(), s.font);
        EXPECT_EQ(m.RowHeight(), s.rowHeight);
        EXPECT_EQ(m.Columns()[1].width, s.nodeWidth);
        // The centre page's joined cells stay inside the grid at every row height.
        EXPECT_GE(m.CenterRow() - m.CentreHalfRows(), 0);
        EXPECT_LT(m.CenterRow() + m.CentreHalfRows(), m.RowCount());
    }
    // Fit: the columns fill the width exactly when that needs a zoom within the bounds.
    const int fixed = 30 + 10 + CPageViewModel::kFatPageWidth + 30 + 10;
    ASSERT_TRUE(m.FitToWidth(fixed + 2 * 180));
    EXPECT_DOUBLE_EQ(m.Zoom(), 1.0);
    EXPECT_EQ(m.TotalWidth(), fixed + 360);
    ASSERT_TRUE(m.FitToWidth(fixed + 2 * 270));
    EXPECT_DOUBLE_EQ(m.Zoom(), 1.5);
    EXPECT_EQ(m.FontIndex(), 1) << "font and row height stay";
    // Too narrow or too wide: held at the bounds.
    ASSERT_TRUE(m.FitToWidth(50));
    EXPECT_DOUBLE_EQ(m.Zoom(), CPageViewModel::kMinZoom);
    ASSERT_TRUE(m.FitToWidth(100000));
    EXPECT_DOUBLE_EQ(m.Zoom(), CPageViewModel::kMaxZoom);
    // No width: nothing changes.
    const unsigned generation = m.LayoutGeneration();
    EXPECT_FALSE(m.FitToWidth(0));
    EXPECT_FALSE(m.FitToWidth(-5));
    EXPECT_EQ(m.LayoutGeneration(), generation);
    EXPECT_DOUBLE_EQ(m.Zoom(), CPageViewModel::kMaxZoom);

    // An empty view and a centre page alone have nothing to fit.
    GraphSource none;
    CPageViewModel empty(none);
    EXPECT_FALSE(empty.FitToWidth(800));
    EXPECT_DOUBLE_EQ(empty.Zoom(), 1.0);
    Fixture alone({}, {});
    EXPECT_FALSE(alone.model.FitToWidth(800));
    EXPECT_DOUBLE_EQ(alone.model.Zoom(), 1.0);
}

TEST(PageViewModel, CellTextsAndTheCentreLabel)
{
    const auto byLength = [](const std::string& t) { return static_cast<int>(t.size()) * 7; };
    PageViewNode node{Page("/products/widget.html")};
    // The URL has 37 bytes and at 7 a byte measures 259, which fits 1000 but not 100. The cut
    // drops what stands before the first slash and is done once: the 35 bytes left measure 245 and
    // are kept. A fragment is shown in place of the URL and is not cut, though "team" measures 28
    // against a room of 10.
    struct Case {
        PageViewNode node;
        int room;
        std::string text;
    } cases[] = {
        {node, 1000, "http://site.test/products/widget.html"},
        {node, 100, "...//site.test/products/widget.html"},
        {PageViewNode{Page("/a.html", 1, "team")}, 10, "team"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeCellText(c.node, c.room, byLength), c.text);
    PageViewNode noSlash{Page("x")};
    // Without a slash there is no place to cut, so the text stays whole.
    noSlash.info.m_URI.m_URLFullOriginal = "mailto:someone";
    EXPECT_EQ(NodeCellText(noSlash, 1, byLength), "mailto:someone");
    PageViewNode huge{Page("/p")};
    // The 5017 bytes measure 35119 and fit the room, so what shortens the text is the byte limit
    // kMaxCellText.
    huge.info.m_URI.m_URLFullOriginal = "http://site.test/" + std::string(5000, 'a');
    EXPECT_LE(NodeCellText(huge, 100000, byLength).size(), kMaxCellText);

    // The label: fits as it is, or is cut by whole characters and ends with "...".
    const auto within = [](std::size_t bytes) { return [bytes](const std::string& t) { return t.size() <= bytes; }; };
    EXPECT_EQ(FitFatPageLabel("Home", "http://s/", within(100)), "Home\n (http://s/)");
    EXPECT_EQ(FitFatPageLabel("", "http://s/", within(100)), "http://s/");
    // The title's characters take two bytes apiece, so the whole label has 17. The result has two
    // of them and the dots, 7 bytes; a cut inside a pair would leave broken UTF-8.
    const std::string cut = FitFatPageLabel("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "u", within(9));
    EXPECT_EQ(cut, "\xC3\xA9\xC3\xA9...");
    // When even "..." does not fit, the label ends empty instead of looping.
    EXPECT_EQ(FitFatPageLabel("Title", "u", within(2)), "");
    const std::string long_ = FitFatPageLabel(std::string(100000, 'x'), "u", within(40));
    // The label may end up to two bytes short of the limit of 40, so callers cannot count on the
    // longest cut that fits.
    EXPECT_GE(long_.size(), 38u);
    EXPECT_LE(long_.size(), 40u);
    // The tracking window's parts are bounded too.
    PageViewNode titled{Page("/t.html")};
    titled.info.m_Title = std::string(3000, 't');
    EXPECT_EQ(TrackingText(titled), std::string(kMaxTrackingPart, 't') + "\nhttp://site.test/t.html");
    // The euro sign takes the second to fourth byte, so a limit of 3 falls inside it and the whole
    // sign is dropped.
    EXPECT_EQ(BoundedText("a\xE2\x82\xAC", 3), "a");
}

TEST(PageViewModel, NodePicturesByPlaceStateAndFragment)
{
    const auto picture = [](int location, int status, const std::string& fragment, int robots, int kind) {
        tagPageViewInfo r = Page("/p.html", kind, fragment, location);
        r.m_status = status;
        r.m_isrobotstxtexcluded = robots;
        return GetNodeImage(PageViewNode{r});
    };
    // For location 1 the picture follows from location and status; the fragment in the next check
    // makes no difference.
    EXPECT_EQ(picture(1, 1, "", 0, 1), GetLinkStateImage(1, 1));
    EXPECT_EQ(picture(1, 0, "f", 0, 1), GetLinkStateImage(1, 0));
    EXPECT_EQ(picture(0, 2, "f", 1, 1), 51);
    EXPECT_EQ(picture(0, 2, "", 1, 1), 34);
    EXPECT_EQ(picture(0, 2, "", 0, 1), 22);
    EXPECT_EQ(picture(0, 0, "f", 0, 1), 50);
    EXPECT_EQ(picture(0, 0, "", 0, 1), 1);
    EXPECT_EQ(picture(0, 1, "f", 0, 1), 49);
    EXPECT_EQ(picture(0, 1, "", 0, 3), GetNodeTypeImage(3));
}

TEST(PageViewModel, TheContextMenuFollowsTheSiteKindAndTheNodesState)
{
    // Commands a row does not name are expected present, enabled and unchecked. Web sites (kind 1)
    // lose the three deployment commands. On a local site the mark commands show the node's state:
    // the one that would change nothing is checked and disabled, while a broken link gets both
    // disabled and neither checked. Deploying follows anyMarked, so it stays enabled for the
    // broken link although that node is unmarked.
    struct Row {
        const char* name;
        PageViewMenuInput in;
        std::vector<int> removed, disabled, checked;
        bool verify;
    } rows[] = {
        {"web site page",
         {.centre = false, .status = 1, .activeContent = true, .canEdit = true, .isText = true, .siteKind = 1},
         {kCmdMarkForDeployment, kCmdUnmarkForDeployment, kCmdDeploy},
         {kCmdEnterDefects},
         {},
         false},
        {"centre, no edit, unverified",
         {.centre = true, .status = 2, .siteKind = 1, .defectTool = true, .hasSiteMap = true},
         {kCmdRefreshView, kCmdMarkForDeployment, kCmdUnmarkForDeployment, kCmdDeploy},
         {kCmdEditFile, kCmdViewActiveContent, kCmdViewSource},
         {},
         true},
        {"local image, nothing marked",
         {.status = 1, .canEdit = true, .isImage = true, .siteKind = 2},
         {},
         {kCmdOpenWithNotepad, kCmdOpenWithWordPad, kCmdViewActiveContent, kCmdViewSource, kCmdEnterDefects,
          kCmdDeploy, kCmdUnmarkForDeployment},
         {kCmdUnmarkForDeployment},
         false},
        {"local marked page",
         {.status = 1, .canEdit = true, .isText = true, .siteKind = 2, .marked = true, .anyMarked = true},
         {},
         {kCmdViewActiveContent, kCmdEnterDefects, kCmdMarkForDeployment},
         {kCmdMarkForDeployment},
         false},
        {"local broken link",
         {.status = 0, .canEdit = true, .isText = true, .siteKind = 2, .anyMarked = true},
         {},
         {kCmdViewActiveContent, kCmdEnterDefects, kCmdMarkForDeployment, kCmdUnmarkForDeployment},
         {},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PageViewMenu menu = PageViewMenuRules(row.in);
        EXPECT_EQ(menu.refreshStateIsVerify, row.verify);
        // Goes through the menu's own layout, so a command added there is tested against the rows
        // without further work; 0 is an entry without a command.
        for (int id : PageViewMenuLayout()) {
            if (id == 0)
                continue;
            const PageViewMenuEntry* e = menu.find(id);
            ASSERT_NE(e, nullptr) << id;
            const auto in = [id](const std::vector<int>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
            EXPECT_EQ(e->present, !in(row.removed)) << id;
            // A removed command has no state to compare, so the rows need not list it as disabled.
            if (e->present) {
                EXPECT_EQ(e->enabled, !in(row.disabled)) << id;
                EXPECT_EQ(e->checked, in(row.checked)) << id;
            }
        }
    }
}

}  // namespace
