/*
 * Turns each record, play-back and open request into file checks, dialog or desktop-program runs,
 * and one exit code. A recording gets settings text from an injected dialog and writes it to a
 * file; a play-back gives such a file to the desktop program, waits, and turns its exit code, or
 * for site comparisons the engine's result, into a verdict. Opening starts the program and does
 * not wait. The operations share the injected services and m_sFailure, which Fail sets and only
 * ClearFailure empties, so a caller that reuses the object must clear it between operations.
 */
#include "AutomateBrevant.h"

#include "profile/LockedFileUpdate.h"

#include <cctype>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Editor option flags: 0x40 opens the editor on one page's site, 2 hides its Start button.
constexpr int kEditorOpenSite = 0x42;

bool IsFile(const std::filesystem::path& file)
{
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

bool HasPlanExtension(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // "Shop.SPLN" gives ".spln" and matches. The unsigned char cast is needed because std::tolower
    // is undefined for negative char values.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".spln";
}

// A file's identity and change time, to tell a map written by this run from one left before.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const FileStamp& other) const
    {
        // Two stamps of an absent file are equal, so a map that was missing before and after a run
        // counts as not written. The nanoseconds tell apart two writes within the same second.
        return exists == other.exists && device == other.device && inode == other.inode &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileStamp StampOf(const std::filesystem::path& file)
{
    FileStamp stamp;
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.changed = info.st_mtim;
    }
    return stamp;
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    // Element 0 is the program itself and is left out: {prog, -nodialog, map} becomes "-nodialog
    // map". Nothing is quoted, as the text is only traced; the launcher receives the vector.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        line += (i > 1 ? " " : "") + arguments[i];
    return line;
}

}  // namespace

// The launcher is not owned: it must be set before a run and outlive this object. The function
// members may be empty, because each is tested before its call.
CAutomateBrevant::CAutomateBrevant(CAutomationServices services) : m_services(std::move(services)) {}

void CAutomateBrevant::Trace(const std::string& line)
{
    if (m_services.trace)
        m_services.trace(line);
}

long CAutomateBrevant::Fail(long exitCode, const std::string& reason)
{
    Trace("CAutomateBrevant: " + reason);
    m_sFailure = reason;
    return exitCode;
}

std::string CAutomateBrevant::GetPathToBrevantExe()
{
    if (!IsFile(m_services.desktopProgram)) {
        Trace("CAutomateBrevant::GetPathToBrevantExe() brevant does not exist!");
        return {};
    }
    Trace("CAutomateBrevant::GetPathToBrevantExe() brevant is at: " + m_services.desktopProgram.string());
    return m_services.desktopProgram.string();
}

EditedSettings CAutomateBrevant::EditScanPlans(int flags, const std::filesystem::path& settingsFile)
{
    std::string settings;
    // A missing or unreadable file opens the editor on empty settings; clear() drops whatever a
    // failed read left in the text.
    if (IsFile(settingsFile) && !platform::profile::ReadWholeFile(settingsFile.string(), settings))
        settings.clear();
    if (!m_services.editScanPlans)
        return {false, {}, false};
    return m_services.editScanPlans(flags, settings);
}

void CAutomateBrevant::TraceNoDialog(const char* operation)
{
    Fail(-1, std::string(operation) + ": the dialog cannot be shown without a display (DISPLAY in the message "
                                      "bus's activation environment): nothing recorded");
}

long CAutomateBrevant::SaveRecordedSettings(const char* operation, const std::filesystem::path& file,
                                            const std::string& text)
{
    Trace(std::string("CAutomateBrevant::") + operation + "() saving scan settings to " + file.string());
    return ReplaceFileText(file, text) ? 0 : -1;
}

long CAutomateBrevant::AnalyzeSiteRecord(const std::string& bstrSPLNPath)
{
    if (bstrSPLNPath.empty())
        return -1;
    EditedSettings edited = EditScanPlans(kEditorNoStart, bstrSPLNPath);
    // shown is tested before confirmed because an editor that never appeared also reports
    // confirmed as false. Over an existing file it would otherwise pass for a cancelled edit and
    // return 0.
    if (!edited.shown) {
        TraceNoDialog("AnalyzeSiteRecord");
        return -1;
    }
    if (!edited.confirmed) {
        // A cancelled editor leaves an existing file as it was; a new file was not recorded.
        return IsFile(bstrSPLNPath) ? 0 : -1;
    }
    if (edited.text.empty())
        return -1;
    return SaveRecordedSettings("AnalyzeSiteRecord", bstrSPLNPath, edited.text);
}

// The guard belongs to the caller, so a copy lives until the caller returns, which is after the
// desktop run has ended. A ".spln" path sets no guard, so the user's own file is not deleted.
std::filesystem::path CAutomateBrevant::PlanFileForRun(const std::filesystem::path& settings, RemoveOnExit& copyGuard)
{
    if (!IsFile(settings))
        return {};
    if (HasPlanExtension(settings))
        return settings;
    std::string text;
    if (!platform::profile::ReadWholeFile(settings.string(), text))
        return {};
    try {
        PrivateFolder folder(m_services.workingFolder);
        std::filesystem::path copy = folder.writeUniqueFile(settings.stem().string(), ".spln", text);
        copyGuard.reset(copy);
        return copy;
    } catch (const std::runtime_error& error) {
        Trace(std::string("CAutomateBrevant cannot copy the scan settings: ") + error.what());
        return {};
    }
}

// Separates runs that gave no answer from runs whose exit code the caller must judge. Each empty
// result has already gone through Fail, so a caller can return -2 without adding a reason.
std::optional<int> CAutomateBrevant::RunDesktop(const std::vector<std::string>& arguments)
{
    DesktopOutcome outcome = m_services.launcher->run(arguments, true);
    if (!outcome.started) {
        Fail(-2, "the desktop program " + arguments.front() + " could not be started");
        return std::nullopt;
    }
    const std::string said = outcome.errorText.empty() ? std::string() : ": " + outcome.errorText;
    if (!outcome.exited) {
        Fail(-2, "the desktop program was ended by signal " + std::to_string(outcome.signal) + said);
        return std::nullopt;
    }
    // Codes 2 and 3 are normal exits, yet they say the run itself failed. Other codes are passed
    // on unjudged, because AnalyzeSitePlayBack expects 1 while CSRecord expects 0.
    if (outcome.exitCode == kDesktopUsageExitCode || outcome.exitCode == kDesktopFailureExitCode) {
        Fail(-2, "the desktop program failed with exit code " + std::to_string(outcome.exitCode) + said);
        return std::nullopt;
    }
    return outcome.exitCode;
}

long CAutomateBrevant::AnalyzeSitePlayBack(const std::string& bstrSPLNPath, const std::string& bstrScanSiteMapPath,
                                           const std::string&)
{
    Trace("CAutomateBrevant::AnalyzeSitePlayBack()");
    if (bstrSPLNPath.empty() || bstrScanSiteMapPath.empty()) {
        Trace("CAutomateBrevant::AnalyzeSitePlayBack() insuficient parameters exiting.");
        return Fail(-2, "the scan settings file and the site map file must both be given");
    }
    std::string program = GetPathToBrevantExe();
    if (program.empty())
        return Fail(-2, "the desktop program is not installed (" + m_services.desktopProgram.string() + ")");
    RemoveOnExit copyGuard;
    std::filesystem::path plan = PlanFileForRun(bstrSPLNPath, copyGuard);
    if (plan.empty())
        return Fail(-2, "the scan settings file " + bstrSPLNPath + " cannot be read or copied");
    std::optional<int> exitCode = RunDesktop(
        {program, "-nodialog", "-scan:" + plan.string(), "-savemap:" + bstrScanSiteMapPath, "-mrvcodes"});
    if (!exitCode)
        return -2;
    Trace("CAutomateBrevant::AnalyzeSitePlayBack() exit code: " + std::to_string(*exitCode));
    // Only 1 is a pass for this command line; 0 gives -1. Codes 2 and 3 cannot arrive here, since
    // RunDesktop has already turned them into an empty result.
    if (*exitCode != 1)
        return Fail(-1, "the scan found problems on the site (the desktop program's exit code " +
                            std::to_string(*exitCode) + "); the site map is in " + bstrScanSiteMapPath);
    return 0;
}

long CAutomateBrevant::AnalyzeSiteOpen(const std::string& bstrScanSiteMapPath)
{
    std::string program = GetPathToBrevantExe();
    if (program.empty())
        return -2;
    std::vector<std::string> arguments{program, "-nodialog", "-showproblems", bstrScanSiteMapPath};
    Trace("CAutomateBrevant::AnalyzeSiteOpen() Launching Brevant: " + program +
          " CommandLine: " + JoinArguments(arguments) + " ");
    // Without waiting, 0 says only that the program started, not that it could show the map.
    return m_services.launcher->run(arguments, false).started ? 0 : -2;
}

// Saves the comparison settings for later play-backs, then scans the baseline site at once to
// produce its map. The baseline settings are written only to a temporary file, and a failure after
// the first save leaves the comparison file in place.
long CAutomateBrevant::CSRecord(const std::string& bstrBaseLineSiteMap, const std::string& bstrComparisonSPLN)
{
    if (bstrBaseLineSiteMap.empty() || bstrComparisonSPLN.empty())
        return -2;
    ComparedSitesChoice choice;
    // shown defaults to true, so without this line an absent dialog service would look like a
    // cancelled dialog and record no reason.
    choice.shown = false;
    if (m_services.compareSitesDialog)
        choice = m_services.compareSitesDialog();
    if (!choice.shown) {
        TraceNoDialog("CSRecord");
        return -1;
    }
    if (!choice.confirmed)
        return -1;
    // The settings texts hold the sites' passwords: only the start addresses are traced.
    Trace("CAutomateBrevant::CSRecord() Baseline: " + choice.baselineAddress +
          " Comparison: " + choice.comparisonAddress);
    if (choice.baselineSettings.empty() || choice.comparisonSettings.empty())
        return -1;
    if (!ReplaceFileText(bstrComparisonSPLN, choice.comparisonSettings)) {
        Trace("CAutomateBrevant::CSRecord() unable to save comparison spln file: " + bstrComparisonSPLN);
        return -1;
    }
    std::string program = GetPathToBrevantExe();
    if (program.empty())
        return -2;
    std::filesystem::path baselinePlan;
    try {
        baselinePlan = PrivateFolder(m_services.workingFolder).writeUniqueFile("baseline", ".spln", choice.baselineSettings);
    } catch (const std::runtime_error& error) {
        Trace(std::string("CAutomateBrevant::CSRecord() cannot write the baseline settings: ") + error.what());
        return -2;
    }
    RemoveOnExit removeBaseline(baselinePlan);
    // Taken before the run, because only a difference between the two stamps shows that this run
    // wrote the map.
    FileStamp before = StampOf(bstrBaseLineSiteMap);
    std::optional<int> exitCode =
        RunDesktop({program, "-nodialog", "-scan:" + baselinePlan.string(), "-savemap:" + bstrBaseLineSiteMap});
    if (!exitCode)
        return -2;
    FileStamp after = StampOf(bstrBaseLineSiteMap);
    // All three conditions matter: exit code 0, a map that exists, and one that changed. Exit code
    // 1 gives -1 here even when a new map was written.
    if (*exitCode != 0 || !after.exists || after == before) {
        Trace("CAutomateBrevant::CSRecord() the baseline site map was not written: " + bstrBaseLineSiteMap);
        return -1;
    }
    return 0;
}

long CAutomateBrevant::CSPlayBack(const std::string& bstrBaseLineSiteMap, const std::string& bstrComparionSPLN,
                                  const std::string& bstrResultSiteMap, const std::string& bstrReportPath)
{
    if (bstrBaseLineSiteMap.empty() || bstrResultSiteMap.empty())
        return Fail(-2, "the baseline site map and the result site map must both be given");
    if (!IsFile(bstrComparionSPLN))
        return Fail(-2, "the comparison settings file " + bstrComparionSPLN + " does not exist");
    std::string program = GetPathToBrevantExe();
    if (program.empty())
        return Fail(-2, "the desktop program is not installed (" + m_services.desktopProgram.string() + ")");
    RemoveOnExit copyGuard;
    std::filesystem::path plan = PlanFileForRun(bstrComparionSPLN, copyGuard);
    if (plan.empty())
        return Fail(-2, "the comparison settings file " + bstrComparionSPLN + " cannot be read or copied");
    // Only a map this run wrote is compared: a map left by an earlier run would pass a check
    // that never ran.
    FileStamp before = StampOf(bstrResultSiteMap);
    std::optional<int> exitCode =
        RunDesktop({program, "-nodialog", "-scan:" + plan.string(), "-savemap:" + bstrResultSiteMap});
    FileStamp after = StampOf(bstrResultSiteMap);
    // The exit code's value is not judged, unlike in CSRecord: 0 and 1 both lead on to the
    // comparison as long as the map is new.
    if (!exitCode || !after.exists || after == before) {
        Trace("CAutomateBrevant::CSPlayBack() the comparison site map was not written: " + bstrResultSiteMap);
        return m_sFailure.empty() ? Fail(-2, "the scan wrote no site map " + bstrResultSiteMap) : -2;
    }
    if (!IsFile(bstrBaseLineSiteMap))
        return Fail(-2, "the baseline site map " + bstrBaseLineSiteMap + " does not exist");
    if (!m_services.compareSites)
        return Fail(-2, "no site comparison is available");

    SiteComparisonRequest request;
    request.baselineMap = bstrBaseLineSiteMap;
    request.resultMap = bstrResultSiteMap;
    request.templateFolder = m_services.templateFolder;
    try {
        if (!bstrReportPath.empty()) {
            request.reportFile = bstrReportPath;
            // A report path of /out/cmp/report.html gives the output folder /out/cmp, which is
            // created with its missing parents before the comparison is requested.
            request.outputFolder = request.reportFile.parent_path();
            std::filesystem::create_directories(request.outputFolder);
        } else {
            request.outputFolder = PrivateFolder(m_services.workingFolder).subFolder("Compare");
            request.reportFile = request.outputFolder / "index.html";
        }
    } catch (const std::exception& error) {
        Trace(std::string("CAutomateBrevant::CSPlayBack() no report folder: ") + error.what());
        return -2;
    }
    // An empty result means that no comparison took place and gives -2, a result of -1 means
    // differences, and any other value counts as a pass.
    std::optional<int> result = m_services.compareSites(request);
    if (!result)
        return Fail(-2, "the engine server could not be reached or could not load the site maps to compare");
    if (*result == -1)
        return Fail(-1, "the site differs from the baseline; the comparison report is " + request.reportFile.string());
    return 0;
}

long CAutomateBrevant::CSOpen(const std::string& bstrBaseLineSiteMap, const std::string& bstrResultSiteMap)
{
    // Missing maps answer -1 before the program is looked up, which leaves -2 for a missing
    // program or a failed start.
    if (!IsFile(bstrBaseLineSiteMap) || !IsFile(bstrResultSiteMap))
        return -1;
    std::string program = GetPathToBrevantExe();
    if (program.empty())
        return -2;
    std::vector<std::string> arguments{program, "-baseline:" + bstrBaseLineSiteMap, "-compare:" + bstrResultSiteMap};
    return m_services.launcher->run(arguments, false).started ? 0 : -2;
}

std::string CAutomateBrevant::LaunchOpenSiteDialog(const std::string& url, bool& shown)
{
    shown = true;
    // The text stays empty when the service is absent or refuses the address. shown remains true
    // then, so WebPageRecord returns -1 without blaming the display.
    std::string settings = m_services.siteSettingsFor ? m_services.siteSettingsFor(url) : std::string();
    if (settings.empty()) {
        Trace("CAutomateBrevant::LaunchOpenSiteDialog() - invalid URL!");
        return {};
    }
    // shown must start as false here, since the struct's default is true and an absent editor
    // would otherwise pass for a cancelled one.
    EditedSettings edited{false, {}, false};
    if (m_services.editScanPlans)
        edited = m_services.editScanPlans(kEditorOpenSite, settings);
    if (!edited.shown) {
        shown = false;
        return {};
    }
    // A cancelled or emptied edit falls back to the address's default settings, so WebPageRecord
    // still saves a file and can return 0. AnalyzeSiteRecord differs: it returns -1 when the
    // editor is cancelled for a new file.
    return edited.confirmed && !edited.text.empty() ? edited.text : settings;
}

long CAutomateBrevant::WebPageRecord(const std::string& bstrURL, const std::string& bstrSiteSPLN)
{
    if (bstrURL.empty() || bstrSiteSPLN.empty())
        return -1;
    bool shown = true;
    std::string settings = LaunchOpenSiteDialog(bstrURL, shown);
    if (!shown) {
        TraceNoDialog("WebPageRecord");
        return -1;
    }
    if (settings.empty())
        return -1;
    return SaveRecordedSettings("WebPageRecord", bstrSiteSPLN, settings);
}

long CAutomateBrevant::WebPagePlayBack(const std::string& bstrSiteSPLN, const std::string& bstrResultingSiteMap)
{
    return AnalyzeSitePlayBack(bstrSiteSPLN, bstrResultingSiteMap, std::string());
}

long CAutomateBrevant::WebPageOpen(const std::string& bstrResultingSiteMap)
{
    return AnalyzeSiteOpen(bstrResultingSiteMap);
}
