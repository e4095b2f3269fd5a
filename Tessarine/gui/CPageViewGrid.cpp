/*
 * Shows a page-view model as a wxGrid, on screen and on paper. The model decides levels, columns,
 * joined cells and selection, and the grid keeps no content of its own. Mouse events and view
 * commands change the model, then Sync carries its row and column counts, sizes and font over to
 * the grid and repaints. Painting runs from the renderer to DrawCell, which the printout calls as
 * well. Clicks also set the document's current node, and the context menu's commands act on that
 * node rather than on a cell. Code that changes the model's layout must therefore call Sync before
 * the grid is used again.
 */
#include "CPageViewGrid.h"

#include "CMainFrame.h"
#include "CPageView.h"
#include "CPageViewCaptionWnd.h"
#include "DesktopIds.h"
#include "PageViewImages.h"
#include "PrintScaling.h"
#include "TSLDoc.h"

#include "Uri.h"
#include "VarloRunTime.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/weakref.h>

#include <array>

namespace {

constexpr std::uint32_t kPageViewTrace = crG29;
// The node pictures' size (the desktop's item pictures).
constexpr int kNodePictureSize = 16;
// A menu id is this base plus the command's position in PageViewMenuLayout(); MenuId and
// CommandOfMenuId convert between the two.
constexpr int kPageViewMenuBase = wxID_HIGHEST + 4900;
const wxColour kShadow(128, 128, 128);
// Pixel heights of the five zoom fonts and the bold label font.
constexpr std::array<int, 6> kFontHeights = {8, 12, 16, 20, 24, 12};

// The verify flag matters to kCmdRefreshState alone. An unlisted command gives an empty text, so a
// command added to the layout needs a case here to get its label.
const char* PageViewMenuText(int command, bool verify)
{
    switch (command) {
    case kCmdViewSource: return "View &Source";
    case kCmdViewBrowser: return "View in &Browser";
    case kCmdViewActiveContent: return "View &Active Content";
    case kCmdEditFile: return "&Edit File";
    case kCmdOpenWithNotepad: return "Open with &Text Editor";
    case kCmdOpenWithWordPad: return "Open with &Word Processor";
    case kCmdOpenWith: return "Open W&ith...";
    case kCmdRefreshView: return "Re&fresh View";
    case kCmdRefreshState: return verify ? "&Verify Link" : "&Refresh State";
    case kCmdCopyUrl: return "&Copy URL";
    case kCmdEnterDefects: return "E&nter Defects...";
    case kCmdMarkForDeployment: return "&Mark for Deployment";
    case kCmdUnmarkForDeployment: return "&Unmark for Deployment";
    case kCmdDeploy: return "&Deploy";
    default: return "";
    }
}

// The property pictures of the centre page: a letter on a colour of its own.
void DrawPropertyPicture(wxDC& dc, int index, int x, int y)
{
    struct Look {
        int index;
        const char* letter;
        wxColour colour;
    };
    // Built once, at the first call. The numbers are the ones PropertyPictures puts in its list,
    // so the two must change together.
    static const Look looks[] = {
        {17, "S", wxColour(60, 110, 220)}, {25, "S", wxColour(210, 50, 40)}, {3, "F", wxColour(230, 150, 30)},
        {2, "J", wxColour(200, 180, 30)},  {1, "A", wxColour(150, 80, 200)}, {5, "C", wxColour(40, 160, 160)},
        {6, "X", wxColour(120, 120, 120)}, {4, "M", wxColour(200, 90, 140)}, {23, "D", wxColour(50, 160, 70)},
    };
    // An index that is not in the table draws nothing.
    for (const Look& look : looks) {
        if (look.index != index)
            continue;
        dc.SetBrush(wxBrush(look.colour));
        dc.SetPen(wxPen(look.colour.ChangeLightness(70)));
        dc.DrawRoundedRectangle(x, y, 16, 16, 3);
        dc.SetTextForeground(*wxWHITE);
        const wxSize t = dc.GetTextExtent(look.letter);
        // Centres the letter in the 16-pixel square: one 8 pixels wide starts at x + 4. The size
        // depends on the font the caller has set in the DC.
        dc.DrawText(look.letter, x + (16 - t.GetWidth()) / 2, y + (16 - t.GetHeight()) / 2);
        return;
    }
}

// The property pictures of a node, in their order.
std::vector<int> PropertyPictures(const PageViewNode& node, bool marked)
{
    const int bits = node.info.m_ContentTypes;
    std::vector<int> pictures;
    // The two bits share one place, and 0x40 wins when both are set.
    if (bits & 0x40)
        pictures.push_back(17);
    else if (bits & 0x80)
        pictures.push_back(25);
    // The order of the pairs is the order of the pictures from left to right: bits 0x43 give 17,
    // 3, 2. The first element must spell out std::pair, because the type of the list is deduced
    // from it and not from the bare braces.
    for (const auto& [bit, picture] : {std::pair{0x01, 3}, {0x02, 2}, {0x20, 1}, {0x08, 5}, {0x04, 6}, {0x10, 4}})
        if (bits & bit)
            pictures.push_back(picture);
    if (marked)
        pictures.push_back(23);
    return pictures;
}

// An expander: a box with "+" while the node's links are hidden, "-" while they are shown.
void DrawExpander(wxDC& dc, const wxRect& rect, bool collapsed)
{
    // Leaves 2 pixels free around the box and stops at 12: a 20 by 16 cell gets a box of 12, while
    // a row 8 high would get 4 and is left without one.
    const int size = std::min({rect.GetWidth() - 4, rect.GetHeight() - 4, 12});
    if (size < 5)
        return;
    const int x = rect.GetX() + (rect.GetWidth() - size) / 2;
    // Centred across the cell but held to its top.
    const int y = rect.GetY() + 2;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(x, y, size, size);
    const int mid = size / 2;
    dc.DrawLine(x + 2, y + mid, x + size - 2, y + mid);
    if (collapsed)
        dc.DrawLine(x + mid, y + 2, x + mid, y + size - 2);
}

// The arrow between a level and the next one to its right.
void DrawArrow(wxDC& dc, const wxRect& rect)
{
    const int y = rect.GetY() + rect.GetHeight() / 2;
    const int left = rect.GetX() + 3, right = rect.GetRight() - 3;
    // Half the height of the arrow head, from 2 to 5 pixels: a row 12 high gives 4, so the head is
    // 8 long and 8 high. The shaft ends 4 pixels before the tip, inside the head, which hides its
    // blunt end.
    const int head = std::max(2, std::min(5, rect.GetHeight() / 3));
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.DrawLine(left, y, right - head, y);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    const wxPoint points[] = {{right, y}, {right - 2 * head, y - head}, {right - 2 * head, y + head}};
    dc.DrawPolygon(3, points);
}

}  // namespace

// The site document as the model's source of records.
class CPageViewGrid::Source : public IPageViewSource {
public:
    explicit Source(CTSLDoc& doc) : m_doc(doc) {}
    bool NodeRecord(const std::string& fullUrl, tagPageViewInfo& record) override
    {
        // A URL that yields no CUri counts as a node without a record.
        const std::unique_ptr<CUri> uri = m_doc.MakeSiteUri(fullUrl);
        return uri && m_doc.GetIndividualNodeInfo(*uri, record);
    }
    std::string KeyOf(const std::string& url, const std::string& fullUrl) override
    {
        // The key is the normalized form of the full URL, or of the short one when the full one is
        // empty. An empty key means that no CUri could be made.
        const std::unique_ptr<CUri> uri = m_doc.MakeSiteUri(fullUrl.empty() ? url : fullUrl);
        return uri ? uri->normalized() : std::string();
    }
    std::vector<tagPageViewInfo> LinkedNodes(int listType, const std::string& key) override
    {
        return m_doc.GetNodesForURI(listType, key);
    }

private:
    // Held by reference, so the document must outlive the grid.
    CTSLDoc& m_doc;
};

// The virtual table: its size and texts come from the model; the centre page's cells are
// joined through their attributes.
class CPageViewGrid::Table : public wxGridTableBase {
public:
    explicit Table(CPageViewGrid& grid) : m_grid(grid) {}

    // Read live from the model. After a model change this differs from the count wxGrid holds,
    // until Resize has told the grid.
    int GetNumberRows() override { return m_grid.m_model.RowCount(); }
    int GetNumberCols() override { return m_grid.m_model.ColumnCount(); }
    wxString GetValue(int row, int col) override
    {
        // Painting does not come through here, since the renderer draws straight from the model.
        // This is the text wxGrid itself asks the table for.
        const CPageViewModel& model = m_grid.m_model;
        const PageViewCell cell = model.CellAt(row, col);
        const PageViewNode* node = model.NodeAt(row, col);
        if (!node)
            return {};
        // The joined centre cell has its text in its first row; the rows it covers return an empty
        // one.
        if (cell.kind == kCenterPageColumn)
            return cell.centreFirst ? wxString::FromUTF8(BoundedText(node->fullUrl(), kMaxCellText)) : wxString();
        if (cell.kind != kNodeColumn)
            return {};
        // The same room as in DrawNodeCell and ShownCellText: the column less the picture and 2
        // pixels. Change the three together.
        const int room = model.Columns()[static_cast<std::size_t>(col)].width - kNodePictureSize - 2;
        const wxFont& font = m_grid.CurrentFont();
        const auto width = [&](const std::string& text) {
            int w = 0, h = 0;
            m_grid.GetTextExtent(wxString::FromUTF8(text), &w, &h, nullptr, nullptr, &font);
            return w;
        };
        return wxString::FromUTF8(NodeCellText(*node, room, width));
    }
    // Editing is switched off in the constructor, so there is nothing to store.
    void SetValue(int, int, const wxString&) override {}
    bool IsEmptyCell(int row, int col) override { return m_grid.m_model.NodeAt(row, col) == nullptr; }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) override
    {
        const CPageViewModel& model = m_grid.m_model;
        const PageViewCell cell = model.CellAt(row, col);
        // A null attribute makes wxGrid use its default one, which holds the renderer and font.
        if (!cell.centreFirst && !cell.centreInside)
            return nullptr;
        // The caller takes over this reference. Just the size is set here; the renderer still
        // comes from the grid's default attribute.
        auto* attr = new wxGridCellAttr;
        const int first = model.CenterRow() - model.CentreHalfRows();
        // wxGrid wants the span on the main cell and, on a covered cell, the negative offset back
        // to it. With CenterRow 10 and 3 half rows, row 7 gets a span of 7 rows and row 9 gets -2.
        if (cell.centreFirst)
            attr->SetSize(2 * model.CentreHalfRows() + 1, 1);
        else
            attr->SetSize(first - row, 0);
        return attr;
    }

    // Tells the grid that the table now has the model's rows and columns.
    void Resize()
    {
        // No view means that the table is not attached to a grid yet.
        wxGrid* grid = GetView();
        if (!grid)
            return;
        const int rows = GetNumberRows(), cols = GetNumberCols();
        // Takes out the old rows and columns and appends the new ones instead of working out a
        // difference: going from 40 rows to 25 sends "40 deleted", then "25 appended". The old
        // count has to come from m_rows, because the model already answers with the new one.
        if (m_rows > 0) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, m_rows);
            grid->ProcessTableMessage(message);
        }
        if (m_cols > 0) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, 0, m_cols);
            grid->ProcessTableMessage(message);
        }
        if (rows > 0) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows);
            grid->ProcessTableMessage(message);
        }
        if (cols > 0) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, cols);
            grid->ProcessTableMessage(message);
        }
        // Must match what the grid was just told, or the next call deletes a wrong number and the
        // grid's counts drift from the model's.
        m_rows = rows;
        m_cols = cols;
    }

private:
    CPageViewGrid& m_grid;
    int m_rows = 0;
    int m_cols = 0;
};

// Passes cells on to DrawCell. The selected flag and the attribute are ignored, because the
// selection is kept in the model.
class CPageViewGrid::Renderer : public wxGridCellRenderer {
public:
    explicit Renderer(CPageViewGrid& grid) : m_grid(grid) {}
    void Draw(wxGrid&, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool) override
    {
        m_grid.DrawCell(dc, rect, row, col);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr&, wxDC&, int row, int col) override
    {
        // Returns the present size, so autosizing would leave the model's layout as it is.
        return {grid.GetColSize(col), grid.GetRowSize(row)};
    }
    wxGridCellRenderer* Clone() const override { return new Renderer(m_grid); }

private:
    CPageViewGrid& m_grid;
};

// The model is built on *m_source, so m_source has to be declared before m_model in the class:
// members are initialised in the order of declaration, not in the order written here.
CPageViewGrid::CPageViewGrid(wxWindow* parent, CTSLDoc& doc, CPageView* view, CMainFrame* frame)
    : wxGrid(parent, kGridId, wxDefaultPosition, parent->GetClientSize(), wxWANTS_CHARS | wxCLIP_CHILDREN),
      m_doc(doc),
      m_view(view),
      m_frame(frame),
      m_source(std::make_unique<Source>(doc)),
      m_model(*m_source),
      m_images(MakePageViewImages()),
      m_timer(this)
{
    // Entries 0 to 4 are the zoom fonts that CurrentFont picks from; entry 5 is the bold one. A
    // width of 0 lets the system choose the width that goes with the height.
    for (std::size_t i = 0; i < kFontHeights.size(); ++i)
        m_fonts[i] = wxFont(wxFontInfo(wxSize(0, kFontHeights[i])).Family(wxFONTFAMILY_ROMAN).Bold(i == 5));
    m_table = new Table(*this);
    // With true the grid owns the table and deletes it; m_table stays a plain pointer for calling
    // Resize.
    SetTable(m_table, true);
    SetRowLabelSize(0);
    SetColLabelSize(0);
    EnableGridLines(false);
    EnableEditing(false);
    DisableDragRowSize();
    DisableDragColSize();
    DisableDragGridSize();
    // Rows of the smallest zoom are lower than the grid's usual minimum.
    SetRowMinimalAcceptableHeight(1);
    SetColMinimalAcceptableWidth(1);
    // Hides wxGrid's own cell cursor, as DrawCell marks the selected cell itself.
    SetCellHighlightPenWidth(0);
    SetCellHighlightROPenWidth(0);
    // The grid takes over the renderer.
    SetDefaultRenderer(new Renderer(*this));
    SetDefaultCellFont(CurrentFont());
    SetDefaultRowSize(m_model.RowHeight(), true);
    SetScrollRate(10, 10);
    m_tracking = new CPageViewCaptionWnd(GetGridWindow(), "Tracking Window");

    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CPageViewGrid::OnLeftClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CPageViewGrid::OnDoubleClick, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CPageViewGrid::OnRightClick, this);
    // The veto keeps wxGrid from moving its cursor, which would be a second selection beside the
    // model's.
    Bind(wxEVT_GRID_SELECT_CELL, [](wxGridEvent& event) { event.Veto(); });
    // Mouse and paint events over the cells arrive at the inner grid window and not at the wxGrid,
    // so they are bound there.
    GetGridWindow()->Bind(wxEVT_MOTION, &CPageViewGrid::OnMotion, this);
    GetGridWindow()->Bind(wxEVT_LEAVE_WINDOW, &CPageViewGrid::OnLeaveWindow, this);
    // Counts the paints and passes the event on; without Skip the grid would not draw its cells.
    GetGridWindow()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        ++m_paints;
        event.Skip();
    });
    Bind(wxEVT_TIMER, &CPageViewGrid::OnTimer, this);
    Bind(wxEVT_SIZE, &CPageViewGrid::OnSize, this);
    // The range follows the length of the layout, so a new entry there is routed without a change
    // here.
    Bind(wxEVT_MENU, &CPageViewGrid::OnMenu, this, kPageViewMenuBase,
         kPageViewMenuBase + static_cast<int>(PageViewMenuLayout().size()));
}

CPageViewGrid::~CPageViewGrid()
{
    m_timer.Stop();
}

const wxFont& CPageViewGrid::CurrentFont() const
{
    // The clamp keeps an index outside the zoom range from reaching the bold font or leaving the
    // array.
    return m_fonts[std::clamp(m_model.FontIndex(), 0, 4)];
}

// Rebuilds the model around the document's current node. With no current node the model is cleared
// and the grid synced to it, so that the former page does not stay on screen.
void CPageViewGrid::InitialDrawFromPageView()
{
    const CUri* page = m_doc.GetCurrentNode();
    if (!page) {
        RuntimeTrace(kPageViewTrace, "CPageViewGrid::InitialDrawFromPageView() - Unable to get FatPage URI");
        m_model.Clear();
        Sync();
        return;
    }
    // Shown until the function returns, so it covers the drawing of the levels and Sync.
    wxBusyCursor wait;
    m_model.DrawAllLevels(GetClientSize().GetHeight());
    m_model.InitialDraw(page->fullOriginal(), page->fullOriginal(), std::string(page->fragment()));
    Sync();
}

void CPageViewGrid::RefreshFromDocument()
{
    // The tracked cell belongs to the layout about to be replaced.
    StopTracking();
    InitialDrawFromPageView();
}

void CPageViewGrid::ToggleViewFilter(PageViewFilter filter)
{
    m_model.ToggleViewFilter(filter);
    Sync();
}

void CPageViewGrid::ZoomStep(bool in)
{
    m_model.ZoomStep(in);
    Sync();
}

bool CPageViewGrid::FitToWidth()
{
    // On false the grid is left as it was, with no Sync.
    if (!m_model.FitToWidth(GetClientSize().GetWidth()))
        return false;
    Sync();
    return true;
}

// Brings the grid in line with the model after a change of layout, font or zoom.
void CPageViewGrid::Sync()
{
    // Cell coordinates of the old layout may now name other cells. Resetting m_lastCell also makes
    // the next mouse move count as entering a new cell.
    m_tracked = wxGridCellCoords(-1, -1);
    m_lastCell = wxGridCellCoords(-1, -1);
    BeginBatch();
    // Comes before the sizes, because SetColSize needs columns that the grid already knows. The
    // batch holds back repainting until the sizes fit together.
    m_table->Resize();
    SetDefaultCellFont(CurrentFont());
    // The true applies the height to the existing rows as well.
    SetDefaultRowSize(m_model.RowHeight(), true);
    for (int c = 0; c < m_model.ColumnCount(); ++c)
        SetColSize(c, m_model.Columns()[static_cast<std::size_t>(c)].width);
    EndBatch();
    // An empty string means a sound layout. The fault goes through "%s" so that a percent sign in
    // it is not read as a format.
    if (const std::string fault = m_model.CheckLayout(); !fault.empty())
        RuntimeError("%s", fault.c_str());
    ForceRefresh();
}

void CPageViewGrid::OnSize(wxSizeEvent& event)
{
    // Lets wxGrid do its own resizing work too.
    event.Skip();
    const wxSize size = event.GetSize();
    // The levels are laid out by height, so a change of width alone stops here, as does a window
    // with no area.
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0 || size.GetHeight() == m_knownHeight)
        return;
    m_knownHeight = size.GetHeight();
    // With no levels there is nothing to lay out; InitialDrawFromPageView reads the client height
    // itself.
    if (m_model.Levels().empty())
        return;
    m_model.DrawAllLevels(size.GetHeight());
    Sync();
}

// An expander click changes the layout and leaves selection and current node alone; a click on a
// selectable cell does the reverse. The event is not skipped, so wxGrid's own click handling stays
// out.
void CPageViewGrid::OnLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow(), col = event.GetCol();
    const PageViewCell cell = m_model.CellAt(row, col);
    if (cell.kind == kExpanderColumn) {
        if (m_model.ClickExpander(row, col))
            Sync();
        return;
    }
    const std::optional<PageViewSelection> selected = m_model.SelectAt(row, col);
    if (!selected)
        return;
    // A full repaint, since the cell that lost the selection has to be redrawn as well.
    ForceRefresh();
    if (const std::unique_ptr<CUri> uri = m_doc.MakeSiteUri(selected->fullUrl)) {
        // Set before the views are told, so that they find the new node when they update. If no
        // CUri can be made, the selection still shows but the document keeps its former node.
        m_doc.SetCurrentNode(*uri, true);
        m_doc.Ui().UpdateAllViews(4);
    }
}

void CPageViewGrid::OnDoubleClick(wxGridEvent& event)
{
    if (m_model.Recentre(event.GetRow(), event.GetCol())) {
        StopTracking();
        Sync();
    }
}

// Returns null for a cell without a node and for columns other than node and centre page. The
// edit, image and text questions go to the document's current node, not to the cell, so the caller
// must first make the clicked node current, as OnRightClick does.
std::unique_ptr<wxMenu> CPageViewGrid::MakeContextMenu(int row, int column)
{
    const PageViewNode* node = m_model.NodeAt(row, column);
    const PageViewCell cell = m_model.CellAt(row, column);
    if (!node || (cell.kind != kNodeColumn && cell.kind != kCenterPageColumn))
        return nullptr;
    PageViewMenuInput input;
    input.centre = cell.kind == kCenterPageColumn;
    input.status = node->info.m_status;
    input.activeContent = node->info.m_hasActiveContent != 0;
    input.canEdit = m_doc.CanEditCurrentNode();
    input.isImage = m_doc.IsCurrentNodeImage();
    input.isText = m_doc.IsCurrentNodeText();
    input.siteKind = m_doc.GetScanParameters().home_page_type;
    input.marked = m_doc.IsMarkedForDeployment(node->fullUrl());
    input.anyMarked = !m_doc.DeploymentMarks().empty();
    input.defectTool = m_doc.FindDefectEntryTool();
    input.hasSiteMap = m_doc.HasSiteMap();
    const PageViewMenu rules = PageViewMenuRules(input);
    auto menu = std::make_unique<wxMenu>();
    // A separator is held back until a further item really follows, so none comes first, last or
    // twice in a row. With A, 0, B, 0, C in the layout and B absent, the menu shows A, one
    // separator, C.
    bool separator = false;
    for (int command : PageViewMenuLayout()) {
        if (command == 0) {
            separator = menu->GetMenuItemCount() > 0;
            continue;
        }
        const PageViewMenuEntry* entry = rules.find(command);
        // Entries that are not present are left out, while present but disabled ones are shown
        // greyed.
        if (!entry || !entry->present)
            continue;
        if (separator)
            menu->AppendSeparator();
        separator = false;
        const bool checkable = command == kCmdMarkForDeployment || command == kCmdUnmarkForDeployment;
        wxMenuItem* item = checkable ? menu->AppendCheckItem(MenuId(command), PageViewMenuText(command, false))
                                     : menu->Append(MenuId(command),
                                                    PageViewMenuText(command, rules.refreshStateIsVerify));
        item->Enable(entry->enabled);
        // wxMenuItem::Check is meant for checkable items, hence the test.
        if (checkable)
            item->Check(entry->checked);
    }
    return menu;
}

void CPageViewGrid::OnRightClick(wxGridEvent& event)
{
    const int row = event.GetRow(), col = event.GetCol();
    const std::optional<PageViewSelection> context = m_model.ContextAt(row, col);
    if (!context)
        return;
    // Has to come before MakeContextMenu, whose rules are read from the current node.
    if (const std::unique_ptr<CUri> uri = m_doc.MakeSiteUri(context->fullUrl))
        m_doc.SetCurrentNode(*uri, true);
    StopTracking();
    // PopupMenu returns when the menu has closed, so the menu can be owned by this scope.
    if (std::unique_ptr<wxMenu> menu = MakeContextMenu(row, col))
        PopupMenu(menu.get(), event.GetPosition());
    m_doc.Ui().UpdateAllViews(4);
}

// The third entry of the layout gets the base plus 2. Separators take up positions too, so the ids
// of the commands have gaps. A command that is not in the layout gives wxID_NONE.
int CPageViewGrid::MenuId(int command)
{
    const std::vector<int>& layout = PageViewMenuLayout();
    const auto it = std::find(layout.begin(), layout.end(), command);
    return it == layout.end() ? wxID_NONE : kPageViewMenuBase + static_cast<int>(it - layout.begin());
}

// The reverse of MenuId. An id outside the layout gives 0, the value the layout also uses for a
// separator.
int CPageViewGrid::CommandOfMenuId(int id)
{
    const std::vector<int>& layout = PageViewMenuLayout();
    const int index = id - kPageViewMenuBase;
    return index >= 0 && index < static_cast<int>(layout.size()) ? layout[static_cast<std::size_t>(index)] : 0;
}

void CPageViewGrid::OnMenu(wxCommandEvent& event)
{
    RunMenuCommand(CommandOfMenuId(event.GetId()));
}

// Works on the document's current node, which OnRightClick has set to the clicked one.
void CPageViewGrid::RunMenuCommand(int command)
{
    const std::string url = m_doc.GetCurrentNodeUrl();
    // Without a frame no tab is switched, but the views are still told to reload.
    const auto showTab = [&](int tab) {
        if (m_frame)
            m_frame->ShowInBrowser(tab);
        m_doc.Ui().UpdateAllViews(kHintReloadFromDocument);
    };
    switch (command) {
    case kCmdRefreshView: RefreshFromDocument(); break;
    case kCmdCopyUrl:
        // The clipboard must be closed again after a successful Open, or other programs cannot use
        // it.
        if (!url.empty() && wxTheClipboard->Open()) {
            // The clipboard takes over the data object, so it is not deleted here.
            wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(url)));
            wxTheClipboard->Close();
        }
        break;
    case kCmdViewSource: showTab(kViewSource); break;
    case kCmdViewBrowser: showTab(kViewBrowser); break;
    case kCmdViewActiveContent: showTab(kViewQuintor); break;
    case kCmdMarkForDeployment:
    case kCmdUnmarkForDeployment:
        if (m_frame && !url.empty())
            m_frame->SetDeploymentMark(url, command == kCmdMarkForDeployment);
        m_doc.Ui().UpdateAllViews(kHintReloadFromDocument);
        break;
    case kCmdEditFile: m_doc.OnEditFile(); break;
    case kCmdOpenWithNotepad: m_doc.OnOpenWithNotepad(); break;
    case kCmdOpenWithWordPad: m_doc.OnOpenWithWordPad(); break;
    case kCmdOpenWith: m_doc.OnOpenWith(); break;
    case kCmdRefreshState:
        if (!url.empty())
            m_doc.RefreshState({url});
        break;
    case kCmdDeploy: m_doc.OnDeploy(); break;
    case kCmdEnterDefects: {
        std::vector<std::string> texts;
        m_doc.EnterDefects(texts, 86);
        break;
    }
    default: break;
    }
}

// Ends the timer, the caption and the frame round the tracked cell. It may be called when nothing
// is tracked: the caption and the frame are checked separately, and the grid is repainted just
// when a frame has to go.
void CPageViewGrid::StopTracking()
{
    m_timer.Stop();
    if (m_bTrackingShown) {
        m_tracking->Hide();
        m_bTrackingShown = false;
    }
    if (m_tracked.GetRow() >= 0) {
        m_tracked = wxGridCellCoords(-1, -1);
        ForceRefresh();
    }
}

void CPageViewGrid::OnLeaveWindow(wxMouseEvent& event)
{
    event.Skip();
}

void CPageViewGrid::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    // The event's position is relative to the visible part, while YToRow and XToCol expect
    // positions in the whole scrolled area.
    const wxPoint at = CalcUnscrolledPosition(event.GetPosition());
    const wxGridCellCoords cell(YToRow(at.y), XToCol(at.x));
    // Moves within one cell end here, which spares repaints and lets the running timer go on.
    if (cell == m_lastCell)
        return;
    // Saved before m_lastCell is overwritten, to tell entering the centre page from moving about
    // in it.
    const int previousColumn = m_lastCell.GetCol();
    m_lastCell = cell;
    const PageViewCell shown = m_model.CellAt(cell.GetRow(), cell.GetCol());
    if (shown.kind == kCenterPageColumn) {
        if (shown.centreFirst || shown.centreInside) {
            // The page spans several joined rows. The delay starts on arrival from another column,
            // not again at each row crossed.
            if (previousColumn != m_model.CenterColumn())
                m_timer.Start(kTrackingDelayMs);
        }
        return;
    }
    StopTracking();
    if (shown.kind == kNodeColumn && shown.node >= 0) {
        // Set after StopTracking, which clears it. The repaint then draws the frame through
        // DrawCell.
        m_tracked = cell;
        ForceRefresh();
        m_timer.Start(kTrackingDelayMs);
    }
}

// The timer repeats, so each tick looks afresh at where the mouse is and what lies under it; the
// view may have scrolled or changed since OnMotion started it.
void CPageViewGrid::OnTimer(wxTimerEvent&)
{
    // Another tab is in front, so no caption is shown over it.
    if (m_frame && m_frame->GetCurrentViewIndex() != kViewPage)
        return;
    const wxPoint mouse = GetGridWindow()->ScreenToClient(wxGetMousePosition());
    const wxSize client = GetGridWindow()->GetClientSize();
    if (mouse.x <= 0 || mouse.y <= 0 || mouse.x >= client.GetWidth() || mouse.y >= client.GetHeight())
        return;
    const wxPoint at = CalcUnscrolledPosition(mouse);
    int row = YToRow(at.y);
    const int col = XToCol(at.x);
    const PageViewCell cell = m_model.CellAt(row, col);
    if (cell.kind != kNodeColumn && cell.kind != kCenterPageColumn)
        return;
    const PageViewNode* node = m_model.NodeAt(row, col);
    if (!node)
        return;
    // Whichever joined row the mouse is on, the caption is placed from the first one and does not
    // move with the mouse.
    if (cell.kind == kCenterPageColumn)
        row = m_model.CenterRow() - m_model.CentreHalfRows();
    const wxString tip = wxString::FromUTF8(TrackingText(*node));
    // Compared before SetText replaces the old text.
    const bool sameText = m_tracking->GetText() == tip;
    m_tracking->SetText(tip);
    const wxRect rect = CellToRect(row, col);
    // CellToRect answers for the whole scrolled area, while the caption's place is relative to the
    // visible part.
    const wxPoint origin = CalcScrolledPosition(rect.GetTopLeft());
    // Narrow columns still give the text 160 pixels before it wraps.
    const int wrap = std::max(rect.GetWidth(), 160);
    const wxSize text = m_tracking->MeasureText(wrap);
    // The distance from the cell's top grows with the text: a text 26 high over a cell at y 100
    // puts the caption at 129.
    const wxPoint place(origin.x, origin.y + text.GetHeight() + 3);
    // Shown already with this text in this place: showing it again at every tick would
    // repaint the grid under it each second.
    if (m_bTrackingShown && m_tracking->IsShown() && sameText && m_tracking->GetPosition() == place)
        return;
    m_tracking->ShowAt(place, wrap);
    m_bTrackingShown = true;
}

void CPageViewGrid::DrawNodePicture(wxDC& dc, int index, int x, int y, int size)
{
    if (!m_images || index < 0 || index >= m_images->GetImageCount()) {
        // Traced once per picture; the cell is drawn without it.
        if (m_missingPictures.insert(index).second)
            RuntimeTrace(kPageViewTrace, "PageView: no node picture %d", index);
        return;
    }
    // Pictures are not scaled up, so a larger size still draws 16 pixels.
    if (size >= kNodePictureSize) {
        m_images->Draw(index, dc, x, y, wxIMAGELIST_DRAW_TRANSPARENT);
        return;
    }
    // DrawNodeCell passes the row height less 2, so a row of 2 pixels or less comes here with
    // nothing to draw.
    if (size <= 0)
        return;
    // Rows of the small zooms take the picture scaled down (made once per size).
    auto [it, made] = m_smallPictures.try_emplace({index, size});
    // A new entry holds an empty bitmap and is filled here. Index and size together form the key,
    // so the zoom steps keep separate copies.
    if (made)
        it->second = wxBitmap(m_images->GetBitmap(index).ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_HIGH));
    dc.DrawBitmap(it->second, x, y, true);
}

void CPageViewGrid::DrawNodeCell(wxDC& dc, const wxRect& rect, const PageViewNode& node, bool bold)
{
    // A row 10 high gets a picture of 8, a row 20 high the full 16.
    const int picture = std::min(kNodePictureSize, rect.GetHeight() - 2);
    const int y = rect.GetY() + (rect.GetHeight() - picture) / 2;
    DrawNodePicture(dc, GetNodeImage(node), rect.GetX() + 1, y, picture);
    // Reckoned with the full picture size even when the picture is smaller, so the texts start at
    // the same x at each zoom.
    const int room = rect.GetWidth() - kNodePictureSize - 2;
    if (room <= 0)
        return;
    // A copy, so that making it bold leaves the shared zoom font as it is.
    wxFont font = CurrentFont();
    if (bold)
        font.SetWeight(wxFONTWEIGHT_BOLD);
    // Must come before ShownNodeText, which measures with the font set in the DC.
    dc.SetFont(font);
    const wxString text = ShownNodeText(dc, node, room);
    dc.SetTextForeground(*wxBLACK);
    const int textY = rect.GetY() + (rect.GetHeight() - dc.GetCharHeight()) / 2;
    dc.DrawText(text, rect.GetX() + kNodePictureSize + 3, textY);
}

// The caller must have set the font in the DC, since both the shortening and the ellipsis measure
// with it.
wxString CPageViewGrid::ShownNodeText(wxDC& dc, const PageViewNode& node, int room)
{
    const auto width = [&](const std::string& text) { return dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth(); };
    // Site text is drawn as plain text, one line; when still too wide it loses its start, not
    // its end: the links of one site differ in their last parts (on a local site the whole
    // visible start is the same folder).
    const wxString text = wxString::FromUTF8(NodeCellText(node, room, width));
    // With a room of 2 or less there is no width left to fit into, so the text is returned uncut.
    return room > 2 ? wxControl::Ellipsize(text, dc, wxELLIPSIZE_START, room - 2) : text;
}

wxString CPageViewGrid::ShownCellText(int row, int col)
{
    const PageViewNode* node = m_model.NodeAt(row, col);
    if (!node || m_model.CellAt(row, col).kind != kNodeColumn)
        return {};
    // Used for measuring; nothing is drawn on it.
    wxClientDC dc(this);
    dc.SetFont(CurrentFont());
    return ShownNodeText(dc, *node, m_model.Columns()[static_cast<std::size_t>(col)].width - kNodePictureSize - 2);
}

void CPageViewGrid::DrawCentrePage(wxDC& dc, const wxRect& rect, const PageViewNode& node)
{
    constexpr int w = CPageViewModel::kFatPageWidth, h = CPageViewModel::kFatPageHeight;
    // The page keeps its size at each zoom and is centred in the joined cell: 40 spare pixels
    // leave 20 above it. In a cell that is too low it starts at the top edge instead of above it.
    const int x = rect.GetX(), y = rect.GetY() + std::max(0, (rect.GetHeight() - h) / 2);
    // The page: a sheet with a folded corner.
    constexpr int fold = 14;
    const wxPoint sheet[] = {{x + 1, y + 1}, {x + w - fold, y + 1}, {x + w - 2, y + fold}, {x + w - 2, y + h - 2},
                             {x + 1, y + h - 2}};
    dc.SetPen(wxPen(kShadow));
    dc.SetBrush(wxBrush(wxColour(252, 252, 240)));
    dc.DrawPolygon(5, sheet);
    // The polygon cuts off the top right corner; these two lines draw the turned-down flap inside
    // the cut.
    dc.DrawLine(x + w - fold, y + 1, x + w - fold, y + fold);
    dc.DrawLine(x + w - fold, y + fold, x + w - 2, y + fold);
    DrawNodePicture(dc, GetNodeImage(node), x + (w - kNodePictureSize) / 2, y + 2, kNodePictureSize);
    // The label: four lines below the picture.
    dc.SetFont(m_fonts[1]);
    const int lineHeight = dc.GetTextExtent("Ag").GetHeight();
    const wxRect box(x + 5, y + 2 + kNodePictureSize + 5, w - 10, 4 * lineHeight);
    // Wraps with the same font and width as the drawing loop below, so a label that passes takes
    // up at most four lines when drawn.
    const auto fits = [&](const std::string& label) {
        return CPageViewCaptionWnd::WrapLines(dc, wxString::FromUTF8(label), box.GetWidth()).size() <= 4;
    };
    const std::string label = FitFatPageLabel(node.info.m_Title, node.fullUrl(), fits);
    int lineY = box.GetY();
    dc.SetTextForeground(*wxBLACK);
    for (const wxString& line : CPageViewCaptionWnd::WrapLines(dc, wxString::FromUTF8(label), box.GetWidth())) {
        const int lineWidth = dc.GetTextExtent(line).GetWidth();
        dc.DrawText(line, box.GetX() + (box.GetWidth() - lineWidth) / 2, lineY);
        lineY += lineHeight;
    }
    // DrawPropertyPicture sets no font of its own, so its letters take this small one.
    dc.SetFont(m_fonts[0]);
    int iconX = x + 10;
    for (int picture : PropertyPictures(node, m_doc.IsMarkedForDeployment(node.fullUrl()))) {
        DrawPropertyPicture(dc, picture, iconX, y + 90);
        // A picture of 16 and a gap of 4: they start at x + 10, x + 30, x + 50.
        iconX += 20;
    }
}

// Draws one cell from the model for both the screen and the printout. For the centre page the
// caller passes the rectangle of the whole joined cell and its first row.
void CPageViewGrid::DrawCell(wxDC& dc, const wxRect& rect, int row, int column)
{
    // The white ground comes first, as it wipes what was there before and is all that an empty
    // cell shows.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
    const PageViewCell cell = m_model.CellAt(row, column);
    // Outside the levels there is no entry to look up, so this has to precede the index into
    // Levels().
    if (cell.level < 0)
        return;
    const PageViewLevel& level = m_model.Levels()[static_cast<std::size_t>(cell.level)];
    const bool right = cell.level > m_model.CentreLevel();
    switch (cell.kind) {
    case kExpanderColumn:
        if (cell.node >= 0) {
            const PageViewNode& node = level.nodes[static_cast<std::size_t>(cell.node)];
            // Levels right of the centre open along outbound links, the others along inbound ones.
            // Without such links there is no expander.
            if (right ? node.info.m_bHasOutBoundLinks : node.info.m_bHasInBoundLinks)
                DrawExpander(dc, rect, node.collapsed);
        }
        break;
    case kNodeColumn:
        if (cell.node >= 0)
            DrawNodeCell(dc, rect, level.nodes[static_cast<std::size_t>(cell.node)],
                         m_model.SelectedCell() == std::make_pair(row, column));
        break;
    case kBracketColumn: {
        if (!cell.bracketSide)
            break;
        dc.SetPen(*wxBLACK_PEN);
        // The two sides mirror each other: the upright runs on the left edge right of the centre
        // and on the right edge left of it.
        const int side = right ? rect.GetLeft() : rect.GetRight();
        // wxDC leaves out the end point of a line, so the extra pixel joins the uprights of
        // neighbouring rows without a gap.
        dc.DrawLine(side, rect.GetTop(), side, rect.GetBottom() + 1);
        if (cell.bracketTop)
            dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetTop());
        if (cell.bracketBottom)
            dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
        break;
    }
    case kArrowColumn:
        if (cell.arrow)
            DrawArrow(dc, rect);
        break;
    case kCenterPageColumn:
        if (cell.centreFirst) {
            DrawCentrePage(dc, rect, level.nodes.front());
            // The joined page is drawn from its first row, so the frame appears when the model
            // names that row as selected.
            if (m_model.SelectedCell() == std::make_pair(row, column)) {
                dc.SetPen(wxPen(*wxBLACK, 2));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(rect.GetX() + 1, rect.GetY() + 1, CPageViewModel::kFatPageWidth - 2,
                                 rect.GetHeight() - 2);
            }
        }
        break;
    default: break;
    }
    // The tracking rectangle: a black frame with a grey shadow 2 pixels right and down.
    if (m_tracked == wxGridCellCoords(row, column)) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(kShadow, 2));
        dc.DrawLine(rect.GetLeft() + 2, rect.GetBottom(), rect.GetRight(), rect.GetBottom());
        dc.DrawLine(rect.GetRight(), rect.GetTop() + 2, rect.GetRight(), rect.GetBottom());
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(rect.GetX(), rect.GetY(), rect.GetWidth() - 2, rect.GetHeight() - 2);
    }
}

// Printed pages: the columns in bands that fit the page's width, the rows in pages that fit
// its height, at the screen's size. A preview keeps its printout open while the view goes on:
// a grid that is gone prints nothing, and a layout that changed since the set-up prints what
// of the counted pages it still has.
class CPageViewGrid::Printout : public wxPrintout {
public:
    explicit Printout(CPageViewGrid& grid) : wxPrintout("Page View"), m_grid(&grid) {}

    void OnPreparePrinting() override
    {
        // Preparing may happen more than once for one printout, so the bands are built anew.
        m_bands.clear();
        if (!m_grid)
            return;
        const CPageViewModel& model = m_grid->m_model;
        const wxRect area = ScreenSizedPageArea(*this, 24);
        m_area = area;
        int start = 0, width = 0;
        for (int c = 0; c < model.ColumnCount(); ++c) {
            const int w = model.Columns()[static_cast<std::size_t>(c)].width;
            // A column that no longer fits opens a new band: three of 200 on a width of 500 give
            // (0, 2) and (2, 3). The test c > start lets a column wider than the page have a band
            // of its own instead of leaving an empty one.
            if (c > start && width + w > area.GetWidth()) {
                m_bands.emplace_back(start, c);
                start = c;
                width = 0;
            }
            width += w;
        }
        if (model.ColumnCount() > 0)
            m_bands.emplace_back(start, model.ColumnCount());
        // Rounded down for whole rows and at least 1, as it is a divisor below. A height of 700
        // with rows of 16 gives 43 rows.
        m_rowsPerPage = std::max(1, area.GetHeight() / std::max(1, model.RowHeight()));
        // Rounded up, so a last part page counts: 100 rows at 43 a page make (100 + 42) / 43 = 3.
        m_rowPages = std::max(1, (model.RowCount() + m_rowsPerPage - 1) / m_rowsPerPage);
    }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *from = 1;
        *maxPage = *to = PageCount();
    }
    bool HasPage(int page) override { return page >= 1 && page <= PageCount(); }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc)
            return false;
        m_area = ScreenSizedPageArea(*this, 24);
        // The pages run down one band before going on to the next. With 3 row pages of 43 rows,
        // page 5 is in band 1 and begins at row 43.
        const std::size_t band = static_cast<std::size_t>((page - 1) / m_rowPages);
        // Returning true leaves the page blank and goes on with the job, where false would end it.
        if (!m_grid || band >= m_bands.size())
            return true;
        const CPageViewModel& model = m_grid->m_model;
        const int first = m_bands[band].first;
        // The band was counted at set-up; the model may have fewer columns by now.
        const int end = std::min(m_bands[band].second, model.ColumnCount());
        const int firstRow = ((page - 1) % m_rowPages) * m_rowsPerPage;
        const int endRow = std::min(model.RowCount(), firstRow + m_rowsPerPage);
        const int rowHeight = model.RowHeight();
        const int h = model.CentreHalfRows();
        // The centre page may reach above or below this page's rows, and the clipping cuts off
        // that part.
        dc->SetClippingRegion(m_area);
        int x = m_area.GetX();
        for (int c = first; c < end; ++c) {
            const int w = model.Columns()[static_cast<std::size_t>(c)].width;
            for (int row = firstRow; row < endRow; ++row) {
                const PageViewCell cell = model.CellAt(row, c);
                const int y = m_area.GetY() + (row - firstRow) * rowHeight;
                // The joined cell is drawn once on a page: at its own first row, or at the page's
                // first row when it began earlier.
                if (cell.centreInside && row != firstRow)
                    continue;
                if (cell.centreFirst || cell.centreInside) {
                    // The joined cells as one, from the first row (perhaps on the page before).
                    const int top = model.CenterRow() - h;
                    // Moves the rectangle up to where the joined cell begins: with top 40, row 43
                    // and rows of 16, it starts 48 pixels above y. The row passed is top, because
                    // DrawCell draws the page for the first joined row.
                    m_grid->DrawCell(*dc, wxRect(x, y - (row - top) * rowHeight, w, (2 * h + 1) * rowHeight), top, c);
                    continue;
                }
                m_grid->DrawCell(*dc, wxRect(x, y, w, rowHeight), row, c);
            }
            x += w;
        }
        dc->DestroyClippingRegion();
        return true;
    }

private:
    // At least one page, so an empty model prints a blank sheet.
    int PageCount() const { return std::max(1, static_cast<int>(m_bands.size()) * m_rowPages); }

    wxWeakRef<CPageViewGrid> m_grid;
    // First column and the one after the last, for the columns printed side by side.
    std::vector<std::pair<int, int>> m_bands;
    wxRect m_area;
    int m_rowsPerPage = 1;
    // Starts at 1, as OnPrintPage divides by it.
    int m_rowPages = 1;
};

// The caller owns the printout, which may outlive the grid.
std::unique_ptr<wxPrintout> CPageViewGrid::MakePrintout()
{
    return std::make_unique<Printout>(*this);
}
