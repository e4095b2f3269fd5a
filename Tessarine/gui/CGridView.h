#pragma once

// The List View tab: one list report of the site map, one page of rows at a time, in a grid
// under a bar of paging controls. The document fills the grid through IReportGrid (a
// virtual table behind the grid) and pages through IListReportView; a click on a row makes
// its page the selected page, a heading click sorts (the direction alternates for every grid
// of the program), dragging a heading moves the column, a right click on the headings lists
// the columns to show or hide. Printing puts the rows on pages in column bands.

#include "ContentViews.h"
#include "ListReportView.h"
#include "TessarinePch.h"

#include "ColumnInfoArray.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/grid.h>
#include <wx/print.h>

class CMainFrame;
class CTSLDoc;

class CGridView : public wxPanel, public IListReportView, public IActivatableView {
public:
    CGridView(wxWindow* parent, CMainFrame* frame);
    ~CGridView() override;

    void SetDocument(CTSLDoc* doc) { m_doc = doc; }
    // The document changed: refreshed now when this tab is in front, else when it comes.
    void OnDocumentUpdate(int hint) override;
    // The tab came forward: what changed while it was hidden is fetched now.
    void OnActivateView(bool activate) override;

    // IListReportView.
    IReportGrid& Grid() override;
    int RowsPerPage() const override { return m_nItemsPerPage; }
    int ReportIndex() const override { return m_nReport; }
    void SetReportIndex(int index) override;
    void ShowPage(int page) override;
    void GoToRow(int row) override;
    int SelectReport(int index) override;

    int GetItemsPerPage() const { return m_nItemsPerPage; }
    int GetCurrentPage() const { return m_nPage; }
    void GoToPage(int page);
    // The paging bar's buttons.
    void OnPrevious();
    void OnNext();
    void OnGoToPage(const std::string& pageText);
    void OnUpdateItemsPerPage(const std::string& itemsText);
    // The first column whose heading equals the text without regard to case; -1 for none.
    int FindColumn(const std::string& heading) const;
    // The "Path*" texts of the rows whose path cell is selected, sorted.
    std::vector<std::string> GetSelectedPaths() const;
    int GetSelectedRowCount() const;
    void SortByColumn(int column, bool descending);
    void ShowColumnMenu(const wxPoint& point);
    // The page of a row becomes the document's selected page (hint 2).
    void SelectPageOfRow(int row);
    // A heading pressed at column pressed and released at the point (grid co-ordinates).
    void OnHeadingReleased(int pressed, int x);
    // Copy paths: every selected row's path and "\r\n".
    std::string SelectedPathsText() const;
    // Prints the report's rows shown, or only the selected rows (when there are any), with
    // the print dialog when prompt is set; false when nothing was printed.
    bool Print(bool selectionOnly, bool prompt);
    // The pages of the report or of its selected rows, for a printer or a PDF file: a header
    // with the report's caption and start page, the rows in column bands that fit the
    // paper, a footer with the page number and the time. selection answers, once the print
    // dialog has closed, whether only the selected rows print.
    std::unique_ptr<wxPrintout> MakePrintout(std::function<bool()> selection);

    wxGrid* GetGrid() const { return m_grid; }
    wxString GetCaption() const;
    // The sort direction of the next heading click, shared by every grid of the program.
    static bool s_bSortDescending;

private:
    class Table;
    class Printout;

    void Layout(int width, int height);
    void ShowPageNumber();
    void Refresh();
    void OnSize(wxSizeEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellRightClick(wxGridEvent& event);
    void OnLabelLeftClick(wxGridEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnColumnMove(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnCommand(wxCommandEvent& event);
    void ShowContextMenu(int row, const wxPoint& point);
    // The broken link the row names ("" for none): the row's own page when it is broken,
    // else the broken link of the row's page that its "Defect Info" cell names.
    std::string BrokenLinkOfRow(int row) const;
    // Fix Link for the row the menu was opened on.
    void FixLink();

    CMainFrame* m_frame = nullptr;
    CTSLDoc* m_doc = nullptr;
    wxGrid* m_grid = nullptr;
    Table* m_table = nullptr;  // owned by the grid
    std::unique_ptr<wxImageList> m_images;
    ColumnInfoArray m_columns;
    wxTextCtrl* m_pageEdit = nullptr;
    wxButton* m_prevButton = nullptr;
    wxButton* m_nextButton = nullptr;
    wxButton* m_goButton = nullptr;
    wxStaticText* m_caption = nullptr;
    wxStaticText* m_itemsLabel = nullptr;
    wxTextCtrl* m_itemsEdit = nullptr;
    wxButton* m_updateButton = nullptr;
    std::string m_menuBrokenLink;  // the broken link of the row the menu was opened on
    bool m_bStale = false;
    bool m_filling = false;
    int m_nReport = 3;
    int m_nBarHeight = 26;  // GTK's edit controls need more than 20 pixels
    int m_nPage = 0;
    int m_nItemsPerPage = 20;
};
