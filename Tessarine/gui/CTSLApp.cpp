#include "CTSLApp.h"

#include "CAboutDialog.h"
#include "CMainFrame.h"
#include "CSplashWnd.h"
#include "CTSLDocManager.h"
#include "CTSLWxDocument.h"
#include "CWxDocumentUi.h"
#include "DesktopStrings.h"
#include "StartupRun.h"
#include "TSLDoc.h"
#include "TipOfTheDay.h"
#include "ViewCommands.h"

#include "PathHelpers.h"
#include "ProfileSection.h"
#include "RegistryKey.h"
#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"
#include "gui/WxMessageBox.h"

#include <wx/html/htmlwin.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <filesystem>

wxIMPLEMENT_APP_NO_MAIN(CTSLApp);

namespace {

std::atomic<int> g_processExitCode{-1};

// The file types of the program's documents: key below "Software\Classes" and its default
// value; the open commands follow from the program file.
struct FileTypeRow {
    const char* key;
    std::string value;
};

constexpr const char* kProgramIdBase = "VARLOTessarine";
constexpr const char* kClassesKey = "Software\\Classes\\";
constexpr const char* kRecentFiles = "Recent File List";
constexpr int kRecentFileCount = 10;

void WriteDefaultValue(platform::registry::Root root, const std::string& path, const std::string& text)
{
    CRegistryKey key(path, platform::registry::Access::ReadWrite, root);
    if (key.Create() && key.key())
        key.key()->writeString("", text);
}

// The toolkit's log messages as runtime reports: errors and warnings as errors, the rest as
// traces of the desktop's category.
class CRuntimeLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level <= wxLOG_Warning)
            RuntimeError("wxWidgets: %s", text.utf8_string().c_str());
        else
            RuntimeTrace(crG29, "wxWidgets: %s", text.utf8_string().c_str());
    }
};

}  // namespace

CTSLApp::CTSLApp()
{
    SetAppName("varlo-desktop");
    SetAppDisplayName(kProductName);
}

CTSLApp::~CTSLApp() = default;

int CTSLApp::ProcessExitCode()
{
    return g_processExitCode.load();
}

bool CTSLApp::OnInit()
{
    g_processExitCode = -1;
    m_bFatalNoted = false;
    m_unshownPrompts.clear();
    m_bRuntimeStarted = StartRuntime(kTessarineRuntimeKey, "desktop", nullptr);
    RegisterDesktopStrings();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    // The HTML library is part of the program from its start, so that its tag handlers are
    // registered for the components' windows (the scan-parameter editor's tips) too.
    (void)wxHtmlWindow::GetDefaultHTMLCursor(wxHtmlWindow::HTMLCursor_Default);
    // The toolkit's own messages of a run that may not prompt go to the trace.
    if (!MayShowPrompts())
        delete wxLog::SetActiveTarget(new CRuntimeLog);
    // A failed check of the window toolkit is traced, never shown as a dialog that waits.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                          const wxString& message) {
        RuntimeError("wxWidgets check failed: %s (%s) in %s at %s:%d", condition.utf8_string().c_str(),
                     message.utf8_string().c_str(), function.utf8_string().c_str(), file.utf8_string().c_str(), line);
    });
    platform::framework::SetMessageBoxHandler(
        [this](const std::string& text, const std::string& caption, unsigned flags) {
            return ShowPrompt(text, caption, flags);
        });
    RegisterInstallFolder();

    m_docManager = new CTSLDocManager;
    new wxDocTemplate(m_docManager, wxString(kProductName) + " files", "*.spln;*.vts", "", "spln",
                      "Site document", "Site view", CLASSINFO(CTSLWxDocument), CLASSINFO(CTSLWxView));
    try {
        m_frame = new CMainFrame(m_docManager);
    } catch (const std::exception& error) {
        RuntimeFatal("The main window could not be created: %s", error.what());
        return AbandonStart();
    }
    SetTopWindow(m_frame);
    LoadFileHistory();
    RegisterFileAssociations();
    if (m_cmdInfo.m_bUsage) {
        ShowAboutBox(true);
        return AbandonStart();
    }
    m_bExitCodes = m_cmdInfo.m_bExitCodes;
    // A scan plan to scan ends the program when the scan is done: from the start no user is
    // expected, so the engine's failures while the document is made are not shown as boxes.
    if (m_cmdInfo.m_bScan && !m_cmdInfo.m_bCompare)
        m_bQuitWhenDone = true;
    // The editor opens at start-up unless its own box or "nodialog" says otherwise.
    if (ProfileSection::ForReading("Scan Parameters Dialog Options").GetInt("Show at startup", 1) == 0)
        m_cmdInfo.m_nShowEditor = 0;

    // The document named on the command line, or a new one; the window stays hidden while
    // the document is made.
    m_bProcessingCommandLine = true;
    wxDocument* document = m_sCommandLineFile.empty()
                               ? m_docManager->CreateNewDocument()
                               : m_docManager->CreateDocument(wxString::FromUTF8(m_sCommandLineFile), wxDOC_SILENT);
    m_bProcessingCommandLine = false;
    if (!document) {
        if (g_processExitCode.load() < 0 && !m_sCommandLineFile.empty())
            g_processExitCode = 0;
        return AbandonStart();
    }
    if (g_processExitCode.load() >= 0)
        return AbandonStart();

    m_frame->RestoreAndShow(m_nShowCommand);
    if (m_nShowCommand != kShowHide && !m_frame->IsIconized())
        ShowSplash();
    if (!RunCommandLine())
        return false;
    // The scan of an unattended run starts inside its status window, whose loop delivers the
    // engine's events: the whole run may end before the main loop exists to be left. The
    // program ends here then rather than wait in a main loop that nothing will end.
    if (g_processExitCode.load() >= 0)
        return AbandonStart();
    return true;
}

bool CTSLApp::RunCommandLine()
{
    const auto open = [this](const std::string& path) -> CTSLDoc* {
        auto* document = dynamic_cast<CTSLWxDocument*>(
            m_docManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
        return document ? &document->Doc() : nullptr;
    };
    m_startupRun = std::make_unique<CStartupRun>(m_cmdInfo, m_frame->GetEventHandler(), open,
                                                 CStartupRun::Flags{m_bQuitWhenDone, m_bScriptRunning, m_bShowReports});
    switch (m_startupRun->Start()) {
    case CStartupRun::Outcome::kStarted:
        return true;
    case CStartupRun::Outcome::kFailed:
        NoteFatalMessage(m_startupRun->m_sFailure);
        EndProgram(kUnattendedFatalExitCode);
        return AbandonStart();
    case CStartupRun::Outcome::kNothingToRun:
        break;
    }
    // The tip of the day, once the window is up and before the editor opens.
    if (TipShowsAtStartup(m_cmdInfo, MayShowPrompts()))
        ShowTipOfTheDay(*m_frame);
    if (m_cmdInfo.m_bCompare)
        return CompareFromCommandLine();
    CTSLDoc* doc = m_frame ? m_frame->GetActiveSiteDocument() : nullptr;
    if (m_cmdInfo.m_bShowProblems) {
        if (doc)
            doc->SetShowProblems(true);
    } else if (m_cmdInfo.m_nShowEditor != 0 && doc) {
        m_frame->GetDocumentUi().EditStartupParms(0);
    }
    return true;
}

bool CTSLApp::CompareFromCommandLine()
{
    CTSLDoc* doc = m_frame ? m_frame->GetActiveSiteDocument() : nullptr;
    std::string missing;
    for (const std::string* path : {&m_cmdInfo.m_sBaselinePath, &m_cmdInfo.m_sComparePath}) {
        std::error_code error;
        if (missing.empty() && !std::filesystem::is_regular_file(*path, error))
            missing = path->empty() ? std::string("(none given)") : *path;
    }
    if (!missing.empty() || !doc) {
        // The user learns which map is missing; the run ends with the failure's exit code.
        const std::string text = "The site comparison needs two site maps (-baseline: and -compare:); this one "
                                 "does not exist: " + missing;
        RuntimeError("%s", text.c_str());
        platform::framework::ShowMessageBox(text, kProductName, platform::framework::MB_OK | platform::framework::MB_ICONERROR);
        NoteFatalMessage(text);
        EndProgram(kUnattendedFatalExitCode);
        return AbandonStart();
    }
    doc->CompareSites(m_cmdInfo.m_sBaselinePath, m_cmdInfo.m_sComparePath, std::string());
    return true;
}

void CTSLApp::ShowSplash()
{
    auto* splash = new CSplashWnd;
    if (!splash->Create(m_frame)) {
        delete splash;
        return;
    }
    splash->Show();
    splash->Update();
    // Two seconds over the window; only the splash window's own drawing is let through.
    wxYield();
    wxMilliSleep(2000);
    splash->Destroy();
    m_frame->Refresh();
}

bool CTSLApp::AbandonStart()
{
    // wxWidgets calls no OnExit after a failed OnInit, so the start releases what it made
    // here: the documents first (their engine connections post to the window), then the
    // window, at once rather than at the next idle time, and the rest as OnExit does.
    if (m_docManager)
        m_docManager->CloseDocuments(true);
    delete m_frame;
    m_frame = nullptr;
    ReleaseProgram();
    return false;
}

void CTSLApp::ReleaseProgram()
{
    SaveFileHistory();
    delete m_docManager;
    m_docManager = nullptr;
    platform::framework::SetMessageBoxHandler({});
    if (m_bRuntimeStarted)
        StopRuntime();
    m_bRuntimeStarted = false;
}

int CTSLApp::OnExit()
{
    ReleaseProgram();
    const int code = m_bExitCodes ? m_nExitCode : wxApp::OnExit();
    if (g_processExitCode.load() < 0 && m_bExitCodes)
        g_processExitCode = code;
    return code;
}

void CTSLApp::ShowAboutBox(bool usage)
{
    if (!MayShowPrompts())
        return;
    CAboutDialog dialog(m_frame, usage ? CAboutDialog::kUsage : CAboutDialog::kAbout,
                        usage ? GetUsageText() : std::string());
    dialog.ShowModal();
}

bool CTSLApp::MayShowPrompts() const
{
    return !m_bQuitWhenDone && m_nShowCommand != kShowHide && !(m_frame && m_frame->IsHiddenRun());
}

void CTSLApp::NoteFatalMessage(const std::string& text)
{
    m_bFatalNoted = true;
    if (!MayShowPrompts())
        RuntimeTrace(crG29, "CTSLApp: fatal message of an unattended run: %s", text.c_str());
}

void CTSLApp::EndProgram(int exitCode)
{
    const int code = (m_bQuitWhenDone || !MayShowPrompts()) && m_bFatalNoted ? kUnattendedFatalExitCode : exitCode;
    m_nExitCode = code;
    m_bExitCodes = true;
    g_processExitCode = code;
    // Before the main loop runs, the start sees the exit code and ends the program itself.
    if (IsMainLoopRunning()) {
        // The documents close before their window: they report to the window's parts until
        // they are gone, and the window would otherwise be destroyed under them.
        if (m_docManager)
            m_docManager->CloseDocuments(true);
        if (m_frame)
            m_frame->Destroy();
        ExitMainLoop();
    }
}

int CTSLApp::ShowPrompt(const std::string& text, const std::string& caption, unsigned flags)
{
    using namespace platform::framework;
    const unsigned buttons = flags & 0xF;
    if (!MayShowPrompts()) {
        m_unshownPrompts.push_back(caption + ": " + text);
        RuntimeTrace(crG29, "A prompt of an unattended run was not shown: %s", text.c_str());
        // A message (an error, a failure) of a run without a user goes to the error stream,
        // where whoever started the run reads why it ended.
        if (buttons == MB_OK) {
            std::string line = text;
            std::replace(line.begin(), line.end(), '\n', ' ');
            std::cerr << "varlo-desktop: " << line << std::endl;
        }
        // The answer that changes nothing.
        switch (buttons) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
        }
    }
    wxWindow* parent = m_frame && m_frame->IsShown() ? m_frame : nullptr;
    return platform::gui::ShowWxMessageBox(text, caption, flags, parent);
}

void CTSLApp::RegisterFileAssociations()
{
    const std::string program = GetAppFolder() + kProgramFileName;
    const std::string open = "\"" + program + "\" \"%1\"";
    const std::string base = kProgramIdBase;
    const std::string name = kProductName;
    const FileTypeRow rows[] = {
        {".spln", base + ".Document"},
        {"VARLOTessarine.Document", name + " Document"},
        {"VARLOTessarine.Document\\DefaultIcon", program + ",1"},
        {"VARLOTessarine.Document\\shell\\open\\command", open},
        {".vts", base + ".SiteMap"},
        {"VARLOTessarine.SiteMap", name + " Site Map"},
        {"VARLOTessarine.SiteMap\\DefaultIcon", program + ",2"},
        {"VARLOTessarine.SiteMap\\shell\\open\\command", open},
    };
    for (const FileTypeRow& row : rows)
        WriteDefaultValue(platform::registry::Root::CurrentUser, std::string(kClassesKey) + row.key, row.value);
}

void CTSLApp::RegisterInstallFolder()
{
    std::string folder = GetAppFolder();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    CRegistryKey key("Software\\Morvane Software\\Morvane Test\\8", platform::registry::Access::ReadWrite,
                     platform::registry::Root::LocalMachine);
    if (key.Create() && key.key())
        key.key()->writeString("Install Directory", folder);
}

void CTSLApp::LoadFileHistory()
{
    const ProfileSection recent = ProfileSection::ForReading(kRecentFiles);
    wxFileHistory* history = m_docManager->GetFileHistory();
    for (int i = kRecentFileCount; i >= 1; --i) {
        const std::string file = recent.GetString("File" + std::to_string(i));
        if (!file.empty())
            history->AddFileToHistory(wxString::FromUTF8(file));
    }
}

void CTSLApp::SaveFileHistory()
{
    if (!m_docManager)
        return;
    ProfileSection recent = ProfileSection::ForWriting(kRecentFiles);
    const wxFileHistory* history = m_docManager->GetFileHistory();
    for (int i = 0; i < kRecentFileCount; ++i) {
        const std::string name = "File" + std::to_string(i + 1);
        recent.WriteString(name, i < static_cast<int>(history->GetCount())
                                     ? history->GetHistoryFile(i).utf8_string()
                                     : std::string());
    }
}
