#pragma once

// The site document's port without a display: status texts and messages become lines on an
// output stream, nothing modal is ever shown (fatal messages and message boxes are written
// and kept for the caller to read), tasks run on a console event loop and the engine's
// events are handled by the display-free part of the frame. The "nogui" mode runs the
// document over it.

#include "ConsoleEventLoop.h"
#include "EngineEventHandler.h"
#include "IDocumentUi.h"

#include <ostream>
#include <string>
#include <vector>

class CTSLDoc;
struct TSiteCounts;

class CConsoleDocumentUi final : public IDocumentUi {
public:
    CConsoleDocumentUi(CConsoleEventLoop& loop, std::ostream& out);

    // The document whose engine events the port handles (none: events are dropped).
    void Attach(CTSLDoc* doc) { m_doc = doc; }
    void SetProcessingCommandLine(bool processing) { m_bProcessingCommandLine = processing; }

    void FatalMessage(const std::string& text) override;
    void MessageBox(const std::string& text) override;
    void BeginWaitCursor() override { ++m_nWaitDepth; }
    void EndWaitCursor() override { --m_nWaitDepth; }
    void SetStatusText(const std::string& text) override;
    void UpdateAllViews(int hint) override { m_Hints.push_back(hint); }
    void ShowTab(int tab) override { m_Tabs.push_back(tab); }
    void ShowFileView() override {}
    void ScanStatusChanged() override;
    void EditStartupParms(int flags) override;
    void SetGUIState(int state) override { m_Handler.SetGUIState(state); }
    bool ProcessingCommandLine() const override { return m_bProcessingCommandLine; }
    void EngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2) override;
    void PostTask(std::function<void()> task) override { m_Loop.Post(std::move(task)); }
    void EndProgram(int exitCode) override { m_Loop.Quit(exitCode); }

    // What the port was told.
    const std::vector<std::string>& FatalMessages() const { return m_Fatal; }
    const std::vector<std::string>& Messages() const { return m_Messages; }
    const std::vector<std::string>& StatusTexts() const { return m_StatusTexts; }
    const std::vector<int>& Tabs() const { return m_Tabs; }
    const std::vector<int>& Hints() const { return m_Hints; }
    const std::vector<std::uint32_t>& EngineMessages() const { return m_EngineMessages; }
    int EditorRuns() const { return m_nEditorRuns; }
    int WaitDepth() const { return m_nWaitDepth; }
    CEngineEventHandler& Handler() { return m_Handler; }

private:
    CConsoleEventLoop& m_Loop;
    std::ostream& m_Out;
    CEngineEventHandler m_Handler;
    CTSLDoc* m_doc = nullptr;
    bool m_bProcessingCommandLine = false;
    int m_nWaitDepth = 0;
    int m_nEditorRuns = 0;
    std::vector<std::string> m_Fatal;
    std::vector<std::string> m_Messages;
    std::vector<std::string> m_StatusTexts;
    std::vector<int> m_Tabs;
    std::vector<int> m_Hints;
    std::vector<std::uint32_t> m_EngineMessages;
};

// The site's totals as lines "name: value", in the order of the engine's block.
std::string SiteCountsText(const TSiteCounts& counts);
