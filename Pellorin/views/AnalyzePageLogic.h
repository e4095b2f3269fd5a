#pragma once

// The site-analysis page without its window: taking over what the scan-parameter editor
// returned, and the save that requires a site and gives a bare site its default settings.

#include "EditStartupParms.h"
#include "WizardMessage.h"

#include <string>

class CScheduleInfo;
class CStartupParms;

class AnalyzePageLogic {
public:
    // The event's first-site settings as the editor starts from them.
    static CStartupParms SettingsOf(const CScheduleInfo& event);
    // Takes the edited settings over: the report switch, both report folders (empty when
    // reports are off), the site, and the settings block.
    static void TakeEditedSettings(CScheduleInfo& event, CStartupParms& edited);
    // Select: the event's first-site settings in the editor; confirmed settings are taken
    // over (true), a cancelled or failing editor leaves every setting of the event (false).
    static bool Select(CScheduleInfo& event, const ScanSettingsEditorCall& editor);
    // Takes the shown site into the event; refused when empty. An event without stored
    // settings, or whose settings start at another site than the one typed, gets those of
    // its site as a web address, and the site becomes their address.
    static WizardRefusal Save(CScheduleInfo& event, const std::string& shownSite);
};
