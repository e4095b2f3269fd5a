// The HTML Reports dialog's logic without a window: its start values for HTTP and local
// sites, the checks at OK with their messages, Cancel, "Browse..." and "Customize Selected
// Reports" writing the edited layouts to Reports.ini.

#include "HtmlReportsDialogModel.h"
#include "HtmlReportsStrings.h"
#include "ReportCatalogue.h"
#include "Reporter.h"
#include "ReporterTestSupport.h"

#include "FolderBrowser.h"
#include "TestEnvironment.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Model = HtmlReportsDialogModel;
using Field = HtmlReportsDialogModel::Field;
namespace framework = platform::framework;

// Runs the dialog model over an options record and a column table that belong to the fixture.
// Every message box goes to a handler that records text and caption and replies with answer. A
// test builds a Model over these members, sets its public fields the way a user would fill in the
// controls, and then calls Ok, Cancel, Browse or CustomizeSelectedReports. The model changes
// options and columns in place, so the tests read the outcome from those members as well as from
// the model.
class HtmlReportsDialogLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures this, so it must not outlive the fixture; TearDown puts the
        // previous one back. It reads answer at the time of the call, so a test can change the
        // reply after SetUp.
        previous = framework::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned) {
            boxes.push_back(text);
            captions.push_back(caption);
            return answer;
        });
        // Stored without a trailing separator. Ok adds one when it succeeds, so a record that
        // still has this exact text was not written.
        options.reportFolder = (environment.root() / "reports").string();
        options.problemsPerPage = 25;
        columns.assign(reportertest::BuiltInFieldTable());
        reporter::SetDefaultColumns(columns, 3, true);
    }
    void TearDown() override { framework::SetMessageBoxHandler(previous); }

    testsupport::IsolatedEnvironment environment;
    framework::MessageBoxHandler previous;
    std::vector<std::string> boxes;
    std::vector<std::string> captions;
    // Yes by default, so the question whether to create a missing folder is accepted unless a test
    // sets IDNO.
    int answer = framework::IDYES;
    HTMLReportOptions options;
    ColumnInfoArray columns;
};

TEST_F(HtmlReportsDialogLogic, StartValuesAndTheSiteKindsDisabledReport)
{
    // Both site-dependent reports are on in the record, so an unticked box below can come from the
    // site kind and not from the stored option.
    options.orphanFiles = 1;
    options.permanentlyMovedPages = 1;
    options.failedVettics = 0;
    const HTMLReportOptions before = options;
    {
        // The second argument is true for an HTTP site. Orphans is then unticked and disabled
        // although orphanFiles is 1. The block ends this model without Ok, so the closing checks
        // also cover its destruction.
        Model http(options, true, columns);
        EXPECT_EQ(http.folder, options.reportFolder);
        EXPECT_EQ(http.problemsPerPage, "25");
        EXPECT_FALSE(http.checked[Model::FailedVettics]);
        EXPECT_TRUE(http.checked[Model::MovedPages] && http.enabled[Model::MovedPages]);
        EXPECT_FALSE(http.checked[Model::Orphans] || http.enabled[Model::Orphans]);
    }
    Model local(options, false, columns);
    // For a local site the pair is reversed: orphans can be chosen, moved pages cannot.
    EXPECT_TRUE(local.checked[Model::Orphans] && local.enabled[Model::Orphans]);
    EXPECT_FALSE(local.checked[Model::MovedPages] || local.enabled[Model::MovedPages]);
    // Nothing reaches the record before OK.
    EXPECT_EQ(options.orphanFiles, before.orphanFiles);
    EXPECT_EQ(options.permanentlyMovedPages, before.permanentlyMovedPages);
}

TEST_F(HtmlReportsDialogLogic, OkCopiesTheTidiedValuesAndCreatesTheFolder)
{
    Model model(options, true, columns);
    const fs::path folder = environment.root() / "out" / "site reports";
    // The blanks and the tab at the ends must go, while the space inside "site reports" must
    // survive.
    model.folder = "  " + folder.string() + "\t";
    model.checked[Model::BrokenLinks] = false;
    model.checked[Model::SlowPages] = true;
    model.problemsPerPage = "9999";
    ASSERT_EQ(model.Ok(), Field::None);
    // Ok writes the tidied path with its separator to the record and also back to the model, so
    // the two agree afterwards.
    EXPECT_EQ(options.reportFolder, folder.string() + "/");
    EXPECT_EQ(model.folder, options.reportFolder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(options.brokenLinks, 0);
    EXPECT_EQ(options.slowPages, 1);
    EXPECT_EQ(options.orphanFiles, 0);  // the HTTP site's disabled box
    EXPECT_EQ(options.problemsPerPage, 9999);
    ASSERT_EQ(boxes.size(), 1u);  // the question whether to create the folder
}

TEST_F(HtmlReportsDialogLogic, TidyFolderKeepsTheSeparatorKind)
{
    // The added separator follows the kind already in the path, and a path with both kinds gets a
    // backslash. A name with no separator, such as "reports", gets none, and pure blanks become an
    // empty string.
    const struct {
        const char* typed;
        const char* tidy;
    } cases[] = {
        {" /srv/reports ", "/srv/reports/"},
        {"/srv/reports/", "/srv/reports/"},
        {"C:\\reports\\site", "C:\\reports\\site\\"},
        {"/srv\\mixed", "/srv\\mixed\\"},
        {"reports", "reports"},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Model::TidyFolder(c.typed), c.tidy) << c.typed;
}

TEST_F(HtmlReportsDialogLogic, RefusalsNameTheFieldAndLeaveTheRecord)
{
    // A regular file used as a parent: "a file/sub" cannot become a directory, so creating it
    // fails even when the user says yes.
    const fs::path file = environment.root() / "a file";
    testsupport::writeFile(file, "x");
    // The first two rows give an absolute folder, so the page count is what gets refused.
    // "C:\reports" counts as an invalid path here, just like the relative "reports/site".
    const struct {
        std::string folder;
        std::string problems;
        int answer;
        Field focus;
        std::string message;  // the last box shown, "" for any
    } cases[] = {
        {"/srv/reports", "0", framework::IDYES, Field::ProblemsPerPage, HtmlReportsText(IDS_HTML_PROBLEMS_PER_PAGE)},
        {"/srv/reports", "", framework::IDYES, Field::ProblemsPerPage, HtmlReportsText(IDS_HTML_PROBLEMS_PER_PAGE)},
        {"", "10", framework::IDYES, Field::Folder, HtmlReportsText(IDS_HTML_NO_FOLDER)},
        {"reports/site", "10", framework::IDYES, Field::Folder, HtmlReportsText(IDS_HTML_INVALID_PATH)},
        {"C:\\reports", "10", framework::IDYES, Field::Folder, HtmlReportsText(IDS_HTML_INVALID_PATH)},
        // The user declines to create the folder: only the question was shown.
        {(environment.root() / "declined").string(), "10", framework::IDNO, Field::Folder, ""},
        // A file stands where the folder goes.
        {(file / "sub").string(), "10", framework::IDYES, Field::Folder, ""},
    };
    for (const auto& c : cases) {
        boxes.clear();
        answer = c.answer;
        // Each case works on its own copy, so a record written by mistake in one case cannot
        // affect the next.
        HTMLReportOptions record = options;
        Model model(record, false, columns);
        model.folder = c.folder;
        model.problemsPerPage = c.problems;
        // An edit that would show in the record if Ok copied anything before all its checks had
        // passed; brokenLinks has to stay 1.
        model.checked[Model::BrokenLinks] = false;
        EXPECT_EQ(model.Ok(), c.focus) << c.folder << " " << c.problems;
        EXPECT_EQ(record.brokenLinks, 1) << c.folder;
        EXPECT_EQ(record.reportFolder, options.reportFolder);
        ASSERT_FALSE(boxes.empty()) << c.folder;
        if (!c.message.empty()) {
            EXPECT_EQ(boxes.back(), c.message);
            EXPECT_EQ(captions.back(), "HTML Reports");
        }
    }
    // The question comes before the folder is made, so declining leaves nothing on disk.
    EXPECT_FALSE(fs::exists(environment.root() / "declined"));
}

TEST_F(HtmlReportsDialogLogic, AFolderThatCannotBeCreatedIsRefused)
{
    // No one, not even root, makes folders in /proc.
    Model model(options, false, columns);
    model.folder = "/proc/varlo-no-such-folder/reports";
    EXPECT_EQ(model.Ok(), Field::Folder);
    ASSERT_EQ(boxes.size(), 2u);  // the question, then the failure
    EXPECT_EQ(boxes.back(), HtmlReportsText(IDS_HTML_CANNOT_CREATE_FOLDER));
    EXPECT_EQ(captions.back(), "HTML Reports");
    // Still the value from SetUp without a trailing slash: a failure while creating the folder
    // stops Ok before the record is touched.
    EXPECT_EQ(options.reportFolder, (environment.root() / "reports").string());
}

TEST_F(HtmlReportsDialogLogic, BrowseReplacesOnlyTheFolder)
{
    // The handler holds prompt and pick by reference, so clearing pick later turns the same
    // handler from a choice into a cancel.
    std::string prompt;
    std::string pick = "/srv/picked";
    const FolderBrowserHandler before = SetFolderBrowserHandler([&](const std::string& title, std::uintptr_t, std::string& chosen) {
        prompt = title;
        // This is written even on a cancel, when it is empty. The model must therefore go by the
        // return value and not take over chosen, or the second Browse would blank the folder.
        chosen = pick;
        return !pick.empty();
    });
    Model model(options, false, columns);
    model.problemsPerPage = "7";
    model.checked[Model::BrokenLinks] = false;
    EXPECT_TRUE(model.Browse());
    EXPECT_EQ(prompt, HtmlReportsText(IDS_HTML_BROWSE_PROMPT));
    EXPECT_EQ(model.folder, "/srv/picked");
    EXPECT_EQ(model.problemsPerPage, "7");
    EXPECT_FALSE(model.checked[Model::BrokenLinks]);
    pick.clear();
    EXPECT_FALSE(model.Browse());
    EXPECT_EQ(model.folder, "/srv/picked");
    // The handler refers to locals of this test, so it has to be replaced before they go out of
    // scope.
    SetFolderBrowserHandler(before);
}

TEST_F(HtmlReportsDialogLogic, CustomizeEditsTheTickedReportsInOrderAndWritesAtOk)
{
    const std::string ini = CReporter::GetIniFileName();
    // A stored layout for broken links: the editor starts from it.
    ColumnInfoArray stored = reportertest::BuiltInFieldTable();
    reporter::SetDefaultColumns(stored, 39, true);
    // A field the defaults leave available, selected in the stored layout.
    std::int32_t firstExtra = -1;
    // Looks through ids 0 to 38 and stops at the first field that is neither selected nor hidden.
    // If there is none, firstExtra stays -1 and the assertion below ends the test.
    for (std::int32_t id = 0; id <= 38 && firstExtra < 0; ++id)
        if (!stored.is_selected(id) && !stored.is_hidden(id))
            firstExtra = id;
    ASSERT_GE(firstExtra, 0);
    stored.set_selected(firstExtra, true);
    ASSERT_TRUE(stored.save_to_ini("HTML Broken links", ini));

    Model model(options, true, columns);
    // Clears the start values first, so the editor runs for exactly the three reports ticked next.
    for (bool& on : model.checked)
        on = false;
    model.checked[Model::BrokenLinks] = model.checked[Model::SlowPages] = model.checked[Model::FailedVettics] = true;
    std::vector<int> shown;
    // The callback plays the editor: true accepts the layout, false cancels it. The result counts
    // the accepted layouts, here 2 of 3.
    const int written = model.CustomizeSelectedReports([&](ColumnInfoArray& table, int type) {
        shown.push_back(type);
        if (type == 39) {
            EXPECT_TRUE(table.is_selected(firstExtra));
        }
        // Slow pages has no stored layout, so its table starts with the same number of columns as
        // the shared one. Unselecting the first position makes a change worth storing.
        if (type == 41) {
            EXPECT_EQ(table.count(), columns.count());
            table.set_selected_at(0, false);
        }
        return type != 42;  // the failed page rules' editor is cancelled
    });
    // The model visits type 42 before type 41, so the order is not that of the type numbers.
    EXPECT_EQ(shown, (std::vector<int>{39, 42, 41}));
    EXPECT_EQ(written, 2);
    ColumnInfoArray slow;
    ASSERT_TRUE(slow.load_from_ini("HTML Slow pages", ini));
    EXPECT_TRUE(slow.load_from_ini("HTML Broken links", ini));
    // Loading fails for a section that was never written. The two accepted layouts load although
    // Ok was not called, so they were stored when their editors closed.
    EXPECT_FALSE(slow.load_from_ini("HTML Failed Vettics", ini));
}

TEST_F(HtmlReportsDialogLogic, CancelPutsTheColumnTableBack)
{
    // The XML text serves as a snapshot of the whole table, so the comparison covers more than the
    // selection.
    std::string before;
    columns.write_xml(before);
    Model model(options, true, columns);
    for (bool& on : model.checked)
        on = false;
    model.checked[Model::SlowPages] = true;
    model.CustomizeSelectedReports([](ColumnInfoArray& table, int) {
        table.unselect_all();
        return true;
    });
    std::string during;
    columns.write_xml(during);
    // Guards the test itself: without a visible change here, the comparison after Cancel would
    // prove nothing.
    EXPECT_NE(during, before);
    model.Cancel();
    std::string after;
    columns.write_xml(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(options.problemsPerPage, 25);
}

}  // namespace
