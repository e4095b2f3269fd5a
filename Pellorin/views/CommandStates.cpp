/*
 * Derives the state of menu items and tool-bar buttons from the selected row and a few window
 * facts, keeping no state of its own. MenuCommandState holds the rules, and ToolBarCommandEnabled
 * reuses them except for Stop. A null row means no selection, so the row is tested before any of
 * its members is read.
 */
#include "CommandStates.h"

#include "MonitorCommands.h"

#include <algorithm>
#include <iterator>

using namespace monitorcmd;

namespace {

bool Editable(const MonitorRow* row)
{
    return row && row->index < CMonitorCommands::kMaxEvents;
}

} // namespace

bool IsMonitorCommand(int id)
{
    // The ids are not contiguous, so they are listed instead of tested as a range; a new command
    // has to be added here as well as in the header.
    static constexpr int kCommands[] = {kOpenWindow, kEnable,      kStartNow,  kStopNow,       kEventHistory,
                                        kExit,       kAbout,       kDelete,    kAdd,           kEdit,
                                        kReport,     kPreferences, kShutdown,  kExitNoWarning, kLaunchDesktop,
                                        kDialup,     kResumeScan,  kHelpTopics};
    return std::find(std::begin(kCommands), std::end(kCommands), id) != std::end(kCommands);
}

CommandState MenuCommandState(int id, const MonitorRow* selected, const WindowFacts& facts)
{
    const bool any = selected != nullptr;
    switch (id) {
    case kAdd:
        return {id, true, "&Add...\tAlt+A"};
    case kEdit:
        return {id, any, "&Edit..."};
    case kDelete:
        return {id, any && !selected->waitingForDialup, "&Delete\tDel"};
    case kReport:
        return {id, Editable(selected) && selected->hasDetails, "&Report..."};
    case kEnable:
        // Without a schedule to switch, the item is greyed and keeps the "Disable" wording.
        if (!any || !selected->hasSchedule)
            return {id, false, "Disa&ble"};
        return {id, true, selected->enabled ? "Disa&ble" : "Ena&ble"};
    case kStartNow:
    case kStopNow:
        // Either id may be passed in, and the returned id tells the caller which command the
        // shared item now carries. Asking for kStopNow on an idle row returns kStartNow.
        if (any && selected->running)
            return {kStopNow, true, "Stop &Now"};
        return {kStartNow, any && !selected->waitingForDialup, "Start &Now"};
    case kResumeScan:
        return {id, any && selected->canResume, "&Resume Scan"};
    case kOpenWindow:
        return {id, true, facts.windowVisible ? "&Close Window" : "&Open Window"};
    case kShutdown:
        return {id, true, "&Stop Using VARLO Pellorin"};
    case kLaunchDesktop:
        return {id, facts.desktopProgramExists, "&VARLO Tessarine"};
    case kEventHistory:
        return {id, true, "Event &History..."};
    case kDialup:
        return {id, facts.dialupAvailable, "&Dial-Up Connection..."};
    case kPreferences:
        return {id, true, "&Preferences..."};
    case kHelpTopics:
        return {id, true, "&Help Topics"};
    case kAbout:
        return {id, true, "&About VARLO Pellorin"};
    default:
        return {id, false, {}};
    }
}

bool ToolBarCommandEnabled(int id, const MonitorRow* selected, const WindowFacts& facts)
{
    // The menu rule would answer for Start Now on an idle row and so enable the Stop button; Stop
    // therefore needs its own test.
    if (id == kStopNow)
        return selected && selected->running;
    return MenuCommandState(id, selected, facts).enabled;
}
