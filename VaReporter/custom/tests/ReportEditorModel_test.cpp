// The Report Editor without a window: its start state per mode, the two field lists and
// their commands, meta tags, OK for new, changed and renamed custom reports, and Cancel
// leaving the caller's state as it was.

#include "CustomReportArray.h"
#include "ReportCatalogue.h"
#include "ReportEditorModel.h"

#include "../../tests/ReporterTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using reportertest::BuiltInFieldTable;
using reportertest::SelectedIds;
using Ids = std::vector<std::int32_t>;

struct Message {
    std::string text;
    std::string caption;
};

class ReportEditor : public ::testing::Test {
protected:
    ReportEditor()
    {
        reporter::SetDefaultColumns(columns, 3, true);
    }

    // An editor on the fixture's table, custom reports and report type.
    std::unique_ptr<ReportEditorModel> Open(ReportEditorMode mode, int type)
    {
        reportType = type;
        request = ReportEditorRequest{&columns, &customs, &reportType, mode, file, false};
        return std::make_unique<ReportEditorModel>(request, [this](const std::string& text, const std::string& caption) {
            messages.push_back({text, caption});
        });
    }

    static std::vector<std::string> Texts(const std::vector<ReportEditorModel::ListEntry>& entries)
    {
        std::vector<std::string> texts;
        for (const auto& entry : entries)
            texts.push_back(entry.text);
        return texts;
    }

    testsupport::IsolatedEnvironment environment;
    std::string file = (environment.root() / "Reports.ini").string();
    ColumnInfoArray columns = BuiltInFieldTable();
    CustomReportArray customs;
    int reportType = 3;
    ReportEditorRequest request;
    std::vector<Message> messages;
};

TEST_F(ReportEditor, EditingABuiltInReportShowsItsColumnsAndLocksTheDefinition)
{
    auto editor = Open(ReportEditorMode::Edit, 3);
    EXPECT_EQ(editor->caption(), "Editing HTML Pages");
    EXPECT_FALSE(editor->nameEnabled());
    EXPECT_FALSE(editor->descriptionEnabled());
    EXPECT_FALSE(editor->baseEnabled());
    EXPECT_FALSE(editor->alsoApplyToHtmlEnabled());
    EXPECT_EQ(editor->initialFocus(), ReportEditorModel::InitialFocus::AvailableList);
    EXPECT_EQ(editor->baseIndex(), 2);
    EXPECT_EQ(editor->baseReports().size(), 44u);
    // Required fields carry "*"; hidden ones are in neither list.
    EXPECT_EQ(Texts(editor->selected()).front(), "Field 0*");
    EXPECT_EQ(editor->selected().size(), 10u);
    EXPECT_EQ(editor->available().size() + editor->selected().size(), 39u - 14u);
    EXPECT_EQ(editor->moveButtonText(), "Se&lect >>");

    // A new report offers the reports 1-38; every entry stands for the type one above its
    // index, the pages with active content (32) included.
    auto fresh = Open(ReportEditorMode::New, 29);
    EXPECT_EQ(fresh->caption(), "Report Editor");
    EXPECT_TRUE(fresh->nameEnabled());
    EXPECT_TRUE(fresh->alsoApplyToHtmlEnabled());
    ASSERT_EQ(fresh->baseReports().size(), 38u);
    EXPECT_EQ(fresh->baseReports()[31], "Pages with Active Content");
    EXPECT_EQ(fresh->baseReports()[32], "Pages with Java");
    EXPECT_EQ(fresh->baseReports()[37], "Pages With Forms");
    auto html = Open(ReportEditorMode::Edit, 41);
    EXPECT_EQ(html->caption(), "Editing (HTML) Slow Downloading Pages");
}

TEST_F(ReportEditor, SelectingDeselectingAndRequiredFields)
{
    auto editor = Open(ReportEditorMode::Edit, 3);
    const std::size_t selected = editor->selected().size();
    // Before a list had the focus the button only refills.
    editor->SetAvailableSelection({0});
    editor->MoveChosenFields();
    EXPECT_EQ(editor->selected().size(), selected);

    editor->SetFocus(ReportEditorModel::Focus::Available);
    const std::int32_t moved = editor->available()[1].id;
    editor->SetAvailableSelection({0, 1});
    editor->MoveChosenFields();
    EXPECT_EQ(editor->selected().size(), selected + 2);
    EXPECT_EQ(editor->selected().back().id, moved);

    // Deselecting the required Path with another field takes only the other.
    editor->SetFocus(ReportEditorModel::Focus::Selected);
    EXPECT_EQ(editor->moveButtonText(), "<< Dese&lect");
    editor->SetSelectedSelection({0, 1});
    editor->MoveChosenFields();
    EXPECT_EQ(editor->selected().size(), selected + 1);
    EXPECT_EQ(editor->selected().front().text, "Field 0*");
}

TEST_F(ReportEditor, UpAndDownMoveTheChosenEntriesButNotPastTheEnds)
{
    auto editor = Open(ReportEditorMode::Edit, 3);
    const Ids start = SelectedIds(editor->workingColumns());  // 0 1 2 4 5 8 10 12 13 17
    const auto idsOf = [&] {
        Ids ids;
        for (const auto& entry : editor->selected())
            ids.push_back(entry.id);
        return ids;
    };
    EXPECT_FALSE(editor->upEnabled());
    editor->SetSelectedSelection({0});
    EXPECT_FALSE(editor->upEnabled());
    EXPECT_TRUE(editor->downEnabled());
    editor->SetSelectedSelection({9});
    EXPECT_TRUE(editor->upEnabled());
    EXPECT_FALSE(editor->downEnabled());

    // Up with the first entry among the chosen moves only the others.
    editor->SetSelectedSelection({0, 3, 4});
    editor->MoveUp();
    EXPECT_EQ(idsOf(), (Ids{0, 1, 4, 5, 2, 8, 10, 12, 13, 17}));
    EXPECT_EQ(editor->selectedSelection(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(editor->upEnabled() && editor->downEnabled());

    // Down with the last entry among the chosen moves and chooses again only the others.
    editor->SetSelectedSelection({7, 9});
    editor->MoveDown();
    EXPECT_EQ(idsOf(), (Ids{0, 1, 4, 5, 2, 8, 10, 13, 12, 17}));
    EXPECT_EQ(editor->selectedSelection(), (std::vector<int>{8}));
    EXPECT_NE(SelectedIds(columns), idsOf()) << "the caller's table changes only at OK";
    EXPECT_EQ(SelectedIds(columns), start);
}

TEST_F(ReportEditor, MetaTagsAreAddedOnceAndRemovedFromTheStoredLayoutsAtOk)
{
    auto editor = Open(ReportEditorMode::Edit, 3);
    const auto count = editor->available().size();
    editor->SetMetaTag("keywords");
    editor->AddMetaTag();
    ASSERT_EQ(editor->available().size(), count + 1);
    // The new field comes right after the selected ones.
    EXPECT_EQ(editor->available().front().text, "<keywords>");

    const struct {
        std::string tag;
        const char* message;
    } refused[] = {
        {"KEYWORDS", report_editor_text::kTagExists},  // ignoring case
        {"word", report_editor_text::kTagExists},      // inside an entry's text
        {"field 1", report_editor_text::kTagExists},   // a built-in field's title
        {"", report_editor_text::kChooseAnotherTag},
        {"a~b", report_editor_text::kChooseAnotherTag},
    };
    for (const auto& c : refused) {
        messages.clear();
        editor->SetMetaTag(c.tag);
        editor->AddMetaTag();
        ASSERT_EQ(messages.size(), 1u) << c.tag;
        EXPECT_EQ(messages[0].text, c.message) << c.tag;
        EXPECT_EQ(messages[0].caption, "Information");
        EXPECT_EQ(editor->available().size(), count + 1) << c.tag;
    }

    // Choosing the tag's entry fills the tag field; Remove takes the field away, and at OK
    // its entries leave the stored layouts.
    ColumnInfoArray stored = columns;
    stored.add_custom_column(ColumnInfo("keywords", true, 79, false, false, 0, -1));
    ASSERT_TRUE(stored.save_to_ini("All Files", file));
    editor->SetAvailableSelection({0});
    EXPECT_EQ(editor->metaTag(), "keywords");
    editor->RemoveMetaTag();
    EXPECT_EQ(editor->available().size(), count);
    ColumnInfoArray reread;
    ASSERT_TRUE(reread.load_from_ini("All Files", file));
    EXPECT_NE(reread.id_of_title("keywords"), 79) << "nothing leaves Reports.ini before OK";
    ASSERT_TRUE(editor->Ok());
    ASSERT_TRUE(reread.load_from_ini("All Files", file));
    EXPECT_EQ(reread.id_of_title("keywords"), 79);
    EXPECT_EQ(reread.count(), columns.count());
}

TEST_F(ReportEditor, AllFortyMetaTagFieldsInUseAddNothingAndSayNothing)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(columns.add_custom_column(ColumnInfo("tag" + std::to_string(i), false, 79, false, false, 0, -1)), 79);
    auto editor = Open(ReportEditorMode::Edit, 3);
    const auto count = editor->available().size();
    editor->SetMetaTag("another");
    editor->AddMetaTag();
    EXPECT_EQ(editor->available().size(), count);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ReportEditor, OkCreatesUpdatesAndRenamesCustomReports)
{
    // New with a name: a definition with the first free id, which becomes the report type.
    auto editor = Open(ReportEditorMode::New, 3);
    editor->SetName("Weekly");
    editor->SetDescription("pages to check");
    editor->ChangeBaseReport(23);  // Pages with Broken Links
    ASSERT_TRUE(editor->Ok());
    EXPECT_EQ(reportType, 46);
    ASSERT_EQ(customs.size(), 1u);
    EXPECT_EQ(customs.at(0).baseReport, 24);
    EXPECT_EQ(customs.at(0).description, "pages to check");
    EXPECT_EQ(SelectedIds(columns), (Ids{0, 24, 25}));

    // New with that name again updates it.
    editor = Open(ReportEditorMode::New, 3);
    editor->SetName("Weekly");
    editor->SetDescription("changed");
    editor->ChangeBaseReport(29);
    ASSERT_TRUE(editor->Ok());
    EXPECT_EQ(reportType, 46);
    EXPECT_EQ(customs.size(), 1u);
    EXPECT_EQ(customs.at(0).baseReport, 30);

    // New without a name: the report type becomes the chosen base report.
    editor = Open(ReportEditorMode::New, 5);
    editor->ChangeBaseReport(31);
    ASSERT_TRUE(editor->Ok());
    EXPECT_EQ(reportType, 32);
    EXPECT_EQ(customs.size(), 1u);

    // Editing a custom report: its definition is shown and a new name renames it.
    editor = Open(ReportEditorMode::Edit, 46);
    EXPECT_EQ(editor->caption(), "Editing Weekly");
    EXPECT_EQ(editor->description(), "changed");
    EXPECT_EQ(editor->baseIndex(), 29);
    EXPECT_EQ(editor->initialFocus(), ReportEditorModel::InitialFocus::Description);
    editor->SetName("Monthly");
    ASSERT_TRUE(editor->Ok());
    EXPECT_EQ(reportType, 46);
    ASSERT_EQ(customs.size(), 1u);
    EXPECT_EQ(customs.at(0).name, "Monthly");

    // A rename onto another report's name, or a name the file cannot hold, keeps the dialog.
    customs.Append({"Other", "", 3, 47});
    editor = Open(ReportEditorMode::Edit, 46);
    editor->SetName("Other");
    EXPECT_FALSE(editor->Ok());
    editor->SetName("a~b");
    EXPECT_FALSE(editor->Ok());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, report_editor_text::kNameTaken);
    EXPECT_EQ(customs.at(0).name, "Monthly");
}

TEST_F(ReportEditor, TheFortyFirstCustomReportIsRefusedAndNothingChanges)
{
    for (int id = 46; id <= 85; ++id)
        customs.Append({"R" + std::to_string(id), "", 3, id});
    const Ids before = SelectedIds(columns);
    auto editor = Open(ReportEditorMode::New, 3);
    editor->SetName("One too many");
    editor->SetFocus(ReportEditorModel::Focus::Available);
    editor->SetAvailableSelection({0});
    editor->MoveChosenFields();
    EXPECT_FALSE(editor->Ok());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, report_editor_text::kNoFreeCustomId);
    EXPECT_EQ(customs.size(), 40u);
    EXPECT_EQ(SelectedIds(columns), before) << "the caller's table waits for a successful OK";
    EXPECT_EQ(reportType, 3);
}

TEST_F(ReportEditor, CancelLeavesTheCallersStateAsItWas)
{
    ColumnInfoArray stored = BuiltInFieldTable();
    reporter::SetDefaultColumns(stored, 5, true);
    ASSERT_TRUE(stored.save_to_ini("Image Files", file));
    customs.Append({"Weekly", "old", 24, 46});
    const Ids before = SelectedIds(columns);

    auto editor = Open(ReportEditorMode::Edit, 46);
    editor->SetDescription("new");
    editor->ChangeBaseReport(4);  // Image Files: its stored layout
    EXPECT_EQ(SelectedIds(editor->workingColumns()), (Ids{0, 1, 2, 7, 8, 20, 21}));
    editor->SetAvailableSelection({});
    editor->SetMetaTag("keywords");
    editor->AddMetaTag();
    editor->Cancel();
    EXPECT_EQ(reportType, 46);
    EXPECT_EQ(SelectedIds(columns), before);
    EXPECT_EQ(columns.id_of_title("keywords"), 79);
    EXPECT_EQ(customs.at(0).description, "old");
    EXPECT_EQ(customs.at(0).baseReport, 24);
}

TEST_F(ReportEditor, ResetDefaultsUsesACustomReportsBaseReport)
{
    customs.Append({"Moved", "", 28, 50});
    auto editor = Open(ReportEditorMode::Edit, 50);
    editor->SetFocus(ReportEditorModel::Focus::Available);
    editor->SetAvailableSelection({0, 1, 2});
    editor->MoveChosenFields();
    editor->ResetDefaults();
    EXPECT_EQ(SelectedIds(editor->workingColumns()), (Ids{0, 24, 25}));
    EXPECT_TRUE(editor->available().empty()) << "report 28 shows only its required columns";
}

}  // namespace
