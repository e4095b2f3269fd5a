/*
 * Turns a list of command ids and a newline-separated label text into the button records and label
 * strings a tool bar is built from.
 */
#include "ToolBarButtons.h"

#include "CommandStates.h"

std::vector<ToolBarButton> NumberToolBarButtons(const std::vector<int>& commandIds, bool withLabels)
{
    std::vector<ToolBarButton> buttons;
    int next = 0;
    for (int id : commandIds) {
        if (id == 0) {
            buttons.push_back({0, true, 0, -1});
            continue;
        }
        // For ids {5, 0, 9} the buttons get 0 and 1: a separator does not advance next.
        buttons.push_back({id, false, next, withLabels ? next : -1});
        ++next;
    }
    return buttons;
}

std::vector<std::string> SplitToolBarLabels(std::string_view text)
{
    std::vector<std::string> labels;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        labels.emplace_back(text.substr(0, end));
        // Without this break, npos + 1 would wrap to 0 and the loop would never shorten the text.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return labels;
}

std::vector<int> MonitorToolBarIds()
{
    using namespace monitorcmd;
    return {kAdd, kEdit, kDelete, kReport, kStopNow, kHelpTopics};
}
