#pragma once

// The buttons of a tool bar made from a list of command ids (0 stands for a separator) and
// a label text with one label per button, each ended by '\n'. Separators take no image and
// no label: images and labels are numbered over the buttons only.

#include <string>
#include <string_view>
#include <vector>

struct ToolBarButton {
    int commandId = 0;
    bool separator = false;
    int image = 0;
    // Index into the labels, -1 when the tool bar has none.
    int label = -1;
};

std::vector<ToolBarButton> NumberToolBarButtons(const std::vector<int>& commandIds, bool withLabels);
// The labels of a label text; the '\n' after the last one adds no empty label.
std::vector<std::string> SplitToolBarLabels(std::string_view text);

// The monitor's six buttons and their labels.
std::vector<int> MonitorToolBarIds();
inline constexpr std::string_view kMonitorToolBarLabels = "Add\nEdit\nDelete\nReport\nStop\nHelp\n";
