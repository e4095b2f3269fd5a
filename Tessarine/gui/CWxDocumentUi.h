#pragma once

// The site document's port to the screen in the desktop program: the main frame's status
// bar, views and tabs, the wait cursor, message boxes (only in an attended run whose window
// is shown) and a task queue onto the UI thread (wxApp::CallAfter).

#include "IDocumentUi.h"

class CDlgProgress;
class CDlgScanStatus;
class CMainFrame;

class CWxDocumentUi : public IDocumentUi {
public:
    explicit CWxDocumentUi(CMainFrame& frame);

    void FatalMessage(const std::string& text) override;
    void MessageBox(const std::string& text) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetStatusText(const std::string& text) override;
    void UpdateAllViews(int hint) override;
    void ShowTab(int tab) override;
    void ShowFileView() override;
    void ScanStatusChanged() override;
    void EditStartupParms(int flags) override;
    bool RunCompareSitesDialog(CCompareSitesModel& model) override;
    void PostTaskAfter(int milliseconds, std::function<void()> task) override;
    void SetGUIState(int state) override;
    bool ProcessingCommandLine() const override;
    void EngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2) override;
    void PostTask(std::function<void()> task) override;
    void EndProgram(int exitCode) override;
    void RunScanStatusWindow(CScanStatusModel& model, std::function<void(CScanStatusModel::Action)> onAction) override;
    void ScanStatusWindowChanged() override;
    void EndScanStatusWindow() override;

    void PrepareViewsForScan(const std::string& startUri) override;
    void MarkSitePropertiesStale() override;
    void EmptyFileTree() override;
    IListReportView* ListReportView() override;
    bool AskYesNo(const std::string& text) override;
    int CurrentTab() const override;
    void ProgressOpen(const std::string& text) override;
    void ProgressRange(int count, const std::string& text) override;
    void ProgressDetail(const std::string& text) override;
    void ProgressStep(const std::string& text) override;
    bool ProgressCancelled() override;
    void ProgressClose() override;

    // Site-map files and reports.
    int AskYesNoCancel(const std::string& text) override;
    bool AskSiteMapSavePath(std::string& path) override;
    bool ShowsReports() const override;
    void NavigateBrowser(const std::string& address) override;
    void OpenWithShell(const std::string& address) override;

    // FTP transfers, deployment and opening files.
    bool RunFtpProblemDialog(const ftpdoc::FtpProblem& problem) override;
    bool RunDeployDialog(CTSLDoc& doc, int fileCount) override;
    bool AskProgramPath(std::string& program) override;
    void ShowPreferencesPage(int page) override;
    int CurrentGUIState() const override;

    // Site maintenance: the confirmation of a prepared change, the question before an undo.
    int RunMoveRenameDeleteDialog(CMoveRenameDeleteModel& model) override;
    bool ConfirmUndo(CUndoQuestion& question) override;
    IFileTreeItems* FileTreeItems() override;
    // Link fixing: the result-text dialog.
    void ShowResultText(const std::string& text, const std::string& caption) override;

    // Mail, orphans, page rules, list export.
    bool SetClipboardText(const std::string& text) override;
    bool AskExportPath(std::string& path) override;
    bool RunOrphansDialog(COrphansModel& dialog) override;
    bool RunAssertionEditor(CAssertionEditorModel& dialog) override;

    // Find and replace (FindCommands.cpp).
    std::unique_ptr<IFindDialog> MakeFindDialog(CTSLDoc& doc, int layout) override;
    IFindSourceEditor* FindSourceEditor() override;
    std::vector<std::string> SelectedListUrls() override;
    void WhileSearching() override;

    // The scan status window while it is shown (else null).
    CDlgScanStatus* ScanStatusWindow() const { return m_pStatusWindow; }

private:
    CMainFrame& m_frame;
    CDlgScanStatus* m_pStatusWindow = nullptr;
    // The shared progress dialog while a document operation holds it (else null).
    CDlgProgress* m_pProgress = nullptr;
    int m_nProgressStep = 0;
    // Find and replace: the Source View as it edits it.
    std::unique_ptr<IFindSourceEditor> m_findEditor;
};
