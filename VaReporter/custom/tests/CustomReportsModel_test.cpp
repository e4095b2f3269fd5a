// The Custom Reports dialog without a window: New, Edit, Remove and View with a scripted
// Report Editor, what they write into Reports.ini, and another process reading it back.

#include "CustomReportArray.h"
#include "CustomReportsModel.h"
#include "ReportCatalogue.h"

#include "../../tests/ReporterTestSupport.h"
#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "profile/PrivateProfile.h"

#include <gtest/gtest.h>

namespace {

using reportertest::BuiltInFieldTable;
using reportertest::SelectedIds;
using Ids = std::vector<std::int32_t>;

// What the scripted editor does between opening and OK (or Cancel when it answers false).
using EditorScript = std::function<bool(ReportEditorModel&)>;

class CustomReportsDialog : public ::testing::Test {
protected:
    CustomReportsDialog()
    {
        reporter::SetDefaultColumns(columns, 3, true);
    }

    std::unique_ptr<CustomReportsModel> Open(int type)
    {
        reportType = type;
        return std::make_unique<CustomReportsModel>(
            customs, columns, reportType, file,
            [this](ReportEditorRequest& request) {
                ++editorRuns;
                ReportEditorModel editor(request, [this](const std::string& text, const std::string&) {
                    messages.push_back(text);
                });
                if (!script || !script(editor)) {
                    editor.Cancel();
                    return ReportEditorModel::kCancel;
                }
                return editor.Ok() ? ReportEditorModel::kOk : ReportEditorModel::kCancel;
            },
            [this](const std::string& text, const std::string&) { messages.push_back(text); },
            [this](const std::string& text, const std::string& caption) {
                messages.push_back(text + " | " + caption);
                return confirmAnswer;
            });
    }

    testsupport::IsolatedEnvironment environment;
    std::string file = (environment.root() / "Reports.ini").string();
    ColumnInfoArray columns = BuiltInFieldTable();
    CustomReportArray customs;
    int reportType = 3;
    EditorScript script;
    int editorRuns = 0;
    bool confirmAnswer = true;
    std::vector<std::string> messages;
};

// A new report of that name on a base report, with a meta tag field selected.
EditorScript NewReport(std::string name, int baseIndex, std::string tag)
{
    return [=](ReportEditorModel& editor) {
        editor.SetName(name);
        editor.SetDescription("about " + name);
        editor.ChangeBaseReport(baseIndex);
        editor.SetMetaTag(tag);
        editor.AddMetaTag();
        editor.SetFocus(ReportEditorModel::Focus::Available);
        editor.SetAvailableSelection({0});
        editor.MoveChosenFields();
        return true;
    };
}

TEST_F(CustomReportsDialog, NewEditRemoveAndViewKeepReportsIniInStep)
{
    auto dialog = Open(3);
    EXPECT_TRUE(dialog->Rows().empty());
    EXPECT_FALSE(dialog->actionsEnabled());
    EXPECT_FALSE(dialog->View()) << "View needs a chosen report";

    script = NewReport("Broken weekly", 23, "keywords");
    ASSERT_TRUE(dialog->New());
    script = NewReport("Images", 4, "og:image");
    ASSERT_TRUE(dialog->New());
    ASSERT_EQ(dialog->Rows().size(), 2u);
    EXPECT_EQ(dialog->Rows()[1].description, "about Images");
    // Each layout lands in its own section with its meta tag selected; the definitions are
    // stored at once.
    ColumnInfoArray first;
    ASSERT_TRUE(first.load_from_ini("CustomSection1", file));
    EXPECT_EQ(SelectedIds(first), (Ids{0, 24, 25, first.id_of_title("keywords")}));
    CustomReportArray stored;
    stored.RetrieveFromStorage(file);
    EXPECT_EQ(stored.GetDefinition(47).name, "Images");
    EXPECT_EQ(stored.GetDefinition(47).baseReport, 5);
    EXPECT_NE(columns.id_of_title("og:image"), 79) << "the reporter's table takes the new layout";

    // Edit writes the report's own section and leaves its base report's layout alone.
    ColumnInfoArray base = BuiltInFieldTable();
    reporter::SetDefaultColumns(base, 24, true);
    ASSERT_TRUE(base.save_to_ini("Pages with Broken Links", file));
    const std::string baseBefore = testsupport::readFile(file);
    dialog->Select(0);
    EXPECT_TRUE(dialog->actionsEnabled());
    script = [](ReportEditorModel& editor) {
        editor.SetFocus(ReportEditorModel::Focus::Selected);
        editor.SetSelectedSelection({3});
        editor.MoveChosenFields();  // the meta tag goes
        editor.SetDescription("edited");
        return true;
    };
    ASSERT_TRUE(dialog->Edit());
    ASSERT_TRUE(first.load_from_ini("CustomSection1", file));
    EXPECT_EQ(SelectedIds(first), (Ids{0, 24, 25}));
    ColumnInfoArray baseAfter;
    ASSERT_TRUE(baseAfter.load_from_ini("Pages with Broken Links", file));
    EXPECT_EQ(SelectedIds(baseAfter), (Ids{0, 24, 25}));
    EXPECT_EQ(baseAfter.id_of_title("keywords"), 79);
    stored.RetrieveFromStorage(file);
    EXPECT_EQ(stored.GetDefinition(46).description, "edited");

    // Cancel in the editor writes nothing.
    const std::string beforeCancel = testsupport::readFile(file);
    script = nullptr;
    dialog->Select(1);
    EXPECT_FALSE(dialog->Edit());
    EXPECT_EQ(testsupport::readFile(file), beforeCancel);

    // View makes the chosen report current with its layout.
    dialog->Select(1);
    ASSERT_TRUE(dialog->View());
    EXPECT_EQ(reportType, 47);
    EXPECT_TRUE(columns.is_selected(columns.id_of_title("og:image")));

    // Remove asks first; a "no" keeps the report.
    confirmAnswer = false;
    dialog->Select(0);
    EXPECT_FALSE(dialog->Remove());
    EXPECT_EQ(messages.back(), "Remove \"Broken weekly\" ? | Delete custom report?");
    confirmAnswer = true;
    ASSERT_TRUE(dialog->Remove());
    ASSERT_EQ(dialog->Rows().size(), 1u);
    EXPECT_EQ(dialog->Rows()[0].name, "Images");
    EXPECT_FALSE(dialog->actionsEnabled());
    stored.RetrieveFromStorage(file);
    EXPECT_FALSE(stored.GetDefinition(46).defined());
}

TEST_F(CustomReportsDialog, NewStartsFromTheCurrentReportsStoredLayout)
{
    // From a custom report the editor starts on its base report's layout.
    ColumnInfoArray images = BuiltInFieldTable();
    reporter::SetDefaultColumns(images, 5, true);
    ASSERT_TRUE(images.save_to_ini("Image Files", file));
    customs.Append({"Pictures", "", 5, 46});
    Ids shown;
    int typeShown = 0;
    script = [&](ReportEditorModel& editor) {
        shown = SelectedIds(editor.workingColumns());
        typeShown = editor.reportType();
        return false;
    };
    auto dialog = Open(46);
    EXPECT_FALSE(dialog->New());
    EXPECT_EQ(typeShown, 5);
    EXPECT_EQ(shown, (Ids{0, 1, 2, 7, 8, 20, 21}));

    // An HTML report layout starts from its problem report.
    dialog = Open(41);
    dialog->New();
    EXPECT_EQ(typeShown, 29);
}

TEST_F(CustomReportsDialog, TheFortyFirstReportIsRefusedBeforeTheEditorOpens)
{
    for (int id = 46; id <= 85; ++id)
        customs.Append({"R" + std::to_string(id), "", 3, id});
    auto dialog = Open(3);
    script = NewReport("One more", 2, "x");
    EXPECT_FALSE(dialog->New());
    EXPECT_EQ(editorRuns, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], report_editor_text::kNoFreeCustomId);
    EXPECT_EQ(customs.size(), 40u);
}

}  // namespace

// Reads the Reports.ini another process wrote: its custom reports and their layouts as the
// test below left them.
VARLO_TEST_CHILD(read_custom_reports)
{
    const std::string file = args.at(0);
    CustomReportArray customs;
    customs.RetrieveFromStorage(file);
    // The removed report's id went to the third.
    if (customs.size() != 2 || customs.GetDefinitionFromName("Renamed").reportId != 46 ||
        customs.GetDefinition(46).baseReport != 24 || customs.GetDefinition(47).name != "Third" ||
        customs.GetDefinition(47).description != "about Third" || customs.GetDefinition(47).baseReport != 25 ||
        customs.GetDefinitionFromName("Second").defined())
        return 1;
    ColumnInfoArray layout;
    if (!layout.load_from_ini(reporter::ReportSectionName(47), file))
        return 2;
    const std::int32_t tag = layout.id_of_title("dc.creator");
    if (!ColumnInfoArray::is_custom_id(tag) || !layout.is_selected(tag) || !layout.is_selected(24))
        return 3;
    return 0;
}

TEST_F(CustomReportsDialog, AnotherProcessReadsTheStoredReports)
{
    auto dialog = Open(3);
    script = NewReport("First", 23, "keywords");
    ASSERT_TRUE(dialog->New());
    script = NewReport("Second", 2, "author");
    ASSERT_TRUE(dialog->New());
    dialog->Select(0);
    script = [](ReportEditorModel& editor) {
        editor.SetName("Renamed");
        return true;
    };
    ASSERT_TRUE(dialog->Edit());
    dialog->Select(1);
    ASSERT_TRUE(dialog->Remove());
    script = NewReport("Third", 24, "dc.creator");
    ASSERT_TRUE(dialog->New());
    EXPECT_EQ(testsupport::runChild("read_custom_reports", {file}), 0);
}
