/*
 * Shows the document's report in a grid, a page of rows at a time, with paging controls above it.
 * The document does the filling: the view asks for a set of rows, the document writes them into
 * Table through IReportGrid, and the grid reads its cells from there. Sorting and column changes
 * are requests to the document too. Selecting a row makes its path the document's current node,
 * and the context menu is built from that node, so the node must be set before the menu opens.
 * Updates arriving while another view is in front just mark this one stale.
 */
#include "CGridView.h"

#include "CDlgFixLink.h"
#include "CMainFrame.h"
#include "CPropertiesSheet.h"
#include "DesktopIds.h"
#include "GridRules.h"
#include "PageCommandsMenu.h"
#include "PageViewImages.h"
#include "PrintScaling.h"
#include "ProfileSection.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <wx/artprov.h>
#include <wx/datetime.h>
#include <wx/clipbrd.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cctype>
#include <map>

// One flag serves all columns as well: after a first ascending sort by column 2, a click on column
// 5 sorts that one descending.
bool CGridView::s_bSortDescending = false;

namespace {

constexpr const char* kPathHeading = "Path*";
// The column of a problem's details: for a page with a broken link, the link.
constexpr const char* kDefectInfoHeading = "Defect Info*";
// The engine's list of every node a page links to.
constexpr int kAllLinksOfPage = 304;
// The path picture of a link not yet verified.
constexpr int kUnverifiedLinkIcon = 6;
// The report type the List View's defects are entered with.
constexpr int kDefectReportType = 86;
constexpr const char* kSettings = "Settings";

// The first four ids belong to the buttons of the bar, which have handlers of their own. The ids
// from ID_GRID_COPY_PATHS to ID_GRID_COLUMN_LAST are bound to OnCommand as one range, so a new
// menu command has to stand between those two.
enum GridCommand : int {
    ID_GRID_PREVIOUS = wxID_HIGHEST + 500,
    ID_GRID_GO,
    ID_GRID_NEXT,
    ID_GRID_UPDATE,
    ID_GRID_COPY_PATHS,
    ID_GRID_SELECT_ALL,
    ID_GRID_MARK,
    ID_GRID_UNMARK,
    ID_GRID_PROPERTIES,
    ID_GRID_VIEW_SOURCE,
    ID_GRID_VIEW_BROWSER,
    ID_GRID_VIEW_ACTIVE,
    ID_GRID_OPEN_FIRST,  // the Open With submenu's entries
    ID_GRID_REFRESH_STATE = ID_GRID_OPEN_FIRST + kOpenWithCount,
    ID_GRID_ENTER_DEFECTS,
    ID_GRID_DEPLOY,
    ID_GRID_FIX_LINK,
    ID_GRID_COLUMN_FIRST,  // + the column's id
    // Leaves room for column ids 0 to 79; the range bound in the constructor ends with the last of
    // them.
    ID_GRID_COLUMN_LAST = ID_GRID_COLUMN_FIRST + 79,
};

// Compares byte by byte after folding case. The casts matter because bytes of UTF-8 text can be
// negative as char, and tolower is undefined for such values.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The path cell: the row's picture, then its text.
class PathRenderer : public wxGridCellStringRenderer {
public:
    // The image list is held by reference and the callback reaches into the table, so both must
    // exist for as long as cells are painted.
    PathRenderer(wxImageList& images, std::function<int(int)> iconOfRow) : m_images(images), m_iconOfRow(std::move(iconOfRow)) {}
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col, bool selected) override
    {
        // The plain base renderer only fills the background. The string renderer's own Draw would
        // also write the text at the left edge, where the picture goes.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, selected);
        const int icon = m_iconOfRow(row);
        int x = rect.x + 2;
        // Pictures are taken to be 16 pixels high and are centred, so in a 20-pixel row one starts
        // 2 pixels down. The text moves right only if a picture was drawn; an icon number of -1 or
        // past the list leaves it at the edge.
        if (icon >= 0 && icon < m_images.GetImageCount()) {
            m_images.Draw(icon, dc, x, rect.y + (rect.height - 16) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
            x += 18;
        }
        SetTextColoursAndFont(grid, attr, dc, selected);
        wxRect text = rect;
        text.SetLeft(x);
        grid.DrawTextRectangle(dc, grid.GetCellValue(row, col), text, wxALIGN_LEFT, wxALIGN_CENTRE);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override
    {
        wxSize size = wxGridCellStringRenderer::GetBestSize(grid, attr, dc, row, col);
        // Makes room for the 2 pixels before the picture and the 18 by which it shifts the text.
        size.x += 20;
        return size;
    }
    wxGridCellRenderer* Clone() const override { return new PathRenderer(m_images, m_iconOfRow); }

private:
    wxImageList& m_images;
    std::function<int(int)> m_iconOfRow;
};

}  // namespace

// The rows the document put into the grid; the grid reads its cells from here.
class CGridView::Table : public wxGridTableBase, public IReportGrid {
public:
    explicit Table(CGridView& view) : m_view(view) {}
    ~Table() override
    {
        // The table holds one reference to each column's attribute from its creation and gives it
        // up here. The attributes are counted, so they are never deleted directly.
        for (wxGridCellAttr* attr : m_attrs)
            attr->DecRef();
    }

    // wxGridTableBase.
    int GetNumberRows() override { return static_cast<int>(m_rows.size()); }
    int GetNumberCols() override { return static_cast<int>(m_headings.size()); }
    wxString GetValue(int row, int col) override
    {
        const Row& r = m_rows.at(static_cast<std::size_t>(row));
        // Rows store only the cells that were written; a missing one reads as empty. A row number
        // out of range throws from at() instead.
        const auto found = r.cells.find(col);
        return found == r.cells.end() ? wxString() : wxString::FromUTF8(found->second);
    }
    void SetValue(int, int, const wxString&) override {}
    bool IsEmptyCell(int row, int col) override { return GetValue(row, col).empty(); }
    wxString GetColLabelValue(int col) override { return wxString::FromUTF8(m_headings.at(static_cast<std::size_t>(col))); }
    wxString GetRowLabelValue(int row) override
    {
        return wxString::FromUTF8(m_rows.at(static_cast<std::size_t>(row)).heading);
    }
    wxGridCellAttr* GetAttr(int, int col, wxGridCellAttr::wxAttrKind) override
    {
        if (col < 0 || col >= static_cast<int>(m_attrs.size()))
            return nullptr;
        wxGridCellAttr* attr = m_attrs[static_cast<std::size_t>(col)];
        // The grid releases an attribute after use, so each one handed out needs a reference of
        // its own; otherwise the table's reference would be used up and the attribute freed early.
        attr->IncRef();
        return attr;
    }

    // IReportGrid.
    void SetColumnCount(int count) override
    {
        // Headings and attributes start afresh at each call, so SetHeading must follow for every
        // column, while the rows keep their cells. The grid is told only the difference: going
        // from 8 columns to 5 reports 3 deleted at position 5, and an equal count sends no
        // message.
        const int before = GetNumberCols();
        for (wxGridCellAttr* attr : m_attrs)
            attr->DecRef();
        m_attrs.clear();
        m_headings.assign(static_cast<std::size_t>(std::max(0, count)), {});
        for (int i = 0; i < count; ++i)
            m_attrs.push_back(new wxGridCellAttr);
        if (wxGrid* grid = GetView()) {
            if (count > before) {
                wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, count - before);
                grid->ProcessTableMessage(message);
            } else if (count < before) {
                wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, count, before - count);
                grid->ProcessTableMessage(message);
            }
        }
    }
    void SetHeading(int column, const std::string& title, Alignment alignment) override
    {
        m_headings.at(static_cast<std::size_t>(column)) = title;
        wxGridCellAttr* attr = m_attrs.at(static_cast<std::size_t>(column));
        attr->SetAlignment(alignment == kRight ? wxALIGN_RIGHT : alignment == kCentre ? wxALIGN_CENTRE : wxALIGN_LEFT,
                           wxALIGN_CENTRE);
        attr->SetReadOnly(true);
        // The path column is known by its heading text alone. SetColumnCount made new attributes,
        // so the picture renderer follows the path column to its new place and does not linger on
        // the old one.
        if (title == kPathHeading)
            attr->SetRenderer(new PathRenderer(*m_view.m_images, [this](int row) { return IconOf(row, kPathColumnUnknown); }));
    }
    int FindColumn(const std::string& heading) const override
    {
        // Matches the heading exactly, case included, unlike the view's own FindColumn; the first
        // match wins.
        for (std::size_t i = 0; i < m_headings.size(); ++i)
            if (m_headings[i] == heading)
                return static_cast<int>(i);
        return -1;
    }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    void AppendRow() override
    {
        // The row is stored before the grid hears of it, so whatever the grid reads while handling
        // the message is already there.
        m_rows.emplace_back();
        if (wxGrid* grid = GetView()) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, 1);
            grid->ProcessTableMessage(message);
        }
    }
    void DeleteRow(int row) override
    {
        // The row must exist, as erase checks no range. Rows below it move up by one.
        m_rows.erase(m_rows.begin() + row);
        if (wxGrid* grid = GetView()) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, row, 1);
            grid->ProcessTableMessage(message);
        }
    }
    void SetRowHeading(int row, const std::string& text) override { m_rows.at(static_cast<std::size_t>(row)).heading = text; }
    void SetCell(int column, int row, const std::string& text) override
    {
        m_rows.at(static_cast<std::size_t>(row)).cells[column] = text;
    }
    void SetCellIcon(int column, int row, int icon) override
    {
        m_rows.at(static_cast<std::size_t>(row)).icons[column] = icon;
    }
    void FitColumns() override
    {
        if (wxGrid* grid = GetView()) {
            // False keeps the fitted widths from becoming the columns' minimum widths. SetCell and
            // SetCellIcon do not notify the grid, so the forced repaint is what brings their
            // changes to the screen.
            grid->AutoSizeColumns(false);
            grid->ForceRefresh();
        }
    }
    void SetCaption(const std::string& caption) override { m_view.m_caption->SetLabel("  " + wxString::FromUTF8(caption)); }

    // The picture of a row's path cell (-1: none).
    int IconOf(int row, int) const
    {
        // Looked up by heading at each call, because the report can put the path column elsewhere.
        const int column = FindColumn(kPathHeading);
        if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0)
            return -1;
        const auto& icons = m_rows[static_cast<std::size_t>(row)].icons;
        const auto found = icons.find(column);
        return found == icons.end() ? -1 : found->second;
    }
    std::string Text(int row, int column) const
    {
        // More lenient than GetValue: a row out of range, or a column of -1 from a failed search,
        // gives an empty text. Deferred callers rely on that when the rows have changed meanwhile.
        if (row < 0 || row >= static_cast<int>(m_rows.size()))
            return {};
        const auto& cells = m_rows[static_cast<std::size_t>(row)].cells;
        const auto found = cells.find(column);
        return found == cells.end() ? std::string() : found->second;
    }
    const std::vector<std::string>& Headings() const { return m_headings; }

private:
    static constexpr int kPathColumnUnknown = -1;
    struct Row {
        // Cells and pictures are keyed by column number and do not follow a heading that moves, so
        // the rows have to be filled anew after a column change.
        std::string heading;
        std::map<int, std::string> cells;
        std::map<int, int> icons;
    };
    CGridView& m_view;
    std::vector<std::string> m_headings;
    std::vector<wxGridCellAttr*> m_attrs;
    std::vector<Row> m_rows;
};

CGridView::CGridView(wxWindow* parent, CMainFrame* frame)
    : wxPanel(parent, wxID_ANY), m_frame(frame), m_images(MakePageViewImages())
{
    // The stored number passes the same clamp as a typed one, since the profile may hold any
    // value.
    m_nItemsPerPage = ClampItemsPerPage(ProfileSection::ForReading(kSettings).GetInt("items_per_page", 20));
    m_grid = new wxGrid(this, 1234);
    m_table = new Table(*this);
    // The argument true gives the table to the grid, which deletes it; m_table is then only a way
    // to reach it. Rows are selected whole, so asking about one column of a row, as the code below
    // does with column 0, tells whether the row is selected.
    m_grid->SetTable(m_table, true, wxGrid::wxGridSelectRows);
    m_grid->SetDefaultCellBackgroundColour(*wxWHITE);
    m_grid->SetRowLabelSize(40);
    m_grid->SetColLabelSize(30);
    m_grid->DisableDragRowSize();
    m_grid->DisableDragColSize();
    // Switched on so that the grid reports a heading drag. OnColumnMove vetoes the move and passes
    // it to the document.
    m_grid->EnableDragColMove(true);
    m_grid->EnableEditing(false);
    m_grid->SetCellHighlightPenWidth(0);

    const wxSize button(m_nBarHeight, m_nBarHeight);
    m_prevButton = new wxButton(this, ID_GRID_PREVIOUS, "<", wxDefaultPosition, button, wxBU_EXACTFIT);
    m_prevButton->SetToolTip("Previous page");
    m_pageEdit = new wxTextCtrl(this, 1371, "1", wxDefaultPosition, wxDefaultSize, 0, wxTextValidator(wxFILTER_DIGITS));
    // Nine digits at most keep the number within an int: 999999999 is below 2147483647.
    m_pageEdit->SetMaxLength(9);
    m_goButton = new wxButton(this, ID_GRID_GO, "Go to Page", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_nextButton = new wxButton(this, ID_GRID_NEXT, ">", wxDefaultPosition, button, wxBU_EXACTFIT);
    m_nextButton->SetToolTip("Next page");
    m_caption = new wxStaticText(this, 1372, "   List View", wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    m_itemsLabel = new wxStaticText(this, 1373, " Items/page:", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_itemsEdit = new wxTextCtrl(this, 1374, wxString::Format("%d", m_nItemsPerPage), wxDefaultPosition, wxDefaultSize, 0,
                                 wxTextValidator(wxFILTER_DIGITS));
    m_itemsEdit->SetMaxLength(9);
    m_updateButton = new wxButton(this, ID_GRID_UPDATE, "Update", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (wxWindow* control : std::initializer_list<wxWindow*> {m_pageEdit, m_goButton, m_caption, m_itemsLabel,
                                                               m_itemsEdit, m_updateButton})
        control->SetFont(font);

    Bind(wxEVT_SIZE, &CGridView::OnSize, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrevious(); }, ID_GRID_PREVIOUS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); }, ID_GRID_NEXT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGoToPage(m_pageEdit->GetValue().utf8_string()); }, ID_GRID_GO);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdateItemsPerPage(m_itemsEdit->GetValue().utf8_string()); },
         ID_GRID_UPDATE);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CGridView::OnCellLeftClick, this);
    m_grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CGridView::OnCellRightClick, this);
    m_grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CGridView::OnLabelLeftClick, this);
    m_grid->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &CGridView::OnLabelRightClick, this);
    m_grid->Bind(wxEVT_GRID_COL_MOVE, &CGridView::OnColumnMove, this);
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, &CGridView::OnSelectCell, this);
    Bind(wxEVT_MENU, &CGridView::OnCommand, this, ID_GRID_COPY_PATHS, ID_GRID_COLUMN_LAST);
    // Gives the controls their places before the first size event arrives.
    Layout(100, 100);
}

CGridView::~CGridView() = default;

IReportGrid& CGridView::Grid()
{
    return *m_table;
}

wxString CGridView::GetCaption() const
{
    return m_caption->GetLabel();
}

void CGridView::Layout(int w, int h)
{
    // Everything is measured in bar heights. With b = 20 and w = 800 the page box spans 20 to 50,
    // Go 50 to 110, Next 110 to 130, the caption 130 to 650, the label 650 to 720, the items box
    // 720 to 750 and Update 750 to 800. The caption takes the slack and shrinks to nothing in a
    // narrow window.
    const int b = m_nBarHeight;
    m_grid->SetSize(0, b, w, std::max(0, h - b));
    m_prevButton->SetSize(0, 0, b, b);
    m_pageEdit->SetSize(b, 0, b * 3 / 2, b);
    m_goButton->SetSize(b * 5 / 2, 0, 3 * b, b);
    m_nextButton->SetSize(b * 11 / 2, 0, b, b);
    m_caption->SetSize(b * 13 / 2, 0, std::max(0, w - 14 * b), b);
    m_itemsLabel->SetSize(w - b * 15 / 2, 0, b * 7 / 2, b);
    m_itemsEdit->SetSize(w - 4 * b, 0, b * 3 / 2, b);
    m_updateButton->SetSize(w - b * 5 / 2, 0, b * 5 / 2, b);
}

void CGridView::OnSize(wxSizeEvent& event)
{
    Layout(event.GetSize().GetWidth(), event.GetSize().GetHeight());
}

void CGridView::OnActivateView(bool activate)
{
    // The container changes its page quietly (no show event reaches the page): it tells the
    // view instead.
    if (activate && m_bStale)
        CallAfter([this] {
            // Asked again because this runs later from the event loop, and another refresh may
            // have cleared the flag by then.
            if (m_bStale)
                Refresh();
        });
}

void CGridView::Refresh()
{
    // Cleared before the filling, so that an update which marks the view stale during it is not
    // lost.
    m_bStale = false;
    if (!m_doc)
        return;
    if (!m_doc->HasSiteMap()) {
        // A document without a site map (replaced, new, loading) has no report to list:
        // nothing of the last site stays, and no reporter is asked for one.
        IReportGrid& grid = Grid();
        // Deleting from the end keeps the remaining row numbers valid and moves no other row.
        while (grid.RowCount() > 0)
            grid.DeleteRow(grid.RowCount() - 1);
        m_grid->ForceRefresh();
        return;
    }
    // Tells OnSelectCell that cursor moves come from the filling and not from the user. Without it
    // a refresh could change the document's current node.
    m_filling = true;
    m_doc->UpdateGrid(*this);
    m_filling = false;
    ShowPageNumber();
    m_grid->ForceRefresh();
}

void CGridView::OnDocumentUpdate(int hint)
{
    // Hint 2 is what SelectPageOfRow sends when the current node changes. The rows are the same
    // then, and refilling the grid at each row click would be wasted work.
    if (hint == 2)
        return;
    if (m_frame && m_frame->GetCurrentViewIndex() == kViewList && m_doc)
        Refresh();
    else
        m_bStale = true;
}

void CGridView::SetReportIndex(int index)
{
    // Picking the same report again keeps the selection, but the page goes back to the first in
    // either case. No rows are fetched here; the caller has to see to that.
    if (index != m_nReport)
        m_grid->ClearSelection();
    m_nPage = 0;
    m_nReport = index;
    ShowPageNumber();
}

void CGridView::ShowPage(int page)
{
    // A negative page stands for the one now shown, which is fetched again.
    GoToPage(page < 0 ? m_nPage : page);
}

void CGridView::GoToRow(int row)
{
    // Moving the cursor raises the grid's select event, so OnSelectCell makes this row's page
    // current just as a click would. Rows out of range are ignored.
    if (row >= 0 && row < m_grid->GetNumberRows())
        m_grid->GoToCell(row, 0);
}

int CGridView::SelectReport(int index)
{
    // Rows selected in the report shown before are no rows of this one.
    m_grid->ClearSelection();
    m_nReport = index;
    m_nPage = 0;
    ShowPageNumber();
    return m_nReport;
}

void CGridView::ShowPageNumber()
{
    // The box counts pages from 1, m_nPage from 0. ChangeValue raises no text event. Since the
    // paging methods end here, a number that was refused is replaced by the page really shown.
    m_pageEdit->ChangeValue(wxString::Format("%d", m_nPage + 1));
    m_itemsEdit->ChangeValue(wxString::Format("%d", m_nItemsPerPage));
}

void CGridView::GoToPage(int page)
{
    // m_nPage changes only if there is a start row and the document answers GetNextSet with true,
    // so the number never runs ahead of the rows shown.
    const std::optional<int> start = PageStartRow(page, m_nItemsPerPage);
    if (m_doc && start && m_doc->GetNextSet(*m_table, *start, m_nItemsPerPage))
        m_nPage = page;
    ShowPageNumber();
}

void CGridView::OnPrevious()
{
    if (m_nPage > 0 && m_doc) {
        --m_nPage;
        // Going back needs no check of the start row, since it lies before the present one: from
        // page index 3 to 2 with 20 rows a page, the set starts at row 40.
        m_doc->GetNextSet(*m_table, m_nPage * m_nItemsPerPage, m_nItemsPerPage);
    }
    ShowPageNumber();
}

void CGridView::OnNext()
{
    // Widened before 1 is added, so the sum cannot overflow an int.
    const std::optional<int> start = PageStartRow(static_cast<long long>(m_nPage) + 1, m_nItemsPerPage);
    if (m_doc && start && m_doc->GetNextSet(*m_table, *start, m_nItemsPerPage))
        ++m_nPage;
    ShowPageNumber();
}

void CGridView::OnGoToPage(const std::string& pageText)
{
    // Text without digits gives 0 and fails the test below, as does the number of the page already
    // shown. Cutting to nine digits makes the later cast to int lossless. With 20 rows a page, "5"
    // asks for page index 4.
    const long long page = std::atoll(pageText.substr(0, 9).c_str());
    if (page >= 1 && page != m_nPage + 1 && m_doc) {
        const std::optional<int> start = PageStartRow(page - 1, m_nItemsPerPage);
        if (start && m_doc->GetNextSet(*m_table, *start, m_nItemsPerPage))
            m_nPage = static_cast<int>(page - 1);
    }
    ShowPageNumber();
}

void CGridView::OnUpdateItemsPerPage(const std::string& itemsText)
{
    const long long asked = std::atoll(itemsText.substr(0, 9).c_str());
    // An empty box or a zero is ignored. A new page size goes back to row 0, because the old page
    // number would stand for other rows. The number is clamped before it is compared, so an entry
    // that clamps to the present size changes nothing.
    if (asked > 0) {
        const int items = ClampItemsPerPage(asked);
        if (items != m_nItemsPerPage) {
            m_nPage = 0;
            m_nItemsPerPage = items;
            ProfileSection::ForWriting(kSettings).WriteInt("items_per_page", items);
            if (m_doc)
                m_doc->GetNextSet(*m_table, 0, items);
        }
    }
    ShowPageNumber();
}

int CGridView::FindColumn(const std::string& heading) const
{
    // Ignores case, unlike the table's FindColumn, and returns -1 if no heading matches.
    const auto& headings = m_table->Headings();
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (EqualNoCase(headings[i], heading))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> CGridView::GetSelectedPaths() const
{
    std::vector<std::string> paths;
    const int column = FindColumn(kPathHeading);
    if (column < 0)
        return paths;
    // Covers only the rows now in the grid. Selected rows without a path are left out, and the
    // result is sorted by bytes, so it need not follow the order on screen; paths that occur twice
    // stay twice.
    for (int row = 0; row < m_grid->GetNumberRows(); ++row)
        if (m_grid->IsInSelection(row, column))
            if (std::string path = m_table->Text(row, column); !path.empty())
                paths.push_back(std::move(path));
    if (paths.size() > 1)
        std::sort(paths.begin(), paths.end());
    return paths;
}

std::string CGridView::SelectedPathsText() const
{
    // Unlike GetSelectedPaths this keeps the order on screen and the rows without a path. The last
    // line gets a line end too: paths a and b become "a\r\nb\r\n". A missing path column ends the
    // loop before it starts.
    std::string text;
    const int column = FindColumn(kPathHeading);
    for (int row = 0; column >= 0 && row < m_grid->GetNumberRows(); ++row)
        if (m_grid->IsInSelection(row, column))
            text += m_table->Text(row, column) + "\r\n";
    return text;
}

int CGridView::GetSelectedRowCount() const
{
    int count = 0;
    for (int row = 0; row < m_grid->GetNumberRows(); ++row)
        if (m_grid->IsInSelection(row, 0))
            ++count;
    return count;
}

void CGridView::SortByColumn(int column, bool descending)
{
    if (!m_doc)
        return;
    // The start row of the page shown goes along, so sorting stays on that page; row 0 stands in
    // if there is no valid start.
    const std::optional<int> start = PageStartRow(m_nPage, m_nItemsPerPage);
    m_doc->SortList(*this, start.value_or(0), column, descending);
}

void CGridView::SelectPageOfRow(int row)
{
    // Often called through CallAfter, so the row is checked against the grid as it is now: a
    // refill since the click may have left fewer rows.
    const int column = m_table->FindColumn(kPathHeading);
    if (!m_doc || column < 0 || row < 0 || row >= m_grid->GetNumberRows())
        return;
    const std::string path = m_table->Text(row, column);
    if (path.empty())
        return;
    // A path that yields no address leaves the current node as it was, and the other views are not
    // told.
    if (const std::unique_ptr<CUri> uri = m_doc->MakeSiteUri(path)) {
        m_doc->SetCurrentNode(*uri, true);
        m_doc->Ui().UpdateAllViews(2);
    }
}

void CGridView::OnCellLeftClick(wxGridEvent& event)
{
    // Skip lets the grid do its own cursor and selection work. The page is selected through
    // CallAfter, once the grid has finished with the click.
    event.Skip();
    // A click on the row already current moves no cursor: its page is selected here.
    if (event.GetRow() == m_grid->GetGridCursorRow()) {
        const int row = event.GetRow();
        CallAfter([this, row] { SelectPageOfRow(row); });
    }
}

void CGridView::OnSelectCell(wxGridEvent& event)
{
    event.Skip();
    // A click or a key moved the cursor: the row reached selects its page (the grid's own
    // moves while the document fills it do not).
    if (m_filling)
        return;
    const int row = event.GetRow();
    CallAfter([this, row] { SelectPageOfRow(row); });
}

void CGridView::OnCellRightClick(wxGridEvent& event)
{
    // A click outside the selection selects that row alone; one inside keeps all selected rows for
    // the menu. The node is set directly, not through CallAfter, because ShowContextMenu reads it
    // right afterwards.
    const int row = event.GetRow();
    if (!m_grid->IsInSelection(row, 0))
        m_grid->SelectRow(row);
    SelectPageOfRow(row);
    ShowContextMenu(row, event.GetPosition());
}

void CGridView::OnLabelLeftClick(wxGridEvent& event)
{
    // A heading click sorts, the next one of any grid the other way round.
    if (event.GetRow() == -1 && event.GetCol() >= 0) {
        // Row -1 with a valid column means a column heading. The corner cell has -1 for both and,
        // like the row labels, falls through to the grid.
        SortByColumn(event.GetCol(), s_bSortDescending);
        s_bSortDescending = !s_bSortDescending;
        return;
    }
    event.Skip();
}

void CGridView::OnLabelRightClick(wxGridEvent& event)
{
    if (event.GetRow() == -1)
        ShowColumnMenu(event.GetPosition());
}

void CGridView::OnColumnMove(wxGridEvent& event)
{
    // The grid never moves a column itself: the report does, and the document refills.
    event.Veto();
    // The event names the dragged column but not the drop place, so that is read from the mouse
    // and counted from the first column's left edge. With the grid scrolled by 300 pixels, a drop
    // 50 pixels into the heading window gives x = 350.
    wxWindow* labels = m_grid->GetGridColLabelWindow();
    int x = labels->ScreenToClient(wxGetMousePosition()).x;
    int unused = 0;
    m_grid->CalcUnscrolledPosition(x, 0, &x, &unused);
    const int pressed = event.GetCol();
    // Deferred so that the columns do not change while the grid is still handling the drag.
    CallAfter([this, pressed, x] { OnHeadingReleased(pressed, x); });
}

void CGridView::OnHeadingReleased(int pressed, int x)
{
    // With true, a drop to the left or right of all headings counts as the first or last column.
    const int released = m_grid->XToCol(x, true);
    if (released < 0 || !m_doc)
        return;
    // The released heading's edges, by the columns shown left of it.
    int left = 0;
    // Widths are added up by position on screen, not by column number. With widths of 100, 80 and
    // 120, a drop on the third heading gives the edges 180 and 300.
    for (int position = 0; position < m_grid->GetColPos(released); ++position)
        left += m_grid->GetColSize(m_grid->GetColAt(position));
    // A target equal to the pressed column means the drop changes nothing.
    const int target = HeadingMoveTarget(pressed, released, x, left, left + m_grid->GetColSize(released));
    if (target != pressed)
        m_doc->MoveColumn(pressed, target);
}

void CGridView::ShowColumnMenu(const wxPoint& point)
{
    // The columns are kept in a member because OnCommand needs them later to tell a chosen column
    // that is shown from one that is not.
    if (!m_doc || !m_doc->GetReportColumns(m_columns))
        return;
    wxMenu menu;
    for (const ColumnInfo& column : m_columns.columns()) {
        if (column.hidden)
            continue;
        // Custom columns stand in angle brackets and required ones end in a star, so a required
        // custom column titled Owner reads "<Owner>*".
        std::string text = column.id < ColumnInfoArray::kFirstCustomId ? column.title : "<" + column.title + ">";
        if (column.required)
            text += "*";
        // The command id carries the column: id 12 becomes ID_GRID_COLUMN_FIRST + 12, and
        // OnCommand subtracts the base again.
        wxMenuItem* item = menu.AppendCheckItem(ID_GRID_COLUMN_FIRST + column.id, wxString::FromUTF8(text));
        item->Check(column.selected);
    }
    // The point is relative to the grid and the menu wants the panel's coordinates, hence the way
    // over the screen.
    PopupMenu(&menu, ScreenToClient(m_grid->ClientToScreen(point)));
}

std::string CGridView::BrokenLinkOfRow(int row) const
{
    // What follows reads the document's current node as well as the row, so SelectPageOfRow must
    // have made this row current before; the right click does that.
    if (!m_doc || !m_doc->GetCurrentNode())
        return {};
    // The row is the missing page itself (its file's path on a local site).
    if (m_doc->GetCurrentNodeProperties().m_nStatus == 0)
        return m_doc->GetCurrentSelectedFilePath();
    // The row is a page and names one of its links as the engine first found it: the
    // broken target among the page's links that carries that text.
    const int column = FindColumn(kDefectInfoHeading);
    const std::string link = column >= 0 ? m_table->Text(row, column) : std::string();
    if (link.empty())
        return {};
    // The cell's text may match either original spelling of the link, but the full one is
    // returned. Targets with another status are passed over even if their text matches, and the
    // first match ends the search.
    for (const tagPageViewInfo& target : m_doc->GetNodesForURI(kAllLinksOfPage, m_doc->GetCurrentNode()->normalized()))
        if (target.m_status == 0 && (target.m_URI.m_URLOriginal == link || target.m_URI.m_URLFullOriginal == link))
            return target.m_URI.m_URLFullOriginal;
    return {};
}

void CGridView::ShowContextMenu(int row, const wxPoint& point)
{
    if (!m_doc)
        return;
    const int column = FindColumn(kPathHeading);
    const std::string path = column >= 0 ? m_table->Text(row, column) : std::string();
    // The facts about the selection and the current node are gathered here, ListMenuRules decides,
    // and the menu below merely shows its answer. Changes to what is greyed belong in those rules.
    ListMenuInput input;
    input.selectedRows = GetSelectedRowCount();
    input.canEdit = m_doc->CanEditCurrentNode();
    input.isImage = m_doc->IsCurrentNodeImage();
    input.status = m_doc->GetCurrentNodeProperties().m_nStatus;
    input.activeContent = m_doc->GetCurrentNodeProperties().m_bHasActiveContent != 0;
    input.allUnverified = true;
    // One selected row with another picture, or with none (-1), is enough to clear the flag.
    for (int r = 0; r < m_grid->GetNumberRows(); ++r)
        if (m_grid->IsInSelection(r, 0) && m_table->IconOf(r, column) != kUnverifiedLinkIcon)
            input.allUnverified = false;
    input.localSite = m_doc->GetScanParameters().home_page_type == 2;
    input.marked = !path.empty() && m_doc->IsMarkedForDeployment(path);
    input.anyMarked = !m_doc->DeploymentMarks().empty();
    input.canEnterDefects = m_doc->OnUpdateEnterDefects();
    // Kept in a member because FixLink needs it when the command comes. It is empty for a remote
    // site or several selected rows, and also when no link is found, and FixLink then does
    // nothing.
    m_menuBrokenLink = input.localSite && input.selectedRows == 1 ? BrokenLinkOfRow(row) : std::string();
    input.namesBrokenLink = !m_menuBrokenLink.empty();
    const ListMenuState state = ListMenuRules(input);

    wxMenu menu;
    const auto add = [&](int id, const wxString& text, bool enabled) { menu.Append(id, text)->Enable(enabled); };
    add(ID_GRID_VIEW_SOURCE, "View &Source", !state.viewSourceGreyed);
    add(ID_GRID_VIEW_BROWSER, "View in &Browser", !state.viewBrowserGreyed);
    add(ID_GRID_VIEW_ACTIVE, "View &Active Content", state.activeContentEnabled);
    menu.AppendSeparator();
    menu.AppendSubMenu(MakeOpenWithMenu(ID_GRID_OPEN_FIRST, !state.textEditorsGreyed), "&Open With")
        ->Enable(!state.openWithGreyed);
    menu.AppendSeparator();
    add(ID_GRID_REFRESH_STATE, wxString::FromUTF8(state.refreshText), true);
    menu.AppendSeparator();
    add(ID_GRID_COPY_PATHS, state.copyPlural ? "&Copy Paths" : "&Copy Path", true);
    add(ID_GRID_SELECT_ALL, "Select A&ll", true);
    add(ID_GRID_ENTER_DEFECTS, "&Enter Defects...", !state.defectsGreyed);
    add(ID_GRID_PROPERTIES, "P&roperties", !state.propertiesGreyed);
    if (state.deployBlock) {
        menu.AppendSeparator();
        menu.AppendCheckItem(ID_GRID_MARK, "&Mark for Deployment");
        menu.AppendCheckItem(ID_GRID_UNMARK, "&Unmark for Deployment");
        // Each of the two entries is ticked exactly when it is greyed: the tick shows a state
        // already in force.
        menu.Enable(ID_GRID_MARK, !state.markGreyedChecked);
        menu.Check(ID_GRID_MARK, state.markGreyedChecked);
        menu.Enable(ID_GRID_UNMARK, !state.unmarkGreyedChecked);
        menu.Check(ID_GRID_UNMARK, state.unmarkGreyedChecked);
        add(ID_GRID_DEPLOY, "&Deploy", !state.deployGreyed);
    }
    if (state.fixLinkShown) {
        menu.AppendSeparator();
        add(ID_GRID_FIX_LINK, "&Fix Link...", state.fixLinkEnabled);
    }
    // Taking off the labels and the scroll offset turns the point into pixels of the cell window.
    // With labels 40 wide and 30 high and the grid scrolled down by 500, (140, 630) becomes (100,
    // 100).
    PopupMenu(&menu, ScreenToClient(m_grid->GetGridWindow()->ClientToScreen(
                         m_grid->CalcScrolledPosition(point - wxPoint(m_grid->GetRowLabelSize(), m_grid->GetColLabelSize())))));
}

void CGridView::FixLink()
{
    // Taken and emptied in one step, so a link found for one menu cannot be used by a later
    // command.
    const std::string broken = std::exchange(m_menuBrokenLink, std::string());
    if (!m_doc || broken.empty())
        return;
    CDlgFixLink dialog(this, broken);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_doc->FixLink(broken, dialog.Url());
}

void CGridView::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id >= ID_GRID_COLUMN_FIRST && id <= ID_GRID_COLUMN_LAST) {
        const int column = id - ID_GRID_COLUMN_FIRST;
        if (m_doc) {
            // Answers from the columns read when the menu opened: a ticked column is dropped from
            // the report, any other is added.
            if (m_columns.is_selected(column))
                m_doc->DeleteColumn(column);
            else
                m_doc->AddColumn(column);
        }
        return;
    }
    if (!m_doc)
        return;
    if (id >= ID_GRID_OPEN_FIRST && id < ID_GRID_OPEN_FIRST + kOpenWithCount) {
        // The entry's number is its distance from ID_GRID_OPEN_FIRST, the base MakeOpenWithMenu
        // was given.
        RunOpenWithEntry(*m_doc, id - ID_GRID_OPEN_FIRST);
        return;
    }
    switch (id) {
    case ID_GRID_VIEW_SOURCE: ShowSelectedPageInTab(m_frame, kViewSource); break;
    case ID_GRID_VIEW_BROWSER: ShowSelectedPageInTab(m_frame, kViewBrowser); break;
    case ID_GRID_VIEW_ACTIVE: ShowSelectedPageInTab(m_frame, kViewQuintor); break;
    case ID_GRID_REFRESH_STATE: m_doc->RefreshState(GetSelectedPaths()); break;
    case ID_GRID_ENTER_DEFECTS: m_doc->EnterDefects(GetSelectedPaths(), kDefectReportType); break;
    case ID_GRID_PROPERTIES:
        if (m_frame)
            ShowSelectedPageProperties(*m_frame);
        break;
    case ID_GRID_DEPLOY: m_doc->OnDeploy(); break;
    case ID_GRID_COPY_PATHS:
        // The clipboard is opened only if there is text, and each successful Open is paired with a
        // Close. It takes ownership of the data object, so that is not deleted here.
        if (const std::string text = SelectedPathsText(); !text.empty() && wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
            wxTheClipboard->Close();
        }
        break;
    case ID_GRID_SELECT_ALL:
        m_grid->SelectAll();
        // Selecting everything leaves the cursor where it is, so the page of the cursor's row
        // becomes the current node.
        SelectPageOfRow(m_grid->GetGridCursorRow());
        break;
    case ID_GRID_FIX_LINK: FixLink(); break;
    case ID_GRID_MARK:
    case ID_GRID_UNMARK:
        if (m_frame) {
            const std::vector<std::string> paths = GetSelectedPaths();
            for (const std::string& path : paths)
                m_frame->SetDeploymentMark(path, id == ID_GRID_MARK);
            // One refresh after all paths are marked, instead of one for each.
            if (!paths.empty())
                Refresh();
        }
        break;
    default:
        break;
    }
}

// The printed pages: the band layout of GridRules decides which rows and columns each page
// shows, so that the page count is the number of pages drawn.
class CGridView::Printout : public wxPrintout {
public:
    Printout(CGridView& view, std::function<bool()> selection)
        : wxPrintout("List View Report"), m_view(view), m_selection(std::move(selection))
    {
    }

    void OnPreparePrinting() override
    {
        // Runs before the page count is asked for, so m_pages is ready by then. The selection
        // question is put here and not in the constructor, so its answer counts as of the start of
        // printing.
        wxGrid& grid = *m_view.m_grid;
        std::vector<int> rows;
        const bool selectionOnly = m_selection && m_selection();
        for (int row = 0; row < grid.GetNumberRows(); ++row)
            if (!selectionOnly || grid.IsInSelection(row, 0))
                rows.push_back(row);
        std::vector<int> widths;
        for (int column = 0; column < grid.GetNumberCols(); ++column)
            widths.push_back(grid.GetColSize(column));
        const wxRect area = Area();
        const int t = TextHeight();
        // Five text lines and 12 pixels are set aside for what surrounds the rows. With a height
        // of 900, text of 15 and rows of 20, 813 pixels remain, which hold 40 rows. At least one
        // row goes on a page however small the area is.
        const int body = area.height - 5 * t - 12;
        const int rowsPerPage = std::max(1, body / RowHeight());
        // The row label's width comes off first, because DrawRow repeats that label on every page.
        m_pages = LayoutSelectionPages(rows, widths, area.width - grid.GetRowLabelSize(), rowsPerPage, true);
        RuntimeTrace(0x200000, "CGridView: %d printed pages", static_cast<int>(m_pages.size()));
    }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *from = 1;
        *maxPage = *to = static_cast<int>(m_pages.size());
    }
    // Pages are numbered from 1 while m_pages counts from 0, which is why OnPrintPage subtracts 1.
    bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(m_pages.size()); }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc || !HasPage(page))
            return false;
        RuntimeTrace(0x200000, "CGridView::PrintPage() - Printing page #%i", page);
        const wxRect area = Area();
        wxGrid& grid = *m_view.m_grid;
        dc->SetFont(grid.GetDefaultCellFont());
        dc->SetPen(*wxBLACK_PEN);
        dc->SetTextForeground(*wxBLACK);
        const int t = TextHeight();
        // Header: the report and the site's start page, centred, and a line under them.
        wxString caption = m_view.GetCaption();
        // Removes the spaces that pad the caption on the left of the bar; false means the left
        // side.
        caption.Trim(false);
        DrawCentred(*dc, "List View Report - " + caption, area, area.y);
        const std::string start = m_view.m_doc ? m_view.m_doc->GetStartPageUriText(1) : std::string();
        DrawCentred(*dc, wxString::FromUTF8(start), area, area.y + t + 2);
        dc->DrawLine(area.x, area.y + 2 * t + 4, area.GetRight(), area.y + 2 * t + 4);
        // The rows of the page's band, under the heading row.
        const PrintedPage& printed = m_pages[static_cast<std::size_t>(page - 1)];
        int y = area.y + 2 * t + 8;
        DrawRow(*dc, area.x, y, wxString(), printed, [&](int column) { return grid.GetColLabelValue(column); });
        y += RowHeight();
        for (int row : printed.rows) {
            DrawRow(*dc, area.x, y, grid.GetRowLabelValue(row), printed,
                    [&](int column) { return grid.GetCellValue(row, column); });
            y += RowHeight();
        }
        // Footer: the page number centred, the time at the right, a line above them.
        const int footer = area.GetBottom() - t;
        dc->DrawLine(area.x, footer - 2, area.GetRight(), footer - 2);
        DrawCentred(*dc, wxString::Format("Page %d", page), area, footer);
        const wxString now = wxDateTime::Now().Format("%A, %B %d, %Y %H:%M");
        dc->DrawText(now, area.GetRight() - dc->GetTextExtent(now).x, footer);
        return true;
    }

private:
    // The page in screen pixels (the printer's dots scaled so that a screen pixel prints
    // at its size), less a margin on every side.
    wxRect Area() { return ScreenSizedPageArea(*this, 24); }
    int TextHeight()
    {
        // Also leaves the grid's font set on the device context. "Ag" has a tall letter and one
        // reaching below the line, so the height covers both.
        wxDC* dc = GetDC();
        dc->SetFont(m_view.m_grid->GetDefaultCellFont());
        return dc->GetTextExtent("Ag").y;
    }
    int RowHeight() const { return std::max(1, m_view.m_grid->GetDefaultRowSize()); }
    static void DrawCentred(wxDC& dc, const wxString& text, const wxRect& area, int y)
    {
        dc.DrawText(text, area.x + (area.width - dc.GetTextExtent(text).x) / 2, y);
    }
    // One row: its heading cell, then the band's columns, each text cut to its cell.
    void DrawRow(wxDC& dc, int x, int y, const wxString& heading, const PrintedPage& page,
                 const std::function<wxString(int)>& textOf)
    {
        wxGrid& grid = *m_view.m_grid;
        const int height = RowHeight();
        const auto cell = [&](int width, const wxString& text) {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(x, y, width, height);
            // The text is cut to its cell (clipping regions do not survive every printer DC).
            const wxString shown = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, std::max(0, width - 6));
            dc.DrawText(shown, x + 3, y + (height - dc.GetTextExtent("Ag").y) / 2);
            // Moves DrawRow's own copy of x on, so the next cell starts where this one ended.
            x += width;
        };
        cell(grid.GetRowLabelSize(), heading);
        // endColumn is the first column no longer in the band. Columns of width 0 are hidden on
        // screen and left out here too.
        for (int column = page.firstColumn; column < page.endColumn; ++column)
            if (const int width = grid.GetColSize(column); width > 0)
                cell(width, textOf(column));
    }

    CGridView& m_view;
    std::function<bool()> m_selection;
    std::vector<PrintedPage> m_pages;
};

std::unique_ptr<wxPrintout> CGridView::MakePrintout(std::function<bool()> selection)
{
    // The printout keeps a reference to this view and reads the grid while it prints, so the view
    // has to outlive it.
    return std::make_unique<Printout>(*this, std::move(selection));
}

// Prints the rows now in the grid, not the report's other pages. If the selection is asked for but
// no row is selected, all of them are printed. A false result can mean a cancelled dialog as well
// as a failure.
bool CGridView::Print(bool selectionOnly, bool prompt)
{
    // The toolkit's dialog prints a single page of its "selection" range, so the dialog offers
    // no such range: the pages are those of the selected rows' layout, every band of them.
    const bool selection = selectionOnly && GetSelectedRowCount() > 0;
    wxPrintDialogData data;
    data.EnableSelection(false);
    wxPrinter printer(&data);
    // The choice was settled before the dialog opens and is captured by value, so the layout uses
    // that same answer.
    const std::unique_ptr<wxPrintout> printout = MakePrintout([selection] { return selection; });
    return printer.Print(this, printout.get(), prompt);
}
