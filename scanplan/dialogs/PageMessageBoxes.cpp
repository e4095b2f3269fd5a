/*
 * Shows each message in turn, waiting for its answer, and then moves the focus to the control
 * mapped to its target.
 */
#include "PageMessageBoxes.h"

#include <wx/textctrl.h>
#include <wx/window.h>

void ShowPageMessages(wxWindow& page, const std::vector<SPageMessage>& messages, const std::string& caption,
                      const std::map<SPageMessage::Focus, int>& fields)
{
    for (const SPageMessage& message : messages) {
        platform::framework::ShowMessageBox(message.text, caption, message.flags);
        const auto field = fields.find(message.focus);
        wxWindow* control = field == fields.end() ? nullptr : page.FindWindow(field->second);
        if (!control)
            continue;
        control->SetFocus();
        // Controls other than text fields get the focus without a selection.
        if (auto* text = dynamic_cast<wxTextCtrl*>(control); text && message.selectAll)
            text->SelectAll();
    }
}
