// The engine object's file and property views without the bus, over the scanned map of the
// views' local site: a document's source, the site's addresses, the property record of
// pages, links and folders, and the defect texts of pages, each checked against the site's
// own description.

#include "ViewsTestSite.h"

#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "ElementKinds.h"
#include "ObjectStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace viewstest;

// Looks the path up by exact match and throws on an unknown name, so a mistyped path ends the test
// instead of comparing against nothing. The result refers into the container that SiteFiles()
// hands out, which therefore has to outlive the call.
const SiteFile& FileOf(const std::string& path)
{
    for (const SiteFile& file : SiteFiles()) {
        if (file.path == path)
            return file;
    }
    throw std::runtime_error("no such file in the description: " + path);
}

// The size of a file of the description on disk.
std::int64_t SizeOf(const std::string& path)
{
    // The image's bytes come from kGif, not from PageText; any other name goes through FileOf and
    // throws if it is not described.
    return path == "img.gif" ? static_cast<std::int64_t>(kGif.size())
                             : static_cast<std::int64_t>(PageText(FileOf(path)).size());
}

// The address is plain concatenation with no percent-escaping. Appending an empty relative path
// leaves a trailing slash, which is how url("") names the site's folder.
class FileViews : public ScannedSite {
public:
    // The address a client names a page by.
    std::string url(const std::string& relative) const { return "file://" + (siteDir.path() / relative).string(); }
};

TEST_F(FileViews, TheSourceOfAPageIsItsTextWholeAndOtherKindsHaveNone)
{
    for (const char* page : {"index.html", "big.html", "sub/inner/leaf.html"}) {
        SCOPED_TRACE(page);
        std::string source;
        ASSERT_EQ(engine.GetSourceForFile(url(page), source), S_OK);
        // big.html takes three pieces of the reader.
        EXPECT_EQ(source, PageText(FileOf(page)));
    }
    // An image, two addresses that give no page, and a text that is no address at all get the same
    // answer. S_FALSE is a success code, so a caller testing only for failure would not notice it.
    for (const std::string& name : {url("img.gif"), url("missing.html"), url("gone.html"), std::string("nothing")}) {
        SCOPED_TRACE(name);
        // The preset text shows that the call leaves the output alone, rather than clearing it,
        // when there is no source.
        std::string source = "kept";
        EXPECT_EQ(engine.GetSourceForFile(name, source), S_FALSE);
        EXPECT_EQ(source, "kept");
    }
}

TEST_F(FileViews, TheSitesAddresses)
{
    tagUriInfo siteRoot;
    tagUriInfo root;
    tagUriInfo startPage;
    ASSERT_EQ(engine.GetURIs(siteRoot, root, startPage), S_OK);
    EXPECT_EQ(startPage.m_URLFullOriginal, url("index.html"));
    // The root is compared in normalized form on both sides, while the start page above must match
    // character for character.
    EXPECT_EQ(normalizeUriText(siteRoot.m_URLFullOriginal, false), normalizeUriText(url(""), false));
    EXPECT_FALSE(root.m_URLFullOriginal.empty());
    for (const tagUriInfo* info : {&siteRoot, &root, &startPage})
        EXPECT_EQ(info->m_Fragment, "");
}

TEST_F(FileViews, ThePropertiesOfAPageOnALocalSite)
{
    tagFileProperties properties;
    ASSERT_EQ(engine.GetPropertiesForPath(url("index.html"), properties), S_OK);
    EXPECT_EQ(properties.m_bIsDirectory, 0);
    EXPECT_EQ(properties.m_nStatus, 1);
    EXPECT_EQ(properties.m_nFileType, kElementHtml);
    EXPECT_EQ(properties.m_bIsExternal, 0);
    EXPECT_EQ(properties.m_lLength, SizeOf("index.html"));
    // A local page's total is its length plus the page with the image it contains.
    const std::int64_t total = SizeOf("index.html") + SizeOf("index.html") + SizeOf("img.gif");
    EXPECT_EQ(properties.m_lTotalSize, total);
    // Multiplying by 10.0 first makes the whole calculation floating point, so no fraction is cut
    // off: a total of 3456 bytes gives 1.5.
    EXPECT_DOUBLE_EQ(properties.m_d288Speed, total * 10.0 / 23040.0);
    // Internal children: seven outbound entries and the image; nothing external.
    EXPECT_EQ(properties.m_lOutboundLinks, 8);
    EXPECT_EQ(properties.m_lExternalboundLinks, 0);
    EXPECT_FALSE(properties.m_strHomeDirectory.empty());
    EXPECT_EQ(properties.m_sRedirectionData, "");

    // The record filled for index.html is reused here and for sub/deep.html, so what is checked
    // next must come from the newer call.
    ASSERT_EQ(engine.GetPropertiesForPath(url("page.html"), properties), S_OK);
    EXPECT_EQ(properties.m_sAuthor, "Ann");
    // Each entry reads "name = content" and ends with CRLF. The exact match also shows that the
    // author is not repeated here.
    EXPECT_EQ(properties.m_sMetaData, "description = A page\r\n");

    ASSERT_EQ(engine.GetPropertiesForPath(url("sub/deep.html"), properties), S_OK);
    EXPECT_EQ(properties.m_bHasActiveContent, 1);
}

TEST_F(FileViews, AMailLinkGivesItsKindAndLinkCountsOnly)
{
    tagFileProperties properties;
    ASSERT_EQ(engine.GetPropertiesForPath(kMailto, properties), S_OK);
    EXPECT_EQ(properties.m_nFileType, 9);
    // Only the presence of a referring page is checked, not the number of them.
    EXPECT_GT(properties.m_lInboundLinks, 0);
    EXPECT_EQ(properties.m_lLength, 0u);
    EXPECT_EQ(properties.m_lTotalSize, 0);
    EXPECT_EQ(properties.m_bHasActiveContent, 0);
}

TEST_F(FileViews, AFolderGivesItsSizeAndWhatItHolds)
{
    // Written with backslashes as well: they read as slashes.
    std::string backslashed = treeKey("sub");
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    for (const std::string& path : {treeKey("sub"), backslashed}) {
        SCOPED_TRACE(path);
        // A fresh record for each spelling, so the second pass cannot succeed on values left by
        // the first.
        tagFileProperties properties;
        ASSERT_EQ(engine.GetPropertiesForPath(path, properties), S_OK);
        EXPECT_EQ(properties.m_bIsDirectory, 1);
        EXPECT_EQ(properties.m_nStatus, 1);
        EXPECT_EQ(properties.m_nFileType, 20);
        EXPECT_EQ(properties.m_sNumSubFolders, 1);
        // Count and size cover the whole subtree: deep.html lies directly in sub, leaf.html one
        // level down in inner, and both are included.
        EXPECT_EQ(properties.m_sNumFilesInFolder, 2);
        EXPECT_EQ(properties.m_lDirSize, SizeOf("sub/deep.html") + SizeOf("sub/inner/leaf.html"));
    }
}

TEST_F(FileViews, APathThatIsNeitherPageNorFolderFails)
{
    tagFileProperties properties;
    // A leftover value, to prove below that a failing call still resets the record.
    properties.m_lLength = 9;
    EXPECT_EQ(engine.GetPropertiesForPath(url("gone.html"), properties), E_FAIL);
    tagFileProperties expected;
    expected.m_strHomeDirectory = properties.m_strHomeDirectory;
    // The home directory is filled in even though the call failed, unlike the length, status and
    // metadata checked below.
    EXPECT_FALSE(expected.m_strHomeDirectory.empty());
    EXPECT_EQ(properties.m_lLength, 0u);
    EXPECT_EQ(properties.m_nStatus, 0);
    EXPECT_EQ(properties.m_sMetaData, "");
}

TEST_F(FileViews, DefectTextsNameWhatIsWrongWithAPage)
{
    // Uses the page's own size and rounds to the nearest whole number, halves upward: 3456 bytes
    // give 1.5 and so "2".
    auto seconds = [](const char* page) { return std::to_string(std::lround(SizeOf(page) * 10.0 / 23040.0)); };
    struct Case {
        std::string page;
        std::string shortText;
        std::string longText;
    };
    // The long texts are compared whole, so leading spaces and line ends count. A page with broken
    // links lists its missing targets, whereas a missing page lists the pages that link to it.
    // With two defects the short text becomes a general one and the long text joins both
    // descriptions, orphan first. A page without defects still answers S_OK, with a fixed text.
    const std::vector<Case> cases{
        {"index.html", "Page has broken links",
         url("index.html") + " has broken links to:\r\n    " + url("missing.html") + "\r\n"},
        {"missing.html", "link not found", "    " + url("index.html") + "\r\n"},
        {"big.html", "Slowly downloading page",
         " " + url("big.html") + " takes " + seconds("big.html") + " to load at 28.8 Kbps.\r\n\r\n"},
        {"orphan.html", "Multiple Defects",
         url("orphan.html") + "  is an orphan file\r\n\r\n " + url("orphan.html") + " takes " + seconds("orphan.html") +
             " to load at 28.8 Kbps.\r\n\r\n"},
        {"sub/inner/leaf.html", "Enter Defect Here", "Defect found for  " + url("sub/inner/leaf.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::string shortText;
        std::string longText;
        ASSERT_EQ(engine.GenerateMorvaneDefectInfo(url(c.page), shortText, longText), S_OK);
        EXPECT_EQ(shortText, c.shortText);
        EXPECT_EQ(longText, c.longText);
    }
}

TEST_F(FileViews, PercentEscapesOfTheAddressAreDecodedInTheTexts)
{
    std::string address = url("sub/inner/leaf.html");
    // %6C is the escape for "l", so the address still means leaf.html. Searching from the end
    // keeps the replacement in the file name even if the temporary folder's name contains "leaf".
    address.replace(address.rfind("leaf"), 4, "%6Ceaf");
    std::string shortText;
    std::string longText;
    ASSERT_EQ(engine.GenerateMorvaneDefectInfo(address, shortText, longText), S_OK);
    EXPECT_EQ(longText, "Defect found for  " + url("sub/inner/leaf.html"));
}

TEST_F(FileViews, PageRulesThatHaveNotFailedAreNoDefect)
{
    CAssertionNodeList rules;
    // Only the name is set; the rule keeps the state its constructor gave it, which must not count
    // as a failure.
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = "has a title";
    // The list takes ownership, so rule is empty from here on.
    rules.AddTail(std::move(rule));
    ComPtr<IStream> stream = UTL::CreateStream(rules);
    // The rules travel as a serialized list and are attached by the page's key, while the defect
    // text is asked for by its address. They must be in place before that request, or the test
    // would only repeat the case of a page without rules.
    ASSERT_EQ(engine.InitializeVettics(key("sub/inner/leaf.html"), stream.get()), S_OK);
    std::string shortText;
    std::string longText;
    ASSERT_EQ(engine.GenerateMorvaneDefectInfo(url("sub/inner/leaf.html"), shortText, longText), S_OK);
    // The same short text as for this page without any rules.
    EXPECT_EQ(shortText, "Enter Defect Here");
}

}  // namespace
