// The document's further commands without a window: the text the scan-parameter editor
// gets and what the document takes from its answer (the defaults it writes among it), and
// the defect-entry tool found in the machine's settings store and started with its four
// arguments, whatever the pages' addresses hold.

#include "PreferenceValues.h"
#include "ScanUi.h"

#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using doctest::ScanUi;
using platform::registry::Key;
using platform::registry::Root;

// The defect tool's program path is stored under this key as the value "Defect Entry Exe". The
// tests use the same constant to write that value and to check that a mere lookup leaves the key
// absent.
constexpr const char* kDefectToolKey = "SOFTWARE\\Morvane Software\\Morvane Test\\8";

// Members are constructed in declaration order, so the environment must stay first: the template
// folder is built from it, and it is destroyed last. Each test makes its own document in its body,
// after the settings that document has to find.
class DocumentCommands : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    doctest::TestTemplateFolder templates {environment};
    ScanUi ui;
};

TEST_F(DocumentCommands, TheEditorGetsTheDocumentsSettingsAndItsAnswerBecomesTheDocuments)
{
    // Stored as 0 so that the editor text has a known value and the 1 in the later answer shows as
    // a change.
    ProfileSection::ForWriting("Scan Parameters Dialog Options").WriteInt("Show at startup", 0);
    CTSLDoc doc(ui);
    doc.GetScanParameters().start_URI = "http://127.0.0.1:8080/start.html";
    // The actions are bits: 1 stands for the report and 2 for saving the map. The 2 here gives
    // do_report 0 and do_save_map 1 in the text; the answer below turns both round and is read
    // back as 1.
    doc.SetPostScanActions(2);
    doc.SetReportPathAndName("/srv/out/report.html");
    doc.SetSiteMapPath("/srv/maps/site.vts");
    const std::string text = doc.EditorText();
    // The settings in their order, then the parameters, under SPLN.
    const char* const order[] = {"<scan_parameters_dialog>", "<show_at_startup>0</show_at_startup>", "<SPLN>",
                                 "<do_report>0</do_report>", "<report_name>/srv/out/report.html</report_name>",
                                 "<do_save_map>1</do_save_map>", "<site_map>/srv/maps/site.vts</site_map>",
                                 "<startup_parameters>", "<start_URI>http://127.0.0.1:8080/start.html</start_URI>"};
    // Each search starts where the previous part was found, so a part that is present but out of
    // order fails just like a missing one.
    std::size_t at = 0;
    for (const char* part : order) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " in " << text;
        at = found;
    }
    EXPECT_EQ(text.find("<?xml"), std::string::npos);

    // The editor's answer: the start box, the actions, the map and the parameters; with
    // "set as default" the same plan becomes the user's defaults.
    const std::string answer =
        "<scan_parameters_dialog><show_at_startup>1</show_at_startup><set_as_default>1</set_as_default><SPLN>"
        "<do_report>1</do_report><report_name>r.html</report_name><do_save_map>0</do_save_map>"
        "<site_map>/srv/maps/other.vts</site_map><startup_parameters><start_URI>http://127.0.0.1:9090/</start_URI>"
        "</startup_parameters></SPLN></scan_parameters_dialog>";
    // Checked before the answer is taken: until the user has defaults, the path is that of the
    // template folder's file. After "set as default" the same call must give the user's own file.
    EXPECT_EQ(doc.DefaultsFilePath(), (environment.root() / "template" / "defaults.spln").string());
    ASSERT_TRUE(doc.TakeEditorText(answer));
    // The fallback of -1 sets a missing entry apart from a stored 0 or 1.
    EXPECT_EQ(ProfileSection::ForReading("Scan Parameters Dialog Options").GetInt("Show at startup", -1), 1);
    EXPECT_EQ(doc.GetPostScanActions(), 1);
    EXPECT_EQ(doc.GetSiteMapPath(), "/srv/maps/other.vts");
    EXPECT_EQ(doc.GetScanParameters().start_URI, "http://127.0.0.1:9090/");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ui.tabs.back(), kTabScanParameters);
    ASSERT_EQ(doc.DefaultsFilePath(), CTSLDoc::UserDefaultsFilePath());
    // The defaults are read back from disk into a fresh object, so the check does not rest on what
    // the document holds in memory.
    TStartupParameters defaults;
    ASSERT_TRUE(defaults.ReadFile(doc.DefaultsFilePath()));
    EXPECT_EQ(defaults.start_URI, "http://127.0.0.1:9090/");
    // The dump the Scan Parameters tab shows holds the new parameters too.
    EXPECT_NE(testsupport::readFile(doc.GetScanPlanDumpPath()).find("http://127.0.0.1:9090/"), std::string::npos);

    // An answer without parameters changes nothing.
    doc.SetModifiedFlag(false);
    // This text breaks off before its root element is closed; the next is well formed but empty.
    // Both must be refused. The modified flag was cleared just before, because the accepted answer
    // had set it.
    EXPECT_FALSE(doc.TakeEditorText("<scan_parameters_dialog><show_at_startup>0</show_at_startup>"));
    EXPECT_FALSE(doc.TakeEditorText("<scan_parameters_dialog/>"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetScanParameters().start_URI, "http://127.0.0.1:9090/");
}

// A stand-in defect tool that writes each argument it got, NUL-terminated, to the file
// "arguments" beside it (complete once it is there).
fs::path WriteStandInTool(const fs::path& folder)
{
    // The space in the file name is deliberate: the path has to be started as one piece, not split
    // into words.
    const fs::path tool = folder / "defect entry";
    // The shell's printf repeats its format for each argument, which puts a NUL after every one.
    // The output goes to a second name first and is then renamed within the folder, so a reader
    // that sees "arguments" never gets half of it.
    testsupport::writeFile(tool, "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s\\0' \"$@\" > \"$d/arguments.part\" && "
                                 "mv \"$d/arguments.part\" \"$d/arguments\"\n");
    ::chmod(tool.c_str(), 0755);
    return tool;
}

// Splits at NUL because the arguments themselves contain spaces and line breaks. Every argument
// must end in a NUL, as the tool writes them. For "/D", NUL, "/N", NUL the starts are 0 and 3, and
// the loop ends at 6, the size.
std::vector<std::string> ArgumentsOf(const fs::path& file)
{
    const std::string bytes = testsupport::readFile(file);
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\0', start);
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

TEST_F(DocumentCommands, WithoutTheToolsValueNothingIsFoundAndTheKeyIsNotMade)
{
    CTSLDoc doc(ui);
    EXPECT_TRUE(doc.GetDefectToolPath().empty());
    EXPECT_FALSE(doc.OnUpdateEnterDefects());
    std::unique_ptr<Key> key;
    // Opened for reading only after the document's lookups, so a key made by one of them would
    // show here.
    EXPECT_EQ(Key::open(Root::LocalMachine, kDefectToolKey, platform::registry::Access::Read, key),
              platform::registry::Status::NotFound);

    // A value that names no file finds nothing either.
    ASSERT_EQ(Key::create(Root::LocalMachine, kDefectToolKey, platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    ASSERT_EQ(key->writeString("Defect Entry Exe", (environment.root() / "none").string()),
              platform::registry::Status::Ok);
    // The document was made before the value existed, so the lookup is repeated by hand.
    EXPECT_FALSE(doc.FindDefectEntryTool());
    EXPECT_FALSE(doc.EnterDefects({"http://127.0.0.1/a", "http://127.0.0.1/b"}, 86));
    // The count covers the whole test: the lookups and the refused start together give one
    // message.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(DocumentCommands, DefectsOfSeveralPagesReachTheToolAsExactlyFourArguments)
{
    testsupport::TempDir bin;
    const fs::path tool = WriteStandInTool(bin.path());
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(Root::LocalMachine, kDefectToolKey, platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    // The value must be in place before the document is made, since this test reads the path
    // without calling FindDefectEntryTool.
    ASSERT_EQ(key->writeString("Defect Entry Exe", tool.string()), platform::registry::Status::Ok);
    CTSLDoc doc(ui);
    ASSERT_EQ(doc.GetDefectToolPath(), tool.string());

    // The addresses hold a space, quotes, text that looks like the /N option, and shell
    // substitutions. All of it must arrive as plain text.
    const std::vector<std::string> urls = {"http://127.0.0.1/a page.html", "http://127.0.0.1/\"quoted\" /N x.html",
                                           "http://127.0.0.1/$(touch pwned)`id`;x.html"};
    ASSERT_TRUE(doc.EnterDefects(urls, 86));
    const fs::path written = bin / "arguments";
    // The tool runs as a separate process, so its file is polled for. The deadline keeps the test
    // from hanging if the file never appears.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(written) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    std::string longText = "Defects found for:\r\n\r\n";
    for (const std::string& url : urls)
        longText += url + "\r\n";
    EXPECT_EQ(ArgumentsOf(written), (std::vector<std::string> {"/D", "Enter Defect Here", "/N", longText}));
    // Had a shell expanded the third address, touch would have left this file in its working
    // directory, so both likely folders are checked.
    EXPECT_FALSE(fs::exists(bin / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentCommands, OnlyProgramPathsInUseAreTestedAndTheyMustNameRunnablePrograms)
{
    testsupport::TempDir programs;
    const fs::path runnable = programs / "editor";
    const fs::path text = programs / "notes.txt";
    testsupport::writeFile(runnable, "#!/bin/sh\n");
    ::chmod(runnable.c_str(), 0755);
    testsupport::writeFile(text, "text");
    // Never created. It serves as the path that must be ignored while its default is chosen, and
    // as the fault when it is in use.
    const std::string missing = (programs / "missing").string();
    using P = ProgramPreferences;
    // Where several paths in use are bad, the first in the order HTML, image, mail is reported:
    // the fourth row has three missing programs and expects only the HTML editor. The folder row
    // matters because folders usually carry the execute bit, so testing that bit alone would
    // accept one.
    const struct {
        const char* name;
        bool defaultHtml;
        std::string html;
        bool defaultImage;
        std::string image;
        bool mailForms;
        std::string mail;
        P::Field fault;
        std::string message;
    } rows[] = {
        {"nothing chosen", true, missing, true, missing, true, missing, P::kNoField, ""},
        {"empty paths", false, "", false, "", false, "", P::kNoField, ""},
        {"runnable programs", false, runnable.string(), false, runnable.string(), false, runnable.string(),
         P::kNoField, ""},
        {"a missing HTML editor", false, missing, false, missing, false, missing, P::kHtmlEditor,
         "The HTML editor '" + missing + "' does not exist."},
        {"a text file as image editor", true, missing, false, text.string(), false, missing, P::kImageEditor,
         "The image editor '" + text.string() + "' is not a program that can be run."},
        {"a folder as mail program", true, "", true, "", false, programs.path().string(), P::kMailReader,
         "The e-mail program '" + programs.path().string() + "' is not a program that can be run."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        P values;
        values.useDefaultHtmlEditor = row.defaultHtml;
        values.htmlEditor = row.html;
        values.useDefaultImageEditor = row.defaultImage;
        values.imageEditor = row.image;
        values.useMapi = row.mailForms;
        values.mailReader = row.mail;
        // Starts empty for every row, so the rows without a fault also show that Check leaves no
        // text behind.
        std::string message;
        EXPECT_EQ(values.Check(message), row.fault);
        EXPECT_EQ(message, row.message);
    }
}

}  // namespace
