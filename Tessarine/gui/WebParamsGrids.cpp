/*
 * Lays out the parameters of a web method as grid rows and reads the typed values back. The base
 * class keeps two frozen heading rows and shifts parameter indices past them, so parameter 0 is
 * grid row 2. Load in the derived grids turns a message into cells that ShowRows writes;
 * MakeValuesEditable, MakeTargetEditable and ClearForNew then reopen the value cells. The grids
 * keep plain pointers to the loaded messages, so a message has to outlive its use here or be
 * replaced through another Load.
 */
#include "WebParamsGrids.h"

namespace {

constexpr const char* kNotice = "Select a web method in the Web Services View";

wxColour ColourOf(CellColour colour)
{
    switch (colour) {
    case CellColour::White: return wxColour(255, 255, 255);
    case CellColour::Green: return wxColour(0, 255, 0);
    case CellColour::Red: return wxColour(255, 0, 0);
    // Grey leaves the switch and shares the final return, which also covers a value outside the
    // enumeration. It equals the grid's default background.
    case CellColour::Grey: break;
    }
    return wxColour(220, 220, 220);
}

}  // namespace

ParamsGrid::ParamsGrid(wxWindow* parent, wxWindowID id, const wxString& heading, const wxArrayString& titles)
    : wxGrid(parent, id, wxPoint(0, 20), wxSize(100, 80)), m_nEditColumn(2)
{
    const int columns = static_cast<int>(titles.size());
    CreateGrid(kHeadingRows, columns);
    SetDefaultCellFont(wxFont(wxSize(0, 16), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
    SetDefaultRowSize(20);
    SetRowLabelSize(0);
    SetColLabelSize(0);
    SetDefaultCellBackgroundColour(wxColour(220, 220, 220));
    EnableDragRowSize(false);
    for (int row = 0; row < kHeadingRows; ++row) {
        SetRowSize(row, 18);
        for (int column = 0; column < columns; ++column) {
            SetReadOnly(row, column);
            SetCellAlignment(row, column, wxALIGN_CENTRE, wxALIGN_CENTRE);
        }
    }
    SetCellSize(0, 0, 1, columns);
    SetCellValue(0, 0, heading);
    for (int column = 0; column < columns; ++column)
        SetCellValue(1, column, titles[static_cast<std::size_t>(column)]);
    FreezeTo(kHeadingRows, 0);
    Bind(wxEVT_GRID_CELL_CHANGING, &ParamsGrid::OnCellChanging, this);
    AdjustColumns();
}

void ParamsGrid::AdjustColumns()
{
    // The grid needs at least three columns, because the remaining width is divided by the number
    // beyond the first two.
    const int editable = GetNumberCols() - 2;
    SetColSize(0, 60);
    SetColSize(1, 90);
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // 151 is the two fixed columns (60 + 90) and one pixel more. With a client width of 500 and a
    // scroll bar of 15, 334 remain, so two editable columns get 167 each. At a width of 300 just
    // 134 remain, less than 2 * 90, so both stay at 90 and the grid scrolls sideways.
    const int rest = GetClientSize().GetWidth() - scrollBar - 151;
    const int each = rest / editable;
    for (int column = 2; column < GetNumberCols(); ++column)
        SetColSize(column, rest <= 90 * editable ? 90 : each);
}

std::string ParamsGrid::CellText(int parameter, int column) const
{
    return GetCellValue(parameter + kHeadingRows, column).utf8_string();
}

wxColour ParamsGrid::CellColour(int parameter, int column) const
{
    return GetCellBackgroundColour(parameter + kHeadingRows, column);
}

bool ParamsGrid::IsCellEditable(int parameter, int column) const
{
    return !IsReadOnly(parameter + kHeadingRows, column);
}

void ParamsGrid::SetCell(int parameter, int column, const GridCell& cell)
{
    const int row = parameter + kHeadingRows;
    SetCellValue(row, column, wxString::FromUTF8(cell.text));
    SetCellBackgroundColour(row, column, ColourOf(cell.colour));
    // Name and Type stay locked even if their cell comes with the Entry style.
    SetReadOnly(row, column, cell.style != CellStyle::Entry || column < 2);
    SetCellAlignment(row, column, cell.style == CellStyle::Notice ? wxALIGN_CENTRE : wxALIGN_LEFT, wxALIGN_CENTRE);
}

// Replaces the parameter rows and leaves the heading rows alone. The old rows are deleted rather
// than overwritten, so a joined notice cell and old colours go with them. N is the column count of
// the rows and has to match the grid's columns.
template <std::size_t N>
void ParamsGrid::ShowRows(const std::vector<std::array<GridCell, N>>& rows)
{
    if (GetNumberRows() > kHeadingRows)
        DeleteRows(kHeadingRows, GetNumberRows() - kHeadingRows);
    AppendRows(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t column = 0; column < N; ++column)
            SetCell(static_cast<int>(i), static_cast<int>(column), rows[i][column]);
    // The notice row: one cell across the grid.
    if (rows.size() == 1 && rows[0][0].style == CellStyle::Notice) {
        // A joined cell shows the text of its first column, so the notice is written there over
        // the text the row came with.
        SetCellSize(kHeadingRows, 0, 1, static_cast<int>(N));
        SetCellValue(kHeadingRows, 0, kNotice);
    }
    AdjustColumns();
    ForceRefresh();
}

void ParamsGrid::OnCellChanging(wxGridEvent& event)
{
    // Only the values (and targets) take edits.
    if (event.GetCol() != m_nEditColumn || event.GetRow() < kHeadingRows)
        event.Veto();
}

InputParamsGrid::InputParamsGrid(wxWindow* parent, wxWindowID id)
    : ParamsGrid(parent, id, "Input Parameters", wxArrayString(3, std::array<wxString, 3> {"Name", "Type", "Value"}.data()))
{
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &InputParamsGrid::OnLeftClick, this);
    // Loading null fills the empty state. It does not look for the title control, which the parent
    // may not have made yet.
    Load(nullptr, nullptr);
}

void InputParamsGrid::Load(const WsdlMessage* method, const CWebServiceAssertion* rule)
{
    m_pMethod = method;
    if (!method) {
        m_sMethodName.clear();
    } else {
        m_sMethodName = MethodNameOf(method->m_sName);
        // The title is a sibling control found through the parent. A null method leaves its text
        // unchanged.
        if (wxWindow* title = GetParent()->FindWindow(IDC_WS_TITLE))
            title->SetLabel(wxString::FromUTF8(BuildMethodTitle(*method, rule)));
    }
    ShowRows(InputGridRows(method, rule));
}

QueryPairs InputParamsGrid::GetParameters()
{
    // Text in an open cell editor is not in the cell yet; without this the value being typed would
    // be missed.
    if (IsCellEditControlEnabled())
        SaveEditControlValue();
    QueryPairs pairs;
    if (!m_pMethod)
        return pairs;
    // Reading the grid also writes to the message: the typed values are stored in its parameters,
    // although the pointer is held as const.
    auto& params = const_cast<WsdlMessage*>(m_pMethod)->m_params;
    // Grid row and parameter are matched by index, and both counts limit the loop in case they
    // differ.
    for (std::size_t i = 0; i < params.size() && static_cast<int>(i) < ParameterRows(); ++i) {
        const std::string name = CellText(static_cast<int>(i), 0);
        params[i].m_sValue = CellText(static_cast<int>(i), 2);
        if (name != kNoParameter)
            pairs.emplace_back(name, params[i].m_sValue);
    }
    return pairs;
}

void InputParamsGrid::MakeValuesEditable()
{
    // SetCell with the Entry style lifts the read-only state and keeps the text; the placeholder
    // row of a method without parameters stays locked.
    for (int i = 0; i < ParameterRows(); ++i)
        if (CellText(i, 0) != kNoParameter)
            SetCell(i, 2, {CellText(i, 2), CellStyle::Entry, CellColour::White});
    ForceRefresh();
}

void InputParamsGrid::ClearForNew()
{
    for (int i = 0; i < ParameterRows(); ++i)
        if (CellText(i, 0) != kNoParameter)
            SetCell(i, 2, {{}, CellStyle::Entry, CellColour::White});
    ForceRefresh();
}

// A click anywhere in a parameter row moves the cursor to its value, but the editor opens just for
// a click on the value itself. The event is not skipped, so the grid's own click handling does not
// move the cursor elsewhere, and clicks on the heading do nothing.
void InputParamsGrid::OnLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    if (row < kHeadingRows)
        return;
    SetGridCursor(row, 2);
    if (event.GetCol() == 2 && !IsReadOnly(row, 2))
        EnableCellEditControl();
}

OutputParamsGrid::OutputParamsGrid(wxWindow* parent, wxWindowID id)
    : ParamsGrid(parent, id, "Output Parameters",
                 wxArrayString(4, std::array<wxString, 4> {"Name", "Type", "Target Value", "Returned Value"}.data()))
{
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        if (event.GetRow() >= kHeadingRows && event.GetCol() == 2 && !IsReadOnly(event.GetRow(), 2)) {
            SetGridCursor(event.GetRow(), 2);
            EnableCellEditControl();
        }
    });
    Load(nullptr, nullptr);
}

void OutputParamsGrid::Load(WsdlMessage* output, CWebServiceAssertion* rule)
{
    m_pMessage = output;
    ShowRows(OutputGridRows(output, rule));
}

std::string OutputParamsGrid::GetTargetValue() const
{
    // Committing the open editor changes the grid, hence the cast in a const method. The result is
    // the first row's target alone, and empty when no message is loaded.
    if (IsCellEditControlEnabled())
        const_cast<OutputParamsGrid*>(this)->SaveEditControlValue();
    return ParameterRows() > 0 && m_pMessage ? CellText(0, 2) : std::string();
}

void OutputParamsGrid::MakeTargetEditable()
{
    for (int i = 0; i < ParameterRows(); ++i) {
        // Greying the whole row first removes the verdict colours, which no longer hold once the
        // target may change. The target cell then turns white.
        for (int column = 0; column < 4; ++column)
            SetCellBackgroundColour(i + kHeadingRows, column, wxColour(220, 220, 220));
        SetCell(i, 2, {CellText(i, 2), CellStyle::Entry, CellColour::White});
    }
    ForceRefresh();
}

void OutputParamsGrid::ClearForNew()
{
    for (int i = 0; i < ParameterRows(); ++i) {
        SetCell(i, 2, {{}, CellStyle::Entry, CellColour::White});
        // Name and type keep their text, while the returned value (column 3) is emptied because it
        // belongs to an earlier call.
        for (const int column : {0, 1, 3})
            SetCell(i, column, {column == 3 ? std::string() : CellText(i, column), CellStyle::Label, CellColour::Grey});
    }
    ForceRefresh();
}
