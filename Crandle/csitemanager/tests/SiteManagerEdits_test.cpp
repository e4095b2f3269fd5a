// Site edits on a local site in a temporary folder: after each committed edit the files and
// the graph agree with a fresh scan of the folder (nodes, their links and anchored links, the
// folder hierarchy); a refused or failing edit leaves both as they were.

#include <gtest/gtest.h>

#include "../../MasterExpander/tests/CrawlTestSupport.h"

#include "AnchoredLink.h"
#include "FolderSiteScan.h"
#include "Element.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "SiteEditFiles.h"
#include "SiteEditJournal.h"
#include "SiteEditLinks.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "StringListXml.h"
#include "TestEnvironment.h"
#include "WithoutFileOverride.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace crawltest;

namespace {

// One scan of a folder by the engine's crawl workers, finished.
struct FolderScan {
    // Returns only when the crawl has finished, so a test can read the graph straight away. The
    // legacy parameters are filled from params before the manager receives the addresses of both,
    // and the manager is subscribed and given its extensions before initialize starts the scan.
    explicit FolderScan(const fs::path& folder)
    {
        setFolderScanParameters(params, "file://" + folder.string(), 2);
        legacy.ImportFromStartupParameters(params);
        manager = std::make_unique<CSiteManager>(&engine, &legacy, &params);
        engine.subscribe(*manager);
        manager->build_extension_table(&params.HTML_extensions);
        manager->apply_thread_count();
        CError error;
        manager->initialize(&engine, CSiteManager::kLocalSite, FetchProxySettings {}, error);
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // failed start is reported here and the constructor carries on.
        EXPECT_FALSE(error.is_error()) << error.name_of();
        EXPECT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    }

    // Members are destroyed in reverse order: the manager goes first, while the engine and both
    // parameter objects it was given pointers to still exist.
    TestEngine engine;
    CStartupParms legacy;
    TStartupParameters params;
    std::unique_ptr<CSiteManager> manager;
};

// What a comparison looks at: every node with its state, kind, place and links, every
// anchored link, every folder-hierarchy item.
struct GraphPicture {
    std::map<std::string, std::string> nodes;
    std::set<std::string> hierarchy;
    // Used where a graph must be unchanged. It needs equal node texts and equal hierarchy items,
    // but does not say which one differs.
    bool operator==(const GraphPicture&) const = default;
};

std::string keysOf(const CGraphNode::NodeList& list)
{
    // The set sorts the keys and drops repeats, so neither the order in which workers found the
    // links nor a page linked twice changes the text. An empty list gives an empty string.
    std::set<std::string> keys;
    for (const CGraphNode* node : list)
        keys.insert(node->key_text());
    std::string text;
    for (const std::string& key : keys)
        text += " " + key;
    return text;
}

void walkHierarchy(const CVirtualHierarchy& hierarchy, const std::string& key, std::set<std::string>& items)
{
    CVirtualHierarchy::ChildIterator it;
    CVirtualHierarchy::ChildIterator end;
    // An item without children ends the recursion here.
    if (!hierarchy.childRange(key, it, end))
        return;
    for (; it != end; ++it) {
        // The key is copied into a string of its own, which then serves as the parent key one
        // level down.
        const std::string key((*it)->key());
        items.insert(key);
        walkHierarchy(hierarchy, key, items);
    }
}

GraphPicture pictureOf(CSiteManager& manager)
{
    GraphPicture picture;
    CLinkGraph& graph = manager.link_graph();
    // The table lock is held until the function returns, and the hierarchy lock is taken after it,
    // so both halves of the picture belong to the same moment.
    CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
    for (const auto& [key, node] : graph.m_SymbolTable) {
        // The text has to start with the state: one test reads it back with substr(0, 7), which is
        // exactly "state 0".
        std::string text = "state " + std::to_string(node->element.m_nLinkState) + " kind " +
                           std::to_string(node->element.m_nKind) + " external " +
                           std::to_string(node->element.m_bExternal) + "\n out" + keysOf(node->outbound_links) +
                           "\n contained" + keysOf(node->contained_links) + "\n frames" + keysOf(node->frames()) +
                           "\n in" + keysOf(node->inbound_links);
        // Anchored links are sorted through a set as well. One whose target page is null is
        // written with "?" in place of the key.
        std::set<std::string> anchors;
        for (const auto& link : node->out_anchors)
            anchors.insert(" " + (link->m_pTargetPage ? link->m_pTargetPage->key_text() : "?") + "#" +
                           link->label_of() + "=" + std::to_string(link->state_of()) + " " + link->target_address());
        text += "\n anchors";
        for (const std::string& anchor : anchors)
            text += anchor;
        picture.nodes[std::string(key)] = text;
    }
    CDoorLock hierarchy(graph.m_vhdoor, __FILE_NAME__, __LINE__);
    walkHierarchy(graph.m_VirtualHierarchy, "/", picture.hierarchy);
    return picture;
}

// Every file below folder with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // The iterator does not descend into symbolic links to folders, so such a link is one entry
    // marked as a folder. A link to a file is recorded with the bytes of its target.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        files[name] = entry.is_regular_file() ? testsupport::readFile(entry.path()) : std::string("<folder>");
    }
    return files;
}

using testsupport::runWithoutOverride;

void writeMaking(const fs::path& file, const std::string& bytes)
{
    // Creates the missing parents and does nothing when they already exist.
    fs::create_directories(file.parent_path());
    testsupport::writeFile(file, bytes);
}

// Builds a page with one anchor for each entry. Repeated entries stay repeated, which the link
// counts rely on, and extra is placed in the body before the links.
std::string page(const std::vector<std::string>& links, const std::string& extra = {})
{
    std::string html = "<html><head><title>t</title></head><body>" + extra;
    for (const std::string& link : links)
        html += "<a href=\"" + link + "\">" + link + "</a>\n";
    return html + "</body></html>\n";
}

class SiteEditsTest : public ::testing::Test {
protected:
    SiteEditsTest()
    {
        // The site lies one level below the temporary folder, so tests can put files next to it
        // that are outside the root.
        site = dir.path() / "site";
        // index.html names about.html twice plainly and once with #team, and docs/guide.html names
        // it once each way. That makes five links to about.html from two pages.
        write("index.html", page({"about.html", "about.html#team", "docs/guide.html", "about.html"},
                                 "<img src=\"img/logo.gif\">"));
        write("about.html", page({"index.html", "docs/guide.html"}, "<a name=\"team\"></a>"));
        write("docs/guide.html",
              page({"../index.html", "api.html", "../about.html", "../about.html#team"}, "<img src=\"../img/logo.gif\">"));
        write("docs/api.html", page({"guide.html"}));
        write("img/logo.gif", "GIF89a");
        // No page of this basic site links to notes.txt; tests that need a referrer write one
        // themselves.
        write("notes.txt", "notes");
    }

    void write(const std::string& name, const std::string& bytes) { writeMaking(site / name, bytes); }
    std::string path(const std::string& name) const { return (site / name).string(); }
    std::string read(const std::string& name) const { return testsupport::readFile(site / name); }

    // Scans on the first call and returns the same manager afterwards. Files written before that
    // call are part of the scan; later ones are unknown to the graph until an edit or
    // add_local_file brings them in, so the tests call this before they start editing.
    CSiteManager& scanned()
    {
        if (!edited)
            edited = std::make_unique<FolderScan>(site);
        return *edited->manager;
    }

    // The edited graph equals that of a fresh scan of the folder.
    void expectLikeAFreshScan()
    {
        // The edited graph is compared with a second engine's scan of the same folder. Nodes are
        // compared one by one in both directions, so a failure names the missing, differing or
        // extra key instead of only reporting that the pictures differ.
        const GraphPicture now = pictureOf(scanned());
        FolderScan fresh(site);
        const GraphPicture expected = pictureOf(*fresh.manager);
        for (const auto& [key, text] : expected.nodes) {
            const auto it = now.nodes.find(key);
            if (it == now.nodes.end())
                ADD_FAILURE() << "missing node " << key;
            else
                EXPECT_EQ(it->second, text) << key;
        }
        for (const auto& [key, text] : now.nodes)
            EXPECT_TRUE(expected.nodes.count(key)) << "extra node " << key;
        EXPECT_EQ(now.hierarchy, expected.hierarchy);
    }

    bool move(const std::string& from, const std::string& to, int operation, bool leaveRedirect = false,
              bool moveLinks = true)
    {
        // Records one edit and commits it at once. An empty destination means deletion. It stays
        // empty because joining it to the site path would name the site folder itself. A refused
        // recording returns false before any commit.
        int links = 0;
        std::string files;
        std::string details;
        if (!scanned().setMoveRename(from.empty() ? "" : path(from), to.empty() ? "" : path(to), links, files,
                                     details))
            return false;
        // In these tests operation 1 also rewrites the pages that link to the moved file, while 0
        // leaves those pages as they are.
        return scanned().commitAbortMoveRenameDelete(operation, leaveRedirect, moveLinks);
    }

    // The scan is declared last and so goes first, before the folder it read and the environment
    // it ran in.
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    fs::path site;
    std::unique_ptr<FolderScan> edited;
};

TEST_F(SiteEditsTest, EachEditLeavesTheGraphOfAFreshScan)
{
    // Two scans of the untouched folder are compared first. Without this, a difference after an
    // edit could just as well come from the scan itself.
    scanned();
    expectLikeAFreshScan();

    // A page renamed in place: the pages linking to it, anchored links included, follow.
    ASSERT_TRUE(move("about.html", "team.html", 1));
    EXPECT_FALSE(fs::exists(site / "about.html"));
    // The fragment survives the rename: about.html#team becomes team.html#team.
    EXPECT_NE(read("index.html").find("href=\"team.html#team\""), std::string::npos);
    EXPECT_NE(read("docs/guide.html").find("href=\"../team.html#team\""), std::string::npos);
    expectLikeAFreshScan();

    // A folder moved one level deeper: links into it follow, its pages' own links still
    // name the same files.
    ASSERT_TRUE(move("docs", "manual/v1", 1));
    EXPECT_FALSE(fs::exists(site / "docs"));
    // The page went from docs to manual/v1, one level deeper, so ../index.html becomes
    // ../../index.html. Its link to api.html stays as it is, because that file moved along with
    // it.
    EXPECT_NE(read("manual/v1/guide.html").find("href=\"../../index.html\""), std::string::npos);
    EXPECT_NE(read("manual/v1/guide.html").find("href=\"api.html\""), std::string::npos);
    EXPECT_NE(read("index.html").find("href=\"manual/v1/guide.html\""), std::string::npos);
    expectLikeAFreshScan();

    // A linked file deleted: the pages keep their links, now broken.
    ASSERT_TRUE(move("img/logo.gif", "", 0));
    EXPECT_FALSE(fs::exists(site / "img/logo.gif"));
    expectLikeAFreshScan();

    // A file added.
    write("img/new.gif", "GIF89a");
    // The file was written after the scan, so the first call brings it into the graph and the
    // repeated call returns false.
    EXPECT_TRUE(scanned().add_local_file(path("img/new.gif")));
    EXPECT_FALSE(scanned().add_local_file(path("img/new.gif")));  // already in the graph
    expectLikeAFreshScan();

    // No leftovers of the journal.
    for (const auto& [name, bytes] : filesOf(site))
        EXPECT_EQ(name.find(".varlo-"), std::string::npos) << name;
}

TEST_F(SiteEditsTest, AMoveWithoutRewritingLeavesTheOldLinksBroken)
{
    scanned();
    // Operation 0 moves the files without touching their referrers, even though moveLinks is true.
    ASSERT_TRUE(move("notes.txt", "docs/notes.txt", 0, false, true));
    ASSERT_TRUE(move("about.html", "docs/about.html", 0, false, true));
    EXPECT_NE(read("index.html").find("href=\"about.html\""), std::string::npos);  // not rewritten
    // The moved page still links to the files it named.
    EXPECT_NE(read("docs/about.html").find("href=\"../index.html\""), std::string::npos);
    const GraphPicture picture = pictureOf(scanned());
    // The node of the old address stays in the table because index.html still names it. The key is
    // taken from the table entry itself, and the seven characters compared are the state at the
    // start of the text.
    EXPECT_EQ(picture.nodes.at(std::string(scanned().link_graph().m_SymbolTable.find(path("about.html"))->first)).substr(0, 7),
              "state 0");
}

TEST_F(SiteEditsTest, ARenameCanLeaveAPageAtTheOldAddress)
{
    scanned();
    // The fourth argument asks for a page to be left at the old address.
    ASSERT_TRUE(move("about.html", "team.html", 1, true));
    // The old address is a page that leads to the new one, in the files and in the graph.
    EXPECT_NE(read("about.html").find("href=\"team.html\""), std::string::npos);
    CLinkGraph& graph = scanned().link_graph();
    CGraphNode* placeholder = nullptr;
    CGraphNode* renamed = nullptr;
    ASSERT_TRUE(graph.find_node(path("about.html"), placeholder));
    ASSERT_TRUE(graph.find_node(path("team.html"), renamed));
    EXPECT_EQ(placeholder->element.m_nKind, kElementBookmark);
    // The page left behind has a single outbound link, to the new name, while index.html is
    // rewritten to name team.html directly.
    EXPECT_EQ(keysOf(placeholder->outbound_links), " " + path("team.html"));
    EXPECT_NE(read("index.html").find("href=\"team.html\""), std::string::npos);
}

TEST_F(SiteEditsTest, EditsOfASiteNeverScannedChangeNothing)
{
    CStartupParms legacy;
    TStartupParameters params;
    // The manager has no engine and never ran a scan, so its graph knows none of the files that
    // exist on the disk.
    CSiteManager manager {nullptr, &legacy, &params};
    int links = 0;
    std::string files;
    std::string details;
    EXPECT_FALSE(manager.setMoveRename(path("about.html"), path("x.html"), links, files, details));
    // A commit with an empty list returns true, so true alone does not mean that something was
    // changed.
    EXPECT_TRUE(manager.commitAbortMoveRenameDelete(1, false, true));  // nothing pending
    EXPECT_FALSE(manager.remove_node(path("about.html"), false));
    EXPECT_FALSE(manager.add_local_file(path("about.html")));
    EXPECT_TRUE(fs::exists(site / "about.html"));
}

TEST_F(SiteEditsTest, AFailingMoveLeavesFilesAndGraphAsTheyWere)
{
    write("index.html", page({"about.html", "docs/guide.html", "locked/ref.html"}));
    // This page is the referrer of notes.txt. Renaming notes.txt therefore needs a rewrite inside
    // the folder that is locked below.
    write("locked/ref.html", page({"../notes.txt"}));
    write("locked/keep.txt", "keep");
    write("target/keep.txt", "keep");
    scanned();
    // Mode 0555 on a folder forbids creating, renaming and removing its entries. The chmod has to
    // follow the scan and precede the snapshots, which describe the state every failed edit must
    // return to.
    ASSERT_EQ(::chmod((site / "locked").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((site / "target").c_str(), 0555), 0);
    const std::map<std::string, std::string> filesBefore = filesOf(site);
    const GraphPicture graphBefore = pictureOf(scanned());

    // Starts as true, so the first expectation also fails if the lambda never reaches its
    // assignment.
    bool committed = true;
    // Into a read-only folder: the move itself fails.
    runWithoutOverride([&] { committed = move("about.html", "target/about.html", 1); });
    EXPECT_FALSE(committed);
    // A failed commit empties the pending list, so the next edit does not carry the failed one
    // along.
    EXPECT_TRUE(scanned().pending_edits().edits.empty());
    // The move succeeds, then the page linking to it cannot be rewritten: the move is undone.
    runWithoutOverride([&] { committed = move("notes.txt", "notes2.txt", 1); });
    EXPECT_FALSE(committed);
    // A folder move whose rewrite fails half-way: the folder comes back.
    runWithoutOverride([&] {
        int links = 0;
        std::string files;
        std::string details;
        // Two edits go into one commit, and their order matters: the folder manual exists only
        // after docs has been renamed to it. The rewrite of locked/ref.html then fails, and both
        // moves have to be taken back.
        ASSERT_TRUE(scanned().setMoveRename(path("docs"), path("manual"), links, files, details));
        ASSERT_TRUE(scanned().setMoveRename(path("notes.txt"), path("manual/notes.txt"), links, files, details));
        committed = scanned().commitAbortMoveRenameDelete(1, false, true);
    });
    EXPECT_FALSE(committed);

    ::chmod((site / "locked").c_str(), 0755);
    ::chmod((site / "target").c_str(), 0755);
    // One comparison after all three failures covers them together, since none of them may leave a
    // trace.
    EXPECT_EQ(filesOf(site), filesBefore);
    EXPECT_TRUE(pictureOf(scanned()) == graphBefore);
}

// A page without write permission is not rewritten, for root too: a rename whose links it
// holds is refused, and the files, their modes and the graph stay as they were.
TEST_F(SiteEditsTest, ARenameNeedingAReadOnlyPageIsRefused)
{
    write("index.html", page({"about.html", "docs/guide.html", "locked.html"}));
    write("locked.html", page({"about.html"}));
    scanned();
    // Only the file is read-only and its folder stays writable. Replacing the file through a
    // rename would pass the folder's permissions, so the refusal has to come from looking at the
    // mode of the file.
    ASSERT_EQ(::chmod((site / "locked.html").c_str(), 0444), 0);
    const std::map<std::string, std::string> filesBefore = filesOf(site);
    const GraphPicture graphBefore = pictureOf(scanned());

    EXPECT_FALSE(move("about.html", "about2.html", 1));
    EXPECT_EQ(filesOf(site), filesBefore);
    // The mode is checked separately because filesOf compares names and bytes only.
    EXPECT_EQ(fs::status(site / "locked.html").permissions() & fs::perms::all, fs::perms(0444));
    EXPECT_TRUE(pictureOf(scanned()) == graphBefore);

    // The refusal names the page.
    CSiteEditFiles files(site.string());
    // The write is tried directly on the file layer, because the boolean from move does not carry
    // the reason.
    std::string why;
    EXPECT_FALSE(files.write(fs::canonical(site) / "locked.html", "x", why));
    EXPECT_NE(why.find("locked.html"), std::string::npos) << why;
}

TEST_F(SiteEditsTest, PathsOutsideTheRootAndOccupiedDestinationsAreRefused)
{
    const fs::path outside = dir.path() / "outside";
    writeMaking(outside / "secret.txt", "secret");
    // The link gives paths such as site/linked/secret.txt, which lie under the root by their text
    // but outside it once resolved. A comparison of path text alone would accept them.
    fs::create_directory_symlink(outside, site / "linked");
    scanned();
    const std::map<std::string, std::string> filesBefore = filesOf(site);
    const GraphPicture graphBefore = pictureOf(scanned());

    EXPECT_FALSE(move("about.html", "../escaped.html", 1));
    EXPECT_FALSE(move("about.html", "linked/about.html", 1));    // through a link out of the root
    EXPECT_FALSE(move("about.html", "notes.txt", 1));            // onto another file of the site
    // The occupied destination is refused without any link rewriting too: operation 0, with
    // moveLinks off.
    EXPECT_FALSE(move("notes.txt", "index.html", 0, false, false));
    EXPECT_FALSE(move("about.html", "docs", 1));                  // onto a folder
    int links = 0;
    std::string files;
    std::string details;
    // Recording may accept or refuse the file behind the link. What is required is that an
    // accepted one fails at the commit.
    if (scanned().setMoveRename(path("linked/secret.txt"), "", links, files, details)) {
        EXPECT_FALSE(scanned().commitAbortMoveRenameDelete(0, false, false));
    }
    EXPECT_FALSE(scanned().add_local_file((outside / "secret.txt").string()));
    // The same outside file named through "..", so that the path text starts with the site folder.
    EXPECT_FALSE(scanned().add_local_file(path("../outside/secret.txt")));

    EXPECT_EQ(filesOf(site), filesBefore);
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
    EXPECT_TRUE(pictureOf(scanned()) == graphBefore);
}

TEST_F(SiteEditsTest, RecordingReportsTheReferrersAndAbortingChangesNothing)
{
    scanned();
    int links = 0;
    std::string files;
    // The list is both input and output: recording keeps the entry that is already there and adds
    // the referrers after it. That is why listed has three entries with earlier.html first.
    BuildStringListXml({"earlier.html"}, files);
    std::string details;
    ASSERT_TRUE(scanned().setMoveRename(path("about.html"), "", links, files, details));
    // index.html links to it twice and once into its anchor, guide.html once and once into
    // its anchor: the commit rewrites the anchored links too.
    EXPECT_EQ(links, 5);
    const std::vector<std::string> listed = ReadStringListXml(files);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], "earlier.html");
    // The order of the two referrers is not fixed, so they are compared as a set.
    EXPECT_EQ(std::set<std::string>(listed.begin() + 1, listed.end()),
              (std::set<std::string> {path("index.html"), path("docs/guide.html")}));
    EXPECT_NE(details.find("The following files have links to\r\n" + path("about.html") + "\r\n"), std::string::npos);
    // The counts in brackets add up to the reported total: 3 from index.html and 2 from
    // docs/guide.html give 5.
    EXPECT_NE(details.find("  -> " + path("index.html") + " (3 Links)\r\n"), std::string::npos);
    EXPECT_NE(details.find("  -> " + path("docs/guide.html") + " (2 Links)\r\n"), std::string::npos);
    EXPECT_FALSE(scanned().setMoveRename(path("nothing.html"), "", links, files, details));

    const GraphPicture before = pictureOf(scanned());
    // Operation 7 returns true and leaves the recorded edit pending, whereas operation 2 below
    // drops it without touching the disk or the graph.
    EXPECT_TRUE(scanned().commitAbortMoveRenameDelete(7, false, false));  // unknown: the list stays
    EXPECT_FALSE(scanned().pending_edits().edits.empty());
    EXPECT_TRUE(scanned().commitAbortMoveRenameDelete(2, false, false));
    EXPECT_TRUE(scanned().pending_edits().edits.empty());
    EXPECT_TRUE(fs::exists(site / "about.html"));
    EXPECT_TRUE(pictureOf(scanned()) == before);

    EXPECT_FALSE(scanned().remove_node(path("nothing.html"), false));
    EXPECT_EQ(scanned().VerifyExternals(), 0);
}

TEST(StringListXml, ListsAreWrittenAndReadInOrder)
{
    std::string xml;
    // The second entry holds markup characters, so the round trip shows that they are escaped on
    // writing and restored on reading.
    BuildStringListXml({"a", "b & <c>"}, xml);
    EXPECT_EQ(xml, "<str_coll><str_ntry>a</str_ntry><str_ntry>b &amp; &lt;c&gt;</str_ntry></str_coll>");
    EXPECT_EQ(ReadStringListXml(xml), (std::vector<std::string> {"a", "b & <c>"}));
    EXPECT_TRUE(ReadStringListXml("").empty());
    // Entries are found at any depth and under other element names than the ones the writer uses.
    EXPECT_EQ(ReadStringListXml("<x><y><str_ntry>deep</str_ntry></y></x>"), (std::vector<std::string> {"deep"}));
}

TEST(SiteEditFiles, TheRootMustBeAFolderOtherThanTheFileSystemRootOrHome)
{
    testsupport::IsolatedEnvironment environment;
    std::string why;
    EXPECT_FALSE(CSiteEditFiles("/").usable(why));
    EXPECT_FALSE(CSiteEditFiles("file:///").usable(why));
    // HOME may be unset, and a null pointer must not reach the string parameter.
    if (const char* home = std::getenv("HOME")) {
        EXPECT_FALSE(CSiteEditFiles(home).usable(why));
    }
    EXPECT_FALSE(CSiteEditFiles("/no/such/folder").usable(why));
    testsupport::TempDir dir;
    CSiteEditFiles files(dir.path().string());
    EXPECT_TRUE(files.usable(why)) << why;
    fs::path resolved;
    // The folder "a" does not exist, yet the path resolves: "a/.." cancels out and leaves b.html
    // in the root. The same step applied to "../b.html" leaves the root and is refused.
    EXPECT_TRUE(files.resolve((dir.path() / "a/../b.html").string(), resolved, why));
    EXPECT_EQ(resolved, fs::canonical(dir.path()) / "b.html");
    EXPECT_FALSE(files.resolve((dir.path() / "../b.html").string(), resolved, why));
    // The root itself is not a valid target for an edit, and neither is a path that is not
    // absolute.
    EXPECT_FALSE(files.resolve(dir.path().string(), resolved, why));
    EXPECT_FALSE(files.resolve("relative.html", resolved, why));
}

TEST(SiteEditFiles, WritesReplaceWholeFilesAndRollBack)
{
    testsupport::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    testsupport::writeFile(root / "a.html", "old");
    // The name is derived from the temporary folder's own name, so it does not clash with a
    // neighbour. The file lies outside that folder and is therefore removed by hand at the end.
    const fs::path outside = root.parent_path() / (root.filename().string() + "-outside.txt");
    testsupport::writeFile(outside, "outside");
    fs::create_symlink(outside, root / "link.txt");
    {
        CSiteEditFiles files(root.string());
        std::string why;
        ASSERT_TRUE(files.write(root / "a.html", "new", why)) << why;
        // The folder sub does not exist yet. The write creates it, and the rollback has to remove
        // the folder together with the file.
        ASSERT_TRUE(files.write(root / "sub/b.html", "b", why)) << why;
        // The refused write comes between the good ones and the rollback, so the rollback is also
        // shown to work after a failure.
        EXPECT_FALSE(files.write(root / "link.txt", "through", why));  // a link out of the root
        EXPECT_EQ(testsupport::readFile(root / "a.html"), "new");
        files.rollback();
    }
    EXPECT_EQ(testsupport::readFile(root / "a.html"), "old");
    EXPECT_FALSE(fs::exists(root / "sub"));
    // The target of the link is read again to show that neither the refused write nor the rollback
    // went through the link.
    EXPECT_EQ(testsupport::readFile(outside), "outside");
    fs::remove(outside);
}

// An edit whose process died half-way (no rollback ran) is undone from its journal by the
// recovery of the next start, its temporary files with it; an edit still running keeps its
// journal and its changes.
TEST(SiteEditFiles, AnEditWhoseProcessDiedIsUndoneAndARunningOneIsLeftAlone)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    const fs::path root = fs::canonical(dir.path()) / "site";
    const fs::path other = fs::canonical(dir.path()) / "other";
    writeMaking(root / "a.html", "old a");
    writeMaking(root / "b.html", "b");
    writeMaking(root / "gone.html", "gone");
    writeMaking(other / "x.html", "old x");
    const std::map<std::string, std::string> before = filesOf(root);

    // The edit runs in a child process so that it can really die with its journal in place. The
    // parent must not hold that edit itself, because recovery leaves the edits of a running
    // process alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* files = new CSiteEditFiles(root.string());  // never destroyed: the process dies
        std::string why;
        // The chain covers each kind of change: overwriting a file, moving one into a new folder,
        // creating one and removing one. It stops at the first failure.
        const bool done = files->write(root / "a.html", "new a", why) &&
                          files->move(root / "b.html", root / "sub" / "c.html", why) &&
                          files->write(root / "d.html", "d", why) && files->remove(root / "gone.html", why);
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    // Waiting makes sure that the child has ended before recovery runs. The exit code is its only
    // report, since a failed expectation in the child would not reach the parent's results.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Shows that the child's changes really were on the disk. Otherwise the comparison after the
    // recovery would pass even if recovery did nothing.
    ASSERT_NE(filesOf(root), before);

    // This edit belongs to the test process, which is alive, so recovery has to tell its journal
    // from the one the child left.
    CSiteEditFiles running(other.string());
    std::string why;
    ASSERT_TRUE(running.write(other / "x.html", "new x", why)) << why;

    CSiteEditFiles::RecoverInterrupted();
    EXPECT_EQ(filesOf(root), before);
    EXPECT_EQ(testsupport::readFile(other / "x.html"), "new x");
    std::size_t journals = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(CSiteEditJournal::folder()))
        ++journals;
    // Two journals existed before the recovery, one for each edit. The child's is gone and the one
    // still in use remains.
    EXPECT_EQ(journals, 1u) << "the running edit's journal stays";

    // The journal that was kept is still usable: the running edit can be rolled back after the
    // recovery, which also removes the journal.
    running.rollback();
    EXPECT_EQ(testsupport::readFile(other / "x.html"), "old x");
    EXPECT_TRUE(fs::is_empty(CSiteEditJournal::folder()));
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".varlo-", 0), std::string::npos) << entry.path();
}

// An edit that had committed when its process died is completed: the old files it kept
// and the entries it hid go, the new files stay.
TEST(SiteEditFiles, AnEditThatHadCommittedIsCompleted)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    // The disk is laid out by hand as a commit leaves it: the new text is in place, the old text
    // lies beside it and the deleted page is hidden under another name.
    writeMaking(root / "a.html", "new a");
    writeMaking(root / ".varlo-edit-1-old", "old a");
    writeMaking(root / ".varlo-deleted-1-0-gone.html", "gone");
    {
        CSiteEditJournal journal;  // its process ends here without removing it
        std::string why;
        // The entry lists the file, its temporary new version and its kept old version. The new
        // version no longer exists under its temporary name, which recovery has to accept.
        ASSERT_TRUE(journal.append(root, {"written", (root / "a.html").string(), (root / ".varlo-edit-1-new").string(),
                                          (root / ".varlo-edit-1-old").string()},
                                   why))
            << why;
        ASSERT_TRUE(journal.append(root, {"hidden", (root / "gone.html").string(),
                                          (root / ".varlo-deleted-1-0-gone.html").string(), ""},
                                   why));
        // This mark turns the direction of the recovery. An edit without it is undone, as in the
        // test above; with it the leftovers are deleted and the new text stays.
        ASSERT_TRUE(journal.mark_committed(why)) << why;
    }
    CSiteEditFiles::RecoverInterrupted();
    // The whole folder is compared, so a leftover old version or a hidden page would show up as an
    // extra entry.
    EXPECT_EQ(filesOf(root), (std::map<std::string, std::string> {{"a.html", "new a"}}));
    EXPECT_TRUE(fs::is_empty(CSiteEditJournal::folder()));
}

}  // namespace

namespace {

TEST(SiteEditLinks, LinksNamingMovedFilesFollowThemAndEverythingElseStays)
{
    const fs::path root = "/site";
    // /site/docs moved to /site/manual/v1, /site/a.html to /site/b.html.
    const MovedPathLookup moved = [](const fs::path& path) -> std::optional<fs::path> {
        if (path == "/site/a.html")
            return fs::path("/site/b.html");
        // A file below docs gives a relative path such as x.html, which is attached to the new
        // folder. Anything outside gives one that starts with "..", such as ../index.html, and
        // counts as not moved.
        const fs::path below = path.lexically_relative("/site/docs");
        if (!below.empty() && *below.begin() != "..")
            return "/site/manual/v1" / below;
        // No value means that the path was not moved, and a link to it keeps its text.
        return std::nullopt;
    };
    struct Case {
        const char* page;
        const char* expected;
    };
    // Quotes, missing quotes, entities, percent escapes, queries and fragments have to come
    // through unchanged, as only the path part is replaced. "/a.html" is taken relative to the
    // site root, so it names /site/a.html. Other attributes, comments, plain text and other
    // schemes stay untouched.
    const Case cases[] = {
        {"<a href=\"a.html#top\">", "<a href=\"b.html#top\">"},
        {"<a href='docs/x.html?q=1&amp;r=2'>", "<a href='manual/v1/x.html?q=1&amp;r=2'>"},
        {"<IMG SRC=docs/p%20q.gif alt=\"a.html\">", "<IMG SRC=manual/v1/p%20q.gif alt=\"a.html\">"},
        {"<a href=\"/a.html\">", "<a href=\"/b.html\">"},
        {"<a href=\"file:///site/a.html\">", "<a href=\"file:///site/b.html\">"},
        {"<a href=\"http://example.com/a.html\"><a href=\"mailto:a.html\">",
         "<a href=\"http://example.com/a.html\"><a href=\"mailto:a.html\">"},
        {"<!-- <a href=\"a.html\"> --><p>a.html</p><a href=\"#a\">", "<!-- <a href=\"a.html\"> --><p>a.html</p><a href=\"#a\">"},
        {"<a href=\"c.html\">", "<a href=\"c.html\">"},
    };
    for (const Case& c : cases) {
        std::string page = c.page;
        // The page keeps its own place here, so the old and the new path are the same. The result
        // must be true exactly when the text changes, which is derived from the two strings of the
        // case.
        EXPECT_EQ(RewriteMovedLinks(page, "/site/index.html", "/site/index.html", moved, root),
                  std::string(c.page) != c.expected)
            << c.page;
        EXPECT_EQ(page, c.expected);
    }
    // A page that moves one level deeper keeps naming the files it named.
    std::string page = "<a href=\"../index.html\"><a href=\"x.html\"><a href=\"../a.html\">";
    EXPECT_TRUE(RewriteMovedLinks(page, "/site/docs/p.html", "/site/manual/v1/p.html", moved, root));
    EXPECT_EQ(page, "<a href=\"../../index.html\"><a href=\"x.html\"><a href=\"../../b.html\">");
}

}  // namespace

namespace {

// A deletion undone as the desktop undoes it: the entries put back on the disk, each file
// given back to the engine (folders before what they hold), the files the engine kept
// because pages link to them read again with the pages that linked to the deleted ones.
class DeletionUndoTest : public SiteEditsTest {
protected:
    DeletionUndoTest()
    {
        // orphan.html: no page links to it. docs/only.html: linked only from inside docs/.
        // docs/link.html: a symbolic link to a page, nothing links to it (read at its own
        // place, the target's relative links would name files that are not there).
        write("orphan.html", page({"index.html"}));
        // Replaces the guide written by the base fixture, whose constructor has already run. It
        // now links to only.html, and that file has no other referrer.
        write("docs/guide.html", page({"../index.html", "api.html", "only.html", "../about.html#team"}));
        write("docs/only.html", page({"../index.html", "../notes.txt"}));
        // The target is relative to docs, so the link leads to the about.html of the site.
        fs::create_symlink("../about.html", site / "docs/link.html");
        // An empty folder has no file that could bring it back, so it shows whether folders are
        // restored for their own sake.
        fs::create_directories(site / "docs/empty");
    }

    // Deletes the entries, puts them back on the disk and gives them back to the engine.
    void deleteAndUndo(const std::vector<std::string>& deleted)
    {
        // The copy lies beside the site and not in it, so no scan picks it up. It is cleared first
        // because a second round finds the copy of the first.
        const fs::path saved = dir.path() / "saved";
        fs::remove_all(saved);
        // Links are copied as links. Following them would turn docs/link.html into an ordinary
        // page and change what is restored.
        fs::copy(site, saved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        int links = 0;
        std::string referrersXml;
        std::string details;
        // All entries are recorded before the single commit, and the same list collects the
        // referrers of every one of them.
        for (const std::string& entry : deleted)
            ASSERT_TRUE(scanned().setMoveRename(path(entry), "", links, referrersXml, details)) << entry;
        ASSERT_TRUE(scanned().commitAbortMoveRenameDelete(0, false, true));

        std::vector<std::string> restored;
        for (const std::string& entry : deleted) {
            restored.push_back(entry);
            // symlink_status looks at the entry itself, so a link to a folder is not walked as a
            // folder.
            if (fs::is_directory(fs::symlink_status(saved / entry))) {
                std::vector<std::string> below;
                for (const auto& item : fs::recursive_directory_iterator(saved / entry))
                    below.push_back(item.path().lexically_relative(saved).string());
                // The order of the directory iterator is unspecified. Sorting puts a folder before
                // its contents, because its path is a prefix of theirs.
                std::sort(below.begin(), below.end());
                restored.insert(restored.end(), below.begin(), below.end());
            }
            fs::copy(saved / entry, site / entry, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
        std::vector<std::string> reread;
        for (const std::string& entry : restored) {
            if (fs::is_directory(fs::symlink_status(site / entry))) {
                // Folders have no file node to add. They are entered in the folder hierarchy only,
                // before the files they hold.
                EXPECT_TRUE(scanned().insertVHElement(path(entry).c_str(), nullptr)) << entry;
                continue;
            }
            int found = 0;
            // This has to be asked before add_local_file, after which every restored file has a
            // node. A node that is already there was kept for its referrers and must be read
            // again; the others are only added.
            const bool kept = scanned().link_graph().node_of(path(entry), found) != nullptr;
            EXPECT_TRUE(scanned().add_local_file(path(entry))) << entry;
            if (kept)
                reread.push_back(path(entry));
        }
        // The referrers found at the recording are read again too, so that their links lead to the
        // restored files.
        for (const std::string& referrer : ReadStringListXml(referrersXml))
            reread.push_back(referrer);
        CError error;
        scanned().refresh(reread, error);
        ASSERT_FALSE(error.is_error()) << error.name_of();
        // The wait is for the next completion and not for any completion. The first scan was
        // number one, so the first undo waits for the second and the next undo for the third.
        ASSERT_TRUE(edited->engine.waitForEvent(EVENT_SCAN_COMPLETE, ++scans));
    }

    // Each node that differs, is missing or extra, and each folder item missing or extra.
    static std::string differences(const GraphPicture& before, const GraphPicture& after)
    {
        // An empty result means equal graphs. Otherwise the text lists each difference with its
        // old and new state, which the plain comparison of two pictures cannot show.
        std::string text;
        for (const auto& [key, node] : before.nodes) {
            const auto it = after.nodes.find(key);
            if (it == after.nodes.end())
                text += "missing " + key + "\n";
            else if (it->second != node)
                text += "changed " + key + "\nfrom " + node + "\nto " + it->second + "\n";
        }
        for (const auto& [key, node] : after.nodes)
            if (before.nodes.count(key) == 0)
                text += "extra " + key + "\n" + node + "\n";
        for (const std::string& item : before.hierarchy)
            if (after.hierarchy.count(item) == 0)
                text += "missing item " + item + "\n";
        for (const std::string& item : after.hierarchy)
            if (before.hierarchy.count(item) == 0)
                text += "extra item " + item + "\n";
        return text;
    }

    // The size the graph holds of each node.
    static std::map<std::string, std::int32_t> sizesOf(CSiteManager& manager)
    {
        // The picture leaves the length out, so sizes are collected separately under the same
        // table lock.
        std::map<std::string, std::int32_t> sizes;
        CLinkGraph& graph = manager.link_graph();
        CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
        for (const auto& [key, node] : graph.m_SymbolTable)
            sizes[std::string(key)] = node->element.m_lLength;
        return sizes;
    }

    // Counts completed scans and starts at one for the scan made by the fixture. Each undo raises
    // it by one.
    int scans = 1;
};

TEST_F(DeletionUndoTest, AnUndoneDeletionGivesTheGraphBackAsItWasTwice)
{
    scanned();
    const GraphPicture before = pictureOf(scanned());
    const std::map<std::string, std::int32_t> sizes = sizesOf(scanned());
    // The totals are kept apart from the nodes, so a file counted twice or never taken off would
    // show up here even if every node agrees.
    const CLinkGraph::Totals totals = scanned().link_graph().totals();
    const std::map<std::string, std::string> files = filesOf(site);
    // The orphan and the link were never read; they have their folder items.
    ASSERT_NE(before.nodes.at(path("orphan.html")).find("\n out\n"), std::string::npos);
    // An empty list of outbound keys leaves nothing between "out" and the line end, which is how a
    // page that was not read is recognised.
    ASSERT_NE(before.nodes.at(path("docs/link.html")).find("\n out\n"), std::string::npos);
    ASSERT_TRUE(before.hierarchy.count(path("orphan.html")));
    ASSERT_TRUE(before.hierarchy.count(path("docs/link.html")));
    ASSERT_TRUE(before.hierarchy.count(path("docs/empty")));
    // The second round deletes what the first undo gave back.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Deletes a whole folder, with its page, link and empty folder, together with a single
        // page that nothing links to. The graph of the second round is compared with the one from
        // before the first, so small errors cannot add up unnoticed.
        deleteAndUndo({"docs", "orphan.html"});
        EXPECT_EQ(filesOf(site), files);
        EXPECT_EQ(differences(before, pictureOf(scanned())), "");
        EXPECT_EQ(sizesOf(scanned()), sizes);
        EXPECT_EQ(scanned().link_graph().totals().files, totals.files);
        EXPECT_EQ(scanned().link_graph().totals().size, totals.size);
    }
}

}  // namespace
