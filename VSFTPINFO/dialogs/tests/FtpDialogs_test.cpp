// The FTP Information and FTP Browse for Folder dialogs under a private Xvfb display, run
// modally through the component's operations against a loopback FTP server. A script of
// steps, run from a timer inside the modal loops, reads the dialogs through wx calls, acts on
// them as a user does and keeps a picture of each.

#include "CFtpBrowseDialog.h"
#include "CFtpInfoDialog.h"
#include "CWxFtpDialogHost.h"
#include "FtpBrowseSite.h"
#include "FtpDialogScript.h"
#include "DesktopSession.h"
#include "FTPInfo.h"
#include "FtpBrowseSupport.h"
#include "FtpDialogIds.h"
#include "FtpInfoStrings.h"
#include "LoopbackPeers.h"
#include "TestEnvironment.h"
#include "com/ComPtr.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace {

using namespace ftp_dialog_test;

constexpr const char* kUser = "webmaster";
constexpr const char* kPassword = "s3cret-Pass";

// Finds a visible dialog by its C++ type, or answers null. This works here because the dialogs'
// classes are linked into the test itself; dialogs made by a separately loaded library are found
// by id instead.
template <class Dialog>
Dialog* Shown()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

// The browsing site on the loopback server, the dialogs' host installed and their message
// boxes recorded.
class FtpDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Placed before the rest of the set-up, which is of use just to tests that can show
        // windows.
        SKIP_WITHOUT_DISPLAY();
        ftp_test::MakeBrowseSite(peer.root());
        // Installs the host directly, without InstallInComponent, so that the message handler can
        // be the recording one below.
        SetFtpDialogHost(std::make_shared<CWxFtpDialogHost>(CFtpBrowseSupport::Component()));
        // Records the message and answers OK at once, so no message box opens that a script would
        // have to close. The two vectors grow together: prompts[i] goes with promptFlags[i].
        platform::framework::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned flags) {
            prompts.push_back(text);
            promptFlags.push_back(flags);
            return static_cast<int>(platform::framework::IDOK);
        });
    }
    void TearDown() override
    {
        SetFtpDialogHost(nullptr);
        // The handler holds a pointer to this fixture, so it must be taken out before the fixture
        // is destroyed.
        platform::framework::SetMessageBoxHandler({});
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }

    // Declared first so that it outlives the members below, which are destroyed before it.
    desktoptest::DesktopSession session;  // the private display and the window toolkit
    loopback::FtpPeer peer{kUser, kPassword};
    // Made directly, not through the class registry, so the component runs on the host and the
    // message handler set in SetUp.
    ComPtr<CFTPInfo> info = ComPtr<CFTPInfo>::Adopt(new CFTPInfo());
    std::vector<std::string> prompts;
    std::vector<unsigned> promptFlags;
};

TEST_F(FtpDialogsTest, BrowserStartsAtHomeAndAFileChosenGivesItsFolder)
{
    BSTR startingPath = "/unchanged/";
    ModalScript script({
        [&] {
            CFtpBrowseDialog* browser = Shown<CFtpBrowseDialog>();
            if (!TreeReadyAt(browser, "/"))
                return false;
            wxTreeCtrl* tree = TreeOf(browser);
            // The root is "/": no way up, and home is where the tree stands.
            EXPECT_EQ(ChildTexts(tree, tree->GetRootItem()), (std::vector<std::string>{"site", "top.txt"}));
            EXPECT_FALSE(HomeEnabled(browser));
            const wxTreeItemId site = ChildNamed(tree, tree->GetRootItem(), "site");
            tree->Expand(site);
            // Selects a file, not a folder: OK must then answer with the folder that holds it,
            // "/site/" for "/site/index.htm".
            tree->SelectItem(ChildNamed(tree, site, "index.htm"));
            return true;
        },
        KeepPicture([] { return Shown<CFtpBrowseDialog>(); }, "ftp-browse-for-folder.png"),
        [&] {
            Click(Shown<CFtpBrowseDialog>(), wxID_OK);
            return true;
        },
    });
    EXPECT_EQ(info->ShowBrowseDialog(server(), kUser, kPassword, &startingPath), S_OK);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(startingPath, "/site/");
}

TEST_F(FtpDialogsTest, InformationDialogBrowsesTheServerAndKeepsTheFileNameOfTheStartingPath)
{
    BSTR serverText = server(), user = kUser, password = kPassword, path = "/site/index.htm";
    // Kept outside the steps so that a later step can click in the browser an earlier one found.
    CFtpBrowseDialog* browser = nullptr;
    ModalScript script({
        [&] {
            CFtpInfoDialog* dialog = Shown<CFtpInfoDialog>();
            if (!dialog)
                return false;
            EXPECT_EQ(dialog->GetTitle(), "FTP Information");
            EXPECT_EQ(TextOf(dialog, IDC_FTP_SERVER), server());
            EXPECT_EQ(TextOf(dialog, IDC_FTP_USER_NAME), kUser);
            EXPECT_EQ(TextOf(dialog, IDC_FTP_STARTING_PATH), "/site/index.htm");
            // The password is there but never shown in the clear.
            auto* passwordField = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_FTP_PASSWORD));
            // The field still holds the real text, as the next check shows; the style merely hides
            // it on the screen.
            EXPECT_TRUE(passwordField && passwordField->HasFlag(wxTE_PASSWORD));
            EXPECT_EQ(TextOf(dialog, IDC_FTP_PASSWORD), kPassword);
            return true;
        },
        KeepPicture([] { return Shown<CFtpInfoDialog>(); }, "ftp-information.png"),
        [&] {
            Click(Shown<CFtpInfoDialog>(), IDC_FTP_BROWSE);
            return true;
        },
        [&] {
            // The start folder of the path is the root, below the home folder "/".
            browser = Shown<CFtpBrowseDialog>();
            if (!TreeReadyAt(browser, "/site"))
                return false;
            wxTreeCtrl* tree = TreeOf(browser);
            const std::vector<std::string> children = ChildTexts(tree, tree->GetRootItem());
            // The root is below "/", so a first entry to go up is there. TreeReadyAt has made sure
            // that the list is not empty, which front() needs.
            EXPECT_EQ(children.front(), "..");
            EXPECT_NE(std::find(children.begin(), children.end(), "sub"), children.end());
            EXPECT_NE(std::find(children.begin(), children.end(), "empty"), children.end());
            // The files come after the folders.
            EXPECT_EQ(std::set<std::string>(children.end() - 2, children.end()),
                      (std::set<std::string>{"index.htm", "page-link -> "}));
            EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                                    [](const std::string& text) { return text.rfind("shortcut -> ", 0) == 0; }));
            EXPECT_TRUE(HomeEnabled(browser));
            const wxTreeItemId sub = ChildNamed(tree, tree->GetRootItem(), "sub");
            // This selection decides the result. The expanding and collapsing below leave it on
            // "sub", so OK in the next step chooses "/site/sub/".
            tree->SelectItem(sub);
            tree->Expand(sub);
            EXPECT_EQ(ChildTexts(tree, sub), (std::vector<std::string>{"deep", "page.htm"}));
            // Opening a folder switches its image, and collapsing switches it back, as checked on
            // "empty" below.
            EXPECT_EQ(tree->GetItemImage(sub), CFtpBrowseItem::kOpenFolderImage);
            const wxTreeItemId empty = ChildNamed(tree, tree->GetRootItem(), "empty");
            tree->Expand(empty);
            // A folder without entries gets one child with this text in place of files.
            EXPECT_EQ(ChildTexts(tree, empty), std::vector<std::string>{FtpInfoText(IDS_NO_FILES)});
            tree->Collapse(empty);
            EXPECT_EQ(tree->GetItemImage(empty), CFtpBrowseItem::kClosedFolderImage);
            return true;
        },
        [&] {
            // The pointer found in the step before is still good, since nothing has closed the
            // browser in between.
            Click(browser, wxID_OK);
            return true;
        },
        OkAfterBrowsing("/site/sub/index.htm"),
    });
    // Returns after the script has ended both dialogs; 1 is the answer for OK.
    EXPECT_EQ(info->ShowFtpInfoDialog(&serverText, &user, &password, &path), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ((std::vector<std::string>{serverText, user, password, path}),
              (std::vector<std::string>{server(), kUser, kPassword, "/site/sub/index.htm"}));
    // The text after << is evaluated when the check fails, and then there is a prompt for front()
    // to return.
    EXPECT_TRUE(prompts.empty()) << prompts.front();
}

TEST_F(FtpDialogsTest, UpFromTheRootAndBackHomeRebuildTheTree)
{
    // Calls the host itself, because it takes a start folder and answers kCancel, whereas the
    // component's ShowBrowseDialog takes no start folder and answers S_OK even when nothing was
    // chosen.
    CWxFtpDialogHost host(CFtpBrowseSupport::Component());
    std::string chosen = "untouched";
    CFtpBrowseDialog* browser = nullptr;
    ModalScript script({
        [&] {
            browser = Shown<CFtpBrowseDialog>();
            // The start folder is the root of the tree, two levels below home, which leaves room
            // to go up once and still have a home to return to.
            if (!TreeReadyAt(browser, "/site/sub"))
                return false;
            wxTreeCtrl* tree = TreeOf(browser);
            wxTreeItemIdValue cookie;
            // The entry to go up is the first child of the root.
            const wxTreeItemId up = tree->GetFirstChild(tree->GetRootItem(), cookie);
            EXPECT_EQ(tree->GetItemText(up), "..");
            // A double-click on ".." goes up.
            auto* activated = new wxTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, tree, up);
            // Queued, so the tree is rebuilt from the event loop after this step has returned, not
            // underneath it. The queue takes ownership of the event, which is why it is made with
            // new.
            tree->GetEventHandler()->QueueEvent(activated);
            return true;
        },
        [&] {
            // Going up has rooted the tree at the parent: "/site/sub" became "/site".
            if (!TreeReadyAt(browser, "/site"))
                return false;
            EXPECT_TRUE(HomeEnabled(browser));
            Click(browser, IDC_FTP_HOME);
            return true;
        },
        [&] {
            // Home is "/", so this skips no level by chance: it is reached here by the button, not
            // by going up again.
            if (!TreeReadyAt(browser, "/"))
                return false;
            wxTreeCtrl* tree = TreeOf(browser);
            // At "/" there is nothing above, so the first child is a real folder and not "..", and
            // Home has nowhere left to go.
            EXPECT_EQ(ChildTexts(tree, tree->GetRootItem()).front(), "site");
            EXPECT_FALSE(HomeEnabled(browser));
            Click(browser, wxID_CANCEL);
            return true;
        },
    });
    EXPECT_EQ(host.RunBrowseDialog(server(), kUser, kPassword, "/site/sub", chosen), IFtpDialogHost::kCancel);
    EXPECT_TRUE(script.finished());
    // A cancelled run must not write to the caller's text, not even the folder the tree last stood
    // at.
    EXPECT_EQ(chosen, "untouched");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(FtpDialogsTest, AWrongPasswordEndsTheBrowserWithItsMessageAndLeavesThePath)
{
    BSTR startingPath = "/kept/";
    // Runs without a script: the browser gives up by itself, so there is no dialog to close. S_OK
    // comes back all the same, and the message and the kept path tell the outcome.
    EXPECT_EQ(info->ShowBrowseDialog(server(), kUser, "wrong", &startingPath), S_OK);
    EXPECT_EQ(startingPath, "/kept/");
    ASSERT_EQ(prompts.size(), 1u);
    // The server refuses the login as a whole (code 48).
    EXPECT_EQ(prompts.front(), FtpInfoText(IDS_LOGIN_FAILED));
    EXPECT_EQ(promptFlags.front(), platform::framework::MB_ICONERROR);

    // No server: the browser says so and gives up without connecting.
    EXPECT_EQ(info->ShowBrowseDialog("", kUser, kPassword, &startingPath), S_OK);
    // prompts still holds the refused login from above, so the new message is the second one, at
    // the back.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts.back(), FtpInfoText(IDS_NO_SERVER_TO_CONNECT));
    EXPECT_EQ(startingPath, "/kept/");
}

TEST_F(FtpDialogsTest, InformationDialogRefusesOkWithoutServerAndClearHandsBackEmptyTexts)
{
    // The server is empty from the start, so the first OK is refused without any typing.
    BSTR serverText = "", user = kUser, password = kPassword, path = "/x/";
    ModalScript script({
        [&] {
            CFtpInfoDialog* dialog = Shown<CFtpInfoDialog>();
            if (!dialog)
                return false;
            Click(dialog, wxID_OK);
            return true;
        },
        [&] {
            // The message shows that the refused OK has been handled; before that, the dialog
            // being open would prove nothing.
            if (prompts.empty())
                return false;
            EXPECT_EQ(prompts.front(), FtpInfoText(IDS_SUPPLY_SERVER));
            CFtpInfoDialog* dialog = Shown<CFtpInfoDialog>();
            EXPECT_NE(dialog, nullptr) << "the dialog stays open";
            if (dialog)
                Click(dialog, IDC_FTP_CLEAR);
            // Done even if the dialog is gone, as waiting for it could not help; the expectation
            // above reports it.
            return true;
        },
    });
    // Clear ends the dialog as OK does, hence 1, even though the server is empty and OK itself was
    // refused for that.
    EXPECT_EQ(info->ShowFtpInfoDialog(&serverText, &user, &password, &path), 1);
    EXPECT_TRUE(script.finished());
    // The user name, password and path were filled at the start, so their empty texts show that
    // Clear's result really reached the caller.
    EXPECT_EQ(serverText, "");
    EXPECT_EQ(user, "");
    EXPECT_EQ(password, "");
    EXPECT_EQ(path, "");
}

}  // namespace
