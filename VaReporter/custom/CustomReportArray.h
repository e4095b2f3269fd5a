#pragma once

// The custom reports of the reporter: up to 40 named reports (ids 46-85), each showing the
// rows of a built-in base report with a column layout of its own. The definitions live in
// Reports.ini: "NumCustomReports" and "Custom names" (the names from the last definition to
// the first, joined by "~") in "Reporter Session", and a section per name with its
// "Description", "Base Report" and "Report ID". Each report's layout is in "CustomSection"n.

#include "ReportCatalogue.h"

#include <cstddef>
#include <string>
#include <vector>

struct CustomReportDefinition {
    std::string name;
    std::string description;
    int baseReport = reporter::kNoReport;
    int reportId = reporter::kNoReport;

    // The shared empty definition the lookups answer when nothing matches.
    static const CustomReportDefinition& Empty();
    // A base report of 86 is the mark of no such report.
    bool defined() const { return baseReport != reporter::kNoReport; }
};

class CustomReportArray {
public:
    static constexpr std::size_t kMaxDefinitions = 40;
    // The stored texts are read back up to this many characters.
    static constexpr std::size_t kMaxStoredText = 1023;

    std::size_t size() const { return m_definitions.size(); }
    bool empty() const { return m_definitions.empty(); }
    const std::vector<CustomReportDefinition>& definitions() const { return m_definitions; }
    CustomReportDefinition& at(std::size_t index) { return m_definitions.at(index); }
    const CustomReportDefinition& at(std::size_t index) const { return m_definitions.at(index); }

    void Append(CustomReportDefinition definition) { m_definitions.push_back(std::move(definition)); }
    // Removes the definition at index; the later ones move up by one.
    void RemoveAt(std::size_t index);
    void Clear() { m_definitions.clear(); }

    // Writes the count, the names and each definition's section into the profile file;
    // false when the file could not be written. Sections of removed definitions stay.
    bool Store(const std::string& iniFile) const;
    // Replaces the array by the definitions stored in the profile file (none when
    // "NumCustomReports" is 0 or "Custom names" empty). A store and read turns the order
    // of the array around, as the file keeps the names from the last to the first.
    void RetrieveFromStorage(const std::string& iniFile);

    // The last definition with that id (46-85 only), else the empty definition.
    const CustomReportDefinition& GetDefinition(int id) const;
    // The last definition of exactly that name, else the empty definition.
    const CustomReportDefinition& GetDefinitionFromName(const std::string& name) const;
    CustomReportDefinition* FindByName(const std::string& name);
    // The smallest id from 46 to 85 without a defined report; 86 when all are in use.
    int GetNewCustomID() const;

    // Why a name cannot be stored as a custom report's name (it splits at "~", holds what a
    // section name cannot hold, or makes the names too long to read back); empty when it can.
    std::string NameProblem(const std::string& name) const;

private:
    std::vector<CustomReportDefinition> m_definitions;
};
