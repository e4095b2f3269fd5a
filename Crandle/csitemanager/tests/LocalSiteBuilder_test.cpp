/*
 * Walks folder trees on disk into a link graph and checks which files become nodes and under which
 * keys, which folders enter the folder tree, and what is skipped, reported or counted on the way.
 * A test first writes its files, then calls walk, which runs a new builder over the fixture's
 * graph, parameters and site manager double, and last reads the graph and the recordings made by
 * the hooks. Graph and recordings are shared by all walks of one test, and the builder's file
 * count outlives even the builder, so the fixture resets it for each test.
 */
#include "LocalSiteBuilder.h"

#include "Error.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "SiteManagerDouble.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "Uri.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The character passes through unsigned char because std::tolower is undefined for negative
// values, which bytes above 127 can be in a plain char.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A site of local files in a temporary folder, its graph and a recording of what the walk
// reports through the site manager's hooks.
class LocalSiteBuilderTest : public ::testing::Test {
protected:
    LocalSiteBuilderTest()
    {
        m_site.localRoot = root();
        m_site.homePageType = CStartupParms::kLocalSite;
        m_site.siteKind = 2;
        // The graph gets a plain pointer to a member. m_site is declared before m_graph and is
        // therefore destroyed after it, so the pointer stays valid for the graph's whole life.
        m_graph.m_pSiteManager = &m_site;
        m_graph.m_VirtualHierarchy.set_root(root());
        // The case rule is held both by the parameters and by the site manager double. A test that
        // changes one has to change the other.
        m_parms.m_bCaseSensitive = 1;
        m_site.caseSensitive = true;
        // The count belongs to the process. Without the reset, the files of earlier tests would
        // shift the point at which the next event fires.
        CLocalSiteBuilder::reset_file_count();
    }

    std::string root() const { return m_dir.path().string(); }
    std::string path(const std::string& relative) const { return root() + "/" + relative; }

    void write(const std::string& relative, const std::string& bytes = "content")
    {
        fs::create_directories(fs::path(path(relative)).parent_path());
        testsupport::writeFile(path(relative), bytes);
    }

    ScanPreparationHooks hooks()
    {
        ScanPreparationHooks h;
        // Cancelling is tied to the number of status texts, which makes the moment repeatable. The
        // default of -1 never cancels; with 2, the answer turns true once the second text has been
        // recorded.
        h.cancelled = [this] { return m_cancelAfterTexts >= 0 && static_cast<int>(m_statusTexts.size()) >= m_cancelAfterTexts; };
        h.send_progress_details = [this](const CProgressMessage& message) {
            EXPECT_EQ(message.kind(), 4);
            m_statusTexts.push_back(message.toXml());
        };
        h.fire_event = [this](int code, std::uint32_t first, std::uint32_t second, std::string_view) {
            EXPECT_EQ(first, 0u);
            EXPECT_EQ(second, 0u);
            m_events.push_back(code);
        };
        return h;
    }

    int walk(const std::string& folder)
    {
        // A new builder for each walk, so whatever carries over from one walk to the next does so
        // through the fixture's members or the process-wide count.
        CLocalSiteBuilder builder(m_graph, m_parms, m_site, hooks(), &m_webServiceFiles);
        // The result is 1 for a walk that reached its end, even if folders failed on the way, and
        // 0 for a cancelled one.
        return builder.build_link_graph_based_on_files(folder, m_failed, m_error);
    }

    CGraphNode* node(const std::string& relative)
    {
        CGraphNode* found = nullptr;
        // Follows the key rule of the scan: without case sensitivity the keys are in lower case,
        // so the path must be lowered before the search.
        const std::string key = m_parms.m_bCaseSensitive ? path(relative) : lower(path(relative));
        m_graph.find_node(key, found);
        return found;
    }

    std::set<std::string> keys() const
    {
        // A sorted set lets a test compare all keys at once, whatever order the table or the file
        // system gives them in.
        std::set<std::string> all;
        for (const auto& [key, node] : m_graph.m_SymbolTable)
            all.emplace(key);
        return all;
    }

    bool inHierarchy(const std::string& relative) const
    {
        return m_graph.m_VirtualHierarchy.hasItem(path(relative), nullptr);
    }

    testsupport::IsolatedEnvironment m_environment;
    testsupport::TempDir m_dir;
    // Its initializer reads m_dir, which therefore has to be declared above it.
    SiteManagerDouble m_site {"file://" + m_dir.path().string() + "/"};
    CLinkGraph m_graph;
    CStartupParms m_parms;
    CError m_error;
    CLocalSiteBuilder::FailedFolders m_failed;
    std::vector<std::string> m_webServiceFiles;
    std::vector<std::string> m_statusTexts;
    std::vector<int> m_events;
    int m_cancelAfterTexts = -1;
};

TEST_F(LocalSiteBuilderTest, EveryFileOfTheTreeBecomesANodeWithItsAttributes)
{
    write("index.htm", "<html></html>");
    write("docs/readme.txt", "12345");
    write("docs/deep/report.pdf");
    write(".hidden.htm");
    write("locked.htm");
    // With the write bits gone the file counts as read-only: attributes 3. The hidden file shows
    // the other flag, 1 + 8 = 9, which it owes to the leading dot of its name.
    fs::permissions(path("locked.htm"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    write("odd name #1?.htm");
    write("service.asmx");
    fs::create_directories(path("empty"));

    ASSERT_EQ(walk(root()), 1);
    EXPECT_TRUE(m_error.is_ok()) << m_error.name_of();
    EXPECT_TRUE(m_failed.empty());

    const struct {
        const char* file;
        int kind;
        int attributes;  // 1 plain, 3 read-only, +8 hidden
        int length;
    } files[] = {
        {"index.htm", 1, 1, 13},      {"docs/readme.txt", 2, 1, 5},  {"docs/deep/report.pdf", 6, 1, 7},
        {".hidden.htm", 1, 9, 7},     {"locked.htm", 1, 3, 7},       {"odd name #1?.htm", 1, 1, 7},
        {"service.asmx", 46, 1, 7},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        CGraphNode* file = node(f.file);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->element.m_nKind, f.kind);
        EXPECT_EQ(file->element.m_nLinkState, kLinkValid);
        EXPECT_EQ(file->element.m_nAttributes, f.attributes);
        EXPECT_EQ(file->element.m_lLength, f.length);
        struct stat status {};
        ASSERT_EQ(::stat(path(f.file).c_str(), &status), 0);
        // The node keeps the time in 32 bits, so the file system's value is narrowed in the same
        // way before they are compared.
        EXPECT_EQ(file->element.m_lLastModified, static_cast<std::int32_t>(status.st_mtime));
    }
    // As many keys as files: folders get no node of their own and appear only in the folder tree.
    EXPECT_EQ(keys().size(), std::size(files));
    EXPECT_EQ(m_graph.totals().files, 7);
    // index.htm has 13 bytes and readme.txt 5; the other five files hold the default text of 7
    // bytes, which makes 53 in all.
    EXPECT_EQ(m_graph.totals().size, 13 + 5 + 7 * 5);
    EXPECT_EQ(m_webServiceFiles, std::vector<std::string> {path("service.asmx")});

    // Folders, the empty one included, and files sit in the folder tree.
    for (const char* item : {"docs", "docs/deep", "empty", "docs/deep/report.pdf", "index.htm"})
        EXPECT_TRUE(inHierarchy(item)) << item;
    // The children of docs are readme.txt and the folder deep. report.pdf lies one level further
    // down and is not counted.
    EXPECT_EQ(m_graph.m_VirtualHierarchy.countChildren(path("docs"), nullptr), 2);

    // One status text per folder walked.
    EXPECT_EQ(m_statusTexts.size(), 4u);
    EXPECT_NE(m_statusTexts.front().find(root()), std::string::npos);
}

TEST_F(LocalSiteBuilderTest, KeysFollowTheCaseRuleOfTheScan)
{
    write("Pages/Index.HTM");
    m_parms.m_bCaseSensitive = 0;
    m_site.caseSensitive = false;
    ASSERT_EQ(walk(root()), 1);
    EXPECT_NE(node("Pages/Index.HTM"), nullptr);
    // The file keeps its mixed case on disk while its only key is in lower case.
    EXPECT_EQ(keys(), std::set<std::string> {lower(path("Pages/Index.HTM"))});
}

TEST_F(LocalSiteBuilderTest, ExcludedFoldersAndFilesAreLeftOut)
{
    write("index.htm");
    write("private/secret.htm");
    write("Archive/old.htm");
    write("notes.bak");
    write("docs/a.bak");
    write("docs/a.htm");
    m_parms.m_bCaseSensitive = 0;
    m_site.caseSensitive = false;
    // Three forms of exclusion: a folder with a closing slash, a folder without one, and a pattern
    // for file names. The folder Archive matches its lower case entry because the scan ignores
    // case, and *.bak applies in docs as well as in the root.
    m_graph.exclude_paths = {lower(path("private")) + "/", lower(path("archive")), "*.bak"};

    ASSERT_EQ(walk(root()), 1);
    EXPECT_EQ(keys(), (std::set<std::string> {lower(path("index.htm")), lower(path("docs/a.htm"))}));
    EXPECT_FALSE(inHierarchy("private"));
    EXPECT_FALSE(inHierarchy("Archive"));
    // The two texts are for the root and for docs.
    EXPECT_EQ(m_statusTexts.size(), 2u) << "excluded folders are not walked";
}

TEST_F(LocalSiteBuilderTest, SymbolicLinksNeitherLoopNorLeaveTheSite)
{
    write("index.htm");
    write("sub/page.htm");
    write("other/file.htm");
    fs::create_directory_symlink(root(), path("sub/up"));
    fs::create_directory_symlink(".", path("sub/self"));
    // Two links to their own folder are worse than one: followed blindly, they give a/b/a, b/a/b
    // and so on, with the number of paths doubling at each level.
    fs::create_directory_symlink(".", path("a"));
    fs::create_directory_symlink(".", path("b"));
    // The folder other can be reached directly and through this link. Its file may appear only as
    // other/file.htm, whichever of the two the walk meets first.
    fs::create_directory_symlink(path("other"), path("sub/alias"));
    // Folders outside the site: another folder, the whole file system, /proc's endless links.
    testsupport::TempDir outside;
    testsupport::writeFile(outside / "foreign.htm", "x");
    fs::create_directory_symlink(outside.path(), path("away"));
    fs::create_directory_symlink("/", path("top"));
    fs::create_directory_symlink("/proc/self", path("proc"));

    ASSERT_EQ(walk(root()), 1);
    EXPECT_TRUE(m_failed.empty());
    // Every folder is listed once, under its own path.
    EXPECT_EQ(keys(), (std::set<std::string> {path("index.htm"), path("sub/page.htm"), path("other/file.htm")}));
    EXPECT_FALSE(inHierarchy("away"));
    EXPECT_FALSE(inHierarchy("top"));
}

TEST_F(LocalSiteBuilderTest, ALinkToNothingIsNoFileOfTheSite)
{
    write("index.htm");
    write("script.js");
    for (const char* name : {"dangling.js", "dangling.png", "dangling.htm"})
        fs::create_symlink(std::string("nowhere-") + name, path(name));
    // A relative target is resolved from the folder of the link, so this one leads to the existing
    // script.js. Such a file is kept, under the link's name and not the target's.
    fs::create_symlink("script.js", path("alias.js"));

    ASSERT_EQ(walk(root()), 1);
    EXPECT_TRUE(m_failed.empty());
    // Links to the dangling ones are then broken as links to missing files are.
    EXPECT_EQ(keys(), (std::set<std::string> {path("index.htm"), path("script.js"), path("alias.js")}));
    EXPECT_FALSE(inHierarchy("dangling.js"));
}

TEST_F(LocalSiteBuilderTest, ALinkedSiteFolderIsWalkedAndItsLinksToOtherFoldersOfTheSiteAreNot)
{
    testsupport::TempDir real;
    testsupport::writeFile(real / "index.htm", "x");
    fs::create_directories(real / "docs");
    testsupport::writeFile(real / "docs" / "a.htm", "x");
    // Leads to docs in the same site, so a.htm must not show up a second time under again.
    fs::create_directory_symlink(real / "docs", real / "again");
    fs::create_directory_symlink(real.path(), path("site"));

    ASSERT_EQ(walk(path("site")), 1);
    // The keys begin with the path the walk was given, not with the folder the link leads to.
    EXPECT_EQ(keys(), (std::set<std::string> {path("site/index.htm"), path("site/docs/a.htm")}));
}

TEST_F(LocalSiteBuilderTest, AFolderThatCannotBeOpenedIsListedAndTheWalkGoesOn)
{
    write("index.htm");
    const std::string missing = path("missing");

    ASSERT_EQ(walk(missing), 1);
    // The folder is listed with a closing slash and its error code, while m_error stays clear. One
    // folder that fails is a matter for the list and does not make the whole walk a failure.
    EXPECT_EQ(m_failed, (CLocalSiteBuilder::FailedFolders {{missing + "/", static_cast<int>(CError::PATH_NOT_FOUND)}}));
    EXPECT_TRUE(m_error.is_ok());
    EXPECT_TRUE(keys().empty());
}

TEST_F(LocalSiteBuilderTest, AFolderWithoutAccessIsSkippedWithoutFailure)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every folder";
    write("index.htm");
    write("closed/inside.htm");
    fs::permissions(path("closed"), fs::perms::none);

    const int result = walk(root());
    // The access is given back before any check, so that the temporary folder can be cleared away
    // whatever the outcome.
    fs::permissions(path("closed"), fs::perms::owner_all);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m_failed.empty());
    EXPECT_NE(node("index.htm"), nullptr);
    EXPECT_EQ(node("closed/inside.htm"), nullptr);
}

TEST_F(LocalSiteBuilderTest, CancelledScanEndsTheWalk)
{
    write("a/1.htm");
    write("b/2.htm");
    write("c/3.htm");
    m_cancelAfterTexts = 2;  // the root and its first folder

    EXPECT_EQ(walk(root()), 0);
    EXPECT_EQ(m_statusTexts.size(), 2u);
    // The root has no files of its own, and the cancellation is noticed before the files of the
    // first folder are recorded, so the graph stays empty.
    EXPECT_TRUE(keys().empty());
}

TEST_F(LocalSiteBuilderTest, EveryHundredFilesOfTheProcessFireEventSeven)
{
    // 250 files pass 100 and 200 and fire two events. The 50 files of the second walk bring the
    // count to 300, which fires the third.
    for (int i = 0; i < 250; ++i)
        write("first/" + std::to_string(i) + ".htm");
    for (int i = 0; i < 50; ++i)
        write("second/" + std::to_string(i) + ".htm");

    ASSERT_EQ(walk(path("first")), 1);
    EXPECT_EQ(m_events, (std::vector<int> {7, 7}));
    // The count goes on across walks.
    ASSERT_EQ(walk(path("second")), 1);
    EXPECT_EQ(m_events, (std::vector<int> {7, 7, 7}));
}

TEST_F(LocalSiteBuilderTest, ImageSizesAreReadWhenTheScanAsksForThem)
{
    // After the signature come width and height, two bytes each with the low byte first: 10 and 5.
    // The bytes are added one by one because a zero byte inside a literal would cut the text
    // short.
    const std::string gif = std::string("GIF89a") + '\x0a' + '\x00' + '\x05' + '\x00' + std::string(8, '\0');
    write("logo.gif", gif);
    write("nopic.gif", "not an image");

    ASSERT_EQ(walk(root()), 1);
    EXPECT_EQ(node("logo.gif")->image_data().m_nWidth, 0) << "image sizes are read only when asked";

    m_parms.m_bReadImageData = 1;
    // The first graph already holds nodes for these files from the walk without image data, so a
    // second graph shows what the new setting alone brings about.
    CLinkGraph second;
    second.m_pSiteManager = &m_site;
    // No list for the web service files is passed here; the walk is expected to manage without
    // one.
    CLocalSiteBuilder builder(second, m_parms, m_site, hooks(), nullptr);
    ASSERT_EQ(builder.build_link_graph_based_on_files(root(), m_failed, m_error), 1);
    CGraphNode* logo = nullptr;
    ASSERT_TRUE(second.find_node(path("logo.gif"), logo));
    EXPECT_EQ(logo->image_data().m_nWidth, 10);
    EXPECT_EQ(logo->image_data().m_nHeight, 5);
    CGraphNode* nopic = nullptr;
    ASSERT_TRUE(second.find_node(path("nopic.gif"), nopic));
    // A .gif file that holds no image still gets its node. Its width stays 0 and no error is
    // raised.
    EXPECT_EQ(nopic->image_data().m_nWidth, 0);
    EXPECT_TRUE(m_error.is_ok());
}

}  // namespace
