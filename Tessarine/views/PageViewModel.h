#pragma once

// The Page View's behaviour without a window toolkit: one page in the centre with the pages
// that link to it in levels on its left and the nodes it links to in levels on its right.
// The model keeps the levels with the records the document gave (the filters work on them
// without asking again), lays the levels out as grid columns and rows, answers what each
// cell shows, and carries out selection, expansion, re-centring, the filters and the zoom.
// The grid window (CPageViewGrid) draws cells from it; rows are computed, not made per node.

#include "ViewRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the page view needs of the site document.
class IPageViewSource {
public:
    virtual ~IPageViewSource() = default;
    // The record of the node at the full URL; false when the site map has no such node.
    virtual bool NodeRecord(const std::string& fullUrl, tagPageViewInfo& record) = 0;
    // The key of the address made from a node's URL and full URL ("" when it is no address).
    virtual std::string KeyOf(const std::string& url, const std::string& fullUrl) = 0;
    // The records of list type 200 (the pages that link to the key) or 304 (what it links to).
    virtual std::vector<tagPageViewInfo> LinkedNodes(int listType, const std::string& key) = 0;
};

inline constexpr int kInboundList = 200;
inline constexpr int kOutboundList = 304;

// The kinds of the grid's columns; kNoColumnKind for a column without one (a bracket of a
// level with one node, columns past the last level).
enum PageViewColumnKind : int {
    kNoColumnKind = -1,
    kArrowColumn = 0,
    kExpanderColumn = 1,
    kBracketColumn = 2,
    kNodeColumn = 3,
    kCenterPageColumn = 4,
};

// The four view filters.
enum PageViewFilter : int { kFilterEachPageOnce = 0, kFilterOutsideNodes, kFilterType0, kFilterImages };

// One node as the page view shows it: a copy of its record and whether its further links
// are hidden (set when made).
struct PageViewNode {
    tagPageViewInfo info;
    bool collapsed = true;

    const std::string& url() const { return info.m_URI.m_URLOriginal; }
    const std::string& fullUrl() const { return info.m_URI.m_URLFullOriginal; }
    const std::string& fragment() const { return info.m_URI.m_Fragment; }
};

// One level (column group): the centre, or the nodes linked to or from a node of the level
// next to it nearer the centre.
struct PageViewLevel {
    bool linked = true;             // false for the centre level
    int column = -1;                // expander column (the centre's column); -1 while not drawn
    int firstRow = 0;               // row of the first shown node
    int expanded = -1;              // index of the node whose links form the next level out
    std::vector<tagPageViewInfo> records;
    std::vector<PageViewNode> nodes;  // the shown nodes
};

struct PageViewColumn {
    int kind = kNoColumnKind;
    int level = -1;  // index into the levels; -1 past the last level
    int width = 0;
};

// What one cell shows.
struct PageViewCell {
    int kind = kNoColumnKind;
    int level = -1;
    int node = -1;            // index into the level's nodes (node and expander cells)
    bool arrow = false;       // the arrow column's cell in the centre row
    bool bracketTop = false;  // bracket edges of a node row
    bool bracketBottom = false;
    bool bracketSide = false;
    bool centreFirst = false;  // the first of the centre page's joined cells
    bool centreInside = false;  // one of the joined cells after the first
};

// What a click asks the window to do.
struct PageViewSelection {
    std::string fullUrl;  // the address that becomes the document's selected page
};

// The context menu's commands and the rules that prepare it.
enum PageViewCommand : int {
    kCmdEnterDefects = 40143,
    kCmdRefreshView = 40153,
    kCmdCopyUrl = 40154,
    kCmdEditFile = 40158,
    kCmdOpenWithNotepad = 40159,
    kCmdOpenWithWordPad = 40160,
    kCmdOpenWith = 40161,
    kCmdViewSource = 40164,
    kCmdViewBrowser = 40165,
    kCmdViewActiveContent = 40166,
    kCmdRefreshState = 49171,
    kCmdMarkForDeployment = 49180,
    kCmdUnmarkForDeployment = 49181,
    kCmdDeploy = 49185,
};

// The menu's commands in their order (0 for a separator); the entry two places below
// kCmdViewActiveContent is the edit entry.
const std::vector<int>& PageViewMenuLayout();

struct PageViewMenuInput {
    bool centre = false;       // the menu belongs to the centre page
    int status = 1;            // the node's link state
    bool activeContent = false;
    bool canEdit = false;      // the document's answers about the selected page
    bool isImage = false;
    bool isText = false;
    int siteKind = 1;
    bool marked = false;       // the page is marked for deployment
    bool anyMarked = false;
    bool defectTool = false;
    bool hasSiteMap = false;
};

struct PageViewMenuEntry {
    bool present = true;
    bool enabled = true;
    bool checked = false;
};

struct PageViewMenu {
    std::vector<std::pair<int, PageViewMenuEntry>> entries;  // in the layout's order, separators left out
    bool refreshStateIsVerify = false;  // 49171 reads as the "verify" text (an unverified node)
    const PageViewMenuEntry* find(int command) const;
};

PageViewMenu PageViewMenuRules(const PageViewMenuInput& input);

// The picture of a node in the file image list.
int GetNodeImage(const PageViewNode& node);

// The text of a node cell: its fragment, or its full URL; when wider than room (measured by
// width), the part before the first "/" after the first character becomes "..." (once).
// Site text is bounded to kMaxCellText bytes, cut at a character's start.
inline constexpr std::size_t kMaxCellText = 1024;
std::string NodeCellText(const PageViewNode& node, int room, const std::function<int(const std::string&)>& width);

// The centre page's label: the title, a line break and " (" the address ")", or the address
// alone; while fits says no, three characters go from its end and "..." is appended; an
// empty label ends the cutting ("" then). Characters are cut whole (UTF-8).
std::string FitFatPageLabel(const std::string& title, const std::string& address,
                            const std::function<bool(const std::string&)>& fits);

// The tracking window's text: the title, a line break and the full URL, each bounded.
inline constexpr std::size_t kMaxTrackingPart = 512;
std::string TrackingText(const PageViewNode& node);

// Cuts a UTF-8 text to at most limit bytes, at a character's start.
std::string BoundedText(const std::string& text, std::size_t limit);

class CPageViewModel {
public:
    // The centre picture's size (drawn by the window at this size).
    static constexpr int kFatPageWidth = 150;
    static constexpr int kFatPageHeight = 112;
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 2.0;

    explicit CPageViewModel(IPageViewSource& source) : m_source(source) {}

    // Builds the three first levels for the page (its URL, full URL and fragment; the key of
    // the linked-node requests carries "#" and the fragment); false (and no level) when the
    // document does not know the page.
    bool InitialDraw(const std::string& fullUrl, const std::string& fragment);
    bool InitialDraw(const std::string& url, const std::string& fullUrl, const std::string& fragment);
    // Lays out every level for the window's client height.
    void DrawAllLevels(int clientHeight);
    void Clear();

    // Interaction on a data cell; each lays out again where the columns change.
    // Left click: the address to select (node or centre cell, no "#" in the full URL).
    std::optional<PageViewSelection> SelectAt(int row, int column);
    // Right click: the address of the node (with "#" and its fragment).
    std::optional<PageViewSelection> ContextAt(int row, int column) const;
    // Expander click: true when levels or pictures changed.
    bool ClickExpander(int row, int column);
    // Double click on a node cell whose URL holds no "#": that page becomes the centre.
    bool Recentre(int row, int column);

    void ToggleViewFilter(PageViewFilter filter);
    bool Filter(PageViewFilter filter) const { return m_filters[filter]; }
    // One zoom step in or out (0.5, 0.75, 1, 1.5, 2 with fonts 0-4).
    void ZoomStep(bool in);
    // The zoom that makes the columns fill the width, held within kMinZoom and kMaxZoom;
    // false (nothing changed) without columns, without a zoomable column or without width.
    bool FitToWidth(int clientWidth);

    // The first violation of the layout's invariants ("" when none).
    std::string CheckLayout() const;

    // The layout.
    const std::vector<PageViewLevel>& Levels() const { return m_levels; }
    int CentreLevel() const { return m_centre; }
    const std::vector<PageViewColumn>& Columns() const { return m_columns; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    int RowCount() const { return m_rows; }
    int CenterRow() const { return m_centerRow; }
    int CenterColumn() const { return m_centerColumn; }
    // Half the centre page's height in rows (its joined cells are centre row -h to +h).
    int CentreHalfRows() const;
    int RowHeight() const { return m_rowHeight; }
    int FontIndex() const { return m_fontIndex; }
    double Zoom() const { return m_zoom; }
    // The columns' total width.
    int TotalWidth() const;
    PageViewCell CellAt(int row, int column) const;
    // The node a cell shows (node, expander or centre cell); null for none.
    const PageViewNode* NodeAt(int row, int column) const;
    // The bold cell (forgotten whenever the columns change).
    std::optional<std::pair<int, int>> SelectedCell() const { return m_selected; }
    // Counts the layouts (a window redraws its columns when it changes).
    unsigned LayoutGeneration() const { return m_generation; }

private:
    void BuildShownNodes(PageViewLevel& level) const;
    bool ExpandLevel(bool right, int level);
    void RemoveLevelsBeyond(int level, bool right);
    void Layout();
    int MaxShown() const;

    IPageViewSource& m_source;
    std::vector<PageViewLevel> m_levels;
    int m_centre = -1;
    std::vector<PageViewColumn> m_columns;
    int m_rows = 0;
    int m_centerRow = 0;
    int m_centerColumn = 0;
    int m_clientHeight = 0;
    int m_rowHeight = 20;
    int m_fontIndex = 2;
    double m_zoom = 1.0;
    bool m_filters[4] = {true, false, false, false};
    std::optional<std::pair<int, int>> m_selected;  // row, column
    unsigned m_generation = 0;
};
