/*
 * Holds the custom report definitions in memory and moves them to and from the ini file. The
 * session section keeps a count and the names joined with "~"; each name is also the title of a
 * section with that report's details. Loading finds the sections through the names, so the name
 * check turns down characters that would break either use. Lookups run from the back of the list
 * and answer with a shared empty definition, or null from the writable one, when nothing fits.
 */
#include "CustomReportArray.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "profile/PrivateProfile.h"

namespace {

constexpr const char* kSession = "Reporter Session";
constexpr const char* kCount = "NumCustomReports";
constexpr const char* kNames = "Custom names";
constexpr const char* kDescription = "Description";
constexpr const char* kBaseReport = "Base Report";
constexpr const char* kReportId = "Report ID";

}  // namespace

const CustomReportDefinition& CustomReportDefinition::Empty()
{
    static const CustomReportDefinition empty;
    return empty;
}

void CustomReportArray::RemoveAt(std::size_t index)
{
    if (index < m_definitions.size())
        m_definitions.erase(m_definitions.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CustomReportArray::Store(const std::string& iniFile) const
{
    CRuntimeScope scope(crGeneral2, "void CustomReportArray::Store()");
    std::string names;
    // Written last to first: A, B, C in the list become "C~B~A", and loading appends in that
    // order, so an index does not survive a store and load.
    for (auto it = m_definitions.rbegin(); it != m_definitions.rend(); ++it) {
        if (it != m_definitions.rbegin())
            names += '~';
        names += it->name;
    }
    std::string error;
    const bool stored = platform::profile::UpdatePrivateProfile(iniFile, [&](platform::profile::ProfileText& text) {
        bool ok = text.set(kSession, kCount, std::to_string(m_definitions.size())) && text.set(kSession, kNames, names);
        for (auto it = m_definitions.rbegin(); ok && it != m_definitions.rend(); ++it) {
            ok = text.set(it->name, kDescription, it->description) &&
                 text.set(it->name, kBaseReport, std::to_string(it->baseReport)) &&
                 text.set(it->name, kReportId, std::to_string(it->reportId));
        }
        return ok;
    }, &error);
    // An empty error text is read as a value that a set call refused.
    if (!stored)
        RuntimeError("CustomReportArray::Store(): the custom reports were not written to %s: %s", iniFile.c_str(),
                      error.empty() ? "a name or description a profile file cannot hold" : error.c_str());
    return stored;
}

void CustomReportArray::RetrieveFromStorage(const std::string& iniFile)
{
    CRuntimeScope scope(crGeneral2, "void CustomReportArray::RetrieveFromStorage()");
    m_definitions.clear();
    const platform::profile::ProfileText text = platform::profile::ReadPrivateProfile(iniFile);
    // The count only tells none from some; how many reports are loaded follows from the names.
    if (text.getInt(kSession, kCount, 0) == 0)
        return;
    const std::string names = text.getString(kSession, kNames, "", kMaxStoredText);
    if (names.empty())
        return;
    std::size_t start = 0;
    // With "A~B" (size 3) the passes start at 0 and 2, then start is 4 and the loop ends.
    while (start <= names.size()) {
        std::size_t end = names.find('~', start);
        if (end == std::string::npos)
            end = names.size();
        CustomReportDefinition definition;
        definition.name = names.substr(start, end - start);
        definition.description = text.getString(definition.name, kDescription, "", kMaxStoredText);
        definition.baseReport = text.getInt(definition.name, kBaseReport, reporter::kNoReport);
        definition.reportId = text.getInt(definition.name, kReportId, 0);
        m_definitions.push_back(std::move(definition));
        start = end + 1;
    }
}

// The reference can point into the list, so it must not be kept past a removal or a reload.
const CustomReportDefinition& CustomReportArray::GetDefinition(int id) const
{
    if (!reporter::IsCustomReport(id))
        return CustomReportDefinition::Empty();
    for (auto it = m_definitions.rbegin(); it != m_definitions.rend(); ++it)
        if (it->reportId == id)
            return *it;
    return CustomReportDefinition::Empty();
}

const CustomReportDefinition& CustomReportArray::GetDefinitionFromName(const std::string& name) const
{
    for (auto it = m_definitions.rbegin(); it != m_definitions.rend(); ++it)
        if (it->name == name)
            return *it;
    return CustomReportDefinition::Empty();
}

CustomReportDefinition* CustomReportArray::FindByName(const std::string& name)
{
    for (auto it = m_definitions.rbegin(); it != m_definitions.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

// Gives the lowest id no definition uses, so the id of a removed report can be handed out again;
// kNoReport when the range is full.
int CustomReportArray::GetNewCustomID() const
{
    for (int id = reporter::kFirstCustomReport; id <= reporter::kLastCustomReport; ++id)
        if (!GetDefinition(id).defined())
            return id;
    return reporter::kNoReport;
}

std::string CustomReportArray::NameProblem(const std::string& name) const
{
    // Returning here also keeps front() and back() below from running on an empty name.
    if (name.empty())
        return {};
    if (name.find('~') != std::string::npos)
        return "A report name cannot contain \"~\".";
    if (name.find_first_of("\r\n[]") != std::string::npos || name.front() == ';' || name.front() == ' ' ||
        name.back() == ' ')
        return "A report name cannot contain line breaks or brackets, begin with \";\", or begin or end with a blank.";
    // Adds up the joined text as Store would write it: a new "F" beside "AB" and "CDE" gives 1 + 3
    // + 4 = 8, the size of "F~CDE~AB".
    std::size_t length = name.size();
    for (const CustomReportDefinition& definition : m_definitions)
        length += definition.name.size() + 1;
    if (length > kMaxStoredText)
        return "The names of the custom reports are too long together. Please choose a shorter name.";
    return {};
}
