#pragma once

// What the sheet's dialog tests share: the shown "Scan Parameters" dialog and its notebook
// found by id, the page titles, a tab chosen as a click chooses it, message boxes recorded
// (the component's wx ones through a modal-dialog hook, the linked code's through the
// router) and the pictures kept of each page.

#include "CWxScanplanDialogHost.h"
#include "DialogScript.h"
#include "PageCatalogue.h"
#include "ScanplanDialogIds.h"
#include "ScanplanSheet.h"
#include "ScanplanWxPage.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace scanplan_dialog_test {

using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;
using dialogtest::WxMessageBoxes;

inline wxDialog* ShownSheet()
{
    return ShownWithId(IDD_SCANPLAN_DIALOG);
}

inline wxNotebook* NotebookOf(wxWindow* dialog)
{
    if (!dialog)
        return nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* notebook = dynamic_cast<wxNotebook*>(child))
            return notebook;
    return nullptr;
}

// Runs the sheet through the wx host while the script acts on it; the sheet's end value.
inline int RunScripted(CScanplanSheet& sheet, std::vector<ModalScript::Step> steps)
{
    ModalScript script(std::move(steps));
    CWxScanplanDialogHost host;
    const int end = host.RunSheet(sheet);
    EXPECT_TRUE(script.finished());
    return end;
}

// A control of the dialog itself (outside the notebook: the pages' controls may carry the
// same numbers, as the Reports page's first check does with "Show at startu&p").
inline wxWindow* SheetControl(wxWindow* dialog, int id)
{
    for (wxWindow* child : dialog->GetChildren())
        if (child->GetId() == id)
            return child;
    return nullptr;
}

inline std::vector<std::string> PageTitles(wxWindow* dialog)
{
    std::vector<std::string> titles;
    if (wxNotebook* notebook = NotebookOf(dialog))
        for (size_t index = 0; index < notebook->GetPageCount(); ++index)
            titles.push_back(notebook->GetPageText(index).utf8_string());
    return titles;
}

// The titles of a page set, in its order.
inline std::vector<std::string> PageSetTitles(bool localScan)
{
    std::vector<std::string> titles;
    for (const PageSlot& slot : CPageCatalogue::Slots())
        if (localScan ? slot.local : slot.web)
            titles.push_back(slot.title);
    return titles;
}

// Chooses a tab as a click does: the page left checks its values first.
inline void ChooseTab(wxWindow* dialog, const std::string& title)
{
    wxNotebook* notebook = NotebookOf(dialog);
    ASSERT_NE(notebook, nullptr);
    for (size_t index = 0; index < notebook->GetPageCount(); ++index)
        if (notebook->GetPageText(index).utf8_string() == title) {
            notebook->SetSelection(index);
            return;
        }
    ADD_FAILURE() << "no tab " << title;
}

inline std::string CurrentTab(wxWindow* dialog)
{
    wxNotebook* notebook = NotebookOf(dialog);
    return notebook && notebook->GetSelection() != wxNOT_FOUND
               ? notebook->GetPageText(notebook->GetSelection()).utf8_string()
               : std::string();
}

// A step that waits for the dialog and chooses the tab.
inline ModalScript::Step ChooseTabStep(const std::string& title)
{
    return [title] {
        wxDialog* dialog = ShownSheet();
        if (!dialog)
            return false;
        ChooseTab(dialog, title);
        return true;
    };
}

// A step that waits until the tab is the current one, then acts on the dialog.
inline ModalScript::Step OnTabStep(const std::string& title, std::function<void(wxDialog*)> act)
{
    return [title, act = std::move(act)] {
        wxDialog* dialog = ShownSheet();
        if (!dialog || CurrentTab(dialog) != title)
            return false;
        act(dialog);
        return true;
    };
}

// A step that waits until the sheet shows the tab, then acts on the sheet.
inline ModalScript::Step OnTab(const std::string& title, const std::function<void(wxDialog*)>& act)
{
    return [=] {
        wxDialog* dialog = ShownSheet();
        if (CurrentTab(dialog) != title)
            return false;
        act(dialog);
        return true;
    };
}

// A page's window by its dialog number (control ids repeat across pages, so the page is
// looked up among the notebook's pages).
inline wxWindow* PageOf(wxWindow* dialog, int pageId)
{
    if (wxNotebook* notebook = NotebookOf(dialog))
        for (size_t index = 0; index < notebook->GetPageCount(); ++index)
            if (notebook->GetPage(index)->GetId() == pageId)
                return notebook->GetPage(index);
    return nullptr;
}

inline wxWindow* Control(wxWindow* dialog, int pageId, int controlId)
{
    wxWindow* page = PageOf(dialog, pageId);
    wxWindow* control = page ? page->FindWindow(controlId) : nullptr;
    EXPECT_NE(control, nullptr) << "no control " << controlId << " on page " << pageId;
    return control;
}

// The file name of a page's picture: "scan-parameters-url.png" for the URL page.
inline std::string ScanplanPictureName(int dialogId)
{
    return ScanplanHelpSection(dialogId) + ".png";
}

}  // namespace scanplan_dialog_test
