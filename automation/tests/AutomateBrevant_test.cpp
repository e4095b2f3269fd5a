// The controller's operations against a stand-in desktop program (a shell script that
// records its arguments and the plan it was given, writes the map it was asked for and ends
// as told), with the editor, dialog and comparison as plain functions: exit codes, the
// desktop's command lines, the private working files and what is traced.

#include "AutomateBrevant.h"
#include "OpenSiteSettings.h"
#include "StartupParameters.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drives CAutomateBrevant through real child processes and checks what each operation returns,
// starts, writes and traces. The fixture puts a script beside its "behaviour" file; a test sets
// that file through setRun, calls an operation, and then reads the "argv" and "plan" files the
// script left in the same folder. Tests with an editor, dialog or comparison fill in those
// callbacks before they construct the controller and change later answers through captured local
// variables. An old "argv" looks just like a new one, so a test must remove it before it can tell
// whether a later call started the desktop. The closing tests use PrivateFolder and
// OpenSiteSettings without the fixture.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of the statement, so the text is complete before a later line starts the
// script that reads it.
void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Splits at line feeds. The final line feed adds no empty entry: "-nodialog\n-mrvcodes\n" gives
// two lines, which lets the tests compare the count with the number of arguments. Empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// How the stand-in desktop program ends one run.
struct StandInRun {
    // Becomes the script's own exit status, not the controller's result: a play-back turns 1 into
    // 0, 0 or 7 into -1, and 2 or 3 into -2.
    int exitCode = 0;
    bool killed = false;   // ends by SIGKILL instead
    // The script writes the map before it ends, so a run that fails or is killed still leaves a
    // new map unless this is false.
    bool writesMap = true;
};

class AutomateBrevantTest : public ::testing::Test {
protected:
    AutomateBrevantTest()
    {
        m_program = m_dir / "bin" / "varlo-desktop";
        // The arguments go to "argv.new" and are then renamed, so a test polling for "argv" never
        // reads half a list. The rename comes before the plan is copied and the map written: the
        // presence of "argv" shows that the run started, not that it finished. The plan's content
        // is copied because the controller's private file is gone once the operation returns.
        WriteText(m_program,
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  ". \"$here/behaviour\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$here/argv.new\"\n"
                  "mv \"$here/argv.new\" \"$here/argv\"\n"
                  "for a in \"$@\"; do case \"$a\" in\n"
                  "  -scan:*) cat \"${a#-scan:}\" > \"$here/plan\" ;;\n"
                  "  -savemap:*) [ \"$WRITE_MAP\" = 1 ] && printf 'map\\n' > \"${a#-savemap:}\" ;;\n"
                  "esac; done\n"
                  "[ \"$KILLED\" = 1 ] && kill -KILL $$\n"
                  "exit $EXIT\n");
        // The launcher starts the script as a program, so it needs the execute bit. The
        // "behaviour" file must also exist before the first run, because the script reads it on
        // each start.
        fs::permissions(m_program, fs::perms::owner_all);
        setRun({});

        m_services.desktopProgram = m_program;
        m_services.templateFolder = m_dir / "template";
        m_services.workingFolder = m_dir / "state" / "automation";
        // A plain pointer to a fixture member, which outlives the controllers the test bodies
        // create.
        m_services.launcher = &m_launcher;
        m_services.trace = [this](const std::string& line) { m_traces.push_back(line); };
    }

    // Replaces the whole file, so each field left out returns to its default. {3, false, true}
    // writes EXIT=3, KILLED=0 and WRITE_MAP=1. The script itself stays unchanged, and the new
    // values count from its next start.
    void setRun(const StandInRun& run)
    {
        WriteText(m_program.parent_path() / "behaviour",
                  "EXIT=" + std::to_string(run.exitCode) + "\nKILLED=" + (run.killed ? "1" : "0") +
                      "\nWRITE_MAP=" + (run.writesMap ? "1" : "0") + "\n");
    }

    // For operations that wait for the desktop. The file stays in place, so after a call that
    // started nothing this still gives the arguments of the run before.
    std::vector<std::string> desktopArguments() const { return Lines(ReadText(m_program.parent_path() / "argv")); }

    // The arguments of a run that was not waited for, once it has recorded them.
    std::vector<std::string> awaitDesktopArguments()
    {
        // Polls every 10 ms up to the limit. When no run records itself in time the file cannot be
        // read, the list is empty and the caller's comparison fails. Removing the file afterwards
        // makes the next wait depend on a new run, even when that run has the same arguments.
        fs::path argv = m_program.parent_path() / "argv";
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30 * testsupport::kPatienceFactor);
        while (!fs::exists(argv) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> arguments = desktopArguments();
        fs::remove(argv);
        return arguments;
    }
    // True for a run since "argv" was last removed, so it tells about one call only when the test
    // clears the file first.
    bool desktopRan() const { return fs::exists(m_program.parent_path() / "argv"); }
    std::string planGiven() const { return ReadText(m_program.parent_path() / "plan"); }

    // Files left in the private folder (the Compare report folder aside).
    std::vector<fs::path> leftInWorkingFolder() const
    {
        // A working folder that was never created counts as empty, so this check also holds for
        // operations that fail before they need the folder.
        std::vector<fs::path> left;
        if (fs::exists(m_services.workingFolder))
            for (const auto& entry : fs::directory_iterator(m_services.workingFolder))
                if (entry.path().filename() != "Compare")
                    left.push_back(entry.path());
        return left;
    }

    // Looks for the text anywhere in a line, among the traces of every controller the test has
    // used since m_traces was last cleared.
    bool traced(const std::string& text) const
    {
        for (const std::string& line : m_traces)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    testsupport::TempDir m_dir;
    fs::path m_program;
    ProcessDesktopLauncher m_launcher;
    CAutomationServices m_services;
    std::vector<std::string> m_traces;
};

// Exit code 1 is the pass and gives 0; 0 and 7 give -1. A run without a verdict gives -2. The
// signal case keeps exit code 1, so it would show as a pass if the controller looked at the code
// without noticing the signal.
TEST_F(AutomateBrevantTest, PlayBackVerdictFollowsTheDesktopRun)
{
    struct Case {
        const char* name;
        StandInRun run;
        bool desktopMissing;
        long expected;
    } cases[] = {
        {"scan passed", {1, false, true}, false, 0},
        {"problems found", {0, false, true}, false, -1},
        {"other code", {7, false, true}, false, -1},
        {"usage error", {2, false, true}, false, -2},
        {"failed run", {3, false, true}, false, -2},
        {"ended by a signal", {1, true, true}, false, -2},
        {"desktop missing", {1, false, true}, true, -2},
    };
    fs::path settings = m_dir / "plans" / "site.xml";
    WriteText(settings, "<ScanPlan>site</ScanPlan>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRun(c.run);
        // Without this the last case would find the "argv" of the case before it and report that
        // the missing desktop had run.
        fs::remove(m_program.parent_path() / "argv");
        // A copy for each case keeps the wrong program path out of the fixture's services.
        CAutomationServices services = m_services;
        if (c.desktopMissing)
            services.desktopProgram = m_dir / "nowhere" / "varlo-desktop";
        CAutomateBrevant controller(services);
        EXPECT_EQ(controller.AnalyzeSitePlayBack(settings.string(), (m_dir / "site.vts").string(), ""), c.expected);
        EXPECT_EQ(controller.WebPagePlayBack(settings.string(), (m_dir / "site.vts").string()), c.expected);
        EXPECT_TRUE(leftInWorkingFolder().empty()) << "a settings copy was left";
        EXPECT_EQ(fs::exists(settings), true);
        EXPECT_EQ(desktopRan(), !c.desktopMissing);
    }
}

TEST_F(AutomateBrevantTest, PlayBackGivesTheDesktopAPrivateCopyOrTheSplnFileItself)
{
    // A "." in a folder name must not decide where the copy goes, and a ".spln" left beside
    // the settings must not stop the run.
    fs::path settings = m_dir / "v1.2" / "checks" / "home";
    WriteText(settings, "<ScanPlan>home</ScanPlan>");
    WriteText(m_dir / "v1.2" / "checks" / "home.spln", "left from before");
    setRun({1, false, true});
    CAutomateBrevant controller(m_services);
    fs::path map = m_dir / "maps" / "home.vts";
    // The script writes the map by shell redirection, which does not create folders.
    fs::create_directories(map.parent_path());
    ASSERT_EQ(controller.AnalyzeSitePlayBack(settings.string(), map.string(), "defects.log"), 0);

    std::vector<std::string> argv = desktopArguments();
    // The "defects.log" argument is not passed on: the command line holds -nodialog, the plan, the
    // map and -mrvcodes.
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[0], "-nodialog");
    std::string plan = argv[1].substr(std::string("-scan:").size());
    EXPECT_EQ(fs::path(plan).parent_path(), m_services.workingFolder);
    EXPECT_EQ(fs::path(plan).extension(), ".spln");
    // rfind with position 0 tests for a prefix: the private name keeps the stem "home" and
    // continues after a dash.
    EXPECT_EQ(fs::path(plan).filename().string().rfind("home-", 0), 0u);
    EXPECT_EQ(argv[2], "-savemap:" + map.string());
    EXPECT_EQ(argv[3], "-mrvcodes");
    EXPECT_EQ(planGiven(), "<ScanPlan>home</ScanPlan>");
    // The copy is deleted when the run is over, while the "home.spln" beside the settings keeps
    // its text.
    EXPECT_FALSE(fs::exists(plan));
    EXPECT_EQ(ReadText(m_dir / "v1.2" / "checks" / "home.spln"), "left from before");
    struct stat info {};
    ASSERT_EQ(::stat(m_services.workingFolder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the working folder is open to
    // its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The extension counts in upper case too. A plan file goes to the desktop under its own path,
    // so the clean-up after the run must not delete it.
    fs::path spln = m_dir / "plans" / "Site.SPLN";
    WriteText(spln, "<ScanPlan>spln</ScanPlan>");
    ASSERT_EQ(controller.AnalyzeSitePlayBack(spln.string(), map.string(), ""), 0);
    EXPECT_EQ(desktopArguments()[1], "-scan:" + spln.string());
    EXPECT_TRUE(fs::exists(spln));
}

// An empty settings path, an empty map path and a settings file that does not exist each give -2
// before a process is started. No run comes earlier in this test, so the single desktopRan check
// at the end covers the three calls.
TEST_F(AutomateBrevantTest, PlayBackRefusesMissingArguments)
{
    CAutomateBrevant controller(m_services);
    fs::path settings = m_dir / "site.xml";
    WriteText(settings, "x");
    EXPECT_EQ(controller.AnalyzeSitePlayBack("", "map.vts", ""), -2);
    EXPECT_TRUE(traced("CAutomateBrevant::AnalyzeSitePlayBack() insuficient parameters exiting."));
    EXPECT_EQ(controller.AnalyzeSitePlayBack(settings.string(), "", ""), -2);
    EXPECT_EQ(controller.AnalyzeSitePlayBack((m_dir / "missing.xml").string(), "map.vts", ""), -2);
    EXPECT_FALSE(desktopRan());
}

TEST_F(AutomateBrevantTest, OpenOperationsStartTheDesktopWithoutWaiting)
{
    fs::path baseline = m_dir / "base.vts";
    fs::path result = m_dir / "result.vts";
    WriteText(baseline, "b");
    WriteText(result, "r");
    CAutomateBrevant controller(m_services);
    EXPECT_EQ(controller.AnalyzeSiteOpen(result.string()), 0);
    EXPECT_TRUE(traced("CAutomateBrevant::AnalyzeSiteOpen() Launching Brevant: " + m_program.string() +
                       " CommandLine: -nodialog -showproblems " + result.string()));
    // The operation returns while the script may still be starting, so the arguments have to be
    // awaited. The wait also removes them, which is why the equal list after WebPageOpen proves a
    // second run.
    EXPECT_EQ(awaitDesktopArguments(), (std::vector<std::string>{"-nodialog", "-showproblems", result.string()}));
    EXPECT_EQ(controller.WebPageOpen(result.string()), 0);
    EXPECT_EQ(awaitDesktopArguments(), (std::vector<std::string>{"-nodialog", "-showproblems", result.string()}));
    EXPECT_EQ(controller.CSOpen(baseline.string(), result.string()), 0);
    EXPECT_EQ(awaitDesktopArguments(),
              (std::vector<std::string>{"-baseline:" + baseline.string(), "-compare:" + result.string()}));
    // A map that does not exist gives -1, while a desktop program that cannot be found or started
    // gives -2.
    EXPECT_EQ(controller.CSOpen(baseline.string(), (m_dir / "none.vts").string()), -1);

    CAutomationServices missing = m_services;
    missing.desktopProgram.clear();
    CAutomateBrevant without(missing);
    EXPECT_EQ(without.AnalyzeSiteOpen(result.string()), -2);
    EXPECT_EQ(without.WebPageOpen(result.string()), -2);
    EXPECT_EQ(without.CSOpen(baseline.string(), result.string()), -2);
    EXPECT_TRUE(traced("CAutomateBrevant::GetPathToBrevantExe() brevant does not exist!"));

    // A desktop program that may not be run fails to start: -2 for the waited and the
    // unwaited runs alike.
    fs::permissions(m_program, fs::perms::owner_read | fs::perms::owner_write);
    fs::path settings = m_dir / "site.xml";
    WriteText(settings, "x");
    // With no execute bit set at all the start fails even for root, so the result does not depend
    // on the user who runs the tests.
    EXPECT_EQ(controller.AnalyzeSitePlayBack(settings.string(), result.string(), ""), -2);
    EXPECT_EQ(controller.AnalyzeSiteOpen(result.string()), -2);
    EXPECT_EQ(controller.CSOpen(baseline.string(), result.string()), -2);
    EXPECT_TRUE(leftInWorkingFolder().empty());
}

// Cancelling succeeds with 0 when the settings file exists, since there is still something to play
// back, and its bytes stay the same, line ends included. For a new path cancelling gives -1 and
// creates no file.
TEST_F(AutomateBrevantTest, RecordKeepsAnExistingFileWhenTheEditorIsCancelled)
{
    fs::path settings = m_dir / "plans" / "site.xml";
    WriteText(settings, "<old/>\r\n");
    EditedSettings answer{false, "<old/>"};
    std::string editorGot;
    int flagsGot = 0;
    // Captures by reference, so each later assignment to answer decides what the next call of the
    // editor gives back.
    m_services.editScanPlans = [&](int flags, const std::string& start) {
        flagsGot = flags;
        editorGot = start;
        return answer;
    };
    CAutomateBrevant controller(m_services);
    EXPECT_EQ(controller.AnalyzeSiteRecord(settings.string()), 0);
    EXPECT_EQ(flagsGot, 2);
    EXPECT_EQ(editorGot, "<old/>\r\n");
    EXPECT_EQ(ReadText(settings), "<old/>\r\n");
    EXPECT_EQ(controller.AnalyzeSiteRecord((m_dir / "plans" / "new.xml").string()), -1);
    EXPECT_FALSE(fs::exists(m_dir / "plans" / "new.xml"));

    answer = {true, "<new/>"};
    fs::path fresh = m_dir / "more" / "deep" / "new.xml";
    EXPECT_EQ(controller.AnalyzeSiteRecord(fresh.string()), 0);
    EXPECT_EQ(ReadText(fresh), "<new/>");
    EXPECT_TRUE(traced("CAutomateBrevant::AnalyzeSiteRecord() saving scan settings to " + fresh.string()));
    // Counts the entries of the new folder: the settings file alone, with no temporary file left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fresh.parent_path()), fs::directory_iterator()), 1);

    // Confirmed but empty settings are refused with -1, as is an empty path.
    answer = {true, ""};
    EXPECT_EQ(controller.AnalyzeSiteRecord(settings.string()), -1);
    EXPECT_EQ(controller.AnalyzeSiteRecord(""), -1);
    answer = {true, "<x/>"};
    // A plain file stands where the settings need a folder, so the folder cannot be created and
    // the operation answers -1.
    WriteText(m_dir / "file", "");
    EXPECT_EQ(controller.AnalyzeSiteRecord((m_dir / "file" / "under.xml").string()), -1);
}

TEST_F(AutomateBrevantTest, WebPageRecordStartsFromTheAddressSettings)
{
    // Empty text stands for an address that yields no settings; the controller then traces an
    // invalid URL and answers -1.
    m_services.siteSettingsFor = [](const std::string& url) {
        return url.rfind("http", 0) == 0 ? "<site>" + url + "</site>" : std::string();
    };
    EditedSettings answer{false, ""};
    int flagsGot = 0;
    m_services.editScanPlans = [&](int flags, const std::string&) {
        flagsGot = flags;
        return answer;
    };
    CAutomateBrevant controller(m_services);
    fs::path settings = m_dir / "page.xml";
    // Unlike AnalyzeSiteRecord with a new path, a cancelled editor here still gives 0: the
    // settings made from the address are saved.
    EXPECT_EQ(controller.WebPageRecord("http://a.test/", settings.string()), 0);
    // 0x42 is 0x40 combined with 2, the flag value that AnalyzeSiteRecord passes alone.
    EXPECT_EQ(flagsGot, 0x42);
    EXPECT_EQ(ReadText(settings), "<site>http://a.test/</site>");
    answer = {true, "<edited/>"};
    EXPECT_EQ(controller.WebPageRecord("http://a.test/", settings.string()), 0);
    EXPECT_EQ(ReadText(settings), "<edited/>");
    EXPECT_EQ(controller.WebPageRecord("no address", settings.string()), -1);
    EXPECT_TRUE(traced("CAutomateBrevant::LaunchOpenSiteDialog() - invalid URL!"));
    EXPECT_EQ(controller.WebPageRecord("", settings.string()), -1);
    EXPECT_EQ(controller.WebPageRecord("http://a.test/", ""), -1);
}

TEST_F(AutomateBrevantTest, CompareRecordRunsTheBaselineFromAPrivateFileAndTracesNoSettings)
{
    ComparedSitesChoice choice{true, "<base password=\"s3cret\"/>", "<cmp password=\"s3cret\"/>",
                               "http://base.test/", "http://cmp.test/"};
    int dialogs = 0;
    m_services.compareSitesDialog = [&] {
        ++dialogs;
        return choice;
    };
    CAutomateBrevant controller(m_services);
    fs::path baselineMap = m_dir / "maps" / "base.vts";
    fs::create_directories(baselineMap.parent_path());
    fs::path comparison = m_dir / "plans" / "cmp.xml";

    // Both paths are checked before the dialog opens, which the dialog count of 0 confirms.
    EXPECT_EQ(controller.CSRecord("", comparison.string()), -2);
    EXPECT_EQ(controller.CSRecord(baselineMap.string(), ""), -2);
    EXPECT_EQ(dialogs, 0);

    // The default run exits with 0, which is a success here although a play-back would answer -1
    // to it. The command line below has no -mrvcodes.
    ASSERT_EQ(controller.CSRecord(baselineMap.string(), comparison.string()), 0);
    EXPECT_EQ(ReadText(comparison), "<cmp password=\"s3cret\"/>");
    std::vector<std::string> argv = desktopArguments();
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "-nodialog");
    // 6 is the length of "-scan:"; what follows is the path of the plan.
    EXPECT_EQ(fs::path(argv[1].substr(6)).parent_path(), m_services.workingFolder);
    EXPECT_EQ(argv[2], "-savemap:" + baselineMap.string());
    EXPECT_EQ(planGiven(), "<base password=\"s3cret\"/>");
    EXPECT_TRUE(leftInWorkingFolder().empty()) << "the baseline settings were left";
    EXPECT_TRUE(traced("CAutomateBrevant::CSRecord() Baseline: http://base.test/ Comparison: http://cmp.test/"));
    // Both settings texts carry a password, and no trace line may hold it. The addresses may be
    // traced.
    for (const std::string& line : m_traces)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    // A baseline run that fails or writes no map is no success.
    setRun({3, false, true});
    EXPECT_EQ(controller.CSRecord(baselineMap.string(), comparison.string()), -2);
    setRun({0, false, false});
    // The earlier runs left a map behind. Moving its time back an hour separates it clearly from
    // anything written now, so exit code 0 without a new map gives -1.
    fs::last_write_time(baselineMap, fs::last_write_time(baselineMap) - std::chrono::hours(1));
    EXPECT_EQ(controller.CSRecord(baselineMap.string(), comparison.string()), -1);
    EXPECT_TRUE(leftInWorkingFolder().empty());

    // Cancel does nothing.
    fs::remove(comparison);
    choice.confirmed = false;
    EXPECT_EQ(controller.CSRecord(baselineMap.string(), comparison.string()), -1);
    EXPECT_FALSE(fs::exists(comparison));
    // Confirmed, but with no baseline settings: the answer is -1 and the comparison settings are
    // not saved either.
    choice = {true, "", "<cmp/>", "", "http://cmp.test/"};
    EXPECT_EQ(controller.CSRecord(baselineMap.string(), comparison.string()), -1);
    EXPECT_FALSE(fs::exists(comparison));
}

TEST_F(AutomateBrevantTest, ComparePlayBackComparesOnlyAMapWrittenByThisRun)
{
    std::vector<SiteComparisonRequest> requests;
    // The comparison's answer: 0 for no differences, -1 for differences, and no value when nothing
    // could be compared, which the controller turns into -2.
    std::optional<int> comparison = 0;
    m_services.compareSites = [&](const SiteComparisonRequest& request) {
        requests.push_back(request);
        return comparison;
    };
    CAutomateBrevant controller(m_services);
    fs::path baseline = m_dir / "maps" / "base.vts";
    fs::path result = m_dir / "maps" / "result.vts";
    fs::path settings = m_dir / "plans" / "cmp.xml";
    WriteText(baseline, "b");
    WriteText(settings, "<cmp/>");
    WriteText(result, "stale");

    // In the last three cases the old result map still exists but the run has not written it. The
    // comparison would answer 0, so the expected -2 and the empty request list show that it was
    // not called.
    struct Case {
        const char* name;
        StandInRun run;
        std::optional<int> comparison;
        long expected;
        bool compared;
    } cases[] = {
        {"no differences", {0, false, true}, 0, 0, true},
        {"differences", {0, false, true}, -1, -1, true},
        {"no engine or map not loaded", {0, false, true}, std::nullopt, -2, true},
        {"failed run leaves the old map", {3, false, false}, 0, -2, false},
        {"run wrote no map", {0, false, false}, 0, -2, false},
        {"ended by a signal", {0, true, false}, 0, -2, false},
    };
    fs::path report = m_dir / "reports" / "out" / "index.html";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRun(c.run);
        comparison = c.comparison;
        requests.clear();
        // The map of an earlier run is older than the clock's tick.
        fs::last_write_time(result, fs::last_write_time(result) - std::chrono::hours(1));
        EXPECT_EQ(controller.CSPlayBack(baseline.string(), settings.string(), result.string(), report.string()),
                  c.expected);
        // Stops the test on a wrong count, since the checks below read requests[0].
        ASSERT_EQ(requests.size(), c.compared ? 1u : 0u);
        if (c.compared) {
            EXPECT_EQ(requests[0].baselineMap, baseline);
            EXPECT_EQ(requests[0].resultMap, result);
            EXPECT_EQ(requests[0].reportFile, report);
            EXPECT_EQ(requests[0].outputFolder, report.parent_path());
            EXPECT_EQ(requests[0].templateFolder, m_services.templateFolder);
        }
        EXPECT_TRUE(leftInWorkingFolder().empty());
    }

    // Without a report path the reports go to the private Compare folder.
    setRun({0, false, true});
    comparison = 0;
    requests.clear();
    EXPECT_EQ(controller.CSPlayBack(baseline.string(), settings.string(), result.string(), ""), 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].outputFolder, m_services.workingFolder / "Compare");
    EXPECT_EQ(requests[0].reportFile, m_services.workingFolder / "Compare" / "index.html");
    struct stat info {};
    ASSERT_EQ(::stat(requests[0].outputFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Settings that do not exist give -2, and so does a desktop program that does not exist.
    EXPECT_EQ(controller.CSPlayBack(baseline.string(), (m_dir / "none.xml").string(), result.string(), ""), -2);
    CAutomationServices missing = m_services;
    missing.desktopProgram = m_dir / "none";
    EXPECT_EQ(CAutomateBrevant(missing).CSPlayBack(baseline.string(), settings.string(), result.string(), ""), -2);
}

TEST(PrivateFolderTest, RefusesAFolderThatIsNotPrivate)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    // An existing folder with mode 0777 is accepted but tightened to 0700 by the constructor.
    PrivateFolder tightened(dir / "open");
    EXPECT_EQ(fs::status(dir / "open").permissions() & fs::perms::all, fs::perms::owner_all);
    fs::create_directory(dir / "real");
    // The link is refused although it leads to an ordinary folder.
    fs::create_directory_symlink(dir / "real", dir / "link");
    EXPECT_THROW(PrivateFolder(dir / "link"), std::runtime_error);

    PrivateFolder folder(dir / "private");
    // The same stem and extension are used twice: the second file gets another name and does not
    // replace the first. Each is readable and writable by its owner only.
    fs::path first = folder.writeUniqueFile("plan", ".spln", "a");
    fs::path second = folder.writeUniqueFile("plan", ".spln", "b");
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

namespace {

// Without a display the record operations show nothing and record nothing: -1 at once, an
// existing settings file left as it was, and the reason names the missing display.
TEST_F(AutomateBrevantTest, RecordWithoutADialogRecordsNothing)
{
    fs::path settings = m_dir / "plans" / "site.xml";
    WriteText(settings, "<old/>");
    fs::path baselineMap = m_dir / "maps" / "base.vts";
    // WebPageRecord must get settings for its address first; otherwise it would stop at the
    // invalid URL and never reach the dialog.
    m_services.siteSettingsFor = [](const std::string& url) { return "<site>" + url + "</site>"; };
    struct Case {
        const char* name;
        std::function<long(CAutomateBrevant&)> call;
        const char* failure;
    } cases[] = {
        {"analyze", [&](CAutomateBrevant& c) { return c.AnalyzeSiteRecord(settings.string()); },
         "AnalyzeSiteRecord: the dialog cannot be shown without a display"},
        {"compare", [&](CAutomateBrevant& c) { return c.CSRecord(baselineMap.string(), settings.string()); },
         "CSRecord: the dialog cannot be shown without a display"},
        {"web page", [&](CAutomateBrevant& c) { return c.WebPageRecord("http://a.test/", settings.string()); },
         "WebPageRecord: the dialog cannot be shown without a display"},
    };
    // Covers two ways of having no dialog: a service that reports it was not shown, and no service
    // set at all. Both must give the same result and the same reason.
    for (const bool withServices : {true, false}) {
        CAutomationServices services = m_services;
        if (withServices) {
            services.editScanPlans = [](int, const std::string&) { return EditedSettings{false, "<x/>", false}; };
            services.compareSitesDialog = [] {
                // The choice is marked as confirmed and has settings on both sides, so the -1 can
                // only come from the dialog not being shown.
                ComparedSitesChoice none{true, "<b/>", "<c/>", "", ""};
                none.shown = false;
                return none;
            };
        }
        CAutomateBrevant controller(services);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withServices ? " (not shown)" : " (no service)"));
            m_traces.clear();
            EXPECT_EQ(c.call(controller), -1);
            // Only the start of the reason is fixed; more text may follow it.
            EXPECT_EQ(controller.LastFailure().rfind(c.failure, 0), 0u) << controller.LastFailure();
            EXPECT_EQ(ReadText(settings), "<old/>");
            EXPECT_FALSE(fs::exists(m_dir / "bin" / "argv")) << "the desktop was started";
        }
    }
}

}  // namespace

namespace {

// Web addresses give home page type 1 and a file address gives 2. The scheme is recognised in
// upper case as well, and the address is kept as it was written. Text that is no address gives
// empty settings, so that case must skip the parsing below.
TEST(OpenSiteSettingsTest, StartsFromTheAddressTwoLevelsDeep)
{
    struct Case {
        const char* url;
        int homePageType;  // 0: no settings
    } cases[] = {
        {"http://a.test/page.html", 1},
        {"HTTPS://a.test/", 1},
        {"file:///srv/site/index.html", 2},
        {"no address", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string text = OpenSiteSettings(c.url);
        if (c.homePageType == 0) {
            EXPECT_EQ(text, "");
            continue;
        }
        TStartupParameters parameters;
        ASSERT_TRUE(parameters.ParseXml(text)) << text;
        EXPECT_EQ(parameters.start_URI, c.url);
        EXPECT_EQ(parameters.level_limit, 2);
        EXPECT_EQ(parameters.home_page_type, c.homePageType);
    }
}

}  // namespace
