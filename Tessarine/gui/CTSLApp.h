#pragma once

// The application object of the desktop program: starts the runtime, registers the file
// types and the install folder, sets up the single-document frame and its document, shows
// the main window with its saved placement and the splash window, and decides whether this
// run may show prompts: an unattended or hidden run never shows a modal prompt, it records
// and traces it instead.

#include "DesktopIds.h"
#include "EngineEventHandler.h"
#include "TSLCommandLineInfo.h"
#include "TessarinePch.h"

#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CStartupRun;
class CSplashWnd;
class CTSLDocManager;

// Exit code of an unattended run that ends on a fatal error.
inline constexpr int kUnattendedFatalExitCode = kUnattendedFailureExitCode;

class CTSLApp : public wxApp {
public:
    CTSLApp();
    ~CTSLApp() override;

    bool OnInit() override;
    int OnExit() override;

    // The about box, or with usage the usage dialog of the command line.
    void ShowAboutBox(bool usage);
    // The document's port ends the program: the code becomes the process's exit code (an
    // unattended run that ends on a fatal error ends with kUnattendedFatalExitCode).
    void EndProgram(int exitCode);
    // A fatal message reported by the document.
    void NoteFatalMessage(const std::string& text);
    // True when modal prompts may appear: the run is attended and its window not hidden.
    bool MayShowPrompts() const;
    // The prompts an unattended or hidden run did not show, as "caption: text".
    const std::vector<std::string>& UnshownPrompts() const { return m_unshownPrompts; }

    // Writes the file types of the program's documents into the settings store's classes
    // (the open command of each) and the install folder for the test-management tool;
    // failures are ignored.
    void RegisterFileAssociations();
    void RegisterInstallFolder();

    CMainFrame* GetMainFrame() const { return m_frame; }
    // The main frame tells the application when it goes.
    void MainFrameDestroyed(CMainFrame* frame)
    {
        if (m_frame == frame)
            m_frame = nullptr;
    }
    CTSLDocManager* GetDocManager() const { return m_docManager; }

    // The exit code the process ends with once wxWidgets has returned; -1 when the program
    // ended normally.
    static int ProcessExitCode();

    bool m_bQuitWhenDone = false;
    bool m_bScriptRunning = false;
    bool m_bShowReports = true;
    bool m_bContextHelpPopup = false;
    bool m_bExitCodes = false;
    int m_nExitCode = 0;
    bool m_bProcessingCommandLine = false;
    // The show command of the run (kShow, or kShowHide for a hidden run).
    int m_nShowCommand = kShow;
    // The file named on the command line ("" for a new document).
    std::string m_sCommandLineFile;
    // The parsed command line.
    CTSLCommandLineInfo m_cmdInfo{false};

private:
    // What the command line asks once the main window is up: a scan or a start-up script
    // (CStartupRun), or the list of problems of the site map named on it. False when the
    // program is to end.
    bool RunCommandLine();
    // "baseline:" and "compare:": both maps compared; a missing one is named and the program
    // ends with kUnattendedFatalExitCode.
    bool CompareFromCommandLine();
    // A start that ends before the main loop: the documents, the main window and the rest
    // of the run are released (wxWidgets calls no OnExit then). Answers false for OnInit.
    bool AbandonStart();
    // The end of every run: the file history stored, the documents and their manager
    // released, the runtime stopped.
    void ReleaseProgram();
    int ShowPrompt(const std::string& text, const std::string& caption, unsigned flags);
    void ShowSplash();
    void LoadFileHistory();
    void SaveFileHistory();

    CTSLDocManager* m_docManager = nullptr;
    CMainFrame* m_frame = nullptr;
    bool m_bFatalNoted = false;
    bool m_bRuntimeStarted = false;
    std::vector<std::string> m_unshownPrompts;
    std::unique_ptr<CStartupRun> m_startupRun;
};

wxDECLARE_APP(CTSLApp);
