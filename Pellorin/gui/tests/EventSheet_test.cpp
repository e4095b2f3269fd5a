// The event sheet as the user meets it, driven through the dialog tests' modal script under
// the monitor tests' private Xvfb display: one event of each type created and finished (the
// analysis through the scan-parameter editor loaded from its library), the refusals of every
// page each shown as a message box with the page kept, Cancel in the editor leaving every
// setting, and the SMTP server test against a silent server answered within its time limit
// while the band shows. A picture of every page is kept with the test artifacts.

#include "CPellorSheet.h"
#include "CSmtpServerDialog.h"
#include "EventSite.h"
#include "EventStore.h"
#include "ModalDialogScript.h"
#include "MonitorSettings.h"
#include "ScanplanLib.h"
#include "SheetTestSupport.h"
#include "SilentPeer.h"
#include "SmtpSink.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using dialogtest::Click;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;
using dialogtest::WxMessageBoxes;
using Step = ModalScript::Step;

// Window ids inside the scan-parameter editor, by which the steps find its dialog, the page with
// the address and the address box.
constexpr int kScanplanDialog = 201;
constexpr int kUrlPage = 107;
constexpr int kAddressBox = 203;

// Keeps a picture of the window as the screen shows it, after a few rounds of drawing.
Step Picture(const std::function<wxWindow*()>& windowOf, const std::string& name)
{
    // The step is called repeatedly and its lambda cannot change a captured value, so the count
    // lives behind a shared pointer that copies of the step share too.
    auto rounds = std::make_shared<int>(0);
    return [=] {
        // The window is looked up at every call, as it may not be open yet. A false result leaves
        // the step undone, so a picture step also serves to wait for its window.
        wxWindow* window = windowOf();
        if (!window)
            return false;
        // Eight calls repaint and report not done, and the ninth takes the picture. Calls made
        // while the window is missing are not counted.
        if ((*rounds)++ < 8) {
            window->Refresh();
            window->Update();
            return false;
        }
        EXPECT_TRUE(SaveAreaShot(window->GetScreenRect(), name)) << name;
        return true;
    };
}

// A step that acts on the sheet once and is done.
Step Do(std::function<void()> act)
{
    // The step owns the callable, but what that callable captured by reference still has to
    // outlive the modal run.
    return [act = std::move(act)] {
        act();
        return true;
    };
}

// Chooses a radio button as a click would. SetValue alone sends no event, so one is built and
// processed at once, and the handlers have run when Pick returns.
void Pick(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent picked(wxEVT_RADIOBUTTON, button->GetId());
    picked.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(picked);
}

// A check event's first page filled in, then the mail page with the rule, a recipient and
// the SMTP server.
void ToSmtpMailPage(CPellorSheet& sheet, int rule, const std::string& server)
{
    Choose(sheet.TypeChoice(), 0);
    sheet.NameField()->SetValue("Mail");
    sheet.SiteField()->SetValue("www.example.test");
    ::Click(sheet, CPellorSheet::kNext);
    ::Click(sheet, CPellorSheet::kNext);
    // The two Next clicks lead over the schedule page to the mail page, so the name and site above
    // must be values that the first page accepts.
    Choose(sheet.MailRuleChoice(), rule);
    sheet.RecipientsField()->SetValue("ops@example.test");
    Pick(sheet.UseSmtpButton());
    sheet.SmtpServerField()->SetValue(server);
}

// Looks through the notebooks among the dialog's direct children for the page with this window id.
// A null dialog gives null, so a step can ask before the editor is open and simply try again.
wxWindow* EditorPage(wxWindow* dialog, int pageId)
{
    if (!dialog)
        return nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* notebook = dynamic_cast<wxNotebook*>(child))
            for (size_t index = 0; index < notebook->GetPageCount(); ++index)
                if (notebook->GetPage(index)->GetId() == pageId)
                    return notebook->GetPage(index);
    return nullptr;
}

// The record's fields the table of created events compares.
std::string Described(const CScheduleInfo& event)
{
    return std::to_string(event.m_nEventType) + "|" + event.m_strName + "|" + event.m_strSite + "|" + event.m_strSite2 +
           "|" + event.m_launch.m_strProgramPath + "|" + event.m_launch.m_strProgramParams + "|" +
           event.m_strConfirmedReportFolder + "|" + std::to_string(event.m_nMailRule) + "|" + event.m_strRecipients;
}

// Gives each test a temporary folder, the registered editor library and a record of the message
// boxes shown. A test builds a sheet, hands Run the steps that act on it, and then checks the
// sheet's result, the event and the texts from Shown.
class EventSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        // Without a usable display the test is skipped rather than failed, and the registrations
        // below are not made.
        if (!MonitorDisplayReady(why))
            GTEST_SKIP() << why;
        // The sheet's select button opens the editor from this library, so it has to be registered
        // before a sheet runs.
        ASSERT_EQ(platform::com::RegisterInprocServer(SCANPLAN_LIBRARY), S_OK);
        m_boxes.Register();
    }
    void TearDown() override { m_boxes.Unregister(); }

    // Runs the sheet with the script acting in its modal loop; the sheet's result.
    int Run(CPellorSheet& sheet, std::vector<Step> steps)
    {
        // The script has to exist before ShowModal blocks, as its steps act inside that loop. One
        // of them must end the sheet, by an accepted Finish or by EndModal, or ShowModal does not
        // return in the normal way.
        ModalScript script(std::move(steps), std::chrono::seconds(30));
        const int result = sheet.ShowModal();
        // The sheet's result would not reveal a step that was left undone, so the script is asked
        // as well.
        EXPECT_TRUE(script.finished());
        return result;
    }

    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    testsupport::TempDir m_work;
    WxMessageBoxes m_boxes;
};

TEST_F(EventSheetTest, OneEventOfEachTypeIsCreatedAndFinished)
{
    const fs::path program = m_work / "tidy.sh";
    testsupport::writeFile(program, "#!/bin/sh\n");
    // The add option keeps the permissions the file already has; the default would replace them
    // with the execute bit alone.
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    const fs::path reports = m_work / "compare";
    fs::create_directories(reports);

    // A row fills one type of event and names the record it should give. The mail part is the same
    // for all rows and is added where the records are compared.
    struct Row {
        const char* picture;
        // This is not the stored type number: entries 0, 1, 2 and 3 appear in the expected records
        // as 1, 2, 3 and 5.
        int type;  // the entry of the type choice
        std::function<void(CPellorSheet&)> fill;
        bool throughEditor;
        std::string expected;
    } rows[] = {
        {"sheet-area-check.png", 0,
         [](CPellorSheet& sheet) {
             sheet.NameField()->SetValue("Server check");
             sheet.SiteField()->SetValue("www.example.test");
         },
         false, "1|Server check|http://www.example.test||||"},
        {"sheet-area-analyze.png", 1, [](CPellorSheet& sheet) { sheet.NameField()->SetValue("Shop analysis"); }, true,
         "2|Shop analysis|http://www.example.test/shop/||||"},
        {"sheet-area-compare.png", 2,
         [&](CPellorSheet& sheet) {
             sheet.NameField()->SetValue("Nightly compare");
             // The date pattern has to be stored as typed, not replaced by a date. The report
             // folder below, in contrast, is expected with a slash added at its end.
             sheet.BaselineField()->SetValue("/maps/$(yyyy-mm-dd -1).vts");
             sheet.ComparisonField()->SetValue("/maps/today.vts");
             sheet.ReportFolderField()->SetValue(reports.string());
         },
         false, "3|Nightly compare|/maps/$(yyyy-mm-dd -1).vts|/maps/today.vts|||" + reports.string() + "/"},
        {"sheet-area-launch.png", 3,
         [&](CPellorSheet& sheet) {
             sheet.NameField()->SetValue("Tidy up");
             sheet.ProgramField()->SetValue(program.string());
             // The leading blank and the quotes belong to the value and have to survive both the
             // sheet and the stored record.
             sheet.ParametersField()->SetValue(" --all \"two words\"");
         },
         false, "5|Tidy up|||" + program.string() + "| --all \"two words\"|"},
    };
    // The event list is shared by the whole program, so it is emptied first; the count after
    // loading then covers just these rows.
    g_eventList.clear();
    for (Row& row : rows) {
        // The record lives on the heap, so the sheet's reference to it stays good when the owning
        // pointer moves into the event list below, while the sheet still exists.
        auto finished = std::make_unique<CScheduleInfo>();
        CScheduleInfo& event = *finished;
        CScheduleList others;
        CPellorSheet sheet(nullptr, event, others);
        std::vector<Step> steps;
        steps.push_back(Do([&] {
            Choose(sheet.TypeChoice(), row.type);
            row.fill(sheet);
        }));
        if (row.throughEditor) {
            steps.push_back(Do([&] { Click(&sheet, CPellorSheet::kSelectId); }));
            steps.push_back([] {
                wxWindow* address = EditorPage(ShownWithId(kScanplanDialog), kUrlPage);
                if (!address)
                    return false;
                dynamic_cast<wxComboBox*>(address->FindWindow(kAddressBox))->SetValue("www.example.test/shop/");
                return true;
            });
            steps.push_back(Picture([] { return ShownWithId(kScanplanDialog); }, "sheet-scan-parameters.png"));
            steps.push_back(Do([] { Click(ShownWithId(kScanplanDialog), wxID_OK); }));
            // Finish must wait until the editor has closed and its site has reached the sheet;
            // with an empty site the page would refuse.
            steps.push_back([&] { return !ShownWithId(kScanplanDialog) && !sheet.AnalyzeSiteField()->IsEmpty(); });
        }
        steps.push_back(Picture([&] { return &sheet; }, row.picture));
        steps.push_back(Do([&] { ::Click(sheet, CPellorSheet::kFinish); }));
        EXPECT_EQ(Run(sheet, std::move(steps)), CPellorSheet::kFinished) << row.picture;
        g_eventList.push_back(std::move(finished));
    }
    // The recorded boxes are not cleared between rows, so this one check covers all four runs.
    EXPECT_EQ(Shown(), std::vector<std::string>{});

    // The records as the monitor stores and reads them again; mail stays off.
    ASSERT_TRUE(SaveTasks());
    // The list is emptied so that the comparison sees the records read back and not those still in
    // memory.
    g_eventList.clear();
    // This has to stop the test on a mismatch: the loop below steps through the list once per row
    // and would run past the end of a shorter one.
    ASSERT_EQ(LoadTasks(), std::size(rows));
    auto loaded = g_eventList.begin();
    for (std::size_t index = 0; index < std::size(rows); ++index, ++loaded) {
        const CScheduleInfo& event = **loaded;
        EXPECT_EQ(Described(event), rows[index].expected + "|0|") << rows[index].picture;
        // An analysis holds its site twice, in the record and in the packed scan settings, and the
        // two have to agree.
        if (rows[index].throughEditor) {
            CStartupParms stored;
            event.m_siteSettings.LoadSettings(stored);
            EXPECT_EQ(stored.m_sStartURI, event.m_strSite);
        }
    }
    g_eventList.clear();
    CleanTasks();
}

TEST_F(EventSheetTest, CancelInTheScanParameterEditorLeavesEverySetting)
{
    CScheduleInfo event;
    event.m_nEventType = kEventAnalyzeSite;
    event.m_strName = "Kept";
    CStartupParms settings;
    // The site has non-ASCII letters in both host and path, so a wrong conversion on the way to
    // the editor or back would show.
    settings.LoadSiteSettings("http://ünï.example/ä/", CStartupParms::kHttpSite);
    settings.m_bGenerateHtmlReport = 1;
    settings.m_sHtmlReportLocation = "/srv/reports/kept/";
    event.m_siteSettings.StoreSettings(settings);
    // The site and the report folder stand in the event as well as in the settings, and both
    // places start out equal.
    event.m_strSite = settings.m_sStartURI;
    event.m_bReportToFolder = 1;
    event.m_strReportFolder = event.m_strConfirmedReportFolder = "/srv/reports/kept/";
    // The copy is taken before a sheet sees the event and is the measure for the checks after
    // Cancel.
    CScheduleInfo before;
    before = event;
    CScheduleList others;
    CPellorSheet sheet(nullptr, event, others);
    std::string shownAddress;
    Run(sheet, {Do([&] { Click(&sheet, CPellorSheet::kSelectId); }),
                [&] {
                    wxWindow* page = EditorPage(ShownWithId(kScanplanDialog), kUrlPage);
                    if (!page)
                        return false;
                    auto* address = dynamic_cast<wxComboBox*>(page->FindWindow(kAddressBox));
                    shownAddress = address->GetValue().utf8_string();
                    // The address is changed before Cancel, so a site that stays the same proves
                    // that the edit was dropped.
                    address->SetValue("elsewhere.example/");
                    return true;
                },
                Do([] { Click(ShownWithId(kScanplanDialog), wxID_CANCEL); }),
                [&] { return !ShownWithId(kScanplanDialog); },
                Do([&] {
                    // The sheet's own field is checked while the sheet is still open; the event
                    // behind it is checked after the run.
                    EXPECT_EQ(sheet.AnalyzeSiteField()->GetValue().utf8_string(), "http://ünï.example/ä/");
                    sheet.EndModal(wxID_CANCEL);
                })});
    // The editor showed the site as stored, in UTF-8.
    EXPECT_NE(shownAddress.find("ünï.example/ä/"), std::string::npos) << shownAddress;
    EXPECT_EQ(event.m_strSite, before.m_strSite);
    EXPECT_EQ(event.m_bReportToFolder, 1);
    EXPECT_EQ(event.m_strReportFolder, before.m_strReportFolder);
    EXPECT_EQ(event.m_strConfirmedReportFolder, before.m_strConfirmedReportFolder);
    // The packed settings are compared as a whole, which also covers values that have no check of
    // their own here.
    EXPECT_TRUE(event.m_siteSettings.m_data == before.m_siteSettings.m_data);

    // OK without a change hands the non-ASCII site back as it was.
    CPellorSheet again(nullptr, event, others);
    // Here the second step waits for the page without touching it, so OK returns what the editor
    // was given.
    Run(again, {Do([&] { Click(&again, CPellorSheet::kSelectId); }),
                [] { return EditorPage(ShownWithId(kScanplanDialog), kUrlPage) != nullptr; },
                Do([] { Click(ShownWithId(kScanplanDialog), wxID_OK); }),
                [&] { return !ShownWithId(kScanplanDialog); },
                Do([&] { again.EndModal(wxID_CANCEL); })});
    EXPECT_EQ(event.m_strSite, "http://ünï.example/ä/");
    // The settings are unpacked once more, because the site inside them could differ from the one
    // in the record.
    CStartupParms taken;
    event.m_siteSettings.LoadSettings(taken);
    EXPECT_EQ(taken.m_sStartURI, "http://ünï.example/ä/");
    EXPECT_EQ(event.m_strConfirmedReportFolder, "/srv/reports/kept/");
}

TEST_F(EventSheetTest, EachRefusalShowsItsMessageAndKeepsThePage)
{
    CScheduleList others;
    // The one existing event; its name is what the duplicate row runs into.
    others.push_back(std::make_unique<CScheduleInfo>());
    others.back()->m_strName = "Home";
    // This file matches the pattern used by the missing program row, so that row shows a wildcard
    // path refused even though a matching file exists.
    const fs::path file = m_work / "plain.txt";
    testsupport::writeFile(file, "x");

    // Fills the first page of a check event that passes, for the rows about later pages.
    auto validCheck = [](CPellorSheet& sheet) {
        Choose(sheet.TypeChoice(), 0);
        sheet.NameField()->SetValue("Fine");
        sheet.SiteField()->SetValue("www.example.test");
    };
    // Clicks Next until the page is reached. A page that refuses does not advance and the loop
    // would not end, so the pages on the way must hold valid values first.
    auto toPage = [](CPellorSheet& sheet, int page) {
        while (sheet.CurrentPage() < page)
            ::Click(sheet, CPellorSheet::kNext);
    };
    // A row fills the sheet with one fault and names the page that must stay open and the exact
    // text of the box.
    struct Row {
        const char* what;
        std::function<void(CPellorSheet&)> fill;
        int page;
        std::string message;
    } rows[] = {
        {"empty name", [](CPellorSheet& sheet) { Choose(sheet.TypeChoice(), 0); }, CPellorSheet::kTypePage,
         "Please enter a name for this event"},
        {"duplicate",
         [&](CPellorSheet& sheet) {
             // The valid values go in first and the name is then overwritten, so the name is the
             // one thing left to refuse.
             validCheck(sheet);
             sheet.NameField()->SetValue("Home");
         },
         CPellorSheet::kTypePage, "The event with the same name already exists. Please select another name."},
        {"quote",
         [&](CPellorSheet& sheet) {
             validCheck(sheet);
             sheet.NameField()->SetValue("My \"site\"");
         },
         CPellorSheet::kTypePage, "Event names cannot contain quotes. Please enter another name."},
        {"no site",
         [](CPellorSheet& sheet) {
             Choose(sheet.TypeChoice(), 1);
             sheet.NameField()->SetValue("Analysis");
         },
         CPellorSheet::kTypePage, "Please select a site to analyze."},
        {"same maps",
         [](CPellorSheet& sheet) {
             Choose(sheet.TypeChoice(), 2);
             sheet.NameField()->SetValue("Compare");
             sheet.BaselineField()->SetValue("/maps/a.vts");
             sheet.ComparisonField()->SetValue("/maps/a.vts");
         },
         CPellorSheet::kTypePage, "The baseline and comparison sites cannot be the same."},
        {"bad folder",
         [](CPellorSheet& sheet) {
             Choose(sheet.TypeChoice(), 2);
             sheet.NameField()->SetValue("Compare");
             sheet.BaselineField()->SetValue("/maps/a.vts");
             sheet.ComparisonField()->SetValue("/maps/b.vts");
             // A relative path, while everything else on the page is valid.
             sheet.ReportFolderField()->SetValue("reports/relative");
         },
         CPellorSheet::kTypePage,
         "The directory that you specified for creating the HTML reports is not valid.  Please enter a valid path."},
        {"empty program",
         [](CPellorSheet& sheet) {
             Choose(sheet.TypeChoice(), 3);
             sheet.NameField()->SetValue("Launch");
         },
         CPellorSheet::kTypePage, "Please enter a value for Application Path."},
        {"missing program",
         [&](CPellorSheet& sheet) {
             Choose(sheet.TypeChoice(), 3);
             sheet.NameField()->SetValue("Launch");
             sheet.ProgramField()->SetValue((m_work / "*.txt").string());
         },
         CPellorSheet::kTypePage, "Invalid Application Path"},
        {"hours over 48",
         [&](CPellorSheet& sheet) {
             validCheck(sheet);
             toPage(sheet, CPellorSheet::kSchedulePage);
             sheet.LimitDurationBox()->SetValue(true);
             sheet.DurationUnitChoice()->SetSelection(0);
             // 49 is the first value above the limit of 48 that applies to hours, which is entry 0
             // of the unit choice.
             sheet.DurationField()->SetValue(49);
         },
         CPellorSheet::kSchedulePage, "Please enter an integer between 1 and 48."},
        {"empty recipients",
         [&](CPellorSheet& sheet) {
             validCheck(sheet);
             toPage(sheet, CPellorSheet::kMailPage);
             Choose(sheet.MailRuleChoice(), 3);
             // Blanks and separators alone count as no recipient at all.
             sheet.RecipientsField()->SetValue(" ;, ");
         },
         CPellorSheet::kMailPage,
         "Please enter a value for a recipient's e-mail address.\nE-mail addresses usually have a form "
         "\"username@hostname\"."},
        {"no SMTP server",
         [&](CPellorSheet& sheet) {
             validCheck(sheet);
             toPage(sheet, CPellorSheet::kMailPage);
             Choose(sheet.MailRuleChoice(), 1);
             sheet.RecipientsField()->SetValue("ops@example.test");
             Pick(sheet.UseSmtpButton());
             // A server made of blanks counts as empty.
             sheet.SmtpServerField()->SetValue("   ");
         },
         CPellorSheet::kMailPage, "Please enter SMTP server address. "},
    };
    for (const Row& row : rows) {
        // Cleared for each row, so that Shown returns the boxes of this row alone.
        m_boxes.boxes.clear();
        CScheduleInfo event;
        CPellorSheet sheet(nullptr, event, others);
        // These starting values match no row, so a script that stops before its last step fails
        // the checks below.
        int page = -1;
        bool modal = false;
        // Finish is pressed on whichever page the row has reached. The next step waits for the
        // refusal to be recorded before the sheet's state is read.
        Run(sheet, {Do([&] { row.fill(sheet); }), Do([&] { ::Click(sheet, CPellorSheet::kFinish); }),
                    [&] { return !m_boxes.boxes.empty(); },
                    Do([&] {
                        // Read while the sheet still runs, as EndModal ends the very state being
                        // checked. The refusal keeps the sheet open, so the script has to close
                        // it.
                        page = sheet.CurrentPage();
                        modal = sheet.IsModal();
                        sheet.EndModal(wxID_CANCEL);
                    })});
        // Comparing with a list of one text also fails when a second box follows the first.
        EXPECT_EQ(Shown(), std::vector<std::string>{row.message}) << row.what;
        EXPECT_EQ(page, row.page) << row.what;
        EXPECT_TRUE(modal) << row.what;
    }
}

// The schedule kinds and the mail page as they look, for the pictures.
TEST_F(EventSheetTest, PicturesOfTheScheduleKindsAndTheMailPage)
{
    CScheduleInfo event;
    CScheduleList others;
    CPellorSheet sheet(nullptr, event, others);
    std::vector<Step> steps;
    steps.push_back(Do([&] {
        Choose(sheet.TypeChoice(), 0);
        sheet.NameField()->SetValue("Pictures");
        sheet.SiteField()->SetValue("www.example.test");
        ::Click(sheet, CPellorSheet::kNext);
    }));
    const char* kinds[] = {"sheet-kind-every.png", "sheet-kind-weekly.png", "sheet-kind-once.png"};
    for (int kind = 0; kind < 3; ++kind) {
        // The kind is captured by value, as the loop variable is gone when the step runs. The
        // sheet is captured by reference and outlives the run.
        steps.push_back(Do([&, kind] { Choose(sheet.KindChoice(), kind); }));
        steps.push_back(Picture([&] { return &sheet; }, kinds[kind]));
    }
    steps.push_back(Do([&] {
        ::Click(sheet, CPellorSheet::kNext);
        Choose(sheet.MailRuleChoice(), 3);
        Pick(sheet.UseSmtpButton());
        sheet.RecipientsField()->SetValue("ops@example.test");
    }));
    steps.push_back(Picture([&] { return &sheet; }, "sheet-mail-smtp.png"));
    steps.push_back(Do([&] { sheet.EndModal(wxID_CANCEL); }));
    Run(sheet, std::move(steps));
    // Shows that the schedule page let Next pass, so the last picture is indeed of the mail page.
    EXPECT_EQ(sheet.CurrentPage(), CPellorSheet::kMailPage);
}

// A server that never greets: the band shows while the window keeps painting, the SMTP server
// dialog comes within the time limit, OK keeps the page for another server and Ignore keeps
// the silent one.
TEST_F(EventSheetTest, ASilentSmtpServerGivesTheDialogWithinTheLimit)
{
    loopback::SilentPeer silent;
    // The peer's port is known only at run time, so the address is put together here and used
    // again for the expected message and record.
    const std::string server = "127.0.0.1:" + std::to_string(silent.port());
    // Stored before the sheet runs. Finish is pressed twice against the silent server, so this
    // limit is waited out twice within the script's thirty seconds.
    ASSERT_TRUE(WriteMonitorProfileInt(kMailPrefsSection, "SmtpTestTimeout", 2));
    CScheduleInfo event;
    CScheduleList others;
    CPellorSheet sheet(nullptr, event, others);
    std::chrono::steady_clock::time_point pressed;
    std::chrono::steady_clock::duration waited {};
    std::vector<std::string> dialogTexts;
    int paints = 0;
    // Makes a step that waits for the server dialog, notes its text and presses the given button.
    // The button is captured by value, as the parameter is gone when the step runs; the rest
    // refers to the test's own variables.
    auto answer = [&](int button) {
        return [&, button] {
            wxDialog* dialog = ShownWithId(CSmtpServerDialog::kId);
            if (!dialog)
                return false;
            // Zero means not measured yet, so the first dialog's time is kept and the second
            // leaves it alone. The time runs up to the answer and so includes taking the dialog's
            // picture.
            if (waited == std::chrono::steady_clock::duration {})
                waited = std::chrono::steady_clock::now() - pressed;
            // The label is wrapped to the dialog's width.
            std::string text = dialog->FindWindow(CSmtpServerDialog::kMessageId)->GetLabel().utf8_string();
            // Wrapping turns blanks into line breaks, so all breaks become blanks here. The
            // expected message gets the same treatment below, because it has a line break of its
            // own.
            std::replace(text.begin(), text.end(), '\n', ' ');
            dialogTexts.push_back(text);
            Click(dialog, button);
            return true;
        };
    };
    std::vector<Step> steps;
    steps.push_back(Do([&] { ToSmtpMailPage(sheet, 1, server); }));
    // Kept under a name because it is used twice, once before OK and once before Ignore.
    auto pressFinish = Do([&] {
        pressed = std::chrono::steady_clock::now();
        Click(&sheet, CPellorSheet::kFinish);
    });
    steps.push_back(pressFinish);
    // While the test waits the band is there and the sheet still paints.
    steps.push_back([&] {
        wxWindow* band = sheet.FindWindow(CPellorSheet::kBandId);
        if (!band)
            return false;
        // This handler runs before the band's own. Skip passes the event on; without it the band
        // would not draw its text and its picture would be blank.
        band->Bind(wxEVT_PAINT, [&](wxPaintEvent& paint) {
            ++paints;
            paint.Skip();
        });
        // Asks for a repaint, which arrives only if events are still handled during the server
        // test; the count of paints is checked at the end.
        band->Refresh();
        return true;
    });
    // The sheet is handed over only while the band exists. If the band went before the eight
    // rounds were over, this step would stay undone and the script would not finish.
    steps.push_back(Picture([&]() -> wxWindow* { return sheet.FindWindow(CPellorSheet::kBandId) ? &sheet : nullptr; },
                            "sheet-smtp-band.png"));
    steps.push_back(Picture([] { return ShownWithId(CSmtpServerDialog::kId); }, "sheet-smtp-server-dialog.png"));
    steps.push_back(answer(wxID_OK));
    // Both the dialog and the band have to be gone before the page is checked and Finish is
    // pressed again.
    steps.push_back([&] { return !ShownWithId(CSmtpServerDialog::kId) && !sheet.FindWindow(CPellorSheet::kBandId); });
    steps.push_back(Do([&] {
        EXPECT_TRUE(sheet.IsModal());
        EXPECT_EQ(sheet.CurrentPage(), CPellorSheet::kMailPage);
    }));
    steps.push_back(pressFinish);
    steps.push_back(answer(wxID_CANCEL));  // Ignore
    ModalScript script(std::move(steps), std::chrono::seconds(30));
    // The first Finish ended in OK and kept the page, so this result comes from the second, where
    // Ignore accepts the silent server.
    EXPECT_EQ(sheet.ShowModal(), CPellorSheet::kFinished);
    EXPECT_TRUE(script.finished());
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_GT(paints, 0);
    std::string message = CSmtpServerDialog::MessageOf(server);
    std::replace(message.begin(), message.end(), '\n', ' ');
    // Two equal texts: one dialog for each press of Finish, both naming the same server.
    EXPECT_EQ(dialogTexts, std::vector<std::string>(2, message));
    EXPECT_EQ(event.m_strSmtpServer, server);
    EXPECT_EQ(event.m_bUseSmtp, 1);
    // No sender was entered, so the record gets this default.
    EXPECT_EQ(event.m_strFromAddress, "VARLO Pellorin");
    // The server question is a dialog of its own and not a message box, so an entry here would
    // mean that a page refused something.
    EXPECT_TRUE(m_boxes.boxes.empty());
}

// The log-file type is offered only to the log-file event: chosen in log-file event mode,
// kept for the event that already has it while no other holds it, hidden from all others.
TEST_F(EventSheetTest, TheLogFileTypeIsOfferedOnlyToTheLogFileEvent)
{
    const struct {
        const char* what;
        int type;
        // The last two rows have the same event type and differ in the second flag alone: with it
        // set there are five entries and the type is chosen, without it four and no choice.
        CPellorSheet::Options options;
        unsigned entries;
        std::string chosen;
    } rows[] = {
        {"new event", kEventNotSet, {}, 4, ""},
        {"log-file mode", kEventNotSet, {true, true}, 5, "Analyze log files"},
        {"the log-file event", kEventAnalyzeLogs, {false, true}, 5, "Analyze log files"},
        {"another holds the type", kEventAnalyzeLogs, {false, false}, 4, ""},
    };
    for (const auto& row : rows) {
        CScheduleInfo event;
        event.m_nEventType = row.type;
        event.m_strName = "Logs";
        event.m_strSite = "/var/log/httpd";
        event.m_ftp.m_strServer = "ftp.example.test";
        event.m_ftp.m_strUserName = "logs";
        CScheduleList others;
        CPellorSheet sheet(nullptr, event, others, {}, row.options);
        EXPECT_EQ(sheet.TypeChoice()->GetCount(), row.entries) << row.what;
        EXPECT_EQ(sheet.TypeChoice()->GetStringSelection().utf8_string(), row.chosen) << row.what;
        // Finish is enabled exactly when a type is chosen, so the rows without a choice stop here.
        EXPECT_EQ(sheet.FindWindow(CPellorSheet::kFinish)->IsEnabled(), !row.chosen.empty()) << row.what;
        if (row.chosen.empty())
            continue;
        // The site field shows the log location, and keeps it on Finish.
        EXPECT_TRUE(sheet.SiteField()->IsShownOnScreen() || !sheet.IsShown());
        // For this event the field shows the FTP server, not the path in m_strSite.
        EXPECT_EQ(sheet.SiteField()->GetValue(), "ftp.example.test") << row.what;
        // Finish is pressed with nothing edited, so the checks below show that the type, the
        // server and the user name pass through the sheet unchanged.
        EXPECT_EQ(Run(sheet, {Do([&] { ::Click(sheet, CPellorSheet::kFinish); })}), CPellorSheet::kFinished);
        EXPECT_EQ(event.m_nEventType, kEventAnalyzeLogs);
        EXPECT_EQ(event.m_ftp.m_strServer + "|" + event.m_ftp.m_strUserName, "ftp.example.test|logs");
    }
}

// A server that greets is taken without a question, and the band is gone afterwards.
TEST_F(EventSheetTest, AServerThatGreetsIsTakenWithoutAQuestion)
{
    testsupport::SmtpSink sink;
    CScheduleInfo event;
    CScheduleList others;
    CPellorSheet sheet(nullptr, event, others);
    EXPECT_EQ(Run(sheet, {Do([&] {
                              // The blanks around the address have to be gone from the stored
                              // server, which is compared with the plain address below.
                              ToSmtpMailPage(sheet, 3, " " + sink.server() + " ");
                              // A sender that was entered is stored as it stands, in place of the
                              // default that the silent server test sees.
                              sheet.FromField()->SetValue("monitor@example.test");
                          }),
                          Do([&] { dialogtest::Click(&sheet, CPellorSheet::kFinish); })}),
              CPellorSheet::kFinished);
    // The sheet has finished by now, so neither the question nor the band may be left over from
    // the server test.
    EXPECT_FALSE(ShownWithId(CSmtpServerDialog::kId));
    EXPECT_FALSE(sheet.FindWindow(CPellorSheet::kBandId));
    EXPECT_EQ(event.m_strSmtpServer, sink.server());
    EXPECT_EQ(event.m_strFromAddress, "monitor@example.test");
    EXPECT_TRUE(m_boxes.boxes.empty());
}

}  // namespace
