#pragma once

// What the dialog tests of the desktop's components share: a script of steps run from a timer
// while the test's call sits in a dialog's modal loop, pressing buttons as a click does,
// finding a shown dialog by its id, keeping its picture and recording wx message boxes.

#include "DesktopSession.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogtest {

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

// Records every wx message box instead of showing it and answers it with OK.
class WxMessageBoxes : public wxModalDialogHook {
public:
    struct Box {
        std::string text;
        std::string caption;
        long style;
    };
    std::vector<Box> boxes;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box)
            return wxID_NONE;
        boxes.push_back({box->GetMessage().utf8_string(), box->GetCaption().utf8_string(),
                         box->GetMessageDialogStyle()});
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace dialogtest
