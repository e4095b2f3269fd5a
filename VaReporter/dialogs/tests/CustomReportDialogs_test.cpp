// The Report Editor and the Custom Reports dialog on the private Xvfb display, driven through
// their controls: a custom report made in the editor, the Custom Reports dialog making,
// editing, removing and viewing reports (the editor opened from it), and pictures of both.

#include "CWxReporterDialogHost.h"
#include "CustomReportArray.h"
#include "CustomReportsDialog.h"
#include "DialogScript.h"
#include "ReportCatalogue.h"
#include "ReportDialogIds.h"
#include "ReportEditorDialog.h"
#include "Reporter.h"
#include "ReporterTestSupport.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>

namespace {

using namespace dialogtest;
using Focus = ReportEditorModel::Focus;

// ChangeValue sends no event, so the model learns the text only when a later handler copies the
// fields. The id must belong to a text control, as the cast is used unchecked.
void Type(wxWindow* dialog, int id, const std::string& text)
{
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))->ChangeValue(wxString::FromUTF8(text));
}

// Gives null while the editor is not on the screen, which the script steps use to wait for it.
CReportEditorDialog* ShownEditor()
{
    return dynamic_cast<CReportEditorDialog*>(ShownWithId(IDD_REPORT_EDITOR));
}

CCustomReportsDialog* ShownCustomReports()
{
    return dynamic_cast<CCustomReportsDialog*>(ShownWithId(IDD_CUSTOM_REPORTS));
}

// Null if the id is missing or is not a list box; the callers use the result directly.
wxListBox* ListOf(wxWindow* dialog, int id)
{
    return dynamic_cast<wxListBox*>(dialog->FindWindow(id));
}

// IsEnabled also answers false when a parent window is disabled, not just the control itself.
bool Enabled(wxWindow* dialog, int id)
{
    return dialog->FindWindow(id)->IsEnabled();
}

// Fills the shown editor as a user does: name, description, base report, a new meta tag
// field moved into the selected fields. False while no editor is shown.
bool MakeReport(const std::string& name, int baseIndex, const std::string& tag)
{
    CReportEditorDialog* editor = ShownEditor();
    if (!editor)
        return false;
    Type(editor, IDC_REPORT_NAME, name);
    Type(editor, IDC_REPORT_DESCRIPTION, "made on screen");
    dynamic_cast<wxChoice*>(editor->FindWindow(IDC_BASE_REPORT))->SetSelection(baseIndex);
    // SetSelection on the drop-down sends no event, so the handler is called by hand.
    editor->OnBaseReport();
    Type(editor, IDC_META_TAG, tag);
    editor->OnAddMetaTag();
    wxListBox* available = ListOf(editor, IDC_AVAILABLE_FIELDS);
    // A newly added tag is expected as the first available field, which is why row 0 is chosen
    // below.
    EXPECT_EQ(available->GetString(0).utf8_string(), "<" + tag + ">");
    available->SetFocus();
    // Called directly so the step does not depend on when the display delivers the focus event.
    // The same goes for OnListSelection after the row is chosen.
    editor->OnListFocus(Focus::Available);
    available->SetSelection(0);
    editor->OnListSelection(Focus::Available);
    // Choosing the tag's field must leave its name in the tag field.
    EXPECT_EQ(TextOf(editor, IDC_META_TAG), tag);
    EXPECT_EQ(editor->FindWindow(IDC_MOVE_FIELDS)->GetLabel(), "Se&lect >>");
    editor->OnMoveFields();
    // The move has refilled the list, and the new field is expected in its last row.
    wxListBox* selected = ListOf(editor, IDC_SELECTED_FIELDS);
    EXPECT_EQ(selected->GetString(selected->GetCount() - 1).utf8_string(), "<" + tag + ">");
    return true;
}

// The members are built from top to bottom: the display session comes first and is destroyed last,
// and the settings file name is asked for once the isolated environment is in place.
class CustomReportDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        CWxReporterDialogHost::InstallInComponent();
        messages.Register();
        columns.assign(reportertest::BuiltInFieldTable());
        // The 3 matches the initial reportType, so the editor opens on the default columns of that
        // type.
        reporter::SetDefaultColumns(columns, 3, true);
    }
    // GoogleTest calls this after a skipped SetUp too, so Unregister can run without a Register
    // before it.
    void TearDown() override { messages.Unregister(); }

    desktoptest::DesktopSession session;  // the display and the wx application
    testsupport::IsolatedEnvironment environment;
    WxMessageBoxes messages;
    ColumnInfoArray columns;
    CustomReportArray customs;
    int reportType = 3;
    std::string ini = CReporter::GetIniFileName();
};

// Runs the editor in New mode, checks its controls on the way, and compares the finished request
// with what was entered. A step that answers false is not done yet, as while the editor has still
// to appear.
TEST_F(CustomReportDialogsTest, TheReportEditorMakesACustomReport)
{
    ModalScript script({
        [&] {
            CReportEditorDialog* editor = ShownEditor();
            if (!editor)
                return false;
            EXPECT_EQ(editor->GetTitle(), "Report Editor");
            EXPECT_TRUE(Enabled(editor, IDC_REPORT_NAME));
            EXPECT_EQ(dynamic_cast<wxChoice*>(editor->FindWindow(IDC_BASE_REPORT))->GetCount(), 38u);
            EXPECT_EQ(ListOf(editor, IDC_SELECTED_FIELDS)->GetString(0), "Field 0*");
            // No selected field is chosen yet, so there is nothing to move up.
            EXPECT_FALSE(Enabled(editor, IDC_FIELD_UP));
            return MakeReport("Weekly broken pages", 23, "keywords");
        },
        [&] {
            // The new field moves up one place; a duplicate tag is refused with a message.
            CReportEditorDialog* editor = ShownEditor();
            wxListBox* selected = ListOf(editor, IDC_SELECTED_FIELDS);
            // The tag field was just added at the end, so Up must be on and Down off once this row
            // is chosen.
            const int last = static_cast<int>(selected->GetCount()) - 1;
            selected->SetFocus();
            editor->OnListFocus(Focus::Selected);
            EXPECT_EQ(editor->FindWindow(IDC_MOVE_FIELDS)->GetLabel(), "<< Dese&lect");
            selected->SetSelection(last);
            editor->OnListSelection(Focus::Selected);
            EXPECT_TRUE(Enabled(editor, IDC_FIELD_UP));
            EXPECT_FALSE(Enabled(editor, IDC_FIELD_DOWN));
            // The selected ids go from 0, 24, 25, tag to 0, 24, tag, 25, the order checked at the
            // end of the test.
            Click(editor, IDC_FIELD_UP);
            // The built-in titles are spelled "Field", so the capitals check that the comparison
            // ignores case.
            Type(editor, IDC_META_TAG, "FIELD 3");
            Click(editor, IDC_ADD_META_TAG);
            return true;
        },
        [&] {
            // Waits until the refusal has been recorded; reading back() of an empty list would be
            // undefined.
            if (messages.boxes.empty())
                return false;
            EXPECT_EQ(messages.boxes.back().text, report_editor_text::kTagExists);
            EXPECT_EQ(messages.boxes.back().caption, "Information");
            return true;
        },
        KeepPicture([] { return ShownEditor(); }, "report-editor.png"),
        [&] {
            Click(ShownEditor(), wxID_OK);
            return true;
        },
    });
    ReportEditorRequest request{&columns, &customs, &reportType, ReportEditorMode::New, ini, false};
    CWxReporterDialogHost host;
    // The call blocks until the dialog closes, so the script has to be set up before it, and its
    // last step clicks OK.
    ASSERT_EQ(host.RunReportEditor(request), IReporterDialogHost::kOk);
    EXPECT_TRUE(script.finished());
    // The type was 3 before the run; 46 is the number of the first custom report.
    EXPECT_EQ(reportType, 46);
    ASSERT_EQ(customs.size(), 1u);
    EXPECT_EQ(customs.at(0).name, "Weekly broken pages");
    EXPECT_EQ(customs.at(0).description, "made on screen");
    // The drop-down counts from 0 and the stored base report from 1, so entry 23 becomes 24.
    EXPECT_EQ(customs.at(0).baseReport, 24);
    // The tag's id is handed out during the run, so it is looked up by title.
    const std::int32_t tag = columns.id_of_title("keywords");
    EXPECT_EQ(reportertest::SelectedIds(columns), (std::vector<std::int32_t>{0, 24, tag, 25}));
}

// Takes one Custom Reports dialog through making two reports, editing the first, removing the
// second and viewing the one that is left. The editor opens on top of it, so the steps alternate
// between two nested modal dialogs.
TEST_F(CustomReportDialogsTest, TheCustomReportsDialogMakesEditsRemovesAndViewsReports)
{
    const auto row = [](CCustomReportsDialog* dialog, long index, int column) {
        auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(IDC_CUSTOM_REPORT_LIST));
        return list->GetItemText(index, column).utf8_string();
    };
    // The handler is called by hand after the row is selected; if the list's own event arrives as
    // well, it just rereads the same row.
    const auto choose = [](CCustomReportsDialog* dialog, long index) {
        auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(IDC_CUSTOM_REPORT_LIST));
        list->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        dialog->OnSelectionChanged();
    };
    const auto count = [](CCustomReportsDialog* dialog) {
        return dynamic_cast<wxListCtrl*>(dialog->FindWindow(IDC_CUSTOM_REPORT_LIST))->GetItemCount();
    };
    ModalScript script({
        [&] {
            CCustomReportsDialog* dialog = ShownCustomReports();
            if (!dialog)
                return false;
            EXPECT_EQ(dialog->GetTitle(), "Custom Reports");
            EXPECT_EQ(count(dialog), 0);
            // The ids come from different enums, so each is cast to int to give the list a single
            // type. The three buttons need a chosen report, and the list is empty.
            for (int id : {int(IDC_EDIT_REPORT), int(IDC_REMOVE_REPORT), int(wxID_OK)})
                EXPECT_FALSE(Enabled(dialog, id)) << id;
            Click(dialog, IDC_NEW_REPORT);
            return true;
        },
        [&] { return MakeReport("Slow pages", 28, "generator"); },
        [&] {
            Click(ShownEditor(), wxID_OK);
            return true;
        },
        [&] {
            CCustomReportsDialog* dialog = ShownCustomReports();
            // Waits until the editor is gone and the new row is in, so New is not clicked while
            // the editor is still open.
            if (!dialog || ShownEditor() || count(dialog) != 1)
                return false;
            Click(dialog, IDC_NEW_REPORT);
            return true;
        },
        [&] { return MakeReport("Pictures", 4, "og:image"); },
        [&] {
            Click(ShownEditor(), wxID_OK);
            return true;
        },
        [&] {
            CCustomReportsDialog* dialog = ShownCustomReports();
            if (!dialog || ShownEditor() || count(dialog) != 2)
                return false;
            // The second report is appended after the first; column 0 holds the name and column 1
            // the description.
            EXPECT_EQ(row(dialog, 1, 0), "Pictures");
            EXPECT_EQ(row(dialog, 1, 1), "made on screen");
            choose(dialog, 0);
            for (int id : {int(IDC_EDIT_REPORT), int(IDC_REMOVE_REPORT), int(wxID_OK)})
                EXPECT_TRUE(Enabled(dialog, id)) << id;
            return true;
        },
        KeepPicture([] { return ShownCustomReports(); }, "custom-reports.png"),
        [&] {
            Click(ShownCustomReports(), IDC_EDIT_REPORT);
            return true;
        },
        [&] {
            // Edit: the report's definition shown under its name; a new description.
            CReportEditorDialog* editor = ShownEditor();
            if (!editor)
                return false;
            EXPECT_EQ(editor->GetTitle(), "Editing Slow pages");
            // The same zero-based entry that MakeReport chose, although the report stores it as
            // 29.
            EXPECT_EQ(dynamic_cast<wxChoice*>(editor->FindWindow(IDC_BASE_REPORT))->GetSelection(), 28);
            EXPECT_EQ(dynamic_cast<wxChoice*>(editor->FindWindow(IDC_BASE_REPORT))->GetCount(), 44u);
            Type(editor, IDC_REPORT_DESCRIPTION, "pages over 8 seconds");
            return true;
        },
        KeepPicture([] { return ShownEditor(); }, "report-editor-editing.png"),
        [&] {
            Click(ShownEditor(), wxID_OK);
            return true;
        },
        [&] {
            CCustomReportsDialog* dialog = ShownCustomReports();
            if (!dialog || ShownEditor())
                return false;
            // The new text in the row shows that the list was refilled after the edit.
            EXPECT_EQ(row(dialog, 0, 1), "pages over 8 seconds");
            // Remove asks first; the recorder answers OK.
            choose(dialog, 1);
            Click(dialog, IDC_REMOVE_REPORT);
            return true;
        },
        [&] {
            CCustomReportsDialog* dialog = ShownCustomReports();
            // One row left means the question has been answered and the report removed.
            if (count(dialog) != 1)
                return false;
            EXPECT_EQ(messages.boxes.back().text, "Remove \"Pictures\" ?");
            EXPECT_EQ(messages.boxes.back().caption, "Delete custom report?");
            // Refilling the list dropped the choice, so the remaining row must be chosen again
            // before View is enabled.
            choose(dialog, 0);
            Click(dialog, wxID_OK);
            return true;
        },
    });
    CustomReportsRequest request{&customs, &columns, &reportType, ini};
    CWxReporterDialogHost host;
    ASSERT_EQ(host.RunCustomReportsDialog(request), IReporterDialogHost::kOk);
    EXPECT_TRUE(script.finished());
    // The remaining report is again the first custom one, so viewing it changes the type from 3 to
    // 46.
    EXPECT_EQ(reportType, 46);
    // A fresh array read from the settings file shows that the changes were stored and not just
    // kept in customs.
    CustomReportArray stored;
    stored.RetrieveFromStorage(ini);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.at(0).name, "Slow pages");
    EXPECT_EQ(stored.at(0).description, "pages over 8 seconds");
    EXPECT_EQ(stored.at(0).baseReport, 29);
    ColumnInfoArray layout;
    // The report's own columns are read from its section of the settings file, separately from the
    // table that View fills.
    ASSERT_TRUE(layout.load_from_ini("CustomSection1", ini));
    EXPECT_TRUE(layout.is_selected(layout.id_of_title("generator")));
    EXPECT_TRUE(columns.is_selected(columns.id_of_title("generator"))) << "View shows the report's layout";
}

}  // namespace
