#pragma once

// The first page of the event sheet without its window: which type button a record shows,
// which site area belongs to a type, and the save that fixes the type, checks the name and
// gives a new event its default report folder.

#include "WizardMessage.h"

#include "ScheduleInfo.h"

#include <string>

class EventTypePageLogic {
public:
    // The site area shown under the type buttons.
    enum Area { kNoArea, kSiteArea, kAnalyzeArea, kCompareArea, kLaunchArea };

    // The type whose button is selected on show: the log-file type in log-file event mode,
    // else the record's type 1 to 5; 0 (no button) for any other.
    static int ShownType(const CScheduleInfo& event, bool logFileMode);
    // Whether the log-file button may be chosen (it is never shown).
    static bool LogFileTypeEnabled(bool logFileMode, bool logFileTypeAllowed) { return logFileMode || logFileTypeAllowed; }
    static Area AreaOf(int type);
    // Next, Finish and the name field are enabled exactly when a type is chosen.
    static bool TypeChosen(int type) { return type >= kEventCheckServer && type <= kEventLaunch; }

    // Steps after the chosen type's site page has saved: the type (a type outside 1, 2, 3 and
    // 5 gives the log-file type), the FTP fields cleared for every type but the log-file
    // type, the name trimmed and checked against events (the record itself skipped by id),
    // then the default report folder when the record has none.
    static WizardRefusal Save(CScheduleInfo& event, int chosenType, const std::string& typedName, const CScheduleList& events);

    // The reports folder of a new event: the data folder's "Reports/", the name made safe as
    // one folder name, then "HTTP/" for a web site or "File/" otherwise.
    static std::string DefaultReportFolder(const std::string& name, const std::string& site);
    // The name as one folder name: characters not allowed in file names become '_', and
    // leading dots too, so "." and ".." never name the folder itself or its parent.
    static std::string FolderNameOf(const std::string& name);
};
