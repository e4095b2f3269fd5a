// The Reports and Recovery pages in the "Scan Parameters" dialog linked directly, under the
// private Xvfb display: their controls filled from the record, the checks that enable other
// controls, the Browse buttons, a refusal as the user meets it when leaving the page, the
// values the dialog hands back, and a picture of each page.

#include "ScanplanDialogScript.h"

#include "CReportsPage.h"
#include "CSitemapPage.h"
#include "FolderBrowser.h"
#include "ReportsRecoveryTexts.h"
#include "ScanplanSheet.h"
#include "SiteMapFileChooser.h"
#include "TestEnvironment.h"
#include "XTag.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>
#include <wx/button.h>

#include <filesystem>

namespace {

using namespace scanplan_dialog_test;
namespace fs = std::filesystem;
using R = CReportsPageLogic;
using S = CSitemapPageLogic;

// This fixture stands in for the user wherever the dialog would open a further window. SetUp
// points the message box, folder browser and file chooser hooks at lambdas that note what they
// were called with and answer at once, so no second modal window holds up a script. A test's steps
// read those notes to learn that a click or a refusal has arrived.
class ReportsRecoveryPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // The handler reads the answer member at each call rather than keeping a copy, so a step
        // can change the reply in the middle of a run, as the local scan test does with IDNO.
        platform::framework::SetMessageBoxHandler(
            [this](const std::string& text, const std::string&, unsigned) {
                prompts.push_back(text);
                return answer;
            });
        SetFolderBrowserHandler([this](const std::string& title, std::uintptr_t, std::string& chosen) {
            browserTitles.push_back(title);
            // The folder is only named here, not created. That leaves the Reports page with a
            // missing folder to ask about when the user leaves it.
            chosen = (session.Folder() / "chosen reports").string();
            return true;
        });
        SetSiteMapFileChooser([this](wxWindow*, const std::string& filter, std::string& chosen) {
            chooserFilters.push_back(filter);
            // The name is given without an extension on purpose, since the test expects the page
            // to add one.
            chosen = (session.Folder() / "maps" / "picked").string();
            return true;
        });
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's address, so they must be taken out of the global hooks
        // before the fixture is destroyed. An empty function clears each hook.
        platform::framework::SetMessageBoxHandler({});
        SetFolderBrowserHandler({});
        SetSiteMapFileChooser({});
    }

    // The record and the envelope text that the dialog handed back.
    static TStartupParameters HandedBack(const CScanplanSheet& sheet, CXTag& tree)
    {
        TStartupParameters back;
        // This has to be an EXPECT, because googletest's ASSERT macros return without a value and
        // so cannot be used in a function that returns a record. The parsed tree belongs to the
        // caller, who can still look up tags in it afterwards.
        EXPECT_TRUE(tree.parse(sheet.Text()));
        back.ReadFromXTag(tree);
        return back;
    }

    // A step that waits until a refused page is current again with the focus on the control
    // at fault, then acts on the dialog.
    static ModalScript::Step BackOnTheFault(int page, int control, std::function<void(wxDialog*)> act)
    {
        // Everything is captured by copy, because the step runs long after this function has
        // returned and its arguments are gone.
        return [=] {
            wxDialog* dialog = ShownSheet();
            // The tab title alone could match before the refusal has been dealt with, so the focus
            // must be on the faulty control as well. Until both hold, the step returns false and
            // is tried again. The control is looked up within its own page because control numbers
            // repeat across pages.
            if (!dialog || CurrentTab(dialog) != CPageCatalogue::SlotOf(page)->title ||
                wxWindow::FindFocus() != PageOf(dialog, page)->FindWindow(control))
                return false;
            act(dialog);
            return true;
        };
    }

    static wxCheckBox* Check(wxWindow* dialog, int page, int id)
    {
        // The cast gives null if the control is missing or of another kind. Callers use the result
        // directly, so the id has to name a check box on that page.
        return dynamic_cast<wxCheckBox*>(Control(dialog, page, id));
    }
    static wxTextCtrl* Field(wxWindow* dialog, int page, int id)
    {
        return dynamic_cast<wxTextCtrl*>(Control(dialog, page, id));
    }
    // Sets a check as a click does, so that the page reacts to it.
    static void Toggle(wxWindow* dialog, int page, int id, bool value)
    {
        wxCheckBox* check = Check(dialog, page, id);
        // In wxWidgets, SetValue on a check box changes the mark but sends no event, so the page
        // would not hear of it. The event a click would send is therefore built by hand below.
        check->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(check);
        event.SetInt(value);
        // ProcessEvent runs the handlers before it returns, so a test can look at the enabled
        // state of dependent controls on its very next line.
        check->GetEventHandler()->ProcessEvent(event);
    }

    // Declared first, so it is built before the other members and destroyed after them. The paths
    // the tests expect lie under its folder.
    desktoptest::DesktopSession session;
    std::vector<std::string> prompts;
    int answer = platform::framework::IDYES;  // to every message box
    std::vector<std::string> browserTitles;
    std::vector<std::string> chooserFilters;
};

TEST_F(ReportsRecoveryPagesTest, ThePagesShowCheckAndHandBackTheirValues)
{
    // The closing slash lets the expected paths be formed by plain appending, for example data +
    // "HTML Reports".
    const std::string data = (session.Folder() / "data" / "varlo").string() + "/";
    // The record is chosen to clash with a web scan: it asks for orphans, which such a scan cannot
    // list. Slow pages start off, so the threshold starts disabled and the test can switch it on.
    CScanplanSheet sheet("<startup_parameters><start_URI>http://www.example.com/shop/</start_URI>"
                         "<display_slow_pages>0</display_slow_pages><display_orphans>1</display_orphans>"
                         "<check_external_links>0</check_external_links></startup_parameters>",
                         0, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason)) << reason;
    const int result = RunScripted(sheet, {
        ChooseTabStep("Reports"),
        OnTabStep("Reports", [&](wxDialog* dialog) {
            const int page = IDD_REPORTS_PAGE;
            // A web scan lists no orphans; without external links checked, no broken ones.
            EXPECT_FALSE(Check(dialog, page, R::kOrphans)->GetValue());
            EXPECT_FALSE(Check(dialog, page, R::kOrphans)->IsEnabled());
            EXPECT_TRUE(Check(dialog, page, R::kMovedPages)->IsEnabled());
            EXPECT_FALSE(Check(dialog, page, R::kBrokenExternal)->GetValue());
            EXPECT_FALSE(Check(dialog, page, R::kBrokenExternal)->IsEnabled());
            // Threshold and folder each depend on a check that is still off, slow pages and report
            // generation. The toggles below turn those on and expect the fields to follow.
            EXPECT_FALSE(Field(dialog, page, R::kThreshold)->IsEnabled());
            EXPECT_FALSE(Field(dialog, page, R::kFolder)->IsEnabled());
            EXPECT_EQ(Field(dialog, page, R::kFolder)->GetValue().utf8_string(), data + "HTML Reports");
            EXPECT_EQ(Field(dialog, page, R::kProblemsPerPage)->GetValue(), "50");

            Toggle(dialog, page, R::kSlowPages, true);
            EXPECT_TRUE(Field(dialog, page, R::kThreshold)->IsEnabled());
            // ChangeValue sets the text without a text event, so nothing reacts yet. The 0 stays
            // in the field until the page is checked on leaving.
            Field(dialog, page, R::kThreshold)->ChangeValue("0");
            Toggle(dialog, page, R::kGenerateReport, true);
            EXPECT_TRUE(Field(dialog, page, R::kFolder)->IsEnabled());
            EXPECT_TRUE(Control(dialog, page, R::kBrowse)->IsEnabled());
            Click(PageOf(dialog, page), R::kBrowse);
        }),
        [&] {
            // The browser hook fills this list, so an entry in it shows that the Browse click has
            // been handled and the folder field can be examined.
            if (browserTitles.empty())
                return false;
            wxDialog* dialog = ShownSheet();
            EXPECT_EQ(browserTitles[0], reports_recovery::kChooseReportFolder);
            EXPECT_EQ(Field(dialog, IDD_REPORTS_PAGE, R::kFolder)->GetValue().utf8_string(),
                      (session.Folder() / "chosen reports").string());
            // Leaving the page checks it: the folder is made on the user's word, then the
            // threshold of 0 is refused and the page stays.
            ChooseTab(dialog, "Recovery");
            return true;
        },
        BackOnTheFault(IDD_REPORTS_PAGE, R::kThreshold, [&](wxDialog* dialog) {
            // The first message is the question about making the missing folder, answered with
            // yes, and the second is the refusal of the threshold. Putting 25 in the field lets
            // the next step leave the page.
            EXPECT_EQ(prompts.size(), 2u);
            EXPECT_EQ(prompts.back(), reports_recovery::kThresholdNotPositive);
            Field(dialog, IDD_REPORTS_PAGE, R::kThreshold)->ChangeValue("25");
        }),
        KeepPicture(ShownSheet, ScanplanPictureName(IDD_REPORTS_PAGE)),
        ChooseTabStep("Recovery"),
        OnTabStep("Recovery", [&](wxDialog* dialog) {
            const int page = IDD_RECOVERY_PAGE;
            EXPECT_EQ(Field(dialog, page, S::kRecoveryFile)->GetValue().utf8_string(),
                      data + "recovery/www_example_com.vts");
            EXPECT_EQ(Field(dialog, page, S::kSiteMapFile)->GetValue().utf8_string(),
                      data + "sites/www_example_com.vts");
            EXPECT_FALSE(Field(dialog, page, S::kRecoveryFile)->IsEnabled());
            EXPECT_FALSE(Field(dialog, page, S::kSiteMapFile)->IsEnabled());
            // Typing an interval enables the recovery file as it is typed.
            Field(dialog, page, S::kLinksBetweenSaves)->SetValue("250");
            // Here SetValue was used and not ChangeValue, because in wxWidgets it sends the text
            // event on which the page enables these controls.
            EXPECT_TRUE(Field(dialog, page, S::kRecoveryFile)->IsEnabled());
            EXPECT_TRUE(Control(dialog, page, S::kRecoveryBrowse)->IsEnabled());
            Toggle(dialog, page, S::kSaveSiteMap, true);
            EXPECT_TRUE(Field(dialog, page, S::kSiteMapFile)->IsEnabled());
            Click(PageOf(dialog, page), S::kSiteMapBrowse);
        }),
        [&] {
            if (chooserFilters.empty())
                return false;
            EXPECT_EQ(chooserFilters[0], "VARLO Tessarine Site Maps (*.vts)|*.vts");
            // The chosen name without an extension is given ".vts".
            EXPECT_EQ(Field(ShownSheet(), IDD_RECOVERY_PAGE, S::kSiteMapFile)->GetValue().utf8_string(),
                      (session.Folder() / "maps" / "picked.vts").string());
            return true;
        },
        KeepPicture(ShownSheet, ScanplanPictureName(IDD_RECOVERY_PAGE)),
        [&] {
            Click(ShownSheet(), wxID_OK);
            return true;
        },
    });
    EXPECT_EQ(result, CScanplanSheet::kOk);

    CXTag tree;
    const TStartupParameters back = HandedBack(sheet, tree);
    EXPECT_EQ(back.slow_threshold, 25);
    EXPECT_EQ(back.display_slow_pages, 1);
    // The record came in with 1. The page showed the check off and disabled for a web scan, and
    // that is what is handed back.
    EXPECT_EQ(back.display_orphans, 0);
    EXPECT_EQ(back.generate_html_report, 1);
    // The field held the folder without a closing slash; the record gets it with one.
    EXPECT_EQ(back.html_report_location, (session.Folder() / "chosen reports").string() + "/");
    EXPECT_EQ(back.num_links_save_map, 250);
    EXPECT_EQ(back.crash_file, data + "recovery/www_example_com.vts");
    EXPECT_EQ(back.save_site_map, 1);
    std::string siteMap;
    // The site map's name is read from the tree directly, under its own tag, which is why the tree
    // was kept after the record was filled.
    EXPECT_TRUE(tree.getTagText("site_map", siteMap));
    EXPECT_EQ(siteMap, (session.Folder() / "maps" / "picked.vts").string());
    // The folders the user agreed to have were made.
    EXPECT_TRUE(fs::is_directory(session.Folder() / "chosen reports"));
    EXPECT_TRUE(fs::is_directory(data + "recovery"));
    EXPECT_TRUE(fs::is_directory(session.Folder() / "maps"));
}

TEST_F(ReportsRecoveryPagesTest, ALocalScanListsOrphansAndNoMovedPages)
{
    testsupport::TempDir site;
    testsupport::writeFile(site / "index.html", "<html></html>");
    CScanplanSheet sheet("<startup_parameters><start_URI>" + (site / "index.html").string() +
                             "</start_URI><display_moved_pages>1</display_moved_pages></startup_parameters>",
                         0, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason)) << reason;
    // An ASSERT, since every expectation below depends on the sheet having chosen the local page
    // set.
    ASSERT_TRUE(sheet.State().localScan);
    const int result = RunScripted(sheet, {
        ChooseTabStep("Reports"),
        OnTabStep("Reports", [&](wxDialog* dialog) {
            // The record says nothing about orphans, yet the check is on: for a local scan that is
            // the starting value.
            EXPECT_TRUE(Check(dialog, IDD_REPORTS_PAGE, R::kOrphans)->GetValue());
            EXPECT_TRUE(Check(dialog, IDD_REPORTS_PAGE, R::kOrphans)->IsEnabled());
            EXPECT_FALSE(Check(dialog, IDD_REPORTS_PAGE, R::kMovedPages)->GetValue());
            EXPECT_FALSE(Check(dialog, IDD_REPORTS_PAGE, R::kMovedPages)->IsEnabled());
            // A missing report folder that the user does not want made keeps the page, and
            // the question is the only message.
            Toggle(dialog, IDD_REPORTS_PAGE, R::kGenerateReport, true);
            Field(dialog, IDD_REPORTS_PAGE, R::kFolder)->ChangeValue((session.Folder() / "declined").string());
            // The reply is switched just before the page is left, so that the question about the
            // missing folder gets a no.
            answer = platform::framework::IDNO;
            ChooseTab(dialog, "Recovery");
        }),
        BackOnTheFault(IDD_REPORTS_PAGE, R::kFolder, [&](wxDialog* dialog) {
            EXPECT_EQ(prompts.size(), 1u);
            EXPECT_FALSE(fs::exists(session.Folder() / "declined"));
            // With report generation off the folder no longer matters, so the page can be left
            // although the reply is still no and the folder is still missing.
            Toggle(dialog, IDD_REPORTS_PAGE, R::kGenerateReport, false);
            ChooseTab(dialog, "Recovery");
        }),
        OnTabStep("Recovery", [&](wxDialog* dialog) {
            // For a local scan the name is made from the file: index.html becomes index_html.vts.
            EXPECT_EQ(Field(dialog, IDD_RECOVERY_PAGE, S::kSiteMapFile)->GetValue().utf8_string(),
                      (session.Folder() / "data" / "varlo" / "sites" / "index_html.vts").string());
            Click(dialog, IDC_START);
        }),
    });
    EXPECT_EQ(result, CScanplanSheet::kStart);
    CXTag tree;
    const TStartupParameters back = HandedBack(sheet, tree);
    EXPECT_EQ(back.display_moved_pages, 0);
    EXPECT_EQ(back.display_orphans, 1);
    EXPECT_EQ(back.generate_html_report, 0);
}

}  // namespace
