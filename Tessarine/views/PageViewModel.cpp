/*
 * Holds the centre page and its link levels in m_levels, from the outermost inbound level to the
 * outermost outbound one, and maps them to grid columns and rows. InitialDraw fills the levels
 * from the source; expansion, filters and zoom change levels or sizes and end in Layout, which
 * rebuilds m_columns. CellAt answers from that result, and the click methods go through it.
 * m_centre is an index into m_levels, so it must move whenever levels on its left come or go. Free
 * functions settle menu state, pictures and texts.
 */
#include "PageViewModel.h"

#include "NodeTypeTables.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_set>

namespace {

// Sizes at zoom 1. Layout scales only the expander and node widths and ZoomStep the row height;
// bracket and arrow columns keep their width at any zoom.
constexpr int kExpanderWidth = 20;
constexpr int kNodeWidth = 160;
constexpr int kBracketWidth = 10;
constexpr int kArrowWidth = 30;
constexpr int kBaseRowHeight = 20;
// The centre label is bounded before it is measured (a title can be any length).
constexpr std::size_t kMaxLabelText = 2048;

bool IsImageKind(int kind)
{
    return kind == 3 || kind == 4 || kind == 5 || kind == 30;
}

// The node types whose links can be walked from the view.
bool IsExpandableKind(int kind)
{
    return kind == 1 || kind == 10 || kind == 39 || kind == 43;
}

// Drops the last UTF-8 character of the text.
void PopCharacter(std::string& text)
{
    // Continuation bytes go first, then the lead byte: for "é" (C3 A9), A9 goes here and C3 below.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

}  // namespace

std::string BoundedText(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    // text[cut] is the first byte left out and exists because the text is longer than limit. A
    // continuation byte there would mean a split character: "aé" (61 C3 A9) with limit 2 steps
    // back from A9 to C3 and gives "a".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

const std::vector<int>& PageViewMenuLayout()
{
    // PageViewMenuRules finds the edit entry by position, separator included, so inserting
    // anything between kCmdViewActiveContent and kCmdEditFile changes which entry it disables.
    static const std::vector<int> layout = {
        kCmdViewSource,  kCmdViewBrowser,       kCmdViewActiveContent,   0,
        kCmdEditFile,    kCmdOpenWithNotepad,   kCmdOpenWithWordPad,     kCmdOpenWith,
        0,               kCmdRefreshView,       kCmdRefreshState,        kCmdCopyUrl,
        kCmdEnterDefects, 0,                    kCmdMarkForDeployment,   kCmdUnmarkForDeployment,
        0,               kCmdDeploy,
    };
    return layout;
}

const PageViewMenuEntry* PageViewMenu::find(int command) const
{
    for (const auto& [id, entry] : entries)
        if (id == command)
            return &entry;
    return nullptr;
}

PageViewMenu PageViewMenuRules(const PageViewMenuInput& input)
{
    PageViewMenu menu;
    for (int id : PageViewMenuLayout())
        if (id != 0)
            menu.entries.emplace_back(id, PageViewMenuEntry{});
    const auto entry = [&](int id) -> PageViewMenuEntry& {
        for (auto& [command, e] : menu.entries)
            if (command == id)
                return e;
        throw std::logic_error("page view menu without command " + std::to_string(id));
    };
    // The entry two places below the active-content entry is the edit entry.
    const std::vector<int>& layout = PageViewMenuLayout();
    const auto active = std::find(layout.begin(), layout.end(), kCmdViewActiveContent);
    const int editEntry = *(active + 2);
    if (!input.canEdit)
        entry(editEntry).enabled = false;
    else if (input.isImage)
        entry(kCmdOpenWithNotepad).enabled = entry(kCmdOpenWithWordPad).enabled = false;
    if (!input.activeContent)
        entry(kCmdViewActiveContent).enabled = false;
    if (!input.isText)
        entry(kCmdViewSource).enabled = false;
    menu.refreshStateIsVerify = input.status == 2;
    if (input.siteKind == 2) {
        if (input.status == 0 || input.status == 2) {
            entry(kCmdMarkForDeployment).enabled = entry(kCmdUnmarkForDeployment).enabled = false;
        } else {
            if (!input.anyMarked)
                entry(kCmdDeploy).enabled = false;
            // The command for the state the page already has is checked and disabled: marked =
            // true does this to kCmdMarkForDeployment and leaves kCmdUnmarkForDeployment enabled.
            PageViewMenuEntry& matching = entry(input.marked ? kCmdMarkForDeployment : kCmdUnmarkForDeployment);
            matching.enabled = false;
            matching.checked = true;
        }
    } else {
        for (int id : {kCmdMarkForDeployment, kCmdUnmarkForDeployment, kCmdDeploy})
            entry(id).present = false;
    }
    if (!input.defectTool || !input.hasSiteMap)
        entry(kCmdEnterDefects).enabled = false;
    if (input.centre)
        entry(kCmdRefreshView).present = false;
    return menu;
}

// The first matching test wins: m_Location 1 decides before the link state, and states 2 and 0
// before the kind. m_isrobotstxtexcluded counts only in state 2 without a fragment.
int GetNodeImage(const PageViewNode& node)
{
    const tagPageViewInfo& r = node.info;
    const bool fragment = !node.fragment().empty();
    if (r.m_Location == 1)
        return GetLinkStateImage(r.m_kind, r.m_status);
    if (r.m_status == 2)
        return fragment ? kPictureAnchor : (r.m_isrobotstxtexcluded ? kPictureOrphan : kPictureStartPage);
    if (r.m_status == 0)
        return fragment ? kPictureOutbound : 1;
    return fragment ? kPictureInbound : GetNodeTypeImage(r.m_kind);
}

std::string NodeCellText(const PageViewNode& node, int room, const std::function<int(const std::string&)>& width)
{
    std::string text = BoundedText(node.fragment().empty() ? node.fullUrl() : node.fragment(), kMaxCellText);
    if (width(text) > room) {
        // Starting at 1 skips a leading slash: "/docs/a.html" becomes ".../a.html". The result is
        // not measured again, and a text without such a slash stays whole even when too wide.
        const std::size_t slash = text.find('/', 1);
        if (slash != std::string::npos)
            text = "..." + text.substr(slash);
    }
    return text;
}

std::string FitFatPageLabel(const std::string& title, const std::string& address,
                            const std::function<bool(const std::string&)>& fits)
{
    std::string label = BoundedText(title.empty() ? address : title + "\n (" + address + ")", kMaxLabelText);
    bool cut = false;
    // The text tested is the one that would be returned, dots included: "abcdefg" is tried first,
    // then "abcd...", "a..." and "...". Each round shortens label, so the loop ends even when fits
    // never says yes.
    while (!fits(cut ? label + "..." : label)) {
        if (label.empty())
            return {};
        for (int i = 0; i < 3; ++i)
            PopCharacter(label);
        cut = true;
    }
    return cut ? label + "..." : label;
}

std::string TrackingText(const PageViewNode& node)
{
    return BoundedText(node.info.m_Title, kMaxTrackingPart) + "\n" + BoundedText(node.fullUrl(), kMaxTrackingPart);
}

void CPageViewModel::Clear()
{
    m_levels.clear();
    m_centre = -1;
    Layout();
}

bool CPageViewModel::InitialDraw(const std::string& fullUrl, const std::string& fragment)
{
    return InitialDraw(fullUrl, fullUrl, fragment);
}

bool CPageViewModel::InitialDraw(const std::string& url, const std::string& fullUrl, const std::string& fragment)
{
    m_levels.clear();
    m_centre = -1;
    tagPageViewInfo record;
    if (!m_source.NodeRecord(fullUrl, record)) {
        Layout();
        return false;
    }
    PageViewLevel centre;
    centre.linked = false;
    centre.nodes.push_back(PageViewNode{record});
    std::string key = m_source.KeyOf(url, fullUrl);
    if (!fragment.empty())
        key += "#" + fragment;
    // Levels are pushed in screen order, so m_centre becomes 1 with an inbound level and 0 without
    // one. A level whose nodes are all filtered out is still kept, so that a later filter change
    // can show its records.
    if (std::vector<tagPageViewInfo> inbound = m_source.LinkedNodes(kInboundList, key); !inbound.empty()) {
        PageViewLevel level;
        level.records = std::move(inbound);
        BuildShownNodes(level);
        m_levels.push_back(std::move(level));
    }
    m_centre = static_cast<int>(m_levels.size());
    m_levels.push_back(std::move(centre));
    if (std::vector<tagPageViewInfo> outbound = m_source.LinkedNodes(kOutboundList, key); !outbound.empty()) {
        PageViewLevel level;
        level.records = std::move(outbound);
        BuildShownNodes(level);
        m_levels.push_back(std::move(level));
    }
    Layout();
    return true;
}

// Works from level.records, which the filters never change, so switching one off brings nodes
// back. New nodes are collapsed and level.expanded is not updated; ToggleViewFilter restores both.
void CPageViewModel::BuildShownNodes(PageViewLevel& level) const
{
    level.nodes.clear();
    std::unordered_set<std::string> seen;
    for (const tagPageViewInfo& r : level.records) {
        // The URL is noted before any filter, so a record that another filter hides still counts
        // as the first. Three records of one URL with the fragments "", "x" and "" give two nodes
        // under kFilterEachPageOnce.
        const bool repeated = !seen.insert(r.m_URI.m_URLOriginal).second;
        if (m_filters[kFilterEachPageOnce] && repeated && r.m_URI.m_Fragment.empty())
            continue;
        if (m_filters[kFilterOutsideNodes] && r.m_Location == 1)
            continue;
        if (m_filters[kFilterType0] && r.m_kind == 0)
            continue;
        if (m_filters[kFilterImages] && IsImageKind(r.m_kind))
            continue;
        level.nodes.push_back(PageViewNode{r});
    }
}

void CPageViewModel::DrawAllLevels(int clientHeight)
{
    m_clientHeight = clientHeight;
    Layout();
}

int CPageViewModel::MaxShown() const
{
    std::size_t most = 0;
    for (const PageViewLevel& level : m_levels)
        most = std::max(most, level.nodes.size());
    return static_cast<int>(most);
}

int CPageViewModel::CentreHalfRows() const
{
    // The extra row makes up for both roundings, so the joined cells are never shorter than the
    // picture: at row height 20, 112 / 20 = 5, half is 2, plus 1 is 3, and 7 rows give 140.
    return (kFatPageHeight / m_rowHeight) / 2 + 1;
}

// Must run after every change to m_levels or the zoom, since clicks are looked up in what it
// computes. A selected row and column may mean another node afterwards, so the selection is
// dropped.
void CPageViewModel::Layout()
{
    ++m_generation;
    m_selected.reset();
    m_columns.clear();
    m_centerColumn = 0;
    if (m_levels.empty()) {
        m_rows = m_centerRow = 0;
        return;
    }
    // Rows for the window, for the tallest level with a free row above and below, and for
    // the centre page's joined cells around the centre row.
    m_rows = std::max({m_clientHeight / m_rowHeight, MaxShown() + 2, 2 * CentreHalfRows() + 1});
    // With 6 nodes in the tallest level and 8 rows, the centre row is 4 and the nodes take rows 1
    // to 6.
    m_centerRow = m_rows / 2;
    const int expander = static_cast<int>(kExpanderWidth * m_zoom);
    const int nodeWidth = static_cast<int>(kNodeWidth * m_zoom);
    for (int i = 0; i < static_cast<int>(m_levels.size()); ++i) {
        PageViewLevel& level = m_levels[static_cast<std::size_t>(i)];
        level.column = -1;
        if (!level.linked) {
            level.column = m_centerColumn = ColumnCount();
            level.firstRow = m_centerRow;
            m_columns.push_back({kCenterPageColumn, i, kFatPageWidth});
            continue;
        }
        const int n = static_cast<int>(level.nodes.size());
        if (n == 0)
            continue;
        level.firstRow = m_centerRow - n / 2;
        // A single node needs no bracket, but the column stays, so that each drawn level has four
        // columns; CheckLayout relies on that.
        const int bracket = n == 1 ? kNoColumnKind : kBracketColumn;
        // On both sides the node column directly follows the expander column, so it is
        // level.column + 1. With one drawn level on each side, columns 0 to 3 are inbound, 4 is
        // the centre, and 5 to 8 are arrow, bracket, expander and node.
        if (i < m_centre) {
            level.column = ColumnCount();
            m_columns.push_back({kExpanderColumn, i, expander});
            m_columns.push_back({kNodeColumn, i, nodeWidth});
            m_columns.push_back({bracket, i, kBracketWidth});
            m_columns.push_back({kArrowColumn, i, kArrowWidth});
        } else {
            m_columns.push_back({kArrowColumn, i, kArrowWidth});
            m_columns.push_back({bracket, i, kBracketWidth});
            level.column = ColumnCount();
            m_columns.push_back({kExpanderColumn, i, expander});
            m_columns.push_back({kNodeColumn, i, nodeWidth});
        }
    }
}

int CPageViewModel::TotalWidth() const
{
    int total = 0;
    for (const PageViewColumn& c : m_columns)
        total += c.width;
    return total;
}

// A position outside the grid gives the default cell (kNoColumnKind, node -1), so callers need no
// range check of their own.
PageViewCell CPageViewModel::CellAt(int row, int column) const
{
    PageViewCell cell;
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= m_rows)
        return cell;
    const PageViewColumn& c = m_columns[static_cast<std::size_t>(column)];
    cell.kind = c.kind;
    cell.level = c.level;
    if (c.level < 0)
        return cell;
    const PageViewLevel& level = m_levels[static_cast<std::size_t>(c.level)];
    const int n = static_cast<int>(level.nodes.size());
    const int index = row - level.firstRow;
    switch (c.kind) {
    case kCenterPageColumn: {
        const int h = CentreHalfRows();
        // With h = 3 around row 10, row 7 comes first and rows 8 to 13 follow. Layout's minimum of
        // 2 * h + 1 rows keeps them inside the grid.
        cell.centreFirst = row == m_centerRow - h;
        cell.centreInside = row > m_centerRow - h && row <= m_centerRow + h;
        break;
    }
    case kArrowColumn: cell.arrow = row == m_centerRow; break;
    case kNodeColumn:
    case kExpanderColumn:
        if (index >= 0 && index < n)
            cell.node = index;
        break;
    case kBracketColumn:
        if (index >= 0 && index < n) {
            cell.bracketSide = true;
            cell.bracketTop = index == 0;
            cell.bracketBottom = index == n - 1;
        }
        break;
    default: break;
    }
    return cell;
}

// Answers for expander cells too, so callers that want only node or centre cells check the kind
// themselves. The pointer leads into m_levels and ends with the next change there.
const PageViewNode* CPageViewModel::NodeAt(int row, int column) const
{
    const PageViewCell cell = CellAt(row, column);
    if (cell.centreFirst || cell.centreInside)
        return &m_levels[static_cast<std::size_t>(cell.level)].nodes.front();
    if (cell.node < 0)
        return nullptr;
    return &m_levels[static_cast<std::size_t>(cell.level)].nodes[static_cast<std::size_t>(cell.node)];
}

std::optional<PageViewSelection> CPageViewModel::SelectAt(int row, int column)
{
    const PageViewCell cell = CellAt(row, column);
    if (cell.kind != kNodeColumn && cell.kind != kCenterPageColumn)
        return std::nullopt;
    const PageViewNode* node = NodeAt(row, column);
    if (!node || node->fullUrl().find('#') != std::string::npos)
        return std::nullopt;
    // A click on any of the joined cells selects the first, so the centre has one bold cell.
    const int shownRow = cell.kind == kCenterPageColumn ? m_centerRow - CentreHalfRows() : row;
    m_selected = std::make_pair(shownRow, column);
    return PageViewSelection{node->fullUrl()};
}

std::optional<PageViewSelection> CPageViewModel::ContextAt(int row, int column) const
{
    const PageViewCell cell = CellAt(row, column);
    if (cell.kind != kNodeColumn && cell.kind != kCenterPageColumn)
        return std::nullopt;
    const PageViewNode* node = NodeAt(row, column);
    if (!node)
        return std::nullopt;
    return PageViewSelection{node->fragment().empty() ? node->fullUrl() : node->fullUrl() + "#" + node->fragment()};
}

bool CPageViewModel::ClickExpander(int row, int column)
{
    const PageViewCell cell = CellAt(row, column);
    if (cell.kind != kExpanderColumn || cell.node < 0)
        return false;
    const int li = cell.level;
    const bool right = li > m_centre;
    PageViewLevel* level = &m_levels[static_cast<std::size_t>(li)];
    PageViewNode& node = level->nodes[static_cast<std::size_t>(cell.node)];
    const bool linksThisWay = right ? node.info.m_bHasOutBoundLinks != 0 : node.info.m_bHasInBoundLinks != 0;
    if (!linksThisWay || !IsExpandableKind(node.info.m_kind))
        return false;
    const bool outermost = right ? li == static_cast<int>(m_levels.size()) - 1 : li == 0;
    if (!node.collapsed) {
        node.collapsed = true;
        level->expanded = -1;
        if (!outermost)
            RemoveLevelsBeyond(li, right);
        Layout();
        return true;
    }
    // One expanded node per level: the one before goes back, with every level beyond it.
    if (level->expanded >= 0 && level->expanded != cell.node)
        level->nodes[static_cast<std::size_t>(level->expanded)].collapsed = true;
    node.collapsed = false;
    // Set before ExpandLevel, which finds the node to follow through it.
    level->expanded = cell.node;
    int at = li;
    // Erasing on the left moves the elements that level and node refer to, so neither is used
    // after this and the clicked level is found by index. That index is 0 on the left, because the
    // levels in front are gone.
    if (!outermost) {
        RemoveLevelsBeyond(li, right);
        at = right ? li : 0;
    }
    // A node whose links the document no longer gives stays collapsed.
    if (!ExpandLevel(right, at)) {
        PageViewLevel& clicked = m_levels[static_cast<std::size_t>(at)];
        clicked.nodes[static_cast<std::size_t>(clicked.expanded)].collapsed = true;
        clicked.expanded = -1;
    }
    Layout();
    return true;
}

// The given level stays. On the left the remaining indices drop: with level = 2 and m_centre = 3,
// levels 0 and 1 go, the given level becomes 0 and m_centre 1.
void CPageViewModel::RemoveLevelsBeyond(int level, bool right)
{
    if (right) {
        m_levels.erase(m_levels.begin() + level + 1, m_levels.end());
        return;
    }
    m_levels.erase(m_levels.begin(), m_levels.begin() + level);
    m_centre -= level;
}

// The level must be the outermost on its side with expanded set, as the new one goes to the end or
// front of m_levels. Adding it may invalidate from and node.
bool CPageViewModel::ExpandLevel(bool right, int level)
{
    const PageViewLevel& from = m_levels[static_cast<std::size_t>(level)];
    const PageViewNode& node = from.nodes[static_cast<std::size_t>(from.expanded)];
    std::string key = m_source.KeyOf(node.url(), node.fullUrl());
    // Only the inbound key carries the fragment; going right, it names the page alone.
    if (!right && !node.fragment().empty())
        key += "#" + node.fragment();
    std::vector<tagPageViewInfo> records = m_source.LinkedNodes(right ? kOutboundList : kInboundList, key);
    if (records.empty())
        return false;
    PageViewLevel added;
    added.records = std::move(records);
    BuildShownNodes(added);
    if (right) {
        m_levels.push_back(std::move(added));
    } else {
        m_levels.insert(m_levels.begin(), std::move(added));
        ++m_centre;
    }
    return true;
}

bool CPageViewModel::Recentre(int row, int column)
{
    if (CellAt(row, column).kind != kNodeColumn)
        return false;
    const PageViewNode* node = NodeAt(row, column);
    if (!node || node->url().find('#') != std::string::npos)
        return false;
    // InitialDraw empties m_levels, where node points, so the strings are copied first.
    const std::string url = node->url();
    const std::string fullUrl = node->fullUrl();
    InitialDraw(url, fullUrl, {});
    return true;
}

void CPageViewModel::ToggleViewFilter(PageViewFilter filter)
{
    m_filters[filter] = !m_filters[filter];
    // Each level is built again from its records; an expanded node that is still shown stays
    // expanded, one that the filter hides takes the levels beyond it along.
    const auto rebuild = [&](int i) {
        PageViewLevel& level = m_levels[static_cast<std::size_t>(i)];
        std::optional<std::pair<std::string, std::string>> expanded;
        // The node is remembered by copies of its URL and fragment, since BuildShownNodes destroys
        // it and filtering can shift its index.
        if (level.expanded >= 0) {
            const PageViewNode& node = level.nodes[static_cast<std::size_t>(level.expanded)];
            expanded.emplace(node.url(), node.fragment());
        }
        BuildShownNodes(level);
        level.expanded = -1;
        for (std::size_t n = 0; expanded && n < level.nodes.size(); ++n)
            if (level.nodes[n].url() == expanded->first && level.nodes[n].fragment() == expanded->second) {
                level.expanded = static_cast<int>(n);
                level.nodes[n].collapsed = false;
                break;
            }
        return !expanded || level.expanded >= 0;
    };
    // Both walks go outward and stop at the first level whose expanded node is now hidden; that
    // level stays. On the left the removal renumbers the levels, so the walk could not go on with
    // the old index.
    for (int i = m_centre + 1; i < static_cast<int>(m_levels.size()); ++i)
        if (!rebuild(i)) {
            RemoveLevelsBeyond(i, true);
            break;
        }
    for (int i = m_centre - 1; i >= 0; --i)
        if (!rebuild(i)) {
            RemoveLevelsBeyond(i, false);
            break;
        }
    Layout();
}

void CPageViewModel::ZoomStep(bool in)
{
    // At exactly 1 the direction decides: in gives 1.5, out gives 0.75. Both steps are exact in
    // binary, so stepping back from either lands on 1.0 precisely.
    const double step = (m_zoom > 1.0 || (m_zoom == 1.0 && in)) ? 0.5 : 0.25;
    m_zoom += in ? step : -step;
    m_fontIndex += in ? 1 : -1;
    m_zoom = std::clamp(m_zoom, kMinZoom, kMaxZoom);
    m_fontIndex = std::clamp(m_fontIndex, 0, 4);
    m_rowHeight = static_cast<int>(m_zoom * kBaseRowHeight);
    Layout();
}

bool CPageViewModel::FitToWidth(int clientWidth)
{
    if (m_columns.empty() || clientWidth <= 0)
        return false;
    int zoomable = 0, fixed = 0;
    for (const PageViewColumn& c : m_columns) {
        if (c.kind == kExpanderColumn)
            zoomable += kExpanderWidth;
        else if (c.kind == kNodeColumn)
            zoomable += kNodeWidth;
        else
            fixed += c.width;
    }
    if (zoomable == 0)
        return false;
    // With the centre and one drawn level, fixed is 150 + 10 + 30 = 190 and zoomable 20 + 160 =
    // 180, so a client width of 460 gives 270 / 180 = 1.5. A width below fixed turns negative and
    // is clamped to kMinZoom.
    const double zoom = static_cast<double>(clientWidth - fixed) / zoomable;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    Layout();
    return true;
}

std::string CPageViewModel::CheckLayout() const
{
    char text[160];
    int drawnLeft = 0;
    for (int i = 0; i < static_cast<int>(m_levels.size()); ++i) {
        const PageViewLevel& level = m_levels[static_cast<std::size_t>(i)];
        if (!level.linked) {
            // A level without shown nodes has no columns and is not counted; two drawn levels on
            // the left put the centre in column 8.
            if (4 * drawnLeft != m_centerColumn)
                return "m_CenterPageColumninGrid was not updated ";
            continue;
        }
        if (level.nodes.empty())
            continue;
        if (i < m_centre)
            ++drawnLeft;
        const bool expander = level.column >= 0 && level.column + 1 < ColumnCount() &&
                              m_columns[static_cast<std::size_t>(level.column)].kind == kExpanderColumn &&
                              m_columns[static_cast<std::size_t>(level.column)].level == i;
        if (!expander) {
            std::snprintf(text, sizeof text, "row 0 of column %d is corrupted", level.column);
            return text;
        }
        for (int n = 0; n < static_cast<int>(level.nodes.size()); ++n) {
            // Asks CellAt as a click would and expects node n back, which checks firstRow and
            // column together.
            const PageViewCell cell = CellAt(level.firstRow + n, level.column + 1);
            if (cell.kind != kNodeColumn || cell.node != n) {
                std::snprintf(text, sizeof text, "row %d of Node text column %d memory corrupted", level.firstRow + n,
                              level.column + 1);
                return text;
            }
        }
    }
    return {};
}
