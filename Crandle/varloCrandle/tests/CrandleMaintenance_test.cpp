// Site maintenance without the bus, over the scan of a small local site in a temporary
// folder: the string-list texts, the orphans to ignore (kept through a refresh), moves,
// renames and deletions recorded and committed, files moved, copied, added and deleted in
// the site map alone, link counts and deployment marks; and E_FAIL without a site manager.

#include "ScannedLocalSite.h"

#include "NginxPeer.h"

#include "Element.h"
#include "Error.h"
#include "ObjectStream.h"
#include "StringArray.h"
#include "StringListXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using enginetest::FileKey;
using enginetest::FileUrl;
using enginetest::WritePage;

std::string List(const std::vector<std::string>& texts)
{
    std::string xml;
    BuildStringListXml(texts, xml);
    return xml;
}

// Waits (at most a minute) until the engine's scan or re-reading has ended.
bool ScanEnded(CCrandle& engine)
{
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        if (engine.GetScanStatus(status) != S_OK)
            return false;
        if (status == 3)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Adds a link to target before the end of the page's body on disk and has the engine read
// the page again by the name given; links() counts the page's links in the site map, which
// the re-reading raises by one.
void ExpectReadAgainWithItsNewLink(CCrandle& engine, const fs::path& page, const std::string& target,
                                   const std::string& given, const std::function<int()>& links)
{
    const int before = links();
    const std::string text = testsupport::readFile(page);
    const std::size_t end = text.find("</body>");
    ASSERT_NE(end, std::string::npos) << page;
    WritePage(page, text.substr(0, end) + "<a href=\"" + target + "\">new</a>" + text.substr(end));
    EXPECT_EQ(engine.refresh2(List({given})), S_OK) << given;
    ASSERT_TRUE(ScanEnded(engine)) << given;
    EXPECT_EQ(links(), before + 1) << given;
}

template <class T>
bool ReadStream(T& object, const ComPtr<IStream>& stream)
{
    return stream && UTL::ArchiveFromStream(object, stream.get(), false);
}

class Maintenance : public ::testing::Test {
public:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    fs::path site;
    CCrandle engine;

    std::string key(const std::string& relative) const { return FileKey(site / relative); }
    std::string url(const std::string& relative) const { return FileUrl(site / relative); }
    std::string path(const std::string& relative) const { return (site / relative).string(); }

    bool known(const std::string& relative)
    {
        int exists = 0;
        ComPtr<IStream> node;
        EXPECT_EQ(engine.node_of(key(relative), exists, node), S_OK);
        return exists == 1;
    }
    int orphan(const std::string& relative)
    {
        int exists = 0;
        ComPtr<IStream> node;
        EXPECT_EQ(engine.node_of(key(relative), exists, node), S_OK);
        int answer = -1;
        EXPECT_EQ(engine.IsAnOrphan(node.get(), answer), S_OK);
        return answer;
    }
    int count(int type, const std::string& relative)
    {
        int counter = 0;
        EXPECT_EQ(engine.CountLinks(type, key(relative), counter), S_OK);
        return counter;
    }
    // The element of a file of the map, as a client has it, put at another place.
    ComPtr<IStream> elementAt(const std::string& from, const std::string& relative)
    {
        ComPtr<IStream> stream;
        ComPtr<IStream> status;
        EXPECT_EQ(engine.GetElementOf(key(from), stream, status), S_OK);
        CElement element;
        EXPECT_TRUE(ReadStream(element, stream));
        element.set_URL(url(relative).c_str());
        return UTL::CreateStream(element);
    }
    int linkState(const std::string& relative)
    {
        int state = -1;
        EXPECT_EQ(engine.CheckLinkStatus(key(relative), state), S_OK);
        return state;
    }
    bool scanEnded() { return ScanEnded(engine); }
    int statusCode(const ComPtr<IStream>& stream)
    {
        CError status;
        EXPECT_TRUE(ReadStream(status, stream));
        return status.code_of();
    }

protected:
    void SetUp() override
    {
        site = dir.path() / "site";
        WritePage(site / "index.html",
                  "<html><body><a href=\"a.html\">a</a> <a href=\"b.html\">b</a> <a href=\"sub/c.html\">c</a>"
                  " <a href=\"notes.txt\">n</a></body></html>");
        WritePage(site / "a.html", "<html><body><a href=\"b.html\">b</a> <a href=\"index.html\">i</a></body></html>");
        WritePage(site / "b.html", "<html><body><a href=\"a.html\">a</a></body></html>");
        WritePage(site / "sub" / "c.html", "<html><body><a href=\"../a.html\">a</a></body></html>");
        WritePage(site / "notes.txt", "notes");
        WritePage(site / "orphan.html", "<html><body>nobody links here</body></html>");
        ASSERT_TRUE(enginetest::ScanFolder(engine, site));
    }
};

TEST_F(Maintenance, OrphansToIgnoreAreReplacedKeptInOrderAndSurviveARefresh)
{
    ASSERT_EQ(orphan("orphan.html"), 1);
    int size = -1;
    // Duplicates and their order stay; the list reaches the scan parameters.
    ASSERT_EQ(engine.UpdateOrphansToIgnore(List({url("orphan.html"), url("b.html"), url("orphan.html")}), size), S_OK);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(orphan("orphan.html"), 0);
    std::string plans;
    ASSERT_EQ(engine.GetScanPlans(plans), S_OK);
    const std::size_t first = plans.find(url("orphan.html"));
    ASSERT_NE(first, std::string::npos) << plans;
    EXPECT_NE(plans.find(url("orphan.html"), first + 1), std::string::npos) << plans;

    // Re-reading pages, by either form, keeps the list and its effect.
    CStringArray pages({url("index.html"), url("orphan.html")});
    ComPtr<IStream> status;
    int overLimit = -1;
    ASSERT_EQ(engine.refresh(UTL::CreateStream(pages).get(), status, overLimit), S_OK);
    EXPECT_EQ(statusCode(status), CError::NO_ERROR_CODE);
    EXPECT_EQ(overLimit, 0);
    // A refresh re-reads the pages with the crawl; the next waits for its end.
    ASSERT_TRUE(scanEnded());
    EXPECT_EQ(engine.refresh2(List({url("orphan.html"), url("a.html")})), S_OK);
    ASSERT_TRUE(scanEnded());
    EXPECT_EQ(orphan("orphan.html"), 0);
    EXPECT_TRUE(known("orphan.html"));

    // An empty list in either spelling empties it.
    for (const std::string empty : {"<str_coll/>", "<str_coll></str_coll>"}) {
        ASSERT_EQ(engine.UpdateOrphansToIgnore(List({url("orphan.html")}), size), S_OK);
        ASSERT_EQ(engine.UpdateOrphansToIgnore(empty, size), S_OK);
        EXPECT_EQ(size, 0) << empty;
        EXPECT_EQ(orphan("orphan.html"), 1) << empty;
    }
}

TEST_F(Maintenance, APageIsReadAgainByItsKeyItsAddressOrItsPath)
{
    // Each page gets a link to orphan.html on disk; the re-reading by the name given records it.
    struct Case {
        const char* page; // relative path
        std::string given;
    };
    const std::vector<Case> cases = {
        {"a.html", key("a.html")},
        {"b.html", url("b.html")},
        {"sub/c.html", path("sub/c.html")},
        {"index.html", url("index.html") + "#top"},
    };
    for (const Case& each : cases) {
        const std::string target = fs::relative(site / "orphan.html", (site / each.page).parent_path()).string();
        ExpectReadAgainWithItsNewLink(engine, site / each.page, target, each.given,
                                      [&] { return count(304, each.page); });
    }

    // Names the site does not have re-read nothing, as before: the edit of a.html on disk
    // stays unseen.
    const int before = count(304, "a.html");
    WritePage(site / "a.html", "<html><body>no links now</body></html>");
    for (const std::string& unknown :
         {url("missing.html"), path("missing.html"), std::string("missing.html"), std::string("http://127.0.0.1:1/a.html")}) {
        EXPECT_EQ(engine.refresh2(List({unknown})), S_OK) << unknown;
        ASSERT_TRUE(scanEnded()) << unknown;
        EXPECT_EQ(count(304, "a.html"), before) << unknown;
    }
}

// The pages of a web site (a private nginx on loopback) are keyed by their address.
TEST(WebSiteMaintenance, APageIsReadAgainByItsAddressOrItsKey)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir www;
    std::string index = "<html><body>";
    for (const char* page : {"a.html", "b.html", "c.html", "d.html", "target.html"}) {
        WritePage(www.path() / page, "<html><body>page</body></html>");
        index += "<a href=\"" + std::string(page) + "\">" + page + "</a> ";
    }
    WritePage(www.path() / "index.html", index + "</body></html>");
    loopback::NginxPeer::Options options;
    options.root = www.path();
    loopback::NginxPeer nginx(options);
    TStartupParameters params;
    params.start_URI = nginx.url("/index.html");
    params.site_root = nginx.baseUrl() + "/";
    params.home_page_type = TStartupParameters::kHttpSite;
    params.num_scanning_threads = 1;
    std::string plans;
    params.WriteXml(plans);
    CCrandle engine;
    ASSERT_TRUE(enginetest::ScanFolder(engine, www.path(), plans));

    const std::string host = nginx.baseUrl().substr(std::string("http://").size());
    struct Case {
        const char* page;
        std::string given;
    };
    const std::vector<Case> cases = {
        {"a.html", nginx.url("/a.html")},
        {"b.html", normalizeUriText(nginx.url("/b.html"), false)},
        {"c.html", "HTTP://" + host + "/c.html"},
        {"d.html", nginx.url("/d.html") + "#top"},
    };
    for (const Case& each : cases) {
        const std::string address = nginx.url("/" + std::string(each.page));
        ExpectReadAgainWithItsNewLink(engine, www.path() / each.page, "target.html", each.given, [&] {
            tagFileProperties properties;
            EXPECT_EQ(engine.GetPropertiesForPath(address, properties), S_OK) << address;
            return static_cast<int>(properties.m_lOutboundLinks);
        });
    }
}

TEST_F(Maintenance, MovesRenamesAndDeletionsChangeTheMapAsCommitted)
{
    struct Case {
        const char* name;
        std::vector<std::string> from;    // relative paths
        std::vector<std::string> to;      // relative paths, "" for a deletion
        int operation;
        HRESULT recorded;                 // answer of setMoveRenameDelete
        std::vector<std::string> gone;    // no node after the commit
        std::vector<std::string> present; // a node after the commit
    };
    const std::vector<Case> cases = {
        {"rename in place", {"b.html"}, {"b2.html"}, 1, S_OK, {"b.html"}, {"b2.html", "a.html"}},
        {"move into a folder", {"a.html"}, {"sub/a.html"}, 1, S_OK, {"a.html"}, {"sub/a.html"}},
        {"deletion", {"orphan.html"}, {""}, 1, S_OK, {"orphan.html"}, {"index.html"}},
        {"aborted", {"index.html"}, {"home.html"}, 2, S_OK, {"home.html"}, {"index.html"}},
        {"two paths, one name", {"index.html", "sub/c.html"}, {"x.html"}, 1, E_FAIL, {"x.html"}, {"sub/c.html"}},
        {"unknown path", {"none.html"}, {"x.html"}, 1, E_FAIL, {"x.html", "none.html"}, {"index.html"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> from;
        std::vector<std::string> to;
        for (const std::string& relative : test.from)
            from.push_back(path(relative));
        for (const std::string& relative : test.to)
            to.push_back(relative.empty() ? "" : path(relative));
        int links = -1;
        std::string files = "untouched";
        std::string details = "untouched";
        ASSERT_EQ(engine.setMoveRenameDelete(List(from), List(to), links, files, details), test.recorded);
        if (test.recorded == S_OK) {
            EXPECT_GE(links, 0);
            EXPECT_EQ(files.rfind("<str_coll", 0), 0u) << files;
            EXPECT_EQ(engine.commitAbortMoveRenameDelete(test.operation, 0, 1), S_OK);
        } else {
            EXPECT_EQ(files, "untouched");
            EXPECT_EQ(details, "untouched");
            // What a refused list recorded is dropped.
            EXPECT_EQ(engine.commitAbortMoveRenameDelete(2, 0, 0), S_OK);
        }
        for (const std::string& relative : test.gone) {
            EXPECT_FALSE(known(relative)) << relative;
            EXPECT_FALSE(fs::exists(site / relative)) << relative;
        }
        for (const std::string& relative : test.present) {
            EXPECT_TRUE(known(relative)) << relative;
            EXPECT_TRUE(fs::exists(site / relative)) << relative;
        }
    }
    // The pairs before a refused one stay recorded, and a commit carries them out.
    int links = 0;
    std::string files;
    std::string details;
    ASSERT_EQ(engine.setMoveRenameDelete(List({path("sub/c.html"), path("none.html")}),
                                         List({path("sub/c2.html"), path("x.html")}), links, files, details),
              E_FAIL);
    ASSERT_EQ(engine.commitAbortMoveRenameDelete(1, 0, 1), S_OK);
    EXPECT_FALSE(known("sub/c.html"));
    EXPECT_TRUE(known("sub/c2.html"));
    EXPECT_TRUE(fs::exists(site / "sub" / "c2.html"));

    // The renamed and moved pages are still linked from the pages that linked them.
    EXPECT_EQ(count(200, "b2.html"), 2);  // index.html and sub/a.html (was a.html)
    EXPECT_NE(testsupport::readFile(site / "index.html").find("href=\"b2.html\""), std::string::npos);
    EXPECT_NE(testsupport::readFile(site / "index.html").find("href=\"sub/a.html\""), std::string::npos);
}

TEST_F(Maintenance, FilesMovedCopiedAddedAndDeletedInTheSiteMapAlone)
{
    // The file b.html moved to sub/b.html by the client: the old node stays only as the
    // broken target of index.html's link, which is not changed; the new node is made and
    // parsed, its link (now to sub/a.html) recorded.
    fs::rename(site / "b.html", site / "sub" / "b.html");
    ComPtr<IStream> status;
    ASSERT_EQ(engine.RemoveWithNoFixPolicy(key("b.html"), elementAt("b.html", "sub/b.html").get(), status), S_OK);
    EXPECT_EQ(statusCode(status), CError::NO_ERROR_CODE);
    EXPECT_EQ(linkState("b.html"), 0);
    EXPECT_TRUE(known("sub/b.html"));
    EXPECT_EQ(linkState("sub/b.html"), 1);
    EXPECT_EQ(count(304, "sub/b.html"), 1);
    EXPECT_TRUE(known("sub/a.html"));
    EXPECT_NE(testsupport::readFile(site / "index.html").find("href=\"b.html\""), std::string::npos);

    // A copy of a.html: a page to parse, so its own links are recorded.
    fs::copy_file(site / "a.html", site / "copy.html");
    ASSERT_EQ(engine.CopyWithNoFixPolicy(path("a.html"), elementAt("a.html", "copy.html").get(), status), S_OK);
    EXPECT_EQ(statusCode(status), CError::NO_ERROR_CODE);
    EXPECT_TRUE(known("copy.html"));
    EXPECT_EQ(linkState("copy.html"), 1);
    EXPECT_EQ(count(304, "copy.html"), count(304, "a.html"));
    EXPECT_GE(count(304, "copy.html"), 1);
    // A copy of a file that is not parsed is marked valid as it is.
    fs::copy_file(site / "notes.txt", site / "notes2.txt");
    ASSERT_EQ(engine.CopyWithNoFixPolicy(path("notes.txt"), elementAt("notes.txt", "notes2.txt").get(), status), S_OK);
    EXPECT_EQ(statusCode(status), CError::NO_ERROR_CODE);
    EXPECT_EQ(linkState("notes2.txt"), 1);

    // An unreadable element stream changes nothing.
    CStringArray notAnElement({"x"});
    ComPtr<IStream> bad = UTL::CreateStream(notAnElement);
    EXPECT_EQ(engine.CopyWithNoFixPolicy("", bad.get(), status), E_INVALIDARG);

    // IWebSiteModified: a file added, then deleted; a new folder.
    WritePage(site / "added.html", "<html><body>new</body></html>");
    EXPECT_EQ(engine.AddFile1(path("added.html")), S_OK);
    EXPECT_TRUE(known("added.html"));
    EXPECT_EQ(engine.AddFile1(path("added.html")), E_FAIL);
    EXPECT_EQ(engine.AddFile1((dir.path() / "outside.html").string()), E_FAIL);
    EXPECT_EQ(engine.DeleteFile1(path("added.html")), S_OK);
    EXPECT_FALSE(known("added.html"));
    EXPECT_EQ(engine.DeleteFile1(url("added.html")), E_FAIL);
    EXPECT_EQ(engine.DeleteFile1(url("copy.html")), S_OK);
    EXPECT_FALSE(known("copy.html"));
    EXPECT_EQ(engine.NewFolder1(path("fresh")), S_OK);
}

TEST_F(Maintenance, LinkCountsOnlyEverGrow)
{
    // index.html, b.html and sub/c.html link to a.html; a.html links to b.html and index.html.
    EXPECT_EQ(count(200, "a.html"), 3);
    int counter = 5;
    ASSERT_EQ(engine.CountLinks(200, key("a.html"), counter), S_OK);
    ASSERT_EQ(engine.CountLinks(200, key("a.html"), counter), S_OK);
    EXPECT_EQ(counter, 11);
    ASSERT_EQ(engine.CountLinks(201, key("a.html"), counter), S_OK);
    EXPECT_EQ(counter, 11);
    EXPECT_EQ(count(304, "a.html"), 2);
    EXPECT_EQ(count(309, "a.html"), 5);
    EXPECT_EQ(count(200, "nothing.html"), 0);
}

TEST_F(Maintenance, DeploymentMarksAndStatus)
{
    ComPtr<IStream> status;
    ASSERT_EQ(engine.set_deploy_status(key("a.html"), "ready", status), S_OK);
    EXPECT_EQ(statusCode(status), CError::NO_ERROR_CODE);
    ASSERT_EQ(engine.set_deploy_status(key("none.html"), "ready", status), S_OK);
    EXPECT_EQ(statusCode(status), CError::KEY_NOT_FOUND);
    EXPECT_EQ(engine.mark_for_deployment_by_status("READY", status), S_OK);
    EXPECT_EQ(engine.mark_for_deployment_by_status("nobody", status), S_FALSE);
    int flag = 0;
    ASSERT_EQ(engine.is_marked_for_deployment(key("a.html"), flag), S_OK);
    EXPECT_EQ(flag, 1);

    EXPECT_EQ(engine.mark_for_deployment(key("b.html"), 1, 0), S_OK);
    ASSERT_EQ(engine.is_marked_for_deployment(key("b.html"), flag), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(engine.mark_for_deployment(key("b.html"), 0, 0), S_OK);
    ASSERT_EQ(engine.is_marked_for_deployment(key("b.html"), flag), S_OK);
    EXPECT_EQ(flag, 0);

    // The list of marked files is always empty.
    ComPtr<IStream> files;
    ASSERT_EQ(engine.get_files_marked_for_deployment(1, files), S_OK);
    CStringArray marked({"x"});
    ASSERT_TRUE(ReadStream(marked, files));
    EXPECT_TRUE(marked.m_texts.empty());

    // A local site has no external links to verify again.
    EXPECT_EQ(engine.VerifyExternals(), S_FALSE);
}

TEST(MaintenanceWithoutSite, EveryMethodFailsWithoutASiteManager)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    CCrandle engine;
    // A start that fails leaves the object without a site manager.
    ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(dir.path() / "missing")), E_FAIL);
    ComPtr<IStream> status;
    int value = 7;
    std::string text = "untouched";
    std::string other = "untouched";
    const std::vector<std::function<HRESULT()>> calls = {
        [&] { return engine.mark_for_deployment("a", 1, 0); },
        [&] { return engine.mark_for_deployment_by_status("a", status); },
        [&] { return engine.set_deploy_status("a", "b", status); },
        [&] { return engine.get_files_marked_for_deployment(0, status); },
        [&] { return engine.CountLinks(200, "a", value); },
        [&] { return engine.RemoveWithNoFixPolicy("a", nullptr, status); },
        [&] { return engine.CopyWithNoFixPolicy("a", nullptr, status); },
        [&] { return engine.refresh(nullptr, status, value); },
        [&] { return engine.refresh2("<str_coll/>"); },
        [&] { return engine.UpdateOrphansToIgnore("<str_coll/>", value); },
        [&] { return engine.VerifyExternals(); },
        [&] { return engine.AddFile1("/a"); },
        [&] { return engine.DeleteFile1("/a"); },
        [&] { return engine.NewFolder1("/a"); },
        [&] { return engine.setMoveRenameDelete("<str_coll/>", "<str_coll/>", value, text, other); },
        [&] { return engine.commitAbortMoveRenameDelete(1, 0, 0); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), E_FAIL) << "call " << i;
    EXPECT_EQ(value, 7);
    EXPECT_EQ(text, "untouched");
}

}  // namespace
