// The document's FTP work against a real FTP server (pyftpdlib) that serves the folder a
// loopback nginx serves: local copies of remote pages for editors, the source view's load and
// upload, the deployment of marked files of a local site, and what a user sees when the
// server fails part-way.

#include "ScanUi.h"

#include "FtpSourceEditor.h"
#include "FtpTransferRules.h"
#include "TSLDoc.h"
#include "Uri.h"

#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "ProfileSection.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kFtpUser = "webmaster";
constexpr const char* kFtpPassword = "s3cret-Pass";
const std::string kOddName = "it's a $(touch pwned) page.html";

std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileBytes(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The port as the frame would be, with the FTP dialogs answered from queues.
class FtpUi : public doctest::ScanUi {
public:
    bool RunFtpProblemDialog(const ftpdoc::FtpProblem& problem) override
    {
        problems.push_back(problem);
        const bool answer = problemAnswer;
        if (onProblem)
            onProblem(problem);
        return answer;
    }
    bool RunDeployDialog(CTSLDoc&, int count) override
    {
        deployCounts.push_back(count);
        return deployAnswer;
    }
    int CurrentGUIState() const override { return handler.GetGUIState(); }

    std::vector<ftpdoc::FtpProblem> problems;
    std::function<void(const ftpdoc::FtpProblem&)> onProblem;
    bool problemAnswer = false;
    std::vector<int> deployCounts;
    bool deployAnswer = true;
};

// The open-file port: the program chosen in the file dialog.
class OpenFileUi : public FtpUi {
public:
    bool AskProgramPath(std::string& program) override
    {
        program = chosenProgram;
        return !program.empty();
    }
    std::string chosenProgram;
};

class RecordingEditor : public IFtpSourceEditor {
public:
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void ShowRemotePage(const std::string& u, const std::string& t) override
    {
        url = u;
        text = t;
    }
    void FillFromDocument() override { ++normalFills; }
    std::vector<std::string> notices;
    std::string url, text;
    int normalFills = 0;
};

// A stand-in program that writes each of its arguments, NUL-terminated, into a file.
fs::path WriteRecorder(const fs::path& folder, const fs::path& record, const std::string& name = "recording-editor")
{
    fs::create_directories(folder);
    const fs::path program = folder / name;
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << record.string()
                           << ".part'\nmv '" << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

std::vector<std::string> WaitForArguments(const fs::path& record)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    std::vector<std::string> arguments;
    const std::string bytes = ReadFileBytes(record);
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(bytes.substr(start, end - start));
    return arguments;
}

class DocumentFtp : public doctest::DocumentOnPrivateBus<FtpUi> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    }

    // The FTP server's folder as nginx's site: a few pages, one in a folder, one with an odd
    // name; the document scans it over HTTP and has the FTP settings.
    void scanServedSite(std::size_t bytesPerSecond = 0)
    {
        ftp = std::make_unique<loopback::FtpPeer>(kFtpUser, kFtpPassword, bytesPerSecond);
        const fs::path root = ftp->root();
        WriteFileBytes(root / "index.html", "<html><body><a href=\"sub/page.html\">sub</a> <a href=\"" +
                                                std::string("it's%20a%20$(touch%20pwned)%20page.html") +
                                                "\">odd</a> <a href=\"gone.html\">gone</a> <a href=\"big.html\">big</a>"
                                                "</body></html>");
        WriteFileBytes(root / "sub" / "page.html", "<html><body>the sub page <a href=\"../index.html\">up</a></body></html>");
        WriteFileBytes(root / kOddName, "<html><body>odd</body></html>");
        WriteFileBytes(root / "gone.html", "<html><body>soon gone</body></html>");
        WriteFileBytes(root / "big.html", "<html><body>" + std::string(60'000, 'x') + "</body></html>");
        loopback::NginxPeer::Options options;
        options.root = root;
        nginx = std::make_unique<loopback::NginxPeer>(options);

        ASSERT_TRUE(doc.OnNewDocument()) << (ui.fatal.empty() ? "" : ui.fatal.front());
        TStartupParameters& params = doc.GetScanParameters();
        params.start_URI = nginx->url("/index.html");
        params.DeriveHomePageType();
        params.num_scanning_threads = 2;
        doc.OnScanStart();
        ASSERT_TRUE(ui.runUntil([&] { return doc.GetScanStatus() == CTSLDoc::kScanComplete && idle(); }));
        doc.GetURIs();
        params.ftp_server = "127.0.0.1:" + std::to_string(ftp->port());
        params.ftp_username = kFtpUser;
        params.ftp_password = kFtpPassword;
        params.ftp_strting_path = "/";
    }
    void select(const std::string& path) { doc.SetCurrentNode(*doc.MakeSiteUri(nginx->url(path))); }
    fs::path copies() const { return environment.root() / "data" / "varlo" / "FTP"; }

    std::unique_ptr<loopback::FtpPeer> ftp;
    std::unique_ptr<loopback::NginxPeer> nginx;
};

TEST_F(DocumentFtp, EditingARemotePageOpensAPrivateCopyWithExactArguments)
{
    scanServedSite();
    select("/sub/page.html");
    const std::string first = doc.GetCurrentSelectedFilePath();
    EXPECT_EQ(first, (copies() / "page.html").string());
    EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(ftp->root() / "sub" / "page.html"));
    struct stat info {};
    ASSERT_EQ(::stat(copies().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(doc.GetCurrentSelectedFilePath(), (copies() / "page0.html").string());

    // The configured editor gets the copy's path as one argument, nothing run by a shell.
    const fs::path record = environment.root() / "editor-arguments";
    {
        ProfileSection settings = ProfileSection::ForWriting("Settings");
        ASSERT_TRUE(settings.WriteInt("UseDefaultHtmlEditor", 0));
        ASSERT_TRUE(settings.WriteString("HtmlEditor", WriteRecorder(environment.root(), record).string()));
    }
    select("/it's%20a%20$(touch%20pwned)%20page.html");
    ASSERT_TRUE(doc.IsCurrentNodeText());
    // Run from the test's folder (where a shell would make "pwned"), and back after: the
    // folder goes with the test, and later tests' servers start in the current folder.
    const fs::path before = fs::current_path();
    fs::current_path(environment.root());
    doc.OnEditFile();
    fs::current_path(before);
    const std::vector<std::string> arguments = WaitForArguments(record);
    ASSERT_EQ(arguments.size(), 1u) << ::testing::PrintToString(arguments) << ::testing::PrintToString(ui.messages)
                                    << ui.problems.size() << ::testing::PrintToString(ui.questions) << ::testing::PrintToString(ui.fatal);
    EXPECT_EQ(fs::path(arguments[0]).parent_path(), copies());
    EXPECT_EQ(ReadFileBytes(arguments[0]), ReadFileBytes(ftp->root() / kOddName));
    EXPECT_FALSE(fs::exists(environment.root() / "pwned"));
    EXPECT_TRUE(ui.problems.empty());

    // A name that is no plain file name is refused before any transfer.
    select("/");
    EXPECT_EQ(doc.GetCurrentSelectedFilePath(), "");
    EXPECT_EQ(ui.messages.back(), ftpdoc::kNotAFileMessage);
}

TEST_F(DocumentFtp, AServerKilledMidTransferLeavesNoCopyAndShowsTheReadFailure)
{
    scanServedSite(4'000);
    select("/big.html");
    std::thread killer([&] {
        std::this_thread::sleep_for(1500ms);
        ftp->killNow();
    });
    const std::string path = doc.GetCurrentSelectedFilePath();
    killer.join();
    EXPECT_EQ(path, "");
    ASSERT_EQ(ui.problems.size(), 1u);
    EXPECT_TRUE(ui.problems[0].hasError);
    EXPECT_EQ(ui.problems[0].code, ftpdoc::kFtpReadFailure);
    EXPECT_EQ(ui.problems[0].detail, "big.html");
    EXPECT_FALSE(fs::exists(copies() / "big.html"));
    EXPECT_NE(ftpdoc::FtpProblemMessage(ui.problems[0]).find("could not read big.html"), std::string::npos);
}

TEST_F(DocumentFtp, TheSourceViewLoadsAndUploadsIntoThePagesOwnFolderOnly)
{
    scanServedSite();
    select("/sub/page.html");
    RecordingEditor editor;
    doc.LoadSourceViaFtp(editor);
    EXPECT_EQ(editor.notices, std::vector<std::string>{"Loading " + nginx->url("/sub/page.html") + " via FTP"});
    EXPECT_EQ(editor.url, nginx->url("/sub/page.html"));
    EXPECT_EQ(editor.text, ReadFileBytes(ftp->root() / "sub" / "page.html"));

    // The saved text goes to sub/ on the server, and nginx serves it.
    const fs::path saved = environment.root() / "page.html";
    WriteFileBytes(saved, "<html><body>edited in the source view</body></html>");
    ASSERT_TRUE(doc.UploadFileThroughFTP(saved.string())) << ::testing::PrintToString(ui.fatal);
    EXPECT_EQ(ReadFileBytes(ftp->root() / "sub" / "page.html"), ReadFileBytes(saved));
    EXPECT_EQ(ReadFileBytes(ftp->root() / "page.html"), "");
    httplib::Client client("127.0.0.1", nginx->port());
    const auto served = client.Get("/sub/page.html");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, ReadFileBytes(saved));

    // A file the server cannot write (a folder stands in its place) is a failure: the caller
    // keeps the editor modified.
    fs::remove(ftp->root() / "sub" / "page.html");
    fs::create_directory(ftp->root() / "sub" / "page.html");
    WriteFileBytes(saved, "<html><body>second edit</body></html>");
    EXPECT_FALSE(doc.UploadFileThroughFTP(saved.string()));
    ASSERT_FALSE(ui.fatal.empty());
    EXPECT_NE(ui.fatal.back().find("did not reach"), std::string::npos) << ui.fatal.back();

    // A page outside the start folder is refused: nothing lands in the root over index.html.
    const std::string index = ReadFileBytes(ftp->root() / "index.html");
    doc.GetScanParameters().start_URI = nginx->url("/sub/page.html");
    select("/index.html");
    const fs::path other = environment.root() / "index.html";
    WriteFileBytes(other, "must not land");
    EXPECT_FALSE(doc.UploadFileThroughFTP(other.string()));
    EXPECT_EQ(ReadFileBytes(ftp->root() / "index.html"), index);
    EXPECT_NE(ui.fatal.back().find("outside the start folder"), std::string::npos) << ui.fatal.back();
}

TEST_F(DocumentFtp, WithoutAServerNothingIsFetchedAndTheUserIsAsked)
{
    scanServedSite();
    doc.GetScanParameters().ftp_server.clear();
    select("/sub/page.html");
    ui.answer = false;
    EXPECT_EQ(doc.GetCurrentSelectedFilePath(), "");
    EXPECT_EQ(ui.questions.back(), ftpdoc::kNoServerQuestion);
    RecordingEditor editor;
    doc.LoadSourceViaFtp(editor);
    EXPECT_TRUE(editor.notices.empty());
    EXPECT_FALSE(doc.UploadFileThroughFTP((ftp->root() / "index.html").string()));
    EXPECT_TRUE(ui.problems.empty());
}

// A local copy of the fixture site scanned as a folder, deployed to an empty FTP server.
class DocumentDeploy : public doctest::DocumentOnPrivateBus<FtpUi> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
        site = environment.root() / "site";
        WriteFileBytes(site / "index.html", "<html><body><a href=\"about.html\">a</a> <a href=\"news/today.html\">n</a> "
                                            "<a href=\"contact.html\">c</a></body></html>");
        WriteFileBytes(site / "about.html", "<html><body>about</body></html>");
        WriteFileBytes(site / "contact.html", "<html><body>contact</body></html>");
        WriteFileBytes(site / "news" / "today.html", "<html><body>today</body></html>");
        doctest::ScanFolderIntoMap(site, environment.root() / "Site.vts");
        ASSERT_TRUE(doc.OnOpenDocument((environment.root() / "Site.vts").string()));
        ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
        TStartupParameters& params = doc.GetScanParameters();
        params.ftp_server = "127.0.0.1:" + std::to_string(ftp.port());
        params.ftp_username = kFtpUser;
        params.ftp_password = kFtpPassword;
        params.ftp_strting_path = "/www";
        fs::create_directories(ftp.root() / "www");
    }
    void markChanged()
    {
        for (const char* name : {"about.html", "contact.html", "news/today.html"}) {
            WriteFileBytes(site / name, "<html><body>changed " + std::string(name) + "</body></html>");
            doc.DeploymentMarks().insert("file://" + (site / name).string());
        }
    }

    loopback::FtpPeer ftp {kFtpUser, kFtpPassword};
    fs::path site;
};

TEST_F(DocumentDeploy, ChangedFilesReachTheServerByteForByteAndTheirMarksGo)
{
    EXPECT_EQ(doc.LocalSiteRoot(), site.string() + "/");
    EXPECT_FALSE(doc.OnUpdateDeploy());
    doc.OnDeploy();
    EXPECT_EQ(ui.messages.back(), ftpdoc::kNothingMarkedMessage);

    markChanged();
    ASSERT_TRUE(doc.OnUpdateDeploy());
    // Cancelling the dialog changes nothing.
    ui.deployAnswer = false;
    doc.OnDeploy();
    EXPECT_EQ(doc.DeploymentMarks().size(), 3u);
    EXPECT_FALSE(fs::exists(ftp.root() / "www" / "about.html"));

    ui.deployAnswer = true;
    doc.OnDeploy();
    EXPECT_EQ(ui.deployCounts, (std::vector<int>{3, 3}));
    EXPECT_TRUE(ui.problems.empty());
    for (const char* name : {"about.html", "contact.html", "news/today.html"})
        EXPECT_EQ(ReadFileBytes(ftp.root() / "www" / name), ReadFileBytes(site / name)) << name;
    EXPECT_FALSE(fs::exists(ftp.root() / "www" / "index.html"));
    EXPECT_TRUE(doc.DeploymentMarks().empty());
    EXPECT_FALSE(doc.OnUpdateDeploy());
    EXPECT_EQ(ui.messages.back(), ftpdoc::kDeployDoneMessage);
}

TEST_F(DocumentDeploy, AFileTheServerRefusesIsNamedStaysMarkedAloneAndGoesOnRetry)
{
    // The server cannot write contact.html: a folder stands in its place.
    fs::create_directories(ftp.root() / "www" / "contact.html");
    markChanged();
    // The user fixes the server while the problem dialog is up and answers OK.
    ui.problemAnswer = true;
    ui.onProblem = [&](const ftpdoc::FtpProblem& problem) {
        EXPECT_EQ(doc.DeploymentMarks(), std::set<std::string>{"file://" + (site / "contact.html").string()});
        EXPECT_EQ(problem.failedCount, 1);
        EXPECT_NE(problem.failedFiles.find("contact.html\r\n"), std::string::npos) << problem.failedFiles;
        EXPECT_FALSE(problem.generalFailure);
        EXPECT_NE(ftpdoc::FtpProblemMessage(problem).find("contact.html"), std::string::npos);
        fs::remove(ftp.root() / "www" / "contact.html");
        ui.problemAnswer = false;
    };
    doc.OnDeploy();
    EXPECT_EQ(ui.problems.size(), 1u);
    EXPECT_EQ(ui.deployCounts, (std::vector<int>{3, 1}));
    EXPECT_EQ(ReadFileBytes(ftp.root() / "www" / "contact.html"), ReadFileBytes(site / "contact.html"));
    EXPECT_TRUE(doc.DeploymentMarks().empty());

    // A server that is gone fails the whole call: every mark stays, the failure is general.
    markChanged();
    ftp.killNow();
    ui.onProblem = nullptr;
    ui.problemAnswer = false;
    doc.OnDeploy();
    ASSERT_EQ(ui.problems.size(), 2u);
    EXPECT_TRUE(ui.problems[1].generalFailure);
    EXPECT_EQ(ui.problems[1].failedCount, 3);
    EXPECT_EQ(doc.DeploymentMarks().size(), 3u);
}

// A marked page that is a symbolic link to a file outside the site is not sent: the outside
// file's bytes never reach the server, and the page is named as failed and stays marked.
TEST_F(DocumentDeploy, AFileLinkedFromOutsideTheSiteIsNotSent)
{
    WriteFileBytes(environment.root() / "secret.txt", "outside the site");
    markChanged();
    fs::remove(site / "contact.html");
    fs::create_symlink(environment.root() / "secret.txt", site / "contact.html");
    ui.problemAnswer = false;
    doc.OnDeploy();
    ASSERT_EQ(ui.problems.size(), 1u);
    EXPECT_NE(ui.problems[0].failedFiles.find("contact.html"), std::string::npos) << ui.problems[0].failedFiles;
    EXPECT_FALSE(fs::exists(ftp.root() / "www" / "contact.html"));
    EXPECT_EQ(ReadFileBytes(ftp.root() / "www" / "about.html"), ReadFileBytes(site / "about.html"));
    EXPECT_EQ(ReadFileBytes(environment.root() / "secret.txt"), "outside the site");
    EXPECT_EQ(doc.DeploymentMarks(), std::set<std::string>{"file://" + (site / "contact.html").string()});
}

// The open commands on a local site whose file names hold blanks, quotes and "$(...)", with
// stand-in programs: the desktop's text editor and word processor (GIO's defaults for their
// types), xdg-open on the PATH and a program chosen in the file dialog.
class DocumentOpenFile : public doctest::DocumentOnPrivateBus<OpenFileUi> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        site = environment.root() / "site";
        WriteFileBytes(site / "index.html", "<html><body><a href=\"" + std::string("it's%20a%20$(touch%20pwned).html") +
                                                "\">odd</a> <a href=\"run.cgi\">run</a> <a href=\"notes.odt\">odt</a>"
                                                "</body></html>");
        WriteFileBytes(site / "it's a $(touch pwned).html", "<html><body>odd</body></html>");
        WriteFileBytes(site / "run.cgi", "#!/bin/sh\ntouch '" + (environment.root() / "pwned").string() + "'\n");
        fs::permissions(site / "run.cgi", fs::perms::owner_all);
        WriteFileBytes(site / "notes.odt", "not really a document");
        doctest::ScanFolderIntoMap(site, environment.root() / "Site.vts");
        ASSERT_TRUE(doc.OnOpenDocument((environment.root() / "Site.vts").string()));
        ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));

        // The desktop's defaults for plain text and OpenDocument text are stand-ins.
        const fs::path bin = environment.root() / "bin";
        const fs::path applications = environment.root() / "data" / "applications";
        fs::create_directories(applications);
        for (const auto& [type, name] : {std::pair<std::string, std::string>{"text/plain", "text-editor"},
                                         {"application/vnd.oasis.opendocument.text", "word-processor"}}) {
            const fs::path program = WriteRecorder(bin, record(name), name);
            std::ofstream(applications / (name + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program.string()
                << " %f\nMimeType=" << type << ";\n";
        }
        fs::create_directories(environment.root() / "config");
        std::ofstream(environment.root() / "config" / "mimeapps.list")
            << "[Default Applications]\ntext/plain=text-editor.desktop\n"
               "application/vnd.oasis.opendocument.text=word-processor.desktop\n";
        WriteRecorder(bin, record("xdg-open"), "xdg-open");
        path.emplace("PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    }
    fs::path record(const std::string& program) const { return environment.root() / ("args-" + program); }
    void select(const std::string& name) { doc.SetCurrentNode(*doc.MakeSiteUri("file://" + (site / name).string())); }

    fs::path site;
    std::optional<testsupport::ScopedEnv> path;
};

TEST_F(DocumentOpenFile, EveryCommandHandsTheFileAsOneArgumentAndNeverRunsIt)
{
    const std::string odd = (site / "it's a $(touch pwned).html").string();
    select("it's%20a%20$(touch%20pwned).html");
    ASSERT_EQ(doc.GetCurrentSelectedFilePath(), odd);

    const struct {
        std::function<void()> command;
        std::string program;
    } cases[] = {
        {[&] { doc.OnOpenWithNotepad(); }, "text-editor"},
        {[&] { doc.OnOpenWithWordPad(); }, "word-processor"},
        // The default HTML editor is the desktop's opener.
        {[&] { doc.OnEditFile(); }, "xdg-open"},
        {[&] {
             ui.chosenProgram = WriteRecorder(environment.root() / "chosen", record("chosen"), "chosen").string();
             doc.OnOpenWith();
         },
         "chosen"},
    };
    for (const auto& c : cases) {
        c.command();
        EXPECT_EQ(WaitForArguments(record(c.program)), std::vector<std::string>{odd})
            << c.program << ::testing::PrintToString(ui.messages);
        fs::remove(record(c.program));
    }

    // An executable script of the site opens in the text editor; it never runs.
    select("run.cgi");
    EXPECT_TRUE(doc.ShellEditFile((site / "run.cgi").string()));
    EXPECT_EQ(WaitForArguments(record("text-editor")), std::vector<std::string>{(site / "run.cgi").string()});
    EXPECT_FALSE(fs::exists(environment.root() / "pwned"));
    EXPECT_FALSE(fs::exists(site / "pwned"));

    // A file gone from disk is named with the reason.
    fs::remove(site / "notes.odt");
    select("notes.odt");
    doc.OnOpenWithWordPad();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), "Failed to open " + (site / "notes.odt").string() + ":\nNo such file or directory");
}

TEST_F(DocumentOpenFile, AConfiguredEditorThatCannotStartIsNamedAndAMissingOneIsAskedFor)
{
    select("it's%20a%20$(touch%20pwned).html");
    {
        ProfileSection settings = ProfileSection::ForWriting("Settings");
        settings.WriteInt("UseDefaultHtmlEditor", 0);
        settings.WriteString("HtmlEditor", (environment.root() / "no-such-editor").string());
    }
    doc.OnEditFile();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), "VARLO Tessarine could not start " + (environment.root() / "no-such-editor").string() + ".");

    ProfileSection::ForWriting("Settings").WriteString("HtmlEditor", "");
    ui.answer = false;
    doc.OnEditFile();
    EXPECT_EQ(ui.questions.back(), "No HTML editor is set. Do you want to choose one in the Preferences now?");
}

}  // namespace
