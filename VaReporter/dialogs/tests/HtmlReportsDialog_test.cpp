// The HTML Reports dialog on the private Xvfb display, driven through its controls: the start
// values of a local site, a refused OK with its message box, the values taken at OK with the
// folder made, "Customize Selected Reports" through the Report Editor, and Cancel putting the
// reporter's column table back.

#include "CHtmlReportsDialog.h"
#include "CWxReporterDialogHost.h"
#include "DialogScript.h"
#include "HtmlReportsDialogIds.h"
#include "HtmlReportsStrings.h"
#include "ReportDialogIds.h"
#include "ReportEditorDialog.h"
#include "ReportCatalogue.h"
#include "Reporter.h"
#include "ReporterTestSupport.h"

#include "HelpPages.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>

#include <filesystem>

namespace {

using namespace dialogtest;
namespace fs = std::filesystem;

// The cast gives null when the id is not in the dialog or belongs to another kind of control, and
// the callers use the result directly. Ask only for check boxes of a dialog that is open.
wxCheckBox* BoxOf(wxWindow* dialog, int id)
{
    return dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
}

// ChangeValue sets the text without sending a text event, unlike real typing. The dialog therefore
// learns of the new value only when it reads the control, for instance at OK.
void Type(wxWindow* dialog, int id, const std::string& text)
{
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))->ChangeValue(wxString::FromUTF8(text));
}

// The options and columns here are the arguments each test hands to RunHtmlReportsDialog. The
// tests set their start values here and look at the same objects again once the call has returned.
class HtmlReportsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        CWxReporterDialogHost::InstallInComponent();
        messages.Register();
        // Written without a slash at its end, and the dialog shows it that way at first. The slash
        // is seen only in the value taken at OK.
        options.reportFolder = (environment.root() / "reports").string();
        options.problemsPerPage = 25;
        // Keeps the failed vettics box unticked at the start, which the first test checks and on
        // which the customize test relies for having no such layout stored.
        options.failedVettics = 0;
        columns.assign(reportertest::BuiltInFieldTable());
        reporter::SetDefaultColumns(columns, 3, true);
    }
    void TearDown() override { messages.Unregister(); }

    // Members are built in this order and destroyed in reverse, so the wx application is there
    // before the other members and outlives them.
    desktoptest::DesktopSession session;  // the display and the wx application
    testsupport::IsolatedEnvironment environment;
    WxMessageBoxes messages;
    HTMLReportOptions options;
    ColumnInfoArray columns;
};

// A refused OK and an accepted one in a single showing of the dialog. The first must leave it open
// with a warning, the second must bring each changed control into the options.
TEST_F(HtmlReportsDialogTest, TheControlsGiveTheOptionsAtOk)
{
    // Neither "new" nor the folder inside it is made by the test, so OK has to ask and then create
    // both levels. The space in the name is part of the check.
    const fs::path chosen = environment.root() / "new" / "site reports";
    // The script has to exist before the dialog is run, because that call returns only when the
    // dialog closes. A step returns false while the window or message it needs is not there yet,
    // and true when its work is done.
    ModalScript script({
        [&] {
            wxDialog* dialog = ShownWithId(IDD_HTML_REPORTS);
            if (!dialog)
                return false;
            EXPECT_EQ(dialog->GetTitle(), "HTML Reports");
            EXPECT_EQ(TextOf(dialog, IDC_HTML_REPORTS_FOLDER), options.reportFolder);
            EXPECT_EQ(TextOf(dialog, IDC_HTML_PROBLEMS_PER_PAGE), "25");
            EXPECT_TRUE(BoxOf(dialog, IDC_HTML_BROKEN_LINKS)->GetValue());
            EXPECT_FALSE(BoxOf(dialog, IDC_HTML_FAILED_VETTICS)->GetValue());
            // A local site: no moved pages, orphans allowed.
            EXPECT_FALSE(BoxOf(dialog, IDC_HTML_MOVED_PAGES)->IsEnabled());
            EXPECT_FALSE(BoxOf(dialog, IDC_HTML_MOVED_PAGES)->GetValue());
            EXPECT_TRUE(BoxOf(dialog, IDC_HTML_ORPHANS)->IsEnabled());
            for (int id : {IDC_HTML_REPORTS_BROWSE, IDC_HTML_CUSTOMIZE, IDC_HTML_REPORTS_HELP})
                EXPECT_NE(dialog->FindWindow(id), nullptr) << id;
            return true;
        },
        KeepPicture([] { return ShownWithId(IDD_HTML_REPORTS); }, "html-reports-dialog.png"),
        [&] {
            wxDialog* dialog = ShownWithId(IDD_HTML_REPORTS);
            // Zero problems per page is the value that OK must refuse.
            Type(dialog, IDC_HTML_PROBLEMS_PER_PAGE, "0");
            Click(dialog, wxID_OK);
            return true;
        },
        [&] {
            // The recorded message is the sign that the refused OK has been handled, so the
            // controls are not touched before it.
            if (messages.boxes.empty())
                return false;
            EXPECT_EQ(messages.boxes.back().text, HtmlReportsText(IDS_HTML_PROBLEMS_PER_PAGE));
            EXPECT_TRUE(messages.boxes.back().style & wxICON_WARNING);
            wxDialog* dialog = ShownWithId(IDD_HTML_REPORTS);
            EXPECT_NE(dialog, nullptr) << "the dialog stays open";
            // Returns true although the dialog is gone: the failure is already recorded, and
            // waiting for a closed dialog would lead nowhere.
            if (!dialog)
                return true;
            Type(dialog, IDC_HTML_PROBLEMS_PER_PAGE, "120");
            // The blanks around the path must be dropped. Two in front and one behind go in, and
            // the bare path with one slash added is expected in the options.
            Type(dialog, IDC_HTML_REPORTS_FOLDER, "  " + chosen.string() + " ");
            BoxOf(dialog, IDC_HTML_BROKEN_LINKS)->SetValue(false);
            BoxOf(dialog, IDC_HTML_FAILED_VETTICS)->SetValue(true);
            // The question whether to make the missing folder is answered Yes.
            messages.answer = wxID_YES;
            // The Yes has to be set before this click, since the question comes up while OK is
            // being handled.
            Click(dialog, wxID_OK);
            return true;
        },
    });
    CWxReporterDialogHost host;
    ASSERT_EQ(host.RunHtmlReportsDialog(options, false, columns), IReporterDialogHost::kOk);
    EXPECT_TRUE(script.finished());
    // One box for the refused zero and one for the missing folder. The count is asserted so that
    // the last box can be looked at below.
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_TRUE(messages.boxes.back().style & wxYES_NO);
    EXPECT_EQ(options.reportFolder, chosen.string() + "/");
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(options.problemsPerPage, 120);
    EXPECT_EQ(options.brokenLinks, 0);
    EXPECT_EQ(options.failedVettics, 1);
    // The box was disabled and unticked for a local site, so it gives 0. The orphans box was never
    // touched and gives its ticked start value, 1.
    EXPECT_EQ(options.permanentlyMovedPages, 0);
    EXPECT_EQ(options.orphanFiles, 1);
}

TEST_F(HtmlReportsDialogTest, CustomizeShowsTheReportEditorAndCancelPutsTheTableBack)
{
    // The table's XML is the snapshot for the comparison after Cancel, so a change to anything the
    // XML holds would show.
    std::string before;
    columns.write_xml(before);
    const HTMLReportOptions record = options;
    // Set by the editor step and read after the dialog has closed. It stays at -1 if that step
    // never reached a field.
    std::int32_t added = -1;
    ModalScript script({
        [&] {
            wxDialog* shown = ShownWithId(IDD_HTML_REPORTS);
            if (!shown)
                return false;
            // An HTTP site: no orphans.
            EXPECT_FALSE(BoxOf(shown, IDC_HTML_ORPHANS)->IsEnabled());
            EXPECT_TRUE(BoxOf(shown, IDC_HTML_MOVED_PAGES)->IsEnabled());
            // With these unticked and the slow pages ticked below, the slow pages' layout is the
            // one that Customize opens.
            for (int id : {IDC_HTML_BROKEN_LINKS, IDC_HTML_PAGES_WITH_BROKEN_LINKS, IDC_HTML_MOVED_PAGES})
                BoxOf(shown, id)->SetValue(false);
            BoxOf(shown, IDC_HTML_SLOW_PAGES)->SetValue(true);
            // Differs from the 25 in the options, so a Cancel that copied the controls anyway
            // would be noticed.
            Type(shown, IDC_HTML_PROBLEMS_PER_PAGE, "3");
            Click(shown, IDC_HTML_CUSTOMIZE);
            return true;
        },
        [&] {
            // The Report Editor for the slow pages' layout: one more field selected, then OK.
            auto* editor = dynamic_cast<CReportEditorDialog*>(ShownWithId(IDD_REPORT_EDITOR));
            if (!editor)
                return false;
            EXPECT_EQ(editor->GetParent(), ShownWithId(IDD_HTML_REPORTS));
            EXPECT_EQ(editor->model().reportType(), 41);
            // front() needs a list with entries. Without one the editor is cancelled, so that its
            // modal loop ends and the script can go on.
            if (editor->model().available().empty()) {
                ADD_FAILURE() << "no field to add";
                editor->OnCancel();
                return true;
            }
            // Read before the move, while the field is still the first of the available ones.
            added = editor->model().available().front().id;
            // Selecting by code sends no event in wx, so the focus and selection handlers are
            // called by hand before the move.
            dynamic_cast<wxListBox*>(editor->FindWindow(IDC_AVAILABLE_FIELDS))->SetSelection(0);
            editor->OnListFocus(ReportEditorModel::Focus::Available);
            editor->OnListSelection(ReportEditorModel::Focus::Available);
            editor->OnMoveFields();
            editor->OnOk();
            return true;
        },
        [&] {
            wxDialog* shown = ShownWithId(IDD_HTML_REPORTS);
            // Waits until the editor is gone, so that Cancel goes to the HTML Reports dialog and
            // not to a window still blocked by the editor.
            if (ShownWithId(IDD_REPORT_EDITOR) || !shown)
                return false;
            Click(shown, wxID_CANCEL);
            return true;
        },
    });
    CWxReporterDialogHost host;
    EXPECT_EQ(host.RunHtmlReportsDialog(options, true, columns), IReporterDialogHost::kCancel);
    EXPECT_TRUE(script.finished());
    // The layout was written at the editor's OK, though the dialog was cancelled.
    ColumnInfoArray stored;
    ASSERT_TRUE(stored.load_from_ini("HTML Slow pages", CReporter::GetIniFileName()));
    EXPECT_TRUE(stored.is_selected(added)) << added;
    // That report was not ticked, so customizing must not have written a layout for it.
    EXPECT_FALSE(stored.load_from_ini("HTML Failed Vettics", CReporter::GetIniFileName()));
    // Cancel: the reporter's table and the options as they were.
    std::string after;
    columns.write_xml(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(options.problemsPerPage, record.problemsPerPage);
    EXPECT_EQ(options.brokenLinks, record.brokenLinks);
    EXPECT_EQ(options.orphanFiles, record.orphanFiles);
}

// "&Help" opens the desktop's help pages at the dialog's section, which the pages hold.
TEST_F(HtmlReportsDialogTest, HelpOpensTheHelpPagesAtTheDialogsSection)
{
    testsupport::TempDir bin;
    const fs::path opened = desktoptest::WriteRecordingOpener(bin);
    // Only this folder is on the path, so the help button finds the recording opener and no real
    // browser is started.
    testsupport::ScopedEnv path("PATH", bin.path().string());
    ModalScript script({
        [&] {
            wxDialog* dialog = ShownWithId(IDD_HTML_REPORTS);
            if (!dialog)
                return false;
            Click(dialog, IDC_HTML_REPORTS_HELP);
            return true;
        },
        [&] {
            // The file appears once the opener has run, so the dialog is kept open until then.
            if (!fs::exists(opened))
                return false;
            Click(ShownWithId(IDD_HTML_REPORTS), wxID_CANCEL);
            return true;
        },
    });
    CWxReporterDialogHost host;
    EXPECT_EQ(host.RunHtmlReportsDialog(options, false, columns), IReporterDialogHost::kCancel);
    EXPECT_TRUE(script.finished());
    std::string address = testsupport::readFile(opened);
    // Drops the line ends after the recorded address, which would spoil the exact comparison.
    while (!address.empty() && address.back() == '\n')
        address.pop_back();
    EXPECT_EQ(address, HelpPagesAddress(CHtmlReportsDialog::kHelpSection));
    ASSERT_TRUE(address.ends_with("/help/index.html#html-reports")) << address;
    // The help pages as they ship (the test program has none beside it).
    const fs::path pages = fs::path(VARLO_TEST_SOURCE_DIR) / "../../../Tessarine/help/index.html";
    // The address ends in "#html-reports", so the page needs an element with that id. Renaming the
    // section on one side only fails here.
    EXPECT_NE(testsupport::readFile(pages).find("id=\"html-reports\""), std::string::npos);
}

}  // namespace
