#pragma once

// The site document's only way to the screen. The desktop program implements it with its
// windows (message boxes, the wait cursor, the status bar, the view container and the
// workspace bar, a task queue onto the UI thread); the console form runs the same document
// with no display. Every call except PostTask comes from the UI thread.
//
// Fatal messages are reported by the document through the runtime (RuntimeFatal), whose
// message box handler shows them on the desktop; FatalMessage only tells the port, which an
// unattended run or the console records instead of showing.

#include "FindReplacePorts.h"
#include "ScanStatusModel.h"
#include "UndoQuestion.h"

class CAssertionEditorModel;
class CCompareSitesModel;
class COrphansModel;
class IListReportView;
class CTSLDoc;
namespace ftpdoc {
struct FtpProblem;
}
struct CMoveRenameDeleteModel;
class IFileTreeItems;

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The notice a lost engine becomes on the UI queue: the frame handles it as the engine's
// shutting-down event. The number stands for the registered window message of that name.
inline constexpr const char* kScannerExitingMessageName = "VARLOScannerExitingInCrashHandler";
inline constexpr std::uint32_t kScannerExitingMessage = 0xC0DE;

// Tabs of the view container.
enum DocumentTab : int { kTabScanParameters = 0, kTabListView = 2 };

// Update hints of the document's views.
enum DocumentHint : int { kHintReloadFromDocument = 9 };

class IDocumentUi {
public:
    virtual ~IDocumentUi() = default;

    // A fatal message the document has just reported through the runtime.
    virtual void FatalMessage(const std::string& text) = 0;
    // A message box with an OK button (a warning or a notice the user has to see).
    virtual void MessageBox(const std::string& text) = 0;

    // The application's wait cursor, from the start of a long operation to its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The status bar's text.
    virtual void SetStatusText(const std::string& text) = 0;

    // Every view of the document refreshes with the hint.
    virtual void UpdateAllViews(int hint) = 0;
    // Shows a tab of the view container.
    virtual void ShowTab(int tab) = 0;
    // The workspace bar shows its File View tab and refreshes its web-services tree.
    virtual void ShowFileView() = 0;
    // The scan-status notice to the main window (the document's status changed).
    virtual void ScanStatusChanged() = 0;
    // Runs the scan-parameter editor with the flags (a later New of the same run).
    virtual void EditStartupParms(int flags) = 0;
    // The main frame's state of the asynchronous operation it waits for (2: a site map is
    // being loaded).
    virtual void SetGUIState(int state) = 0;
    // True while the application processes its start-up command line.
    virtual bool ProcessingCommandLine() const = 0;

    // An engine event's window message (or kScannerExitingMessage), on the UI thread: the
    // main frame's handlers act on it.
    virtual void EngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2) = 0;

    // Queues a task to run on the UI thread; callable from any thread, never blocks on the
    // UI thread.
    virtual void PostTask(std::function<void()> task) = 0;
    // Runs a task on the UI thread once the time has passed (from the UI thread); a form
    // without timers runs it as the next task.
    virtual void PostTaskAfter(int milliseconds, std::function<void()> task)
    {
        (void)milliseconds;
        PostTask(std::move(task));
    }
    // Ends the program with the exit code once the current task returns.
    virtual void EndProgram(int exitCode) = 0;

    // The scan status window over the model: runs modally and returns when it closes; its
    // buttons hand the model's answer to onAction. The console form shows no window.
    virtual void RunScanStatusWindow(CScanStatusModel&, std::function<void(CScanStatusModel::Action)>) {}
    // The model changed: the window draws it when its next refresh is due.
    virtual void ScanStatusWindowChanged() {}
    // Ends the status window's modal loop (nothing when it is not shown).
    virtual void EndScanStatusWindow() {}

    // Scan control. The desktop's views and windows act on these; the console form needs
    // none of them, hence the defaults that do nothing.
    // A scan is about to start at startUri: the source view saves its pending edits, the
    // browser view goes to the start address, the workspace bar shows its File View with an
    // empty tree.
    virtual void PrepareViewsForScan(const std::string& startUri) { (void)startUri; }
    // A scan continues: the Site Properties view loads again when it is next shown.
    virtual void MarkSitePropertiesStale() {}
    // The workspace bar's file tree is emptied (it refills from the engine on demand).
    virtual void EmptyFileTree() {}
    // A Yes/No question; true for Yes. A run that cannot ask goes on as the user's command
    // asked.
    virtual bool AskYesNo(const std::string& text)
    {
        (void)text;
        return true;
    }
    // The index of the view container's current tab.
    virtual int CurrentTab() const { return kTabScanParameters; }
    // The shared progress dialog of a long document operation: opened with its first text
    // (Cancel enabled, not yet pressed), its range, one step with the second text, whether
    // the user pressed Cancel, and its release.
    virtual void ProgressOpen(const std::string& text) { (void)text; }
    virtual void ProgressRange(int count, const std::string& text)
    {
        (void)count;
        (void)text;
    }
    virtual void ProgressDetail(const std::string& text) { (void)text; }
    virtual void ProgressStep(const std::string& text) { (void)text; }
    virtual bool ProgressCancelled() { return false; }
    virtual void ProgressClose() {}

    // Site-map files. A Yes/No/Cancel question; a run that cannot ask answers No (nothing is
    // written that the user did not ask for).
    enum Answer : int { kAnswerYes = 1, kAnswerNo = 2, kAnswerCancel = 3 };
    virtual int AskYesNoCancel(const std::string& text)
    {
        (void)text;
        return kAnswerNo;
    }
    // The save dialog of a site map: path holds the initial name and receives the chosen
    // one; false when the user cancelled (or nobody can be asked).
    virtual bool AskSiteMapSavePath(std::string& path)
    {
        (void)path;
        return false;
    }

    // The site-comparison dialog over its fields; true after OK. Nobody can be asked
    // without a display.
    virtual bool RunCompareSitesDialog(CCompareSitesModel& dialog)
    {
        (void)dialog;
        return false;
    }

    // Site maintenance (rename, move, delete, undo). The confirmation of a prepared change:
    // the model's Result() after OK, 0 for Cancel; nobody to ask cancels.
    virtual int RunMoveRenameDeleteDialog(CMoveRenameDeleteModel& model)
    {
        (void)model;
        return 0;
    }
    // The undo confirmation showing the text and the files changed since the operation,
    // with the user's choice for those; true for OK, false when nobody can be asked.
    virtual bool ConfirmUndo(CUndoQuestion& question)
    {
        (void)question;
        return false;
    }
    // The File View's items, which follow an undone operation (none without a display).
    virtual IFileTreeItems* FileTreeItems() { return nullptr; }

    // Link fixing. The result-text dialog (OK only) with the caption; without a display the
    // text is a message.
    virtual void ShowResultText(const std::string& text, const std::string& caption)
    {
        (void)caption;
        MessageBox(text);
    }
    // The list view of the List View tab (none without a display).
    virtual IListReportView* ListReportView() { return nullptr; }

    // Reports. Whether produced reports are shown (off without a display, for command-line
    // scans and as a start-up script says).
    virtual bool ShowsReports() const { return false; }
    // Shows an address in the Browser View tab.
    virtual void NavigateBrowser(const std::string& address) { (void)address; }
    // Opens an address with the desktop's program for its type.
    virtual void OpenWithShell(const std::string& address) { (void)address; }

    // FTP transfers, deployment and opening files (TSLDocFtp.cpp, TSLDocOpenFile.cpp). Nobody
    // can be asked without a display: the dialogs answer Cancel, no program is chosen.
    // The FTP problem dialog; true for OK (check the settings and try again).
    virtual bool RunFtpProblemDialog(const ftpdoc::FtpProblem& problem)
    {
        (void)problem;
        return false;
    }
    // The deployment dialog for the document's settings and the number of files; true for OK.
    virtual bool RunDeployDialog(CTSLDoc& doc, int fileCount)
    {
        (void)doc;
        (void)fileCount;
        return false;
    }
    // The program to open a file with (a file dialog); false when none was chosen.
    virtual bool AskProgramPath(std::string& program)
    {
        (void)program;
        return false;
    }
    // The Preferences sheet at the page (2: external programs), modal.
    virtual void ShowPreferencesPage(int page) { (void)page; }
    // The main frame's state of the asynchronous operation it waits for.
    virtual int CurrentGUIState() const { return 0; }
    // Mail, orphans, list export. The clipboard's text; false when it cannot be set.
    virtual bool SetClipboardText(const std::string& text)
    {
        (void)text;
        return false;
    }
    // The save dialog of the list export: path receives the chosen file; false when the user
    // cancelled (or nobody can be asked).
    virtual bool AskExportPath(std::string& path)
    {
        (void)path;
        return false;
    }
    // The manage-orphans dialog over its model; true after OK.
    virtual bool RunOrphansDialog(COrphansModel& dialog)
    {
        (void)dialog;
        return false;
    }
    // The page-rule editor over its model; true after OK.
    virtual bool RunAssertionEditor(CAssertionEditorModel& dialog)
    {
        (void)dialog;
        return false;
    }

    // Find and replace (TSLDocFindReplace.cpp). A new find dialog in the layout
    // (FindDialogLayout) with its window shown; null when none can be made.
    virtual std::unique_ptr<IFindDialog> MakeFindDialog(CTSLDoc& doc, int layout)
    {
        (void)doc;
        (void)layout;
        return nullptr;
    }
    // The Source View's editor; null without one.
    virtual IFindSourceEditor* FindSourceEditor() { return nullptr; }
    // The URLs selected in the List View.
    virtual std::vector<std::string> SelectedListUrls() { return {}; }
    // Called while a search runs: windows may paint, no input is taken.
    virtual void WhileSearching() {}
};
