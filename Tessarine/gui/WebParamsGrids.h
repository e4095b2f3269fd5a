#pragma once

// The two grids of the Web Methods view: InputParamsGrid (Name, Type, Value) and
// OutputParamsGrid (Name, Type, Target Value, Returned Value). Each shows its heading in two
// frozen rows at the top (the upper one joined across the columns) and its parameters
// below, as WebMethodCall's grid rows lay them out: grey labels, white entries, and output
// rows green when the returned value matches the target, red when it does not. Only Value
// and Target Value cells take edits.

#include "TessarinePch.h"

#include "WebMethodCall.h"

#include <wx/grid.h>

#include <string>

class ParamsGrid : public wxGrid {
public:
    // Rows of the heading above the parameters.
    static constexpr int kHeadingRows = 2;

    ParamsGrid(wxWindow* parent, wxWindowID id, const wxString& heading, const wxArrayString& titles);

    // The first column 60 wide, the second 90, the rest shared by the editable columns
    // (each at least 90).
    void AdjustColumns();
    int ParameterRows() const { return GetNumberRows() - kHeadingRows; }
    // The text of a parameter's cell.
    std::string CellText(int parameter, int column) const;
    wxColour CellColour(int parameter, int column) const;
    bool IsCellEditable(int parameter, int column) const;

protected:
    template <std::size_t N>
    void ShowRows(const std::vector<std::array<GridCell, N>>& rows);
    void SetCell(int parameter, int column, const GridCell& cell);
    void OnCellChanging(wxGridEvent& event);

    int m_nEditColumn;  // the column of values (2)
};

class InputParamsGrid : public ParamsGrid {
public:
    InputParamsGrid(wxWindow* parent, wxWindowID id);

    // Shows the method's parameters (the rule's values read-only) and sets the view's title.
    void Load(const WsdlMessage* method, const CWebServiceAssertion* rule);
    // Each parameter's value as typed (stored into the parameter); "<None>" gives no pair.
    QueryPairs GetParameters();
    void MakeValuesEditable();
    void ClearForNew();
    const WsdlMessage* GetMethod() const { return m_pMethod; }
    const std::string& GetMethodName() const { return m_sMethodName; }

private:
    void OnLeftClick(wxGridEvent& event);

    const WsdlMessage* m_pMethod = nullptr;
    std::string m_sMethodName;
};

class OutputParamsGrid : public ParamsGrid {
public:
    OutputParamsGrid(wxWindow* parent, wxWindowID id);

    // Shows the output message's parameters coloured by their verdict; a rule takes the
    // verdict of all its rows.
    void Load(WsdlMessage* output, CWebServiceAssertion* rule);
    std::string GetTargetValue() const;
    void MakeTargetEditable();
    void ClearForNew();
    WsdlMessage* GetMessage() const { return m_pMessage; }

private:
    WsdlMessage* m_pMessage = nullptr;
};

// Identifiers of the Web Methods view's controls.
enum MethodsViewId : int {
    IDC_WS_TEST = 1480,
    IDC_WS_EDIT = 1481,
    IDC_WS_NAME = 1482,
    IDC_WS_SAVE = 1483,
    IDC_WS_INPUT_GRID = 1484,
    IDC_WS_OUTPUT_GRID = 1485,
    IDC_WS_DELETE = 1486,
    IDC_WS_NEW = 1487,
    IDC_WS_TITLE = 1478,
    IDC_WS_PANEL = 1479,
};
