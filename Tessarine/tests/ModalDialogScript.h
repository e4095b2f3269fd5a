#pragma once

// The part of the dialog tests' script that needs no desktop program: a script of steps run
// from a timer while the test's call sits in a dialog's modal loop, reading and acting on
// dialogs through wx calls (by window id, so that dialogs made by a component's own library
// are found as well), and a recorder that answers wx message boxes instead of showing them.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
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

// The shown dialog with the id (a dialog's template number), or nullptr.
inline wxDialog* ShownWithId(int id)
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsShown() && dialog->GetId() == id)
            return dialog;
    return nullptr;
}

// Records every wx message box instead of showing it and answers it with the set answer
// (OK, or Yes for a question), so that no box waits for a click.
class WxMessageBoxes : public wxModalDialogHook {
public:
    struct Box {
        std::string text;
        std::string caption;
        long style;
    };
    std::vector<Box> boxes;
    int answer = wxID_OK;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box)
            return wxID_NONE;
        boxes.push_back({box->GetMessage().utf8_string(), box->GetCaption().utf8_string(),
                         box->GetMessageDialogStyle()});
        return answer;
    }
    void Exit(wxDialog*) override {}
};

// Keeps the file dialog being shown (its modal loop is the toolkit's own), so that a script
// can give it a name or path and end it.
class ShownFileDialog : public wxModalDialogHook {
public:
    wxFileDialog* shown = nullptr;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
            shown = file;
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == shown)
            shown = nullptr;
    }
};

}  // namespace dialogtest
