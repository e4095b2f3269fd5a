#pragma once

// The automation controller's operations for the test-management tool: record scan settings,
// play back a site analysis or a site comparison as a check, and open the results in the
// desktop program. Every operation answers with an exit code only:
//   0  success (a play-back: the check passed)
//  -1  the check failed, or the settings were not obtained or not saved
//  -2  a required argument is empty, a file is missing or cannot be copied, the desktop
//      program is missing or could not run the check (not started, ended by a signal, or
//      ended with its own failure codes)
// The editor, the compare-sites dialog, the desktop program and the engine comparison are
// reached through CAutomationServices, so these rules run without a display or a bus.

#include "DesktopLauncher.h"
#include "PrivateFolder.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The editor's option flag that hides its Start button: the settings are only recorded.
inline constexpr int kEditorNoStart = 2;

// What the scan-parameter editor gave back: the settings text, and whether it was confirmed.
// shown is false when the editor could not be shown at all (no display, no editor).
struct EditedSettings {
    bool confirmed = false;
    std::string text;
    bool shown = true;
};

// What the compare-sites dialog gave back.
struct ComparedSitesChoice {
    bool confirmed = false;
    std::string baselineSettings;
    std::string comparisonSettings;
    std::string baselineAddress;     // the start addresses the dialog shows
    std::string comparisonAddress;
    bool shown = true;               // false: the dialog could not be shown
};

struct SiteComparisonRequest {
    std::filesystem::path baselineMap;
    std::filesystem::path resultMap;
    std::filesystem::path templateFolder;
    std::filesystem::path outputFolder;
    std::filesystem::path reportFile;
};

struct CAutomationServices {
    std::filesystem::path desktopProgram;   // empty when not found
    std::filesystem::path templateFolder;
    std::filesystem::path workingFolder;    // the private folder (DefaultAutomationFolder())
    DesktopLauncher* launcher = nullptr;
    // The scan-parameter editor with option flags over the starting settings text.
    std::function<EditedSettings(int flags, const std::string& settings)> editScanPlans;
    // Default scan settings for one page's address; empty for an address that is not valid.
    std::function<std::string(const std::string& url)> siteSettingsFor;
    std::function<ComparedSitesChoice()> compareSitesDialog;
    // Compares two site maps in the engine: the comparison's result (-1 differences found),
    // empty when an engine could not be made or a map not loaded.
    std::function<std::optional<int>(const SiteComparisonRequest&)> compareSites;
    std::function<void(const std::string&)> trace;
};

// The desktop program's exit codes that say the run itself failed (bad command line, failed
// run), as opposed to the scan's verdict.
inline constexpr int kDesktopUsageExitCode = 2;
inline constexpr int kDesktopFailureExitCode = 3;

class CAutomateBrevant {
public:
    explicit CAutomateBrevant(CAutomationServices services);

    long AnalyzeSiteRecord(const std::string& bstrSPLNPath);
    long AnalyzeSitePlayBack(const std::string& bstrSPLNPath, const std::string& bstrScanSiteMapPath,
                             const std::string& bstrDefectLogFile);
    long AnalyzeSiteOpen(const std::string& bstrScanSiteMapPath);
    long CSRecord(const std::string& bstrBaseLineSiteMap, const std::string& bstrComparisonSPLN);
    long CSPlayBack(const std::string& bstrBaseLineSiteMap, const std::string& bstrComparionSPLN,
                    const std::string& bstrResultSiteMap, const std::string& bstrReportPath);
    long CSOpen(const std::string& bstrBaseLineSiteMap, const std::string& bstrResultSiteMap);
    long WebPageRecord(const std::string& bstrURL, const std::string& bstrSiteSPLN);
    long WebPagePlayBack(const std::string& bstrSiteSPLN, const std::string& bstrResultingSiteMap);
    long WebPageOpen(const std::string& bstrResultingSiteMap);

    // The desktop program's path, or empty when it is missing (traced either way).
    std::string GetPathToBrevantExe();

    // Why the last operation did not succeed, in words for the person who ran it; empty when
    // it succeeded or gave no reason.
    const std::string& LastFailure() const { return m_sFailure; }
    void ClearFailure() { m_sFailure.clear(); }

private:
    void Trace(const std::string& line);
    // Traces the reason, keeps it as the operation's failure and returns the exit code.
    long Fail(long exitCode, const std::string& reason);
    // The editor's answer on the settings of the file (empty settings when there is none).
    EditedSettings EditScanPlans(int flags, const std::filesystem::path& settingsFile);
    // Traces that a record operation's dialog could not be shown.
    void TraceNoDialog(const char* operation);
    // The settings recorded for the address; empty for an address that is not valid. shown
    // is set false when the editor could not be shown.
    std::string LaunchOpenSiteDialog(const std::string& url, bool& shown);
    long SaveRecordedSettings(const char* operation, const std::filesystem::path& file, const std::string& text);
    // The settings file the desktop program is given: a ".spln" file as it is, any other a
    // unique private copy (deleted by copyGuard). Empty when the file cannot be read or copied.
    std::filesystem::path PlanFileForRun(const std::filesystem::path& settings, RemoveOnExit& copyGuard);
    // Waits for a desktop run; the run's exit code, empty when it could not run the check.
    std::optional<int> RunDesktop(const std::vector<std::string>& arguments);

    CAutomationServices m_services;
    std::string m_sFailure;
};
