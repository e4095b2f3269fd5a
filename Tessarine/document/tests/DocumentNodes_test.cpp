// The document's node queries over a stored map of the end-to-end fixture site: the site's
// addresses, the selected page and its kind, the file tree's fill (order, icons, deployment
// marks, the root item before a map), node lists of keys with "#", the source view's text
// and its failures.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "SourceView.h"
#include "TSLDoc.h"
#include "Uri.h"

#include "E2eSite.h"
#include "MemoryFileTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using doctest::ScanUi;

class RecordingSource : public ISourceView {
public:
    void SetSource(const std::string& f, const std::string& t, bool r) override
    {
        file = f;
        text = t;
        readOnly = r;
    }
    std::string file, text;
    bool readOnly = false;
};

class DocumentNodes : public doctest::DocumentOnPrivateBus<ScanUi> {
protected:
    std::string site() const { return testsupport::e2eSite::folder().string(); }
    // The tree's item for a folder path of the site, opening the folders on the way.
    TreeItem openFolder(MemoryFileTree& tree, const std::string& path)
    {
        TreeItem item = nullptr;
        for (TreeItem at = tree.FirstRoot(); at;) {
            const CFileViewItem* data = tree.GetData(at);
            const bool found = data && data->m_strPath == path;
            if (data && data->m_bFolder && (found || path.starts_with(data->m_strPath + "/"))) {
                if (!data->m_bFilled) {
                    EXPECT_TRUE(doc.UpdateFileView(tree, data->m_strPath, at));
                    tree.GetData(at)->m_bFilled = true;
                }
                if (found)
                    return at;
                item = at;
                at = tree.FirstChild(at);
                continue;
            }
            at = tree.NextSibling(at);
        }
        return item && tree.GetData(item)->m_strPath == path ? item : nullptr;
    }
};

// The engine server refuses answers past 800 bytes: the site's top folder lists past that,
// a folder of two pages does not.
struct SmallReplies {
    testsupport::ScopedEnv limit {"VARLO_BUS_REPLY_LIMIT", "800"};
};
class DocumentNodesWithSmallReplies : private SmallReplies, public DocumentNodes {};

TEST_F(DocumentNodesWithSmallReplies, AFolderTooLargeForOneBusMessageListsWholeAndTheEngineStaysInUse)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    MemoryFileTree tree;
    ASSERT_TRUE(doc.UpdateFileView(tree, "", nullptr));
    const TreeItem folder = tree.FirstRoot();
    ASSERT_NE(folder, nullptr);
    // The site's top folder passes 800 bytes on the bus: its list travels beside the message.
    EXPECT_TRUE(doc.UpdateFileView(tree, site(), folder));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_TRUE(ui.fatal.empty());
    std::vector<std::string> folders;
    for (TreeItem child = tree.FirstChild(folder); child; child = tree.NextSibling(child))
        if (tree.GetData(child)->m_bFolder)
            folders.push_back(tree.GetText(child));
    EXPECT_EQ(folders, (std::vector<std::string>{"frames", "img", "news", "private", "products"}));
    // The next folder lists as well.
    EXPECT_TRUE(doc.UpdateFileView(tree, site() + "/news", nullptr));
    EXPECT_EQ(tree.ChildTexts(nullptr).size(), 3u);
    EXPECT_EQ(doc.GetCurrentNodeUrl(), "file://" + site() + "/index.html");
    EXPECT_TRUE(idle());
}

TEST_F(DocumentNodes, BeforeAMapTheTreeShowsOneRootItemAndAfterLoadingTheStartPageIsSelected)
{
    ASSERT_TRUE(doc.OnNewDocument());
    MemoryFileTree tree;
    EXPECT_TRUE(doc.UpdateFileView(tree, "", nullptr));
    EXPECT_EQ(tree.ChildTexts(nullptr), std::vector<std::string>{"No site map"});
    EXPECT_TRUE(MemoryFileTree::N(tree.FirstRoot())->bold);
    EXPECT_EQ(tree.GetData(tree.FirstRoot()), nullptr);
    EXPECT_EQ(doc.GetCurrentNode(), nullptr);

    loadFixtureMap(environment.root() / "Fixture.vts");
    const std::string start = "file://" + site() + "/index.html";
    EXPECT_EQ(doc.GetStartPageUriText(1), start);
    EXPECT_EQ(doc.GetStartPageUriText(7), "");
    ASSERT_NE(doc.GetCurrentNode(), nullptr);
    EXPECT_EQ(doc.GetCurrentNodeUrl(), start);
    EXPECT_TRUE(doc.IsCurrentNodeText());
    EXPECT_TRUE(doc.GetCurrentNodeProperties().read);

    // Pages by kind of name.
    doc.SetCurrentNode(*doc.MakeSiteUri("file://" + site() + "/img/logo.gif"));
    EXPECT_TRUE(doc.IsCurrentNodeImage());
    EXPECT_FALSE(doc.IsCurrentNodeText());
    doc.SetCurrentNode(*doc.MakeSiteUri("file://" + site() + "/products/"));
    EXPECT_FALSE(doc.IsCurrentNodeImage() || doc.IsCurrentNodeText());
}

TEST_F(DocumentNodes, TheTreeListsTheSitesFoldersBeforeItsFilesWithTheirIconsAndMarks)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    MemoryFileTree tree;
    doc.DeploymentMarks().insert("file://" + site() + "/about.html");
    doc.DeploymentMarks().insert("file://" + site() + "/news");
    ASSERT_TRUE(doc.UpdateFileView(tree, "", nullptr));
    ASSERT_NE(tree.FirstRoot(), nullptr);
    EXPECT_TRUE(MemoryFileTree::N(tree.FirstRoot())->bold);
    const TreeItem folder = openFolder(tree, site());
    ASSERT_NE(folder, nullptr);
    // The folders come first, then the files, each group by path without regard to case (a
    // local scan reaches the folder robots.txt keeps web crawlers out of, too).
    std::vector<std::string> folders, files;
    for (TreeItem child = tree.FirstChild(folder); child; child = tree.NextSibling(child)) {
        const bool isFolder = tree.GetData(child)->m_bFolder;
        EXPECT_TRUE(!isFolder || files.empty()) << tree.GetText(child) << " after a file";
        (isFolder ? folders : files).push_back(tree.GetText(child));
    }
    EXPECT_EQ(folders, (std::vector<std::string>{"frames", "img", "news", "private", "products"}));
    for (const char* page : {"about.html", "contact.html", "frames.html", "index.html"})
        EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    for (TreeItem child = tree.FirstChild(folder); child; child = tree.NextSibling(child)) {
        const CFileViewItem* data = tree.GetData(child);
        ASSERT_NE(data, nullptr);
        const std::string name = tree.GetText(child);
        const int expected = name == "about.html" ? kIconMarkedFile
                             : name == "news"     ? kIconMarkedFolder
                             : data->m_bFolder    ? kIconFolder
                                                  : kIconFile;
        EXPECT_EQ(tree.GetImage(child), expected) << name;
        EXPECT_EQ(data->m_strPath, site() + "/" + name);
        // Folders hold a placeholder until they are filled.
        if (data->m_bFolder) {
            ASSERT_NE(tree.FirstChild(child), nullptr);
            EXPECT_TRUE(tree.GetData(tree.FirstChild(child))->m_bPlaceholder);
        }
    }
    // Filling a folder replaces its placeholder by its children.
    const TreeItem img = openFolder(tree, site() + "/img");
    const std::vector<std::string> images = tree.ChildTexts(img);
    EXPECT_NE(std::find(images.begin(), images.end(), "logo.gif"), images.end());
    EXPECT_EQ(std::count(images.begin(), images.end(), "(empty)"), 0);
    EXPECT_EQ(doc.ItemUrl(site() + "/img/logo.gif"), "file://" + site() + "/img/logo.gif");
}

TEST_F(DocumentNodes, AKeyWithAHashAsksForOneRecordWithoutCountingExceptForList304)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    const std::string key = doc.GetStartPageUriText(2);
    doctest::BusMonitor monitor;
    doc.GetNodesForURI(301, key + "#top");
    doc.GetNodesForURI(304, key + "#top");
    const auto counts = monitor.callsOf("GetNumberNodesForURI");
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.front().ints.front(), 304);
    const auto lists = monitor.callsOf("GetNodesForURI");
    ASSERT_GE(lists.size(), 1u);
    // The start page's own record.
    ui.fatal.clear();
    tagPageViewInfo record;
    ASSERT_TRUE(doc.GetIndividualNodeInfo(*doc.GetStartPageUri(), record));
    EXPECT_EQ(record.m_URI.m_URLFullOriginal, doc.GetStartPageUriText(1));
    EXPECT_TRUE(ui.fatal.empty()) << ui.fatal.front();
}

TEST_F(DocumentNodes, ThePagesLinkStatusesComeInOneQueryAndAgreeWithOneByOne)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    const std::vector<std::string> links {"about.html",    "about.html#team", "missing.html", "img/logo.gif",
                                          "products/index.html", "javascript:void(0)", "private/secret.html"};
    doctest::BusMonitor monitor;
    const std::vector<CTSLDoc::LinkStatus> statuses = doc.GetLinkStatuses(links);
    // One list of the page's linked nodes; a single record only for the link to a place.
    EXPECT_EQ(monitor.callsOf("GetNodesForURI").size(), 1u);
    EXPECT_EQ(monitor.callsOf("GetIndividualNodeInfo").size(), 1u);
    ASSERT_EQ(statuses.size(), links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(links[i]);
        tagPageViewInfo single;
        const std::unique_ptr<CUri> uri = doc.GetLinkStatus(links[i], single);
        ASSERT_EQ(statuses[i].uri != nullptr, uri != nullptr);
        if (!uri)
            continue;
        EXPECT_EQ(statuses[i].uri->normalized(), uri->normalized());
        EXPECT_EQ(statuses[i].record.m_status, single.m_status);
        EXPECT_EQ(statuses[i].record.m_Title, single.m_Title);
        EXPECT_EQ(statuses[i].record.m_URI.m_URLFullOriginal, single.m_URI.m_URLFullOriginal);
        EXPECT_EQ(statuses[i].record.m_kind, single.m_kind);
    }
    EXPECT_EQ(statuses[2].record.m_status, 0);
    EXPECT_EQ(statuses[0].record.m_status, 1);
}

TEST_F(DocumentNodes, TheSourceViewShowsALocalPageOrSaysWhyNot)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    RecordingSource view;
    doc.UpdateSource(view);
    EXPECT_EQ(view.file, site() + "/index.html");
    EXPECT_NE(view.text.find("<html"), std::string::npos);

    // A page that is gone, and a page that is no regular file.
    const fs::path copy = environment.root() / "copy";
    fs::create_directories(copy);
    doc.SetCurrentNode(*doc.MakeSiteUri("file://" + (copy / "gone.html").string()));
    doc.UpdateSource(view);
    EXPECT_EQ(view.text, "Failed to open " + (copy / "gone.html").string() + ":\nNo such file or directory");
    EXPECT_TRUE(view.readOnly);
    ASSERT_EQ(::mkfifo((copy / "page.html").c_str(), 0600), 0);
    doc.SetCurrentNode(*doc.MakeSiteUri("file://" + (copy / "page.html").string()));
    doc.UpdateSource(view);
    EXPECT_TRUE(view.text.starts_with("Failed to open source: ")) << view.text;
    // An image is no text to edit.
    doc.SetCurrentNode(*doc.MakeSiteUri("file://" + site() + "/img/logo.gif"));
    doc.UpdateSource(view);
    EXPECT_EQ(view.text, "'" + site() + "/img/logo.gif' is not an editable file.");
}

}  // namespace
