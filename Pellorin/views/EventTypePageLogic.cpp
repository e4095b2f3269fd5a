/*
 * Maps an event record to the button and site area of the type page, and writes the chosen type
 * and name back into the record. Save runs its checks in a fixed order and the first failing one
 * ends it. When they pass and the record has no report folder, DefaultReportFolder builds one,
 * with FolderNameOf turning the name into a folder name. That path depends on the site text in the
 * record, so the site must be stored before Save runs.
 */
#include "EventTypePageLogic.h"

#include "DataFolderNames.h"
#include "SiteInfoFolders.h"
#include "UrlText.h"

int EventTypePageLogic::ShownType(const CScheduleInfo& event, bool logFileMode)
{
    if (logFileMode)
        return kEventAnalyzeLogs;
    return TypeChosen(event.m_nEventType) ? event.m_nEventType : kEventNotSet;
}

EventTypePageLogic::Area EventTypePageLogic::AreaOf(int type)
{
    switch (type) {
    case kEventCheckServer:
    case kEventAnalyzeLogs: return kSiteArea;
    case kEventAnalyzeSite: return kAnalyzeArea;
    case kEventCompareSites: return kCompareArea;
    case kEventLaunch: return kLaunchArea;
    default: return kNoArea;
    }
}

WizardRefusal EventTypePageLogic::Save(CScheduleInfo& event, int chosenType, const std::string& typedName,
                                       const CScheduleList& events)
{
    // Name and type are written before the checks, so a refused save leaves them changed in the
    // event passed in.
    event.m_strName = typedName;
    const bool ownType = chosenType == kEventCheckServer || chosenType == kEventAnalyzeSite ||
                         chosenType == kEventCompareSites || chosenType == kEventLaunch;
    event.m_nEventType = ownType ? chosenType : kEventAnalyzeLogs;
    if (event.m_nEventType != kEventAnalyzeLogs) {
        event.m_ftp.m_strServer.clear();
        event.m_ftp.m_strUserName.clear();
        event.m_ftp.m_strPassword.clear();
    }
    // Trimming comes before the checks: a name of blanks counts as empty, and " Daily " clashes
    // with an existing "Daily". The comparison is case-sensitive.
    event.m_strName = TrimBlanks(event.m_strName);
    if (event.m_strName.empty())
        return Refuse("Please enter a name for this event");
    if (HasControlCharacter(event.m_strName))
        return Refuse("Event names cannot contain control characters. Please enter another name.");
    for (const auto& other : events) {
        if (other->m_dwEventId != event.m_dwEventId && other->m_strName == event.m_strName)
            return Refuse("The event with the same name already exists. Please select another name.");
    }
    if (event.m_strName.find('"') != std::string::npos)
        return Refuse("Event names cannot contain quotes. Please enter another name.");
    // A folder that is already set is kept, so renaming an event does not move its reports.
    if (event.m_strReportFolder.empty())
        event.m_strReportFolder = DefaultReportFolder(event.m_strName, event.m_strSite);
    return std::nullopt;
}

std::string EventTypePageLogic::FolderNameOf(const std::string& name)
{
    std::string folder = name;
    for (char& c : folder) {
        if (IsIllegalFileNameChar(c))
            c = '_';
    }
    // Stops at the first other character: "..logs" becomes "__logs", while the dot in "v1.2"
    // stays.
    for (std::size_t i = 0; i < folder.size() && folder[i] == '.'; ++i)
        folder[i] = '_';
    return folder.empty() ? "_" : folder;
}

std::string EventTypePageLogic::DefaultReportFolder(const std::string& name, const std::string& site)
{
    return UserDataHome() + "/" + varlo_data::kProductFolder + "/Reports/" + FolderNameOf(name) + (IsHttpUrl(site) ? "/HTTP/" : "/File/");
}
