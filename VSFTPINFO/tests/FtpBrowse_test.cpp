/*
 * Reads a small site from a loopback FTP server, first through CFtpBrowseSupport, which connects
 * and lists folders, and then through CFtpBrowseModel, which builds the folder tree on top of it.
 * The model is used in a fixed order: start_message, then build_tree for the root item, then
 * open_root and open_folder to read one level at a time. Moving up or home is followed by another
 * build_tree. The last test needs no server and turns connection error codes into messages.
 */
#include "FtpBrowseModel.h"
#include "FtpBrowseSite.h"
#include "FtpBrowseSupport.h"
#include "FtpInfoStrings.h"
#include "LoopbackPeers.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

constexpr const char* kUser = "browser";
constexpr const char* kPassword = "br0wse";

// A site with subfolders, an empty folder, a symbolic link to a folder and one to a file.
class FtpBrowseTest : public ::testing::Test {
protected:
    // The members are complete before this body runs, so the peer's root folder is there to be
    // filled. Each test gets its own peer and site and may change the files freely.
    FtpBrowseTest() { ftp_test::MakeBrowseSite(peer.root()); }

    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }

    static std::vector<std::string> texts(const CFtpBrowseItem* item)
    {
        std::vector<std::string> out;
        for (const auto& child : item->children)
            out.push_back(child->text);
        return out;
    }

    // Matches by the beginning of the text, because a link's text goes on with an arrow after its
    // name. The first match wins, and null means none. The pointer is borrowed from the item's
    // children and must not be deleted.
    static CFtpBrowseItem* child(CFtpBrowseItem* item, const std::string& prefix)
    {
        for (const auto& c : item->children)
            if (c->text.rfind(prefix, 0) == 0)
                return c.get();
        return nullptr;
    }

    testsupport::IsolatedEnvironment env;
    loopback::FtpPeer peer{kUser, kPassword};
    // Declared after the peer, so it is destroyed first, while the server it talks to still
    // exists.
    CFtpBrowseSupport support;
};

TEST_F(FtpBrowseTest, ListingPutsFoldersFirstAndFollowsLinksToFolders)
{
    CError error;
    ASSERT_EQ(support.connect_and_read_home(server(), kUser, kPassword, error), "/");
    std::vector<CFtpFileEntry> entries;
    ASSERT_TRUE(support.list_folder("/site", entries, error));
    ASSERT_EQ(entries.size(), 5u);
    std::set<std::string> folders;
    std::set<std::string> files;
    bool fileSeen = false;
    for (const CFtpFileEntry& entry : entries) {
        // Once a file has been seen no folder may follow. The sets below compare names without
        // regard to the order inside the two groups.
        EXPECT_FALSE(fileSeen && entry.m_nFolder) << "a folder after a file: " << entry.m_sName;
        fileSeen = fileSeen || !entry.m_nFolder;
        (entry.m_nFolder ? folders : files).insert(entry.m_sName);
    }
    // A link to a folder shows the link's own path after the arrow, /site/shortcut, and not its
    // target sub. A link to a file is listed as a file, with nothing after the arrow.
    EXPECT_EQ(folders, (std::set<std::string>{"empty", "sub", "shortcut -> /site/shortcut"}));
    EXPECT_EQ(files, (std::set<std::string>{"index.htm", "page-link -> "}));

    ASSERT_TRUE(support.list_folder("/site/empty", entries, error));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(support.list_folder("/site/missing", entries, error));
    EXPECT_EQ(error.code_of(), CError::GENERAL_INTERNET_ERROR);
    // 550 is the FTP reply for a file or folder that is not available, so the server's own answer
    // must be kept in the error's fourth text.
    EXPECT_NE(error.text4_of().find("550"), std::string::npos) << error.text4_of();
    EXPECT_TRUE(support.can_enter("/site/shortcut"));
    EXPECT_FALSE(support.can_enter("/site/index.htm"));
}

TEST_F(FtpBrowseTest, TheTreeIsReadFolderByFolderThroughLinks)
{
    CFtpBrowseModel model(support, server(), kUser, kPassword);
    ASSERT_EQ(model.start_message(), "");
    std::string message;
    ASSERT_TRUE(model.build_tree(message)) << message;
    CFtpBrowseItem* root = model.root();
    EXPECT_EQ(root->text, "/");
    EXPECT_EQ(model.home_folder(), "/");
    EXPECT_FALSE(model.home_enabled());
    // Building the tree does not list the root folder yet; it holds a single placeholder child
    // until open_root reads it.
    EXPECT_EQ(texts(root), std::vector<std::string>{"(no files)"});

    EXPECT_EQ(model.open_root(message), root);
    EXPECT_EQ(message, "");
    EXPECT_EQ(texts(root), (std::vector<std::string>{"site", "top.txt"}));  // no ".." under "/"
    EXPECT_EQ(root->image, CFtpBrowseItem::kOpenFolderImage);

    CFtpBrowseItem* site = child(root, "site");
    EXPECT_EQ(model.open_folder(site, message), nullptr);
    CFtpBrowseItem* shortcut = child(site, "shortcut -> ");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->kind, CFtpBrowseItem::kFolder);
    EXPECT_EQ(child(site, "page-link -> ")->kind, CFtpBrowseItem::kFile);

    // Below a link the path goes through the link's own name.
    model.open_folder(shortcut, message);
    CFtpBrowseItem* deep = child(shortcut, "deep");
    ASSERT_NE(deep, nullptr);
    // The folder really lies at /site/sub/deep, but the path is put together from the items above
    // it, so it keeps the name shortcut. The arrow and what follows it must not get into the path.
    EXPECT_EQ(model.full_path(deep), "/site/shortcut/deep");
    model.open_folder(deep, message);
    EXPECT_EQ(message, "");
    // An empty folder shows the same text after reading as the root did before it was read, so the
    // text alone does not tell whether a folder has been read.
    EXPECT_EQ(texts(deep), std::vector<std::string>{"(no files)"});

    std::string chosen;
    // A chosen folder is handed out with a slash at its end, and with no item selected there is no
    // result.
    ASSERT_TRUE(model.result_for(deep, chosen));
    EXPECT_EQ(chosen, "/site/shortcut/deep/");
    ASSERT_TRUE(model.result_for(child(shortcut, "page.htm"), chosen));
    EXPECT_EQ(chosen, "/site/shortcut/");  // a file gives its folder
    EXPECT_FALSE(model.result_for(nullptr, chosen));

    // A folder read once is not read again.
    const std::size_t before = site->children.size();
    model.close_folder(site);
    EXPECT_EQ(site->image, CFtpBrowseItem::kClosedFolderImage);
    model.open_folder(site, message);
    // Reading again and appending would raise the number of children. Closing changes the image
    // but keeps them.
    EXPECT_EQ(site->children.size(), before);
}

TEST_F(FtpBrowseTest, AStartFolderRootsTheTreeAndUpAndHomeRebuildIt)
{
    // Without a slash at the end the start folder itself becomes the root of the tree, and its
    // first child is the .. item. The same path with a slash is handled differently in the next
    // test.
    CFtpBrowseModel model(support, server(), kUser, kPassword, "/site/sub");
    std::string message;
    ASSERT_TRUE(model.build_tree(message)) << message;
    EXPECT_EQ(model.root()->text, "/site/sub");
    EXPECT_TRUE(model.home_enabled());
    model.open_root(message);
    EXPECT_EQ(texts(model.root()), (std::vector<std::string>{"..", "deep", "page.htm"}));
    EXPECT_TRUE(model.is_up_item(model.root()->children.front().get()));

    // Going up from /site/sub makes /site the new start. build_tree has to run before root() shows
    // it, and the root is asked for again after each build instead of being kept in a variable.
    ASSERT_TRUE(model.go_up(message));
    ASSERT_TRUE(model.build_tree(message));
    EXPECT_EQ(model.root()->text, "/site");
    model.go_home();
    ASSERT_TRUE(model.build_tree(message));
    EXPECT_EQ(model.root()->text, "/");
    EXPECT_FALSE(model.home_enabled());
}

TEST_F(FtpBrowseTest, AStartFolderBelowHomeIsOpenedLevelByLevel)
{
    CFtpBrowseModel model(support, server(), kUser, kPassword, "/site/sub/");
    std::string message;
    ASSERT_TRUE(model.build_tree(message));
    EXPECT_EQ(model.root()->text, "/");
    // With the slash at the end the tree starts at the home folder, and open_root walks down from
    // / through site to sub. It returns the last item it opened, whose children carry no .. entry
    // because it is not the root.
    CFtpBrowseItem* last = model.open_root(message);
    EXPECT_EQ(model.full_path(last), "/site/sub");
    EXPECT_EQ(texts(last), (std::vector<std::string>{"deep", "page.htm"}));
}

TEST_F(FtpBrowseTest, AFolderThatCannotBeReadSaysSoAndCanBeReadAgain)
{
    fs::create_directories(peer.root() / "going");
    CFtpBrowseModel model(support, server(), kUser, kPassword);
    std::string message;
    ASSERT_TRUE(model.build_tree(message));
    model.open_root(message);
    CFtpBrowseItem* going = child(model.root(), "going");
    ASSERT_NE(going, nullptr);
    // The folder disappears after the root was listed, so the item is still in the tree but
    // reading it fails.
    fs::remove(peer.root() / "going");
    model.open_folder(going, message);
    EXPECT_EQ(message, FtpInfoMessage(IDS_CANNOT_READ_DIRECTORY, kFtpProductName));
    EXPECT_EQ(texts(going), std::vector<std::string>{"(no files)"});
    fs::create_directories(peer.root() / "going" / "back");
    // Emptied by hand so that the check below speaks for the second read alone. That read has to
    // go to the server again: a failed attempt must not count as having read the folder.
    message.clear();
    model.open_folder(going, message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(texts(going), std::vector<std::string>{"back"});
}

TEST_F(FtpBrowseTest, AFailedConnectionEndsTheBrowserWithItsMessage)
{
    struct Case {
        std::string server;
        std::string user;
        std::string password;
        std::string message;
    };
    const std::string closed = "127.0.0.1:" + std::to_string(loopback::closedPort());
    const Case cases[] = {
        {server(), kUser, "wrong", FtpInfoText(IDS_LOGIN_FAILED)},
        {closed, kUser, kPassword, "VARLO Tessarine was unable to connect to the FTP server."},
        {"", kUser, kPassword, "You must enter an FTP server to connect to."},
        {server(), "", kPassword, "You must enter a valid username to log on to the FTP server."},
    };
    for (const Case& c : cases) {
        CFtpBrowseModel model(support, c.server, c.user, c.password);
        std::string message = model.start_message();
        // A message from start_message ends the case before build_tree is tried. Otherwise
        // build_tree must fail and fill in the message itself, as it reports a refused login or a
        // closed port.
        if (message.empty()) {
            EXPECT_FALSE(model.build_tree(message));
        }
        EXPECT_EQ(message, c.message) << c.server << " " << c.user;
    }
}

TEST(FtpBrowseMessages, ConnectionFailuresByCode)
{
    struct Case {
        int code;
        std::string message;
    };
    const Case cases[] = {
        {CError::REQUEST_TIMED_OUT,
         "VARLO Tessarine could not communicate with the FTP server ftp.example.com.  The operation timed out."},
        {CError::NAME_NOT_RESOLVED_ERROR, "VARLO Tessarine could not locate The FTP server ftp.example.com."},
        {CError::INVALID_USERNAME_ERROR,
         "VARLO Tessarine was unable to login to the FTP server The username 'max%s' is not valid."},
        {CError::INVALID_PASSWORD_ERROR,
         "VARLO Tessarine was unable to login to the FTP server. Either the username 'max%s' is not valid or the "
         "password supplied is not correct."},
        {CError::UNABLE_TO_LOGIN,
         "Unable to login to server.  Please make sure that your usename and password are correct."},
        {CError::INTERNET_CANNOT_CONNECT, "VARLO Tessarine was unable to connect to the FTP server."},
    };
    for (const Case& c : cases) {
        CError error;
        error.set(c.code, "CVFile", "open.InternetConnect", "UNKNOWN");
        // The user name contains %s on purpose: it must appear in the message as it is and not be
        // taken for a place to fill in. The server name and the user name show up only in the
        // texts that have room for them.
        EXPECT_EQ(CFtpBrowseModel::ConnectionFailureMessage(error, "ftp.example.com", "max%s"), c.message);
    }
}

}  // namespace
