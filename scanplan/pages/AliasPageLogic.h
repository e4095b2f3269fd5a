#pragma once

// The logic of the "Aliases" page (local scans): pairs of an actual location (a folder on
// disk) and the alias path the pages use for it. Both fields are required by "&Add".

#include "StartupParameters.h"

#include <string>
#include <vector>

class CAliasPageLogic {
public:
    static constexpr const char* kBrowseTitle = "Please choose the folder to which this alias points.";

    explicit CAliasPageLogic(TStartupParameters& record) : m_record(&record) {}

    // reference + " - " + alias per record entry.
    std::vector<std::string> Lines() const;
    // Appends (actual location, alias) and empties both fields; false when either is empty.
    bool Add();
    // Removes the entry of that line and puts its two texts into the fields; false when the
    // line is out of range.
    bool Remove(int line);

    std::string m_sReference;  // "&Enter actual location:"
    std::string m_sAlias;      // "E&nter Alias:"

private:
    TStartupParameters* m_record;
};
