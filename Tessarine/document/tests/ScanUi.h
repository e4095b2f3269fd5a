#pragma once

// The document's port as the frame would be, for the document's tests, and a fixture of a
// document over it with the engine server on a private bus.

#include "DocumentTestSupport.h"
#include "E2eSite.h"
#include "EngineEventHandler.h"
#include "EventCodes.h"
#include "IDocumentUi.h"
#include "TSLDoc.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace doctest {

using namespace std::chrono_literals;

// The port as the frame would be: engine messages go to a CEngineEventHandler in the order
// they were posted; what the document asks of the screen is recorded, with the document's
// scan status at each step.
class ScanUi : public IDocumentUi {
public:
    ScanUi() : handler(*this) {}

    void FatalMessage(const std::string& text) override { fatal.push_back(text); }
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetStatusText(const std::string& text) override
    {
        statusTexts.push_back(text);
        if (onStatusText)
            onStatusText(text);
    }
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    void ShowTab(int tab) override { tabs.push_back(tab); }
    void ShowFileView() override {}
    void ScanStatusChanged() override { noteStatus(); }
    void EditStartupParms(int) override {}
    void SetGUIState(int state) override { handler.SetGUIState(state); }
    bool ProcessingCommandLine() const override { return false; }
    void EngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2) override
    {
        engineMessages.push_back(message);
        if (doc)
            handler.Handle(*doc, message, param1, param2);
        noteStatus();
    }
    void PostTask(std::function<void()> task) override
    {
        std::lock_guard lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    void EndProgram(int code) override { exitCodes.push_back(code); }
    void MarkSitePropertiesStale() override { ++sitePropertiesMarked; }
    // The status window: its script runs while it is shown (the desktop's runs modally); without
    // one it closes at once.
    void RunScanStatusWindow(CScanStatusModel& model, std::function<void(CScanStatusModel::Action)>) override
    {
        windowOpenings.push_back(model.GetOpeningText());
        noteStatus();
        if (windowScript)
            windowScript(model);
    }
    void EndScanStatusWindow() override { ++windowEnds; }
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
    void ProgressRange(int count, const std::string&) override { progressRanges.push_back(count); }
    void ProgressStep(const std::string& text) override { progressSteps.push_back(text); }
    bool ProgressCancelled() override { return cancelAfterSteps > 0 && progressSteps.size() >= cancelAfterSteps; }
    int AskYesNoCancel(const std::string& text) override
    {
        questions.push_back(text);
        const int next = answers.empty() ? kAnswerNo : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return next;
    }
    bool AskSiteMapSavePath(std::string& path) override
    {
        savePrompts.push_back(path);
        if (savePathAnswer.empty())
            return false;
        path = savePathAnswer;
        return true;
    }
    bool ShowsReports() const override { return showReports; }
    void NavigateBrowser(const std::string& address) override { browserAddresses.push_back(address); }
    void OpenWithShell(const std::string& address) override { shellAddresses.push_back(address); }

    // Runs posted tasks until done() holds or limit passes; true when it holds.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 90s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::function<void()> task;
            {
                std::lock_guard lock(m_lock);
                if (!m_tasks.empty()) {
                    task = std::move(m_tasks.front());
                    m_tasks.pop_front();
                }
            }
            if (task)
                task();
            else
                std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // Runs what arrives for a while.
    void runFor(std::chrono::milliseconds time)
    {
        runUntil([] { return false; }, time);
    }

    // The scan states the document went through, repeats folded.
    void noteStatus()
    {
        if (doc && (states.empty() || states.back() != doc->GetScanStatus()))
            states.push_back(doc->GetScanStatus());
    }
    std::size_t countOf(SiteEvent event) const
    {
        return std::count(engineMessages.begin(), engineMessages.end(), MessageOfEvent(event));
    }

    CEngineEventHandler handler;
    CTSLDoc* doc = nullptr;
    bool answer = true;
    std::deque<int> answers;          // the answers of the Yes/No/Cancel questions, in turn (then No)
    std::string savePathAnswer;       // the save dialog's choice ("" cancels)
    bool showReports = false;
    std::size_t cancelAfterSteps = 0;
    std::vector<std::string> fatal, messages, statusTexts, windowOpenings, questions, progressSteps;
    // Called with each status text as the document sets it (before it goes on).
    std::function<void(const std::string&)> onStatusText;
    std::vector<std::string> savePrompts, browserAddresses, shellAddresses;
    std::vector<int> hints, tabs, states, exitCodes, progressRanges;
    std::vector<std::uint32_t> engineMessages;
    std::function<void(CScanStatusModel&)> windowScript;
    int windowEnds = 0;
    int sitePropertiesMarked = 0;  // continued scans told the Site Properties view

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
};

// The document's template and images folders in the test's own folder, set before a
// document reads them.
struct TestTemplateFolder {
    explicit TestTemplateFolder(const testsupport::IsolatedEnvironment& environment)
    {
        UseTemplateFolderIn(environment.root());
        ProfileSection::ForWriting(CTSLDoc::kReportOptionsSection)
            .WriteString("Images", (environment.root() / "template" / "images").string());
    }
};

// A document over a port of type Ui, its engine server on a private bus, its template
// folder in the test's own folder.
template <class Ui = ScanUi>
class DocumentOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineServer();
        ui.doc = &doc;
    }
    void TearDown() override { ui.doc = nullptr; }

    bool idle() const { return ui.handler.GetGUIState() == CEngineEventHandler::kStateNone; }
    // Opens the map of a scan of the end-to-end fixture site, stored at path, and waits
    // until it has loaded.
    void loadFixtureMap(const std::filesystem::path& path)
    {
        ScanFolderIntoMap(testsupport::e2eSite::folder(), path);
        ASSERT_TRUE(doc.OnOpenDocument(path.string())) << (ui.fatal.empty() ? "" : ui.fatal.front());
        ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
        ASSERT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
    }

    testsupport::IsolatedEnvironment environment;
    TestTemplateFolder templates {environment};
    testsupport::PrivateBus bus;
    Ui ui;
    CTSLDoc doc {ui};
};

}  // namespace doctest
