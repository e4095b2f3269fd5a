// Comparison of two scans of a site served by nginx from a temporary folder that the test
// changes between the scans (pages added, removed, retitled, links broken and repaired):
// the comparison lists exactly those changes, its four reports hold them, open in headless
// Chromium without errors, and show hostile addresses only as text. Also: a site map of an
// older file version compared with a new one, and comparisons that cannot run.

#include "ProgramRun.h"
#include "ScanTestSupport.h"

#include "ComparisonInOut.h"
#include "Element.h"
#include "Filter.h"
#include "GraphNode.h"
#include "NginxPeer.h"
#include "ProfileSection.h"
#include "SiteComparison.h"
#include "SiteInfoFolders.h"
#include "SiteMapFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

using namespace scantest;
namespace fs = std::filesystem;

const char* const kGif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
const std::string kTemplates = VARLO_TEMPLATE_DIR;

std::string page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>\n" + body + "\n</body></html>\n";
}

// Site paths of a group of nodes, sorted.
std::vector<std::string> pathsOfNodes(const std::vector<CGraphNode*>& nodes, const std::string& base)
{
    std::vector<std::string> urls;
    for (CGraphNode* node : nodes) {
        std::string url;
        node->element.URL_of(url);
        urls.push_back(url);
    }
    return pathsOf(urls, base);
}

std::vector<std::string> pathsOfPairs(const std::vector<CSiteComparison::NodePair>& pairs, const std::string& base)
{
    std::vector<CGraphNode*> nodes;
    for (const auto& pair : pairs)
        nodes.push_back(pair.first);
    return pathsOfNodes(nodes, base);
}

// What headless Chromium made of a report: its exit, the page's DOM and what it logged.
struct BrowserView {
    bool ran = false;
    int exitCode = -1;
    std::string dom;
    std::string log;
};

std::string chromiumProgram()
{
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return name;
    }
    return {};
}

int runQuietly(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens file in headless Chromium twice: once for a screenshot, once for the DOM it built;
// the console is logged to stderr so that script errors and refused loads show.
BrowserView openInChromium(const fs::path& file, const fs::path& screenshot, const fs::path& work)
{
    BrowserView view;
    const std::string program = chromiumProgram();
    if (program.empty())
        return view;
    const std::string common = program + " --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars"
                                         " --enable-logging=stderr --v=0 --user-data-dir='" +
                               (work / "profile").string() + "' --window-size=1000,1400 ";
    const fs::path domFile = work / "dom.html";
    const fs::path logFile = work / "log.txt";
    const std::string url = "'file://" + file.string() + "'";
    view.exitCode = runQuietly("timeout 120 " + common + "--screenshot='" + screenshot.string() + "' " + url +
                               " >/dev/null 2>'" + logFile.string() + "'");
    view.log = fs::exists(logFile) ? testsupport::readFile(logFile) : "";
    const int domExit = runQuietly("timeout 120 " + common + "--dump-dom " + url + " >'" + domFile.string() + "' 2>>'" +
                                   logFile.string() + "'");
    view.dom = fs::exists(domFile) ? testsupport::readFile(domFile) : "";
    view.log = fs::exists(logFile) ? testsupport::readFile(logFile) : "";
    view.ran = view.exitCode == 0 && domExit == 0 && !view.dom.empty();
    return view;
}

// The text of a DOM: tags dropped, the few entities of the reports decoded.
std::string textOf(const std::string& dom)
{
    std::string text = std::regex_replace(dom, std::regex("<[^>]*>"), " ");
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>> {
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}}) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
            text.replace(at, entity.size(), character);
    }
    return text;
}

// Console lines of a page: Chromium logs them as "CONSOLE" entries; "Uncaught" marks a
// script error and "Not allowed"/"Refused" a blocked load.
std::vector<std::string> pageErrors(const std::string& log)
{
    std::vector<std::string> errors;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("CONSOLE") != std::string::npos || line.find("Uncaught") != std::string::npos ||
            line.find("Refused to") != std::string::npos || line.find("Not allowed to load") != std::string::npos)
            errors.push_back(line);
    }
    return errors;
}

class SiteComparisonTest : public ::testing::Test {
protected:
    SiteComparisonTest() : peer(options()) {}

    loopback::NginxPeer::Options options()
    {
        writeFirstSite();
        loopback::NginxPeer::Options result;
        result.root = site.path();
        return result;
    }

    // The site before: a home page linking every page, an image, one page (gone.html) that
    // is missing, a page that will go (drop.html) and one whose file will go while its link
    // stays (d.html).
    void writeFirstSite()
    {
        write("index.html", page("Home", "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <a href=\"c.html\">C</a>"
                                         " <a href=\"d.html\">D</a> <a href=\"drop.html\">Drop</a>"
                                         " <a href=\"gone.html\">Gone</a> <img src=\"logo.gif\">"));
        write("a.html", page("A", "<a href=\"index.html\">Home</a>"));
        write("b.html", page("B", "Bee."));
        write("c.html", page("C", "<a href=\"missing.html\">always missing</a>"));
        write("d.html", page("D", "Dee."));
        write("drop.html", page("Drop", "To be removed."));
        write("logo.gif", std::string(kGif, 43));
    }

    // The scripted changes: new.html added (with a link from the home page), drop.html and
    // its link removed, b.html retitled, d.html's file removed (its link now broken),
    // gone.html created (its link repaired).
    void changeSite()
    {
        write("index.html", page("Home", "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <a href=\"c.html\">C</a>"
                                         " <a href=\"d.html\">D</a> <a href=\"new.html\">New</a>"
                                         " <a href=\"gone.html\">Gone</a> <img src=\"logo.gif\">"));
        fs::remove(site.path() / "drop.html");
        write("b.html", page("B with a much longer title", "Bee."));
        fs::remove(site.path() / "d.html");
        write("gone.html", page("Gone", "Back again."));
        write("new.html", page("New", "<a href=\"index.html\">Home</a>"));
    }

    // Writes a file of the site with a modification time later than any before, so that the
    // server's one-second dates tell the change.
    void write(const std::string& name, const std::string& content)
    {
        const fs::path file = site.path() / name;
        testsupport::writeFile(file, content);
        m_clock += std::chrono::seconds(10);
        fs::last_write_time(file, m_clock);
    }

    FinishedScan scan()
    {
        FinishedScan result = runScan(planFor(peer.url("/index.html"), 2));
        EXPECT_EQ(result.outcome, CScanSession::Outcome::Completed);
        return result;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir site;
    testsupport::TempDir out;
    fs::file_time_type m_clock = fs::file_time_type::clock::now() - std::chrono::hours(24);
    loopback::NginxPeer peer;
};

TEST_F(SiteComparisonTest, ListsExactlyTheScriptedChangesAndTheReportsShowThem)
{
    FinishedScan before = scan();
    changeSite();
    FinishedScan after = scan();

    CComparisonInOut request;
    request.m_sTemplateFolder = kTemplates;
    request.m_sReportFile = (out.path() / "reports" / "site.html").string();
    std::string reason;
    ASSERT_EQ(RunSiteComparison(&before.session->manager(), &after.session->manager(), request, reason), S_OK)
        << reason;
    EXPECT_EQ(request.m_nCompleted, 1);
    EXPECT_EQ(request.m_nResult, -1);
    EXPECT_EQ(request.m_reportFiles,
              (std::vector<std::string> {"site.html", "site_a.htm", "site_d.htm", "site_m.htm"}));
    EXPECT_EQ(request.m_sReportFile, (out.path() / "reports" / "site.html").string());

    // The lists themselves, from a comparison of the same two scans.
    CSiteComparison comparison(&before.session->manager(), &after.session->manager(), (out.path() / "lists").string());
    CError error;
    ASSERT_EQ(comparison.Compare(kTemplates, error), "comparison.htm") << comparison.failure_reason();
    const std::string base = peer.baseUrl();
    EXPECT_EQ(pathsOfNodes(comparison.added().html, base), (std::vector<std::string> {"/gone.html", "/new.html"}));
    EXPECT_EQ(pathsOfNodes(comparison.deleted().html, base), (std::vector<std::string> {"/d.html", "/drop.html"}));
    EXPECT_EQ(pathsOfPairs(comparison.modified().html, base), (std::vector<std::string> {"/b.html", "/index.html"}));
    for (const auto* groups : {&comparison.added(), &comparison.deleted()}) {
        EXPECT_TRUE(groups->images.empty());
        EXPECT_TRUE(groups->orphans.empty());
        EXPECT_TRUE(groups->external.empty());
        EXPECT_TRUE(groups->other.empty());
    }
    EXPECT_EQ(comparison.modified().total(), 2u);
    EXPECT_EQ(comparison.SitesDiffer(), -1);

    // The reports hold the changes, each in its report.
    const fs::path reports = out.path() / "reports";
    const std::string main = testsupport::readFile(reports / "site.html");
    const std::string added = testsupport::readFile(reports / "site_a.htm");
    const std::string deleted = testsupport::readFile(reports / "site_d.htm");
    const std::string modified = testsupport::readFile(reports / "site_m.htm");
    EXPECT_NE(added.find(base + "/new.html"), std::string::npos);
    EXPECT_NE(added.find(base + "/gone.html"), std::string::npos);
    EXPECT_EQ(added.find(base + "/drop.html"), std::string::npos);
    EXPECT_NE(deleted.find(base + "/drop.html"), std::string::npos);
    EXPECT_NE(deleted.find(base + "/d.html"), std::string::npos);
    EXPECT_NE(modified.find(base + "/b.html"), std::string::npos);
    EXPECT_EQ(modified.find(base + "/a.html"), std::string::npos);
    EXPECT_TRUE(fs::exists(reports / "images" / "VARLOHeader.jpg"));
    for (const std::string* text : {&main, &added, &deleted, &modified}) {
        const std::regex leftTag("<(ADDED|DELETED|MODIFIED|TOTAL|BASELINE|COMPARISON|DO|REPEAT|HTMLLINK|SITE|"
                                 "REFERENCES|LINKSIZE|TEXT_COLOR|TIMEGENERATED|VARLOWEBSITE|TOOLBARTAG|TITLESTRING)[A-Z_0-9]*>");
        EXPECT_FALSE(std::regex_search(*text, leftTag)) << *text;
    }

    // What a user sees: each report opened in headless Chromium.
    if (chromiumProgram().empty())
        GTEST_SKIP() << "chromium is not installed (tools/bootstrap installs it): the reports were not opened";
    struct Expected {
        std::string file;
        std::vector<std::string> texts;
    };
    const std::vector<Expected> views = {
        {"site.html", {"Site comparison", "Added Files", "Deleted Files", "Modified Files", base + "/index.html"}},
        {"site_a.htm", {"Added Files", "/new.html", "/gone.html", base + "/index.html"}},
        {"site_d.htm", {"Deleted Files", "/drop.html", "/d.html"}},
        {"site_m.htm", {"Modified Files", "/b.html", base + "/index.html", "200"}},
    };
    std::string summary;
    for (const Expected& expected : views) {
        const fs::path shot = out.path() / (expected.file + ".png");
        const BrowserView view = openInChromium(reports / expected.file, shot, out.path());
        if (!view.ran && view.dom.empty())
            GTEST_SKIP() << "chromium could not run here (exit " << view.exitCode << "): " << view.log;
        EXPECT_TRUE(view.ran) << view.log;
        EXPECT_EQ(pageErrors(view.log), std::vector<std::string> {}) << expected.file;
        ASSERT_TRUE(fs::exists(shot)) << expected.file;
        EXPECT_GT(fs::file_size(shot), 5000u) << expected.file;
        const std::string text = textOf(view.dom);
        if (expected.file == "site.html")
            summary = text;
        for (const std::string& wanted : expected.texts)
            EXPECT_NE(text.find(wanted), std::string::npos) << expected.file << " lacks " << wanted;
    }
    // The changes table: 2 added, 2 deleted, 2 modified HTML pages.
    EXPECT_TRUE(std::regex_search(summary, std::regex("HTML pages\\s+2\\s+2\\s+2\\s+6"))) << summary;
}

TEST_F(SiteComparisonTest, TwoScansOfAnUnchangedSiteDifferInNothing)
{
    FinishedScan first = scan();
    FinishedScan second = scan();
    CComparisonInOut request;
    request.m_sTemplateFolder = kTemplates;
    request.m_sComparisonFolder = out.path().string();
    std::string reason;
    ASSERT_EQ(RunSiteComparison(&first.session->manager(), &second.session->manager(), request, reason), S_OK)
        << reason;
    EXPECT_EQ(request.m_nResult, 0);
    EXPECT_EQ(request.m_reportFiles,
              (std::vector<std::string> {"comparison.htm", "comparison_a.htm", "comparison_d.htm", "comparison_m.htm"}));
    EXPECT_EQ(request.m_sReportFile, out.path().string() + "/comparison.htm");
    // Header and footer only: no section of any kind of file.
    for (const char* name : {"comparison_a.htm", "comparison_d.htm", "comparison_m.htm"}) {
        const std::string text = testsupport::readFile(out.path() / name);
        EXPECT_NE(text.find("</html>"), std::string::npos) << name;
        EXPECT_EQ(text.find("<h2>"), std::string::npos) << name;
    }
    const std::string main = testsupport::readFile(out.path() / "comparison.htm");
    EXPECT_NE(main.find("<td><strong>0</strong></td><td><strong>0</strong></td><td><strong>0</strong></td>"),
              std::string::npos);

    // Compared again by the same comparison: the copies of the first run are replaced.
    CSiteComparison comparison(&first.session->manager(), &second.session->manager(), out.path().string());
    for (int run = 0; run < 2; ++run) {
        CError error;
        EXPECT_EQ(comparison.Compare(kTemplates, error), "comparison.htm");
        EXPECT_EQ(comparison.SitesDiffer(), 0);
    }
}

// A site whose titles carry markup and whose addresses carry ampersands and apostrophes:
// no markup of the site reaches a report, addresses show as text, and the reports still
// open without errors.
TEST_F(SiteComparisonTest, HostileAddressesAndTitlesAppearEscapedInEveryReport)
{
    // Titles of markup, and addresses with ampersands and apostrophes (written as references
    // in the pages, as they must be there). The crawl's clean-up of addresses drops "<", ">"
    // and double quotes, so those reach a report only through titles, which it never shows.
    const std::string title = "<script>alert('t')</script> & \"q\"";
    write("index.html", page(title, "<a href=\"stay&amp;'s.html\">S</a>"
                                    " <a href=\"old&amp;'s.html\">O</a>"));
    write("stay&'s.html", page("</title><script>alert(2)</script>", "S"));
    write("old&'s.html", page(title, "O"));
    FinishedScan before = scan();
    write("index.html", page(title, "<a href=\"stay&amp;'s.html\">S</a>"
                                    " <a href=\"new&amp;'s.html\">N</a>"));
    write("stay&'s.html", page("</title><script>alert(22)</script>", "S, longer now"));
    fs::remove(site.path() / "old&'s.html");
    write("new&'s.html", page("<img src=x onerror=alert(3)>", "N"));
    FinishedScan after = scan();

    CComparisonInOut request;
    request.m_sTemplateFolder = kTemplates;
    request.m_sComparisonFolder = out.path().string();
    std::string reason;
    ASSERT_EQ(RunSiteComparison(&before.session->manager(), &after.session->manager(), request, reason), S_OK)
        << reason;
    CSiteComparison comparison(&before.session->manager(), &after.session->manager(), (out.path() / "l").string());
    CError error;
    comparison.Compare(kTemplates, error);
    ASSERT_EQ(comparison.added().html.size(), 1u);
    ASSERT_EQ(comparison.deleted().html.size(), 1u);
    ASSERT_GE(comparison.modified().html.size(), 1u);

    for (const std::string& name : request.m_reportFiles) {
        const std::string text = testsupport::readFile(out.path() / name);
        SCOPED_TRACE(name);
        EXPECT_EQ(text.find("<script"), std::string::npos);
        EXPECT_EQ(text.find("alert("), std::string::npos);
        EXPECT_EQ(text.find("onerror"), std::string::npos);
        // Every href stays inside its quotes: no quote or "<" in a link target.
        const std::regex href("href = \"([^\"]*)\"");
        for (std::sregex_iterator it(text.begin(), text.end(), href), end; it != end; ++it) {
            const std::string target = (*it)[1];
            EXPECT_EQ(target.find_first_of("<>'"), std::string::npos) << target;
        }
    }
    const std::string added = testsupport::readFile(out.path() / request.m_reportFiles[1]);
    const std::string deleted = testsupport::readFile(out.path() / request.m_reportFiles[2]);
    const std::string modified = testsupport::readFile(out.path() / request.m_reportFiles[3]);
    EXPECT_NE(added.find("new&amp;&#39;s.html</a>"), std::string::npos) << added;
    EXPECT_NE(deleted.find("old&amp;&#39;s.html</a>"), std::string::npos) << deleted;
    EXPECT_NE(modified.find("stay&amp;&#39;s.html"), std::string::npos) << modified;

    if (chromiumProgram().empty())
        GTEST_SKIP() << "chromium is not installed (tools/bootstrap installs it): the reports were not opened";
    std::string addedText;
    for (const std::string& name : request.m_reportFiles) {
        const BrowserView view = openInChromium(out.path() / name, out.path() / (name + ".png"), out.path());
        if (name == request.m_reportFiles[1])
            addedText = textOf(view.dom);
        if (!view.ran && view.dom.empty())
            GTEST_SKIP() << "chromium could not run here (exit " << view.exitCode << "): " << view.log;
        SCOPED_TRACE(name);
        EXPECT_EQ(pageErrors(view.log), std::vector<std::string> {});
        EXPECT_EQ(view.dom.find("<script"), std::string::npos);
        EXPECT_EQ(view.dom.find("<img src=\"x\""), std::string::npos);
    }
    EXPECT_NE(addedText.find("/new&'s.html"), std::string::npos) << addedText;
}

TEST_F(SiteComparisonTest, AComparisonThatCannotRunFailsWithItsReasonAndWritesNothing)
{
    FinishedScan first = scan();
    FinishedScan second = scan();
    CSiteManager& a = first.session->manager();
    CSiteManager& b = second.session->manager();

    CComparisonInOut original;
    original.m_sTemplateFolder = kTemplates;
    original.m_sComparisonFolder = (out.path() / "nothing").string();
    original.m_reportFiles = {"kept"};
    original.m_nResult = 5;

    struct Case {
        const char* name;
        CSiteManager* baseline;
        CSiteManager* compared;
        std::function<void(CComparisonInOut&)> prepare;
        std::string reason;
    };
    testsupport::TempDir partial;
    fs::copy(kTemplates, partial.path(), fs::copy_options::recursive);
    fs::remove(partial.path() / "tplcompmodified.htm");
    // A template that is a folder opens as a stream and throws on its read.
    testsupport::TempDir folderTemplate;
    fs::copy(kTemplates, folderTemplate.path(), fs::copy_options::recursive);
    fs::remove(folderTemplate.path() / "tplcompadded.htm");
    fs::create_directory(folderTemplate.path() / "tplcompadded.htm");
    const fs::path locked = out.path() / "locked";
    fs::create_directories(locked);
    const std::vector<Case> cases = {
        {"baseline missing", nullptr, &b, {}, "the baseline site map is missing"},
        {"compared missing", &a, nullptr, {}, "the compared site map is missing"},
        {"template folder missing", &a, &b,
         [&](CComparisonInOut& r) { r.m_sTemplateFolder = (out.path() / "no-templates").string(); },
         "could not be read"},
        {"one template missing", &a, &b, [&](CComparisonInOut& r) { r.m_sTemplateFolder = partial.path().string(); },
         "tplcompmodified.htm could not be read"},
        {"a template that is a folder", &a, &b,
         [&](CComparisonInOut& r) { r.m_sTemplateFolder = folderTemplate.path().string(); },
         "tplcompadded.htm could not be read"},
        {"folder not writable", &a, &b,
         [&](CComparisonInOut& r) { r.m_sReportFile = (locked / "sub" / "r.htm").string(); }, "cannot be"},
        {"folder cannot be made", &a, &b,
         [&](CComparisonInOut& r) { r.m_sReportFile = (out.path() / "plain-file" / "sub" / "r.htm").string(); },
         "plain-file/sub/ cannot be created"},
    };
    testsupport::writeFile(out.path() / "plain-file", "a file where a folder would go");
    chmod(locked.c_str(), 0500);
    const bool rootIgnoresModes = access(locked.c_str(), W_OK) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (rootIgnoresModes && std::string(c.name) == "folder not writable")
            continue;  // the superuser writes anyway; the file-exception path is covered below
        CComparisonInOut request = original;
        if (c.prepare)
            c.prepare(request);
        const CComparisonInOut sent = request;
        std::string reason;
        EXPECT_EQ(RunSiteComparison(c.baseline, c.compared, request, reason), E_FAIL);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(request.m_nCompleted, 0);
        EXPECT_EQ(request.m_reportFiles, sent.m_reportFiles);
        EXPECT_EQ(request.m_nResult, 5);
        EXPECT_EQ(request.m_sReportFile, sent.m_sReportFile);
        EXPECT_FALSE(fs::exists(out.path() / "nothing" / "comparison.htm"));
    }
    chmod(locked.c_str(), 0700);

    // A report path that names a folder: the report cannot be written as a file.
    fs::create_directories(out.path() / "taken" / "r.htm");
    CComparisonInOut request = original;
    request.m_sReportFile = (out.path() / "taken" / "r.htm").string();
    std::string reason;
    EXPECT_EQ(RunSiteComparison(&a, &b, request, reason), E_FAIL);
    EXPECT_NE(reason.find("cannot be written"), std::string::npos) << reason;
    EXPECT_EQ(request.m_nCompleted, 0);
}

TEST_F(SiteComparisonTest, ReportNamesAndTheDefaultFolder)
{
    // Without a setting the reports go to the private "Compare" folder of the user's data.
    const std::string data = UserDataHome() + "/varlo/";
    {
        CSiteComparison comparison;
        std::vector<std::string> files;
        comparison.GetReportFiles(files);
        EXPECT_EQ(files, (std::vector<std::string> {"comparison.htm", "comparison_a.htm", "comparison_d.htm",
                                                    "comparison_m.htm"}));
        EXPECT_EQ(comparison.report_folder(), data + "Compare/");
    }
    ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteString("ComparePath", (out.path() / "mine").string()));
    struct Case {
        std::string reportPath;
        std::vector<std::string> files;
        std::string folder;
    };
    const std::string o = out.path().string();
    const std::vector<Case> cases = {
        {"", {"comparison.htm", "comparison_a.htm", "comparison_d.htm", "comparison_m.htm"}, o + "/mine/"},
        {o + "/x/site.html", {"site.html", "site_a.htm", "site_d.htm", "site_m.htm"}, o + "/x/"},
        {"bare.htm", {"bare.htm", "bare_a.htm", "bare_d.htm", "bare_m.htm"}, o + "/mine/"},
        // No extension: ".htm" is added, even below a folder with a "." in its name.
        {o + "/.local/6.0/report", {"report.htm", "report_a.htm", "report_d.htm", "report_m.htm"}, o + "/.local/6.0/"},
        {"C:\\Out\\site.html", {"site.html", "site_a.htm", "site_d.htm", "site_m.htm"}, "C:/Out/"},
    };
    for (const Case& c : cases) {
        CSiteComparison comparison;
        if (!c.reportPath.empty())
            comparison.SetReportPath(c.reportPath);
        std::vector<std::string> files;
        comparison.GetReportFiles(files);
        EXPECT_EQ(files, c.files) << c.reportPath;
        EXPECT_EQ(comparison.report_folder(), c.folder) << c.reportPath;
    }
}

// A site map stored by an older version compared with a new one: first the same site map
// stored again by this version (no difference), then with one page whose length changed.
TEST(SiteComparisonOfStoredMaps, AnOlderFileVersionComparesWithANewOne)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir out;
    for (const char* fixture : {"v6-schema2-sig3.vts", "v7-schema4-sig2.vts"}) {
        SCOPED_TRACE(fixture);
        const std::string path = std::string(VARLO_SITEMAP_CORPUS_DIR) + "/" + fixture;
        SiteMapContents old;
        std::string message;
        ASSERT_EQ(LoadSiteMapFile(path, nullptr, old, message), S_OK) << message;
        ASSERT_LT(old.version, kCurrentSiteMapVersion);

        for (const bool change : {false, true}) {
            SiteMapContents loaded;
            ASSERT_EQ(LoadSiteMapFile(path, nullptr, loaded, message), S_OK) << message;
            CGraphNodePtrList nodes;
            loaded.manager->all_nodes_of(nodes, CFilter(), false);
            std::string changedKey;
            for (CGraphNode* node : nodes) {
                if (change && node->key_text().ends_with("a.html")) {
                    node->element.m_lLength += 100;
                    changedKey = node->key_text();
                }
            }
            ASSERT_EQ(change, !changedKey.empty());
            const fs::path stored = out.path() / "new.vts";
            ASSERT_EQ(StoreSiteMapFile(stored.string(), *loaded.manager, message), S_OK) << message;
            SiteMapContents current;
            ASSERT_EQ(LoadSiteMapFile(stored.string(), nullptr, current, message), S_OK) << message;
            ASSERT_EQ(current.version, kCurrentSiteMapVersion);

            CSiteComparison comparison(old.manager.get(), current.manager.get(), out.path().string());
            CError error;
            ASSERT_EQ(comparison.Compare(kTemplates, error), "comparison.htm") << comparison.failure_reason();
            EXPECT_EQ(comparison.added().total(), 0u);
            EXPECT_EQ(comparison.deleted().total(), 0u);
            if (!change) {
                EXPECT_EQ(comparison.SitesDiffer(), 0);
                continue;
            }
            // The fixture's pages lie outside its site root: they are its external links.
            ASSERT_EQ(comparison.modified().total(), 1u);
            ASSERT_EQ(comparison.modified().external.size(), 1u);
            EXPECT_EQ(comparison.modified().external[0].first->key_text(), changedKey);
            // Web addresses are no local paths.
            std::set<std::string> paths;
            CSiteComparison::CollectLocalPaths(paths, comparison.modified().external);
            EXPECT_TRUE(paths.empty());
            const std::string report = testsupport::readFile(out.path() / "comparison_m.htm");
            EXPECT_NE(report.find("http://site.example/a.html"), std::string::npos);
        }
    }
}

// What a user runs: two scans of a folder stored by varlo-scan, then --compare with the
// templates the build put beside the program.
TEST(SiteComparisonProgram, ComparesTwoStoredScansFromTheCommandLine)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    const fs::path site = dir.path() / "site";
    fs::copy(VARLO_SAMPLE_SITE_DIR, site, fs::copy_options::recursive);
    auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(site))
        fs::last_write_time(entry.path(), stamp);
    const std::string a = (dir.path() / "a.vts").string();
    const std::string b = (dir.path() / "b.vts").string();
    {
        ProgramRun run(dir, {site.string(), "--quiet", "--save-map", a});
        ASSERT_EQ(run.exitCode(), 0) << run.err();
    }
    std::string index = testsupport::readFile(site / "index.html");
    index.replace(index.rfind("</body>"), 7, "<a href=\"new&amp;page.html\">new</a></body>");
    testsupport::writeFile(site / "index.html", index);
    testsupport::writeFile(site / "new&page.html", page("<script>alert(1)</script>", "new"));
    fs::remove(site / "team.html");
    for (const char* name : {"index.html", "new&page.html"})
        fs::last_write_time(site / name, stamp + std::chrono::minutes(10));
    {
        ProgramRun run(dir, {site.string(), "--quiet", "--save-map", b});
        ASSERT_EQ(run.exitCode(), 0) << run.err();
    }

    const fs::path reports = dir.path() / "reports";
    ProgramRun run(dir, {"--compare", a, b, "--report-dir", reports.string()});
    ASSERT_EQ(run.exitCode(), 0) << run.err();
    const std::string out = run.out();
    const std::string folder = "file://" + site.string();
    EXPECT_NE(out.find("added 1, deleted 1, modified 1"), std::string::npos) << out;
    EXPECT_NE(out.find("page      " + folder + "/new&page.html"), std::string::npos) << out;
    EXPECT_NE(out.find("page      " + folder + "/team.html"), std::string::npos) << out;
    EXPECT_NE(out.find("page      " + folder + "/index.html"), std::string::npos) << out;
    EXPECT_NE(out.find("Reports: " + reports.string() + "/comparison.htm"), std::string::npos) << out;
    // The links of the reports open the site's files.
    const std::string added = testsupport::readFile(reports / "comparison_a.htm");
    EXPECT_NE(added.find("href = \"" + folder + "/new&amp;page.html\""), std::string::npos) << added;
    EXPECT_EQ(added.find("<script"), std::string::npos);
    EXPECT_TRUE(fs::exists(reports / "images" / "VARLOHeader.jpg"));

    // A map that cannot be read, and templates that are not there: exit code 1 and why.
    ProgramRun missing(dir, {"--compare", a, (dir.path() / "none.vts").string()});
    EXPECT_EQ(missing.exitCode(), 1);
    EXPECT_NE(missing.err().find("none.vts could not be loaded"), std::string::npos) << missing.err();
    ProgramRun noTemplates(dir, {"--compare", a, b, "--template-dir", (dir.path() / "none").string()});
    EXPECT_EQ(noTemplates.exitCode(), 1);
    EXPECT_NE(noTemplates.err().find("the comparison could not run: the report template"), std::string::npos)
        << noTemplates.err();
}

}  // namespace
