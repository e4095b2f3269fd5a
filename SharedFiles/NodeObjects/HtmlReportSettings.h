#pragma once

// The switches of the HTML report a scan may produce, with their defaults and their form
// in the product profile (the caller's section followed by "\HtmlReports").

#include "framework/Object.h"

#include <string>

class CHtmlReportSettings : public CObject {
public:
    static constexpr const char* kSubsection = "\\HtmlReports";

    CHtmlReportSettings() { SetDefaults(); }
    CHtmlReportSettings(const CHtmlReportSettings& other);
    CHtmlReportSettings& operator=(const CHtmlReportSettings& other);
    ~CHtmlReportSettings() override = default;

    // DoReport and Properties 0, every other switch 1, Path empty.
    void SetDefaults();

    // Reads "Path" and the nine switches of section + "\HtmlReports" into settings. A
    // missing switch reads as 1, except "Properties" as 0; note that DoReport so reads 1
    // where SetDefaults gives 0.
    static void LoadFromRegistry(const std::string& section, CHtmlReportSettings& settings);
    // Writes "Path" and the nine switches, "DoReport" last. False when a value was not
    // written.
    static bool SaveToRegistry(const std::string& section, const CHtmlReportSettings& settings);

    bool operator==(const CHtmlReportSettings& other) const;

    int DoReport;
    int BrokenLinks;
    int PagesWithBrokenLinks;
    int SlowPages;
    int PermanentlyMovedPages;
    int Orphans;
    int Viruses;
    int Properties;
    int Vettics;
    std::string Path;
};
