// Link fixing on a scanned local site copied into a temporary folder: the links to the old
// address are rewritten in every referring page (and nothing else in those pages changes),
// the site map follows, nothing outside the site's root is touched, and a page that cannot
// be written stays as it was and is listed as failed.

#include "ScannedLocalSite.h"

#include "../../parser/tests/DocxTestWriter.h"

#include "Error.h"
#include "ObjectStream.h"
#include "StartupParameters.h"
#include "StringListXml.h"
#include "WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using enginetest::FileKey;
using enginetest::FileUrl;
using enginetest::WritePage;

std::set<std::string> SetOf(const std::string& xml)
{
    const std::vector<std::string> texts = ReadStringListXml(xml);
    return {texts.begin(), texts.end()};
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class LinkFixing : public ::testing::Test {
public:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    fs::path site;
    fs::path outside;
    CCrandle engine;
    // A tag longer than the parser's token limit and a tab inside a tag: both must reach
    // the file as they were.
    const std::string longTag = "<p title=\"" + std::string(3000, 'x') + "\">long</p>";

    std::string key(const std::string& relative) const { return FileKey(site / relative); }
    std::string url(const std::string& relative) const { return FileUrl(site / relative); }
    std::string read(const fs::path& path) const { return testsupport::readFile(path); }
    // The links into a page from the valid pages of the site.
    int links(const std::string& relative)
    {
        int counter = 0;
        EXPECT_EQ(engine.CountLinks(200, key(relative), counter), S_OK);
        return counter;
    }

protected:
    void SetUp() override
    {
        site = dir.path() / "site";
        outside = dir.path() / "outside";
        WritePage(site / "old.html", "<html><body>old</body></html>");
        WritePage(site / "new.html", "<html><body><a id=\"top\">new</a></body></html>");
        WritePage(site / "index.html",
                  "<html><head><title>Home</title></head><body>\n<a href=\"old.html\">one</a>\n" + longTag +
                      "\n<a\thref=\"old.html\" class=\"x\">two</a>\n<a href=\"new.html\">new</a> "
                      "<a href=\"sub/a.html\">a</a> <a href=\"anchors.html\">anchors</a> "
                      "<a href=\"anchors2.html\">anchors2</a> <a href=\"ro/c.html\">c</a> "
                      "<a href=\"linked.html\">linked</a> <a href=\"report.docx\">report</a>\n</body></html>\n");
        WritePage(site / "sub" / "a.html",
                  "<html><head><meta http-equiv=\"refresh\" content=\"300; url=../old.html\"></head>"
                  "<body><a href=\"../old.html\">up</a> <img src=\"../old.html\"></body></html>");
        WritePage(site / "page.html", "<html><body><a id=\"sec\">s</a> <a id=\"other\">o</a></body></html>");
        WritePage(site / "anchors.html",
                  "<html><body><a href=\"page.html#sec\">s</a> <a href=\"page.html#other\">o</a></body></html>");
        WritePage(site / "anchors2.html", "<html><body><a href=\"page.html#other\">o</a></body></html>");
        WritePage(site / "ro" / "c.html", "<html><body><a href=\"../old.html\">c</a></body></html>");
        // Beside the root: a page linking into the site, and the target of a link in it.
        WritePage(dir.path() / "beside.html", "<html><body><a href=\"site/old.html\">b</a></body></html>");
        WritePage(outside / "linked.html", "<html><body><a href=\"old.html\">l</a></body></html>");
        fs::create_symlink(outside / "linked.html", site / "linked.html");
        // A Word document linking to the old page: never rewritten.
        docx_test::WriteDocx(site / "report.docx",
                             R"(<w:p><w:fldSimple w:instr=" HYPERLINK &quot;old.html&quot; "/></w:p>)", "");
        TStartupParameters params;
        ASSERT_TRUE(params.ParseXml(enginetest::LocalScanPlans(site)));
        params.parse_word_docs = 1;
        std::string plans;
        ASSERT_TRUE(params.WriteXml(plans));
        ASSERT_TRUE(enginetest::ScanFolder(engine, site, plans));
    }
};

TEST_F(LinkFixing, TheLinksToTheOldPageAreRewrittenInEveryPageAndNothingElse)
{
    const std::string indexBefore = read(site / "index.html");
    const std::string besideBefore = read(dir.path() / "beside.html");
    const std::string linkedBefore = read(outside / "linked.html");
    const std::string readOnlyBefore = read(site / "ro" / "c.html");
    const std::string reportBefore = read(site / "report.docx");
    const int newBefore = links("new.html");
    const int oldBefore = links("old.html");

    std::string changed;
    std::string failed;
    // The read-only folder refuses the temporary file for root as for anyone else.
    ASSERT_EQ(::chmod((site / "ro").c_str(), 0555), 0);
    testsupport::runWithoutOverride([&] {
        EXPECT_EQ(engine.FixLinksToURL(key("old.html"), url("new.html"), changed, failed), S_OK);
    });
    ::chmod((site / "ro").c_str(), 0755);

    // Each page once, in the list of its outcome.
    EXPECT_EQ(ReadStringListXml(changed).size(), 2u) << changed;
    EXPECT_EQ(SetOf(changed), (std::set<std::string>{key("index.html"), key("sub/a.html")}));
    EXPECT_EQ(SetOf(failed), (std::set<std::string>{key("ro/c.html"), key("linked.html"), key("report.docx")}))
        << failed;

    // Both links of the index rewritten, every other byte kept (the long tag, the tab).
    std::string expected = indexBefore;
    for (std::size_t at = expected.find("\"old.html\""); at != std::string::npos; at = expected.find("\"old.html\""))
        expected.replace(at, 10, "\"new.html\"");
    EXPECT_EQ(read(site / "index.html"), expected);
    EXPECT_NE(read(site / "index.html").find("<a\thref=\"new.html\" class=\"x\">two</a>"), std::string::npos);
    EXPECT_NE(read(site / "index.html").find(longTag), std::string::npos);

    // Relative from the page's folder; the META refresh stays as it was.
    const std::string deep = read(site / "sub" / "a.html");
    EXPECT_EQ(Count(deep, "href=\"../new.html\""), 1u) << deep;
    EXPECT_EQ(Count(deep, "src=\"../new.html\""), 1u) << deep;
    EXPECT_NE(deep.find("content=\"300; url=../old.html\""), std::string::npos) << deep;

    // Nothing outside the root, and the page that could not be written, changed.
    EXPECT_EQ(read(dir.path() / "beside.html"), besideBefore);
    EXPECT_EQ(read(outside / "linked.html"), linkedBefore);
    EXPECT_TRUE(fs::is_symlink(site / "linked.html"));
    EXPECT_EQ(read(site / "ro" / "c.html"), readOnlyBefore);
    EXPECT_EQ(read(site / "report.docx"), reportBefore);
    // No temporary file stays behind.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".varlo-edit-"), std::string::npos) << entry.path();

    // The site map follows the pages that changed: only the links of the pages that failed
    // still lead to the old page.
    EXPECT_EQ(links("old.html"), 3);
    EXPECT_EQ(links("new.html") - newBefore, oldBefore - 3);
}

TEST_F(LinkFixing, AFragmentSelectsOnlyTheAnchoredLinksThatAskForIt)
{
    const std::string otherBefore = read(site / "anchors2.html");
    std::string changed;
    std::string failed;
    ASSERT_EQ(engine.FixLinksToURL(key("page.html") + "#sec", url("new.html") + "#top", changed, failed), S_OK);
    EXPECT_EQ(ReadStringListXml(changed), std::vector<std::string>{key("anchors.html")});
    EXPECT_EQ(ReadStringListXml(failed), std::vector<std::string>{});
    const std::string page = read(site / "anchors.html");
    EXPECT_NE(page.find("href=\"new.html#top\""), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"page.html#other\""), std::string::npos) << page;
    EXPECT_EQ(read(site / "anchors2.html"), otherBefore);

    // An address nobody links to changes nothing and lists nothing.
    ASSERT_EQ(engine.FixLinksToURL(key("nothing.html"), url("new.html"), changed, failed), S_OK);
    EXPECT_EQ(ReadStringListXml(changed), std::vector<std::string>{});
    EXPECT_EQ(ReadStringListXml(failed), std::vector<std::string>{});
}

TEST(LinkFixingWithoutSite, EveryMethodFailsWithoutASiteManager)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    CCrandle engine;
    // A start that fails leaves the object without a site manager.
    ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(dir.path() / "missing")), E_FAIL);
    std::string changed = "untouched";
    std::string failed = "untouched";
    EXPECT_EQ(engine.FixLinksToURL("file:///a.html", "file:///b.html", changed, failed), E_FAIL);
    EXPECT_EQ(changed, "untouched");
    EXPECT_EQ(engine.ChangeLink("file:///a.html", "file:///b.html", "file:///c.html"), E_FAIL);
    ComPtr<IStream> status;
    EXPECT_EQ(engine.change_link("file:///a.html", "file:///b.html", "file:///c.html", status), E_FAIL);
}

TEST_F(LinkFixing, ChangeLinkChangesTheSiteMapOnly)
{
    const std::string indexBefore = read(site / "index.html");
    const int newBefore = links("new.html");
    const int oldBefore = links("old.html");
    EXPECT_EQ(engine.ChangeLink(key("sub/a.html"), key("old.html"), key("new.html")), S_OK);
    const int moved = oldBefore - links("old.html");
    EXPECT_GE(moved, 2);  // the link and the image of sub/a.html
    EXPECT_EQ(links("new.html"), newBefore + moved);
    EXPECT_NE(read(site / "sub" / "a.html").find("../old.html"), std::string::npos);

    // A page without node, or a target the map does not hold.
    EXPECT_EQ(engine.ChangeLink(key("nowhere.html"), key("old.html"), key("new.html")), E_FAIL);
    EXPECT_EQ(engine.ChangeLink(key("index.html"), key("old.html"), key("nowhere.html")), E_FAIL);

    // change_link hands the status out: 65 for a page without node, nothing changed.
    ComPtr<IStream> stream;
    ASSERT_EQ(engine.change_link(key("nowhere.html"), key("old.html"), key("new.html"), stream), S_OK);
    CError status;
    ASSERT_TRUE(UTL::ArchiveFromStream(status, stream.get(), false));
    EXPECT_EQ(status.code_of(), CError::KEY_NOT_FOUND);
    ASSERT_EQ(engine.change_link(key("index.html"), key("old.html"), key("new.html"), stream), S_OK);
    ASSERT_TRUE(UTL::ArchiveFromStream(status, stream.get(), false));
    EXPECT_TRUE(status.is_ok()) << status.name_of();
    EXPECT_EQ(links("old.html"), 3);  // ro/c.html, linked.html and report.docx
    EXPECT_EQ(read(site / "index.html"), indexBefore);
}

}  // namespace
