// The site document without a display: its folders from the profile, New binding a fresh
// engine of the engine server on a private bus with the eighteen subscriptions, a second New
// opening the scan-parameter editor, Close cancelling and releasing, and an engine class
// that cannot be created ending the program through the port.

#include "DocumentTestSupport.h"

#include "TSLDoc.h"

#include "ChildProcess.h"
#include "PathHelpers.h"
#include "VarloRunTime.h"
#include "registry/Registry.h"
#include "ProfileSection.h"
#include "SiteInfoFolders.h"
#include "XTag.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The port as a test sees it: records what the document asked for; posted tasks wait in a
// queue the test runs.
class RecordingUi : public IDocumentUi {
public:
    void FatalMessage(const std::string& text) override { fatal.push_back(text); }
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    void ShowTab(int tab) override { tabs.push_back(tab); }
    void ShowFileView() override { ++fileViews; }
    void ScanStatusChanged() override { ++statusNotices; }
    void EditStartupParms(int flags) override { editorFlags.push_back(flags); }
    void SetGUIState(int state) override { guiState = state; }
    bool ProcessingCommandLine() const override { return false; }
    void EngineMessage(std::uint32_t message, std::uint32_t, std::uint32_t) override
    {
        engineMessages.push_back(message);
    }
    void PostTask(std::function<void()> task) override
    {
        std::lock_guard lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    void EndProgram(int code) override
    {
        if (!exitCode)
            exitCode = code;
    }

    // Runs the queued tasks, those they post included.
    void runTasks()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_lock);
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::vector<std::string> fatal, messages, statusTexts;
    std::vector<int> hints, tabs, editorFlags;
    std::vector<std::uint32_t> engineMessages;
    int waitDepth = 0, fileViews = 0, statusNotices = 0, guiState = 0;
    std::optional<int> exitCode;

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
};

class DocumentFolders : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

TEST_F(DocumentFolders, EachReportOptionsValueOverridesItsDefaultAlone)
{
    const std::string module = [] {
        std::string folder = GetAppFolder();
        folder.pop_back();
        return folder;
    }();
    struct Case {
        const char* value;  // the one value set ("" none)
        const char* text;
        // Expected: template, images, report, no-content page, settings and properties
        // style sheets, scan-plan dump, properties dump.
        std::vector<std::string> expected;
    };
    // The views' dumps go to the user's data folder whatever the template folder is: the
    // program's own folders may be read-only.
    const std::string views = UserDataHome() + "/varlo/views";
    const std::string plan = views + "/spln.xml";
    const std::string properties = views + "/properties.xml";
    const std::vector<Case> cases = {
        {"", "",
         {module + "/template", module + "/template/images", "summary.html", module + "/template/NoQuintorPage.htm",
          module + "/template/Settings.xsl", module + "/template/Properties.xsl", plan, properties}},
        // The page follows the configured template folder; the style sheets keep to the
        // program's own.
        {"Template", "/srv/tpl",
         {"/srv/tpl", module + "/template/images", "summary.html", "/srv/tpl/NoQuintorPage.htm",
          module + "/template/Settings.xsl", module + "/template/Properties.xsl", plan, properties}},
        {"Images", "/srv/img",
         {module + "/template", "/srv/img", "summary.html", module + "/template/NoQuintorPage.htm",
          module + "/template/Settings.xsl", module + "/template/Properties.xsl", plan, properties}},
        {"Path and Name", "/out/report.html",
         {module + "/template", module + "/template/images", "/out/report.html",
          module + "/template/NoQuintorPage.htm", module + "/template/Settings.xsl",
          module + "/template/Properties.xsl", plan, properties}},
        {"No Quintor Content Page", "/srv/none.htm",
         {module + "/template", module + "/template/images", "summary.html", "/srv/none.htm",
          module + "/template/Settings.xsl", module + "/template/Properties.xsl", plan, properties}},
        {"Settings Style Sheet", "/srv/s.xsl",
         {module + "/template", module + "/template/images", "summary.html", module + "/template/NoQuintorPage.htm",
          "/srv/s.xsl", module + "/template/Properties.xsl", plan, properties}},
        {"Properties Style Sheet", "/srv/p.xsl",
         {module + "/template", module + "/template/images", "summary.html", module + "/template/NoQuintorPage.htm",
          module + "/template/Settings.xsl", "/srv/p.xsl", plan, properties}},
    };
    for (const Case& row : cases) {
        platform::registry::Key::deleteTree(platform::registry::Root::CurrentUser,
                                            ProfileSection::PathOf(CTSLDoc::kReportOptionsSection));
        if (*row.value) {
            ASSERT_TRUE(ProfileSection::ForWriting(CTSLDoc::kReportOptionsSection).WriteString(row.value, row.text));
        }
        RecordingUi ui;
        CTSLDoc doc(ui);
        const std::vector<std::string> found = {doc.GetTemplateFolder(),       doc.GetImagesFolder(),
                                                doc.GetReportPath(),           doc.GetNoActiveContentPage(),
                                                doc.GetSettingsStyleSheet(),   doc.GetPropertiesStyleSheet(),
                                                doc.GetScanPlanDumpPath(),     doc.GetPropertiesDumpPath()};
        EXPECT_EQ(found, row.expected) << "with " << (*row.value ? row.value : "no value");
        EXPECT_TRUE(fs::is_directory(views));
        EXPECT_EQ(doc.GetScanStatus(), 0);
        EXPECT_EQ(doc.GetCrandle(), nullptr);
    }
}

class DocumentOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::UseTemplateFolderIn(environment.root());
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
};

TEST_F(DocumentOnBus, NewBindsAnEngineSubscribedToTheEighteenEventsAndASecondNewOpensTheEditor)
{
    doctest::RegisterEngineServer();
    doctest::BusMonitor monitor;
    RecordingUi ui;
    CTSLDoc doc(ui);

    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(ui.fatal.empty()) << ui.fatal.front();
    ASSERT_NE(doc.GetCrandle(), nullptr);
    EXPECT_EQ(doc.GetSiteManager(), doc.GetCrandle());
    EXPECT_EQ(doc.GetSiteModified(), doc.GetCrandle());
    EXPECT_TRUE(doc.IsSubscribed());
    EXPECT_EQ(ui.waitDepth, 0);

    // The server was asked once, for the main window (0), for the eighteen codes with the
    // three added last in the order 16, 17, 15.
    const auto subscriptions = monitor.callsOf("SetSubscribeList");
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0].ints, (std::vector<std::int32_t> {0, 18}));
    EXPECT_EQ(subscriptions[0].array,
              (std::vector<std::int32_t> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 15}));
    ASSERT_EQ(monitor.callsOf("Advise").size(), 1u);

    // The untitled files lie in the user's data folder, which New has made; the parameters
    // were dumped for the Scan Parameters view.
    const fs::path sites = fs::path(UserDataHome()) / "varlo" / "sites";
    EXPECT_EQ(doc.GetSiteMapPath(), (sites / "Untitled.vts").string());
    EXPECT_EQ(doc.GetPathName(), (sites / "Untitled.spln").string());
    EXPECT_TRUE(fs::is_directory(sites));
    CXTag dump;
    ASSERT_TRUE(dump.parseFile(doc.GetScanPlanDumpPath()));
    std::string siteMap;
    EXPECT_TRUE(dump.getTagText("site_map", siteMap));
    EXPECT_EQ(siteMap, doc.GetSiteMapPath());
    EXPECT_NE(dump.findFirstTag("startup_parameters"), nullptr);

    // The first New shows the Scan Parameters tab and the File View, and opens no editor.
    EXPECT_EQ(ui.tabs, (std::vector<int> {kTabScanParameters}));
    EXPECT_EQ(ui.fileViews, 1);
    EXPECT_TRUE(ui.editorFlags.empty());
    EXPECT_TRUE(ui.hints.empty());

    // A second New binds another engine, refreshes the views and opens the editor.
    std::uint32_t firstServer = 0;
    ASSERT_EQ(doc.GetCrandle()->serverProcessId(firstServer), S_OK);
    const std::string firstObject = doc.GetCrandle()->objectPath();
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_NE(doc.GetCrandle(), nullptr);
    EXPECT_NE(doc.GetCrandle()->objectPath(), firstObject);
    EXPECT_EQ(doc.GetBindingCount(), 2);
    EXPECT_EQ(ui.editorFlags, (std::vector<int> {0}));
    EXPECT_EQ(ui.hints, (std::vector<int> {kHintReloadFromDocument}));

    // The first engine was closed in between: its eighteen subscriptions cancelled in the
    // same order, its sink unadvised, the object released.
    const auto cancelled = monitor.callsOf("CancelSubscription");
    ASSERT_EQ(cancelled.size(), 18u);
    std::vector<std::int32_t> codes;
    for (const doctest::SeenCall& call : cancelled) {
        ASSERT_EQ(call.ints.size(), 2u);
        EXPECT_EQ(call.ints[0], 0);
        codes.push_back(call.ints[1]);
    }
    EXPECT_EQ(codes, CTSLDoc::SubscribedEventCodes());
    EXPECT_EQ(monitor.callsOf("Unadvise").size(), 1u);
    EXPECT_EQ(monitor.callsOf("ReleaseInstance").size(), 1u);
    EXPECT_EQ(monitor.callsOf("SetSubscribeList").size(), 2u);

    // Closing the document unbinds it: every pointer goes, CloseScanner answers 1.
    doc.DeleteContents();
    EXPECT_EQ(doc.GetCrandle(), nullptr);
    EXPECT_EQ(doc.GetSiteManager(), nullptr);
    EXPECT_EQ(doc.GetSiteModified(), nullptr);
    EXPECT_FALSE(doc.IsSubscribed());
    EXPECT_EQ(monitor.callsOf("ReleaseInstance").size(), 2u);
    EXPECT_EQ(doc.CloseScanner(), 1);
    EXPECT_FALSE(ui.exitCode);
}

// A process of its own, whose runtime writes every trace to the log file args[0]: New, then
// close the document.
VARLO_TEST_CHILD(document_release_trace)
{
    std::unique_ptr<platform::registry::Key> key;
    if (platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                        std::string(kTessarineRuntimeKey) + "\\Runtime",
                                        platform::registry::Access::ReadWrite, key) != platform::registry::Status::Ok)
        return 2;
    key->writeString("RunTimeOutput", "logfile");
    key->writeString("RunTimeLogFile", args.at(0));
    key->writeString("RunTimeReportType", "trace");
    key->writeDword("RunTimeReportCategories", 0xFFFFFFFFu);
    StartRuntime(kTessarineRuntimeKey, "desktop", nullptr);
    int result = 0;
    {
        RecordingUi ui;
        CTSLDoc doc(ui);
        if (!doc.OnNewDocument())
            result = 3;
        doc.DeleteContents();
    }
    StopRuntime();
    return result;
}

TEST_F(DocumentOnBus, ClosingTracesTheReferencesEachInterfaceLeavesOnTheEngine)
{
    doctest::RegisterEngineServer();
    const fs::path log = environment.root() / "runtime.log";
    testsupport::ChildProcess child("document_release_trace", {log.string()});
    ASSERT_EQ(child.wait(), 0);
    const std::string text = testsupport::readFile(log);
    // One object behind three interfaces: each release leaves one reference fewer; the last
    // releases the object in the server.
    std::size_t at = text.find("Entering: CTSLDoc::CloseScanner()");
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* line : {"Crandle release: 2", "Sitemanager release: 1", "SiteModified release: 0"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << text;
    }
}

TEST_F(DocumentOnBus, AnEngineClassThatCannotBeCreatedEndsTheProgramWithExitCodeOne)
{
    // No service file: the bus cannot start the engine server.
    RecordingUi ui;
    CTSLDoc doc(ui);
    EXPECT_FALSE(doc.OnNewDocument());
    ASSERT_EQ(ui.fatal.size(), 2u);
    EXPECT_EQ(ui.fatal[0], "CoCreateInstanceEx() failed:\nClass not registered");
    EXPECT_EQ(ui.fatal[1], "Failed to setup scanner! Exiting");
    EXPECT_EQ(ui.exitCode, 1);
    EXPECT_EQ(doc.GetCrandle(), nullptr);
    EXPECT_EQ(ui.waitDepth, 0);
    EXPECT_TRUE(ui.tabs.empty());
}

TEST_F(DocumentOnBus, RecoveryThatFindsNoEngineReportsAndEndsTheProgram)
{
    RecordingUi ui;
    CTSLDoc doc(ui);
    EXPECT_EQ(doc.RecoverScanner(), 0);
    ASSERT_EQ(ui.fatal.size(), 2u);
    EXPECT_EQ(ui.fatal[1], "Failed to recover scanner! Exiting");
    EXPECT_EQ(ui.exitCode, 1);
}

}  // namespace
