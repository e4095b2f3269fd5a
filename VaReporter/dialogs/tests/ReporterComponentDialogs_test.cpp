// The reporter loaded as its own library through the class registry into a wx program (the
// desktop's application object under the private Xvfb display), as the desktop loads it: a
// run with the dialog shows the HTML Reports dialog through the program's application, its
// messages come as wx message boxes, and the values the user enters make the report set. Off
// the program's main thread no window can be made, and the run ends as a cancelled dialog.

#include "DialogScript.h"
#include "HtmlReportTestSupport.h"
#include "HtmlReportsDialogIds.h"
#include "HtmlReportsStrings.h"
#include "ReportDialogIds.h"

#include "EngineRegistration.h"
#include "FixtureSite.h"
#include "PrivateBus.h"
#include "PrivateProfile.h"
#include "StartupParameters.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>

#include <thread>

namespace {

using namespace dialogtest;
namespace fs = std::filesystem;

// Each test gets its own scanned site and a reporter bound to the engine. The reporter is reached
// only through its interface, and what the dialogs do is seen in the windows, the recorded
// messages and the files written.
class ReporterComponentDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        std::string message;
        // The engine's server and both libraries are registered before the scan, which needs them
        // to create its objects. A failed step ends SetUp at once.
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        ASSERT_EQ(platform::com::RegisterInprocServer(VAREPORTER_LIBRARY), S_OK);
        ASSERT_EQ(platform::com::RegisterInprocServer(POMVIRA_LIBRARY), S_OK);
        testsupport::FixtureSiteOptions options;
        options.pages = 8;
        options.brokenLinks = 2;
        site = std::make_unique<testsupport::FixtureSite>(options);
        site->write(work.path() / "site");
        htmlreporttest::WriteEchoSheets(templates);

        TStartupParameters params;
        params.start_URI = "file://" + (work.path() / "site" / "index.html").string();
        params.site_root = "file://" + (work.path() / "site").string();
        // A local site: this is why the dialog later shows the moved pages box disabled.
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        // The dialog offers this folder at first. Nothing here creates it, so the cancelled run
        // can check that it is still missing.
        params.html_report_location = (work.path() / "from parameters").string();
        std::string plans;
        params.WriteXml(plans);
        // A fatal assertion inside a helper only leaves the helper. The wrapper makes it stop
        // SetUp too, so no test runs with a half-made reporter.
        ASSERT_NO_FATAL_FAILURE(htmlreporttest::ScanAndBindReporter(plans, connection, engine, reporter));
        messages.Register();
    }
    void TearDown() override
    {
        messages.Unregister();
        // TearDown also runs after SetUp has failed, and then the reporter may still be null.
        // Otherwise it lets go of the scan first, then its own reference is released, and only
        // then are the engine client and the connection dropped.
        if (reporter) {
            EXPECT_EQ(reporter->ReleaseScanningObject(), S_OK);
            reporter->Release();
        }
        engine.reset();
        connection.reset();
    }

    desktoptest::DesktopSession session;  // the display and the wx application
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    // Uses work in its initializer, so it must stay declared below it.
    fs::path templates = work.path() / "template";
    std::unique_ptr<testsupport::FixtureSite> site;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<CCrandleClient> engine;
    // A plain pointer whose reference is given back by hand in TearDown.
    IReporter* reporter = nullptr;
    WxMessageBoxes messages;
};

// The whole way from the dialog to the files: the folder from the start parameters is replaced, a
// relative one is refused, and the report set must follow the boxes as they stood at OK.
TEST_F(ReporterComponentDialogsTest, TheRunShowsTheDialogInTheProgramAndMakesTheChosenReports)
{
    const fs::path chosen = work.path() / "chosen";
    // Made beforehand, so that OK has no question to ask about a missing folder. That keeps the
    // count of message boxes at one.
    fs::create_directories(chosen);
    ModalScript script({
        [&] {
            wxDialog* dialog = ShownWithId(IDD_HTML_REPORTS);
            if (!dialog)
                return false;
            EXPECT_EQ(TextOf(dialog, IDC_HTML_REPORTS_FOLDER), (work.path() / "from parameters").string());
            EXPECT_FALSE(dialog->FindWindow(IDC_HTML_MOVED_PAGES)->IsEnabled());
            return true;
        },
        KeepPicture([] { return ShownWithId(IDD_HTML_REPORTS); }, "html-reports-component.png"),
        [&] {
            // A relative folder: the component's message comes as a wx message box.
            wxDialog* dialog = ShownWithId(IDD_HTML_REPORTS);
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_HTML_REPORTS_FOLDER))->ChangeValue("reports here");
            Click(dialog, wxID_OK);
            return true;
        },
        [&] {
            // Waits for the refusal before entering the second folder, as both clicks go to the
            // same dialog.
            if (messages.boxes.empty())
                return false;
            EXPECT_EQ(messages.boxes.front().text, HtmlReportsText(IDS_HTML_INVALID_PATH));
            EXPECT_EQ(messages.boxes.front().caption, "HTML Reports");
            wxDialog* dialog = ShownWithId(IDD_HTML_REPORTS);
            EXPECT_NE(dialog, nullptr) << "the dialog stays open";
            if (!dialog)
                return true;
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_HTML_REPORTS_FOLDER))->ChangeValue(chosen.string());
            // The broken links box is left as it is, so broken.html is expected, while the orphans
            // and slow pages files must be missing.
            for (int id : {IDC_HTML_PAGES_WITH_BROKEN_LINKS, IDC_HTML_FAILED_VETTICS, IDC_HTML_SLOW_PAGES,
                           IDC_HTML_ORPHANS})
                dynamic_cast<wxCheckBox*>(dialog->FindWindow(id))->SetValue(false);
            Click(dialog, wxID_OK);
            return true;
        },
    });
    // Goes in as the bare name of the start page and comes back as its full path in the chosen
    // folder.
    std::string root = "index.html";
    // Returns only after the dialog has closed and the reports are written, so the script is
    // prepared above and the files can be checked straight away.
    ASSERT_EQ(reporter->GenerateHTMLReports(0, templates.string(), root), S_OK);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(root, (chosen / "index.html").string());
    EXPECT_TRUE(fs::exists(chosen / "broken.html"));
    EXPECT_FALSE(fs::exists(chosen / "orphans.html"));
    EXPECT_FALSE(fs::exists(chosen / "slowpages.html"));
    // The echo templates write out the values they were given, which shows that the unticked
    // orphans box reached the start page as 0.
    EXPECT_EQ(htmlreporttest::EchoedValues(chosen / "index.html").at("orphans"), "0");
    EXPECT_EQ(messages.boxes.size(), 1u);
}

// Needs no script, since no window may appear. The call has to return by itself, or the join below
// would never end.
TEST_F(ReporterComponentDialogsTest, OffTheProgramsMainThreadTheRunIsCancelled)
{
    const fs::path fromParameters = work.path() / "from parameters";
    // Starts as a failure, so the S_FALSE checked below can only come from the call.
    HRESULT result = E_FAIL;
    std::string root = "index.html";
    std::thread worker([&] { result = reporter->GenerateHTMLReports(0, templates.string(), root); });
    // The join comes before result and root are read, because the worker writes both through
    // references.
    worker.join();
    EXPECT_EQ(result, S_FALSE);
    // A cancelled run leaves the name as it was passed in, creates no folder and shows no message.
    EXPECT_EQ(root, "index.html");
    EXPECT_FALSE(fs::exists(fromParameters));
    EXPECT_TRUE(messages.boxes.empty());
}

// The Custom Reports dialog and the Report Editor of the loaded component, driven by the
// events their controls send: a new report made and viewed becomes the current report.
TEST_F(ReporterComponentDialogsTest, CustomReportsAreMadeInTheProgramsWindows)
{
    // Looks the list up anew at each call and uses the dialog without a check, so it may be called
    // only while the Custom Reports dialog is open.
    const auto list = [] {
        return dynamic_cast<wxListCtrl*>(ShownWithId(IDD_CUSTOM_REPORTS)->FindWindow(IDC_CUSTOM_REPORT_LIST));
    };
    ModalScript script({
        [&] {
            wxDialog* dialog = ShownWithId(IDD_CUSTOM_REPORTS);
            if (!dialog)
                return false;
            // With no report chosen there is nothing to view, so OK starts disabled. A later step
            // waits for it to become enabled.
            EXPECT_FALSE(dialog->FindWindow(wxID_OK)->IsEnabled());
            Click(dialog, IDC_NEW_REPORT);
            return true;
        },
        [&] {
            wxDialog* editor = ShownWithId(IDD_REPORT_EDITOR);
            if (!editor)
                return false;
            dynamic_cast<wxTextCtrl*>(editor->FindWindow(IDC_REPORT_NAME))->ChangeValue("Broken pages");
            auto* base = dynamic_cast<wxChoice*>(editor->FindWindow(IDC_BASE_REPORT));
            base->SetSelection(23);  // Pages with Broken Links
            // SetSelection sends no event, so the choice event is made here, with the same index
            // 23 as the selection. QueueEvent takes over the object, which is why it is created
            // with new and never deleted.
            auto* changed = new wxCommandEvent(wxEVT_CHOICE, IDC_BASE_REPORT);
            changed->SetEventObject(base);
            changed->SetInt(23);
            base->GetEventHandler()->QueueEvent(changed);
            Click(editor, wxID_OK);
            return true;
        },
        [&] {
            // The order matters: list() is reached only when the Custom Reports dialog is known to
            // be open. One item in the list shows that the editor's OK has stored the new report.
            if (ShownWithId(IDD_REPORT_EDITOR) || !ShownWithId(IDD_CUSTOM_REPORTS) || list()->GetItemCount() != 1)
                return false;
            list()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            // Tells the dialog about the selected row in the way the control would. As above, the
            // queue owns the event.
            auto* chosen = new wxListEvent(wxEVT_LIST_ITEM_SELECTED, IDC_CUSTOM_REPORT_LIST);
            chosen->SetEventObject(list());
            list()->GetEventHandler()->QueueEvent(chosen);
            return true;
        },
        [&] {
            wxDialog* dialog = ShownWithId(IDD_CUSTOM_REPORTS);
            // The queued selection is handled later, so the step comes back until OK is enabled.
            if (!dialog->FindWindow(wxID_OK)->IsEnabled())
                return false;
            Click(dialog, wxID_OK);
            return true;
        },
    });
    ASSERT_EQ(reporter->ManageCustomReports(), S_OK);
    EXPECT_TRUE(script.finished());
    int type = 0;
    reporter->get_ReportType(type);
    EXPECT_EQ(type, 46);
    std::string title;
    reporter->get_Title(title);
    EXPECT_EQ(title, "Broken pages");
    std::vector<std::string> titles;
    std::vector<std::int32_t> aligns;
    std::vector<std::int32_t> required;
    // The columns must be those of the base report chosen in the editor. The alignments and
    // required marks are fetched only because the call returns all three lists.
    ASSERT_EQ(reporter->Fields(titles, aligns, required), S_OK);
    EXPECT_EQ(titles, (std::vector<std::string>{"Path", "Defect", "Defect Info"}));
}

}  // namespace
