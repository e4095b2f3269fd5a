#pragma once

// The Web Methods view (tab 7): the method selected in the Web Services View with its input
// and output parameters, and, when one of its web-service page rules is selected, the rule's
// values, target and verdict. From here the user calls the method through the engine and
// creates, edits, deletes and saves page rules.

#include "TessarinePch.h"

#include "ContentViews.h"

#include <memory>
#include <string>

class CMainFrame;
class CTSLDoc;
class InputParamsGrid;
class OutputParamsGrid;
class WebServicesTree;
class XMLReader;

class MethodsView : public wxPanel, public IActivatableView {
public:
    MethodsView(wxWindow* parent, CMainFrame& frame);
    ~MethodsView() override;

    // Hint 1 while this tab shows: the grids follow the document's current method and rule.
    void OnDocumentUpdate(int hint) override;
    void OnActivateView(bool) override {}

    // Calls the method with the typed values through the engine and shows the answer's
    // values and their verdict.
    void TestMethod();
    void OnSaveAssertion();
    void OnEditAssertion();
    void OnNewAssertion();
    void OnDeleteAssertion();

    InputParamsGrid* GetInputGrid() const { return m_input; }
    OutputParamsGrid* GetOutputGrid() const { return m_output; }
    wxTextCtrl* GetNameEdit() const { return m_name; }
    // The request text of the last call ("" before any).
    const std::string& LastRequest() const { return m_sLastRequest; }

private:
    CTSLDoc* Document() const;
    WebServicesTree* Tree() const;
    void Layout(int cx, int cy);
    void Tell(const std::string& text);

    CMainFrame& m_frame;
    wxStaticText* m_title = nullptr;
    wxStaticText* m_panel = nullptr;
    wxButton* m_new = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_save = nullptr;
    wxButton* m_test = nullptr;
    wxTextCtrl* m_name = nullptr;
    InputParamsGrid* m_input = nullptr;
    OutputParamsGrid* m_output = nullptr;
    std::unique_ptr<XMLReader> m_reader;
    std::string m_sLastRequest;
};
