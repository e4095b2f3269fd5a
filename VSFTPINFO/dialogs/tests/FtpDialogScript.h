#pragma once

// What the dialog tests share: a script of steps run from a timer while the test's call sits
// in a dialog's modal loop, and reading and acting on the dialogs through wx calls (by
// control id, so that dialogs made by the component's own library are found as well).

#include "DesktopSession.h"
#include "ModalScript.h"
#include "FtpDialogIds.h"
#include "FtpInfoStrings.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ftp_dialog_test {

using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;

inline std::string TextOf(wxWindow* dialog, int id)
{
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return field ? field->GetValue().utf8_string() : "<no field " + std::to_string(id) + ">";
}

inline wxTreeCtrl* TreeOf(wxWindow* dialog)
{
    return dynamic_cast<wxTreeCtrl*>(dialog->FindWindow(IDC_FTP_FOLDER_TREE));
}

inline std::vector<std::string> ChildTexts(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        texts.push_back(tree->GetItemText(child).utf8_string());
    return texts;
}

inline wxTreeItemId ChildNamed(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        if (tree->GetItemText(child).utf8_string() == text)
            return child;
    return {};
}

// The browser has connected, rooted its tree at rootText and read the root folder.
inline bool TreeReadyAt(wxWindow* browser, const std::string& rootText)
{
    if (!browser)
        return false;
    wxTreeCtrl* tree = TreeOf(browser);
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk() || tree->GetItemText(root).utf8_string() != rootText || !tree->IsExpanded(root))
        return false;
    const std::vector<std::string> children = ChildTexts(tree, root);
    return !children.empty() && children.front() != FtpInfoText(IDS_READING_DIRECTORY) &&
           children.front() != FtpInfoText(IDS_NO_FILES);
}

inline bool HomeEnabled(wxWindow* browser)
{
    return browser->FindWindow(IDC_FTP_HOME)->IsEnabled();
}

// A step for the information dialog once the browser it opened has closed: it shows the
// starting path, and OK ends it.
inline ModalScript::Step OkAfterBrowsing(const std::string& startingPath)
{
    return [=] {
        wxDialog* dialog = ShownWithId(IDD_FTP_INFORMATION);
        if (ShownWithId(IDD_FTP_BROWSE) || !dialog)
            return false;
        EXPECT_EQ(TextOf(dialog, IDC_FTP_STARTING_PATH), startingPath);
        Click(dialog, wxID_OK);
        return true;
    };
}

}  // namespace ftp_dialog_test
