#pragma once

// The site document's port to the screen in the desktop program: the main frame's status
// bar, views and tabs, the wait cursor, message boxes (only in an attended run whose window
// is shown) and a task queue onto the UI thread (wxApp::CallAfter).

#include "IDocumentUi.h"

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
    void SetGUIState(int state) override;
    bool ProcessingCommandLine() const override;
    void EngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2) override;
    void PostTask(std::function<void()> task) override;
    void EndProgram(int exitCode) override;
    void PrepareViewsForScan(const std::string& startUri) override;
    void EmptyFileTree() override;
    bool AskYesNo(const std::string& text) override;
    int CurrentTab() const override;

private:
    CMainFrame& m_frame;
};
