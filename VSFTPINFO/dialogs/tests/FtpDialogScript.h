#pragma once

// What the dialog tests share: a script of steps run from a timer while the test's call sits
// in a dialog's modal loop, and reading and acting on the dialogs through wx calls (by
// control id, so that dialogs made by the component's own library are found as well).

#include "DesktopSession.h"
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

// Runs its steps in order from a timer while the test's call sits in a modal loop; a step
// answers true when it is done. A step that outlasts the limit fails the test and cancels
// every open dialog, so nothing waits for a click that never comes.
class ModalScript {
public:
    using Step = std::function<bool()>;

    explicit ModalScript(std::vector<Step> steps, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_steps(std::move(steps)), m_limit(limit)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_timer.Start(30);
    }
    ~ModalScript() { m_timer.Stop(); }

    bool finished() const { return m_next == m_steps.size(); }

private:
    void Tick()
    {
        if (m_busy || finished() || m_gaveUp)
            return;
        m_busy = true;
        if (std::chrono::steady_clock::now() > m_deadline) {
            ADD_FAILURE() << "step " << m_next << " of the dialog script did not complete";
            m_gaveUp = true;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
        } else if (m_steps[m_next]()) {
            ++m_next;
            m_deadline = std::chrono::steady_clock::now() + m_limit;
        }
        m_busy = false;
    }

    std::vector<Step> m_steps;
    std::chrono::seconds m_limit;
    std::chrono::steady_clock::time_point m_deadline;
    std::size_t m_next = 0;
    bool m_busy = false;
    bool m_gaveUp = false;
    wxTimer m_timer;
};

inline std::string TextOf(wxWindow* dialog, int id)
{
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return field ? field->GetValue().utf8_string() : "<no field " + std::to_string(id) + ">";
}

// Presses a button as a click does; the event is queued, so a dialog it opens runs its own
// modal loop outside the script's step.
inline void Click(wxWindow* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    auto* event = new wxCommandEvent(wxEVT_BUTTON, id);
    event->SetEventObject(button);
    button->GetEventHandler()->QueueEvent(event);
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

// Keeps a picture of the dialog as the screen shows it. The step asks for a few rounds of
// the script first, so that the dialog is drawn on top before it is taken.
inline ModalScript::Step KeepPicture(const std::function<wxWindow*()>& dialogOf, const std::string& name)
{
    auto rounds = std::make_shared<int>(0);
    return [=] {
        wxWindow* dialog = dialogOf();
        if (!dialog)
            return false;
        if ((*rounds)++ < 10) {
            dialog->Raise();
            dialog->Refresh();
            dialog->Update();
            return false;
        }
        const std::string path = desktoptest::ArtifactFolder() + "/" + name;
        EXPECT_TRUE(desktoptest::SaveWindowShot(*dialog, path)) << path;
        return true;
    };
}

// The shown dialog with the id (a dialog's template number), or nullptr.
inline wxDialog* ShownWithId(int id)
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsShown() && dialog->GetId() == id)
            return dialog;
    return nullptr;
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
