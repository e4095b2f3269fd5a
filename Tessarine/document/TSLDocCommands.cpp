// CTSLDoc: the scan-parameter editor, the defaults it opens on, the defect-entry tool and
// the values the preference pages hand to the document.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"
#include "ScanParametersEditor.h"

#include "PathHelpers.h"
#include "ProfileSection.h"
#include "ShellCommands.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"
#include "process/ChildProgram.h"
#include "process/CommandRun.h"
#include "registry/Registry.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kCommandTrace = crG23;  // category bit 22
constexpr const char* kEditorOptionsSection = "Scan Parameters Dialog Options";
constexpr const char* kDefectToolKey = "SOFTWARE\\Morvane Software\\Morvane Test\\8";
constexpr const char* kDefectToolValue = "Defect Entry Exe";
// FindDefectEntryTool cuts a longer registry value to this many bytes before it tests that the
// path exists.
constexpr std::size_t kDefectToolPathLimit = 1024;
constexpr const char* kMonitorProgram = "varlo-monitor";
constexpr const char* kDefectToolFailure =
    "Brevant was unable to launch Morvane Trialdesk to enter the specified defects.  Please ensure that Morvane "
    "Trialdesk is on your system and is functioning correctly.";

// stat follows links, so a link to a program passes. A folder fails S_ISREG even though its
// execute bit is usually set, and an empty path already fails in stat.
bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// TakeEditorText writes this file and DefaultsFilePath looks for it first, so both must keep using
// the same path.
std::string CTSLDoc::UserDefaultsFilePath()
{
    return UserDataHome() + "/varlo/defaults.spln";
}

// The user's own defaults win over the ones in the template folder. The second path is returned
// untested, so the caller must check that the file exists.
std::string CTSLDoc::DefaultsFilePath() const
{
    std::error_code error;
    const std::string user = UserDefaultsFilePath();
    if (fs::is_regular_file(user, error))
        return user;
    std::string shipped;
    AppendPathPart(m_sTemplateFolder, "defaults.spln", shipped);
    return shipped;
}

// Gathers the document's fields into the XML the editor opens on. The startup setting comes from
// the profile and counts as 1 when it was never stored.
std::string CTSLDoc::EditorText()
{
    ScanParametersEditorText text;
    text.showAtStartup = ProfileSection::ForReading(kEditorOptionsSection).GetInt("Show at startup", 1);
    text.postScanActions = m_nPostScanActions;
    text.reportName = m_sReportPathAndName;
    text.siteMap = m_sSiteMapPath;
    text.parameters = m_ScanParameters;
    return WriteScanParametersEditorText(text, true);
}

// Parses into a local first, so an answer that cannot be read leaves the document and the profile
// as they were.
bool CTSLDoc::TakeEditorText(const std::string& xml)
{
    ScanParametersEditorText text;
    if (!ReadScanParametersEditorText(xml, text)) {
        RuntimeError("CTSLDoc::EditStartupParms() - the editor answered no scan parameters");
        return false;
    }
    // A negative value leaves the stored setting alone.
    if (text.showAtStartup >= 0)
        ProfileSection::ForWriting(kEditorOptionsSection).WriteInt("Show at startup", text.showAtStartup);
    m_nPostScanActions = text.postScanActions;
    m_sSiteMapPath = text.siteMap;
    m_ScanParameters = text.parameters;
    // The dump is written only after m_ScanParameters is replaced, so it holds the new answer.
    SaveScanPlanFile(m_sScanPlanDumpPath);
    SetModifiedFlag(true);
    m_ui.ShowTab(kTabScanParameters);
    // A failure to store the defaults is reported but does not undo the edit: the document has
    // already taken the answer and the result is still true.
    if (text.setAsDefault != 0) {
        const std::string defaults = UserDefaultsFilePath();
        if (!CreatePathFolders(fs::path(defaults).parent_path().string() + "/") || !SaveScanPlanFile(defaults))
            RuntimeError("CTSLDoc::EditStartupParms() - the defaults cannot be written to %s", defaults.c_str());
    }
    return true;
}

// Runs the editor on the document's parameters and takes its answer back. True means the answer
// was OK or Start and its text could be read; a cancel, a failed run or an unreadable text gives
// false.
bool CTSLDoc::EditStartupParms(int flags, const std::string& contextUrl)
{
    // Defaults are loaded only when all three are empty. A document with just a site_root, for
    // example, keeps its parameters.
    if (m_ScanParameters.start_URI.empty() && m_ScanParameters.site_root.empty() &&
        m_ScanParameters.internet_site_root.empty()) {
        const std::string defaults = DefaultsFilePath();
        std::error_code error;
        if (fs::is_regular_file(defaults, error) && m_ScanParameters.ReadFile(defaults)) {
            RuntimeTrace(kCommandTrace, "CTSLDoc::EditStartupParms() - default file %s loaded", defaults.c_str());
            // The document keeps the defaults whatever the editor answers: the views show them.
            SaveScanPlanFile(m_sScanPlanDumpPath);
            m_ui.UpdateAllViews(kHintReloadFromDocument);
        } else {
            RuntimeTrace(kCommandTrace, "CTSLDoc::EditStartupParms() - no defaults to load");
        }
    }
    // Built after the defaults are loaded, so the editor shows them. The same string brings the
    // editor's answer back.
    std::string text = EditorText();
    int answer = scanparameterseditor::kAnswerCancel;
    const HRESULT status = RunScanParametersEditor(flags, text, answer, contextUrl);
    if (FAILED(status)) {
        RuntimeError("%s", TextWithStatus("CoCreateInstance failed in EditStartupParms():\n%s", status).c_str());
        return false;
    }
    if (answer != scanparameterseditor::kAnswerOk && answer != scanparameterseditor::kAnswerStart)
        return false;
    if (!TakeEditorText(text))
        return false;
    // Start goes straight on to the scan with the parameters just taken; only a plain OK reloads
    // the views from here.
    if (answer == scanparameterseditor::kAnswerStart)
        OnScanStart();
    else
        m_ui.UpdateAllViews(kHintReloadFromDocument);
    return true;
}

void CTSLDoc::OnEditScanParameters()
{
    // In these states the map belongs to a start address already used, so the editor may show that
    // address but not change it.
    const bool scanned = m_nScanStatus == kScanComplete || m_nScanStatus == kSiteMapLoaded ||
                         m_nScanStatus == kComparisonMap;
    EditStartupParms(scanned ? scanparameterseditor::kStartAddressReadOnly : 0);
}

void CTSLDoc::OnAddGlobalVettic()
{
    EditStartupParms(scanparameterseditor::kStartAddressReadOnly | scanparameterseditor::kPageRulesGlobal);
}

bool CTSLDoc::OnLaunchMonitor()
{
    std::string program;
    std::error_code error;
    // The link names the running program itself, so the monitor beside it is found whatever the
    // working folder is. The PATH is searched only when that fails.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error && IsExecutableFile((self.parent_path() / kMonitorProgram).string()))
        program = (self.parent_path() / kMonitorProgram).string();
    else
        program = platform::process::FindProgram(kMonitorProgram);
    platform::process::ChildProgram child;
    // The empty test comes first, so start is not tried without a program. A result of 0 means it
    // started.
    if (program.empty() || child.start({program}) != 0) {
        m_ui.MessageBox(std::string("VARLO Tessarine could not start VARLO Pellorin (") + kMonitorProgram +
                        "). Please make sure it is installed beside VARLO Tessarine or on the PATH.");
        return false;
    }
    child.detach();
    return true;
}

bool CTSLDoc::OnUpdateEditScanParameters() const
{
    return !IsBusy();
}

// The path is cleared before the search, so every failure leaves it empty, and
// OnUpdateEnterDefects then keeps the command disabled.
bool CTSLDoc::FindDefectEntryTool()
{
    // Read only: looking for the tool never creates its key.
    m_sDefectToolPath.clear();
    std::unique_ptr<platform::registry::Key> key;
    std::string path;
    // The value is read only if the key opened; otherwise key would still be null.
    if (platform::registry::Key::open(platform::registry::Root::LocalMachine, kDefectToolKey,
                                      platform::registry::Access::Read, key) != platform::registry::Status::Ok ||
        key->readString(kDefectToolValue, path) != platform::registry::Status::Ok)
        return false;
    if (path.size() > kDefectToolPathLimit)
        path.resize(kDefectToolPathLimit);
    std::error_code error;
    if (path.empty() || !fs::exists(path, error))
        return false;
    m_sDefectToolPath = path;
    return true;
}

// For the URLs a and b the long text is the heading, an empty line, then a and b on lines of their
// own, each ended by CR LF. An empty list gives the heading alone.
void CTSLDoc::BuildMultipleDefectText(const std::vector<std::string>& urls, std::string& shortText,
                                      std::string& longText)
{
    shortText = "Enter Defect Here";
    longText = "Defects found for:\r\n\r\n";
    for (const std::string& url : urls)
        longText += url + "\r\n";
}

// A single URL gets its texts from the engine; any other number, zero included, gets the fixed
// text. The report type is only traced.
bool CTSLDoc::EnterDefects(const std::vector<std::string>& urls, int reportType)
{
    RuntimeTrace(kCommandTrace, "CTSLDoc::EnterDefects(%d URLs, report %d)", static_cast<int>(urls.size()),
                 reportType);
    std::string shortText;
    std::string longText;
    if (urls.size() == 1) {
        // This status stands when there is no engine, so that case takes the same failure path as
        // a failed call.
        HRESULT status = E_POINTER;
        if (m_pCrandle)
            status = m_pCrandle->call(
                [&](CCrandleProxy& e) { return e.GenerateMorvaneDefectInfo(urls.front()); }, shortText, longText);
        NoteCallStatus(status);
        if (FAILED(status)) {
            RuntimeError("%s", TextWithStatus("GenerateMorvaneDefectInfo failed:\n%s", status).c_str());
            return false;
        }
    } else {
        BuildMultipleDefectText(urls, shortText, longText);
    }
    // The descriptions are arguments of their own: no shell reads them.
    if (!IsExecutableFile(m_sDefectToolPath) ||
        !ShellOpenFile(m_sDefectToolPath, {"/D", shortText, "/N", longText})) {
        m_ui.MessageBox(kDefectToolFailure);
        return false;
    }
    return true;
}

bool CTSLDoc::OnUpdateEnterDefects() const
{
    return !m_sDefectToolPath.empty() && HasSiteMap();
}

// The flags are kept in an int field. The casts here and in SetLotusFlags keep the bits, so
// 0xFFFFFFFF is stored as -1 and read back unchanged.
std::uint32_t CTSLDoc::GetLotusFlags() const
{
    return static_cast<std::uint32_t>(m_ScanParameters.treat_lotus_same);
}

void CTSLDoc::SetLotusFlags(std::uint32_t flags)
{
    m_ScanParameters.treat_lotus_same = static_cast<int>(flags);
}

// Equal flags return false before the plan is saved, so an unchanged preference does not mark the
// document as modified.
bool CTSLDoc::ChangeLotusFlags(std::uint32_t flags)
{
    if (flags == GetLotusFlags())
        return false;
    SetLotusFlags(flags);
    SaveScanPlanFile(m_sScanPlanDumpPath);
    SetModifiedFlag(true);
    return true;
}

// The template folder also decides where DefaultsFilePath looks when the user has no defaults
// file, and it is passed on to the site comparison.
void CTSLDoc::SetReportOptions(const std::string& templateFolder, const std::string& imagesFolder,
                               const std::string& reportPathAndName, const std::string& settingsStyleSheet,
                               const std::string& propertiesStyleSheet)
{
    m_sTemplateFolder = templateFolder;
    m_sImagesFolder = imagesFolder;
    m_sReportPathAndName = reportPathAndName;
    m_sSettingsStyleSheet = settingsStyleSheet;
    m_sPropertiesStyleSheet = propertiesStyleSheet;
}
