// The component loaded as its own library through the class registry into a wx program (the
// desktop's application object under the private Xvfb display), as the desktop loads it: its
// dialogs show through the program's application, its messages as wx message boxes, and
// "&Help" opens the help pages. The component's objects are its library's own, so the
// dialogs are found by their template numbers.

#include "FtpBrowseSite.h"
#include "FtpComponentFixture.h"
#include "FtpDialogScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

using namespace ftp_dialog_test;
namespace fs = std::filesystem;

constexpr const char* kUser = "webmaster";
constexpr const char* kPassword = "s3cret-Pass";

using dialogtest::WxMessageBoxes;

// Loads the component through its registration and drives it through the IFTPInfo interface, with
// a loopback server to browse and the wx message boxes recorded in messages.
class FtpComponentDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // The folders must be in place under the server's root before a test connects and lists
        // them.
        ftp_test::MakeBrowseSite(peer.root());
        // Registered in the session's private settings store, as an installer registers it.
        ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
        // Comes after the registration, because the object is looked up by its program id.
        info = ftp_test::Create<IFTPInfo>(vsftpinfo::kFTPInfoProgId, vsftpinfo::IID_IFTPInfo);
        ASSERT_TRUE(info);
        messages.Register();
    }
    void TearDown() override { messages.Unregister(); }

    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }

    // Members are destroyed in reverse order, so the component object is released while the server
    // and the wx application still exist. Keep the session first.
    desktoptest::DesktopSession session;  // the settings store, the display and the wx application
    // Accepts this one user name and password; a test passes a different password to have the
    // login refused.
    loopback::FtpPeer peer{kUser, kPassword};
    ComPtr<IFTPInfo> info;
    WxMessageBoxes messages;
};

TEST_F(FtpComponentDialogsTest, InformationDialogShowsInTheProgramAndItsMessagesAreWxMessageBoxes)
{
    // The four texts go in and come back through the same variables. The path names a file, so the
    // test can see that browsing changes the folder and keeps "index.htm".
    BSTR serverText = server(), user = kUser, password = kPassword, path = "/site/index.htm";
    ModalScript script({
        [&] {
            // A step that answers false is not done yet and is tried again later; the first tries
            // may come before the dialog is on the screen.
            wxDialog* dialog = ShownWithId(IDD_FTP_INFORMATION);
            if (!dialog)
                return false;
            EXPECT_EQ(dialog->GetTitle(), "FTP Information");
            EXPECT_EQ(TextOf(dialog, IDC_FTP_SERVER), server());
            EXPECT_EQ(TextOf(dialog, IDC_FTP_USER_NAME), kUser);
            EXPECT_EQ(TextOf(dialog, IDC_FTP_STARTING_PATH), "/site/index.htm");
            EXPECT_EQ(dialog->FindWindow(IDC_FTP_HELP)->GetLabel(), "&Help");
            return true;
        },
        KeepPicture([] { return ShownWithId(IDD_FTP_INFORMATION); }, "ftp-information-component.png"),
        [&] {
            // OK without a server: the component's message comes as a wx message box over the
            // dialog, which stays open.
            wxDialog* dialog = ShownWithId(IDD_FTP_INFORMATION);
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_FTP_SERVER))->ChangeValue("");
            Click(dialog, wxID_OK);
            return true;
        },
        [&] {
            // Waits for the message to be recorded before looking at its text and style.
            if (messages.boxes.empty())
                return false;
            EXPECT_EQ(messages.boxes.front().text, FtpInfoText(IDS_SUPPLY_SERVER));
            EXPECT_EQ(messages.boxes.front().caption, "FTP Information");
            EXPECT_TRUE(messages.boxes.front().style & wxICON_ERROR);
            wxDialog* dialog = ShownWithId(IDD_FTP_INFORMATION);
            EXPECT_NE(dialog, nullptr) << "the dialog stays open";
            // Ends the step rather than waiting for a dialog that is gone; the expectation above
            // has already recorded the failure.
            if (!dialog)
                return true;
            // The previous step emptied this field, and Browse connects with what the field holds
            // at the click, so the server has to be put back first.
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_FTP_SERVER))->ChangeValue(server());
            Click(dialog, IDC_FTP_BROWSE);
            return true;
        },
        [&] {
            wxDialog* browser = ShownWithId(IDD_FTP_BROWSE);
            // Also false while no browser is shown, so a null browser needs no check of its own
            // here.
            if (!TreeReadyAt(browser, "/site"))
                return false;
            // The information dialog's starting path gave the start folder.
            wxTreeCtrl* tree = TreeOf(browser);
            // Selecting is enough, without opening the folder: OK then chooses "/site/sub/", and
            // the dialog puts the old file name behind it.
            tree->SelectItem(ChildNamed(tree, tree->GetRootItem(), "sub"));
            Click(browser, wxID_OK);
            return true;
        },
        OkAfterBrowsing("/site/sub/index.htm"),
    });
    // Blocks until the script's last step has pressed OK. The answer is 1 for OK; the help test
    // below gets 2 for Cancel.
    EXPECT_EQ(info->ShowFtpInfoDialog(&serverText, &user, &password, &path), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ((std::vector<std::string>{serverText, user, password, path}),
              (std::vector<std::string>{server(), kUser, kPassword, "/site/sub/index.htm"}));
    // The one box is the refusal of the empty server; browsing and the second OK added none.
    EXPECT_EQ(messages.boxes.size(), 1u);
}

TEST_F(FtpComponentDialogsTest, BrowserShowsInTheProgramAndAWrongPasswordIsAWxMessageBox)
{
    // A recognisable value, so that a result not handed back would show up below.
    BSTR startingPath = "/unchanged/";
    ModalScript script({
        [&] {
            wxDialog* browser = ShownWithId(IDD_FTP_BROWSE);
            // ShowBrowseDialog is given no start folder, so the tree is rooted at the account's
            // home, which is "/" on this server.
            if (!TreeReadyAt(browser, "/"))
                return false;
            EXPECT_EQ(browser->GetTitle(), "FTP Browse for Folder");
            wxTreeCtrl* tree = TreeOf(browser);
            const wxTreeItemId site = ChildNamed(tree, tree->GetRootItem(), "site");
            // The folder is read before Expand returns, so its children can be listed straight
            // away.
            tree->Expand(site);
            const std::vector<std::string> children = ChildTexts(tree, site);
            // Compares just the beginning of the text, as the link's target follows the arrow.
            EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                                    [](const std::string& text) { return text.rfind("shortcut -> ", 0) == 0; }));
            const wxTreeItemId sub = ChildNamed(tree, site, "sub");
            // The selected folder is the one OK will choose; expanding it fills the picture kept
            // next.
            tree->SelectItem(sub);
            tree->Expand(sub);
            return true;
        },
        KeepPicture([] { return ShownWithId(IDD_FTP_BROWSE); }, "ftp-browse-for-folder-component.png"),
        [&] {
            Click(ShownWithId(IDD_FTP_BROWSE), wxID_OK);
            return true;
        },
    });
    EXPECT_EQ(info->ShowBrowseDialog(server(), kUser, kPassword, &startingPath), S_OK);
    EXPECT_TRUE(script.finished());
    // The chosen folder comes back with its closing "/".
    EXPECT_EQ(startingPath, "/site/sub/");
    EXPECT_TRUE(messages.boxes.empty());

    // No script is needed: the failed login has to end the call by itself, after its message. S_OK
    // is the answer here too, so the unchanged path, still the first run's result, is what shows
    // that nothing was chosen.
    EXPECT_EQ(info->ShowBrowseDialog(server(), kUser, "wrong", &startingPath), S_OK);
    EXPECT_EQ(startingPath, "/site/sub/");
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes.front().text, FtpInfoText(IDS_LOGIN_FAILED));
    EXPECT_EQ(messages.boxes.front().caption, "FTP Browse for Folder");
    EXPECT_TRUE(messages.boxes.front().style & wxICON_ERROR);
}

// "&Help" of each dialog opens the desktop's help pages at the dialog's section.
TEST_F(FtpComponentDialogsTest, HelpOpensTheHelpPagesAtEachDialogsSection)
{
    testsupport::TempDir bin;
    // The file in which each opening leaves one line; the script below reads it while the dialogs
    // are up.
    const fs::path opened = desktoptest::WriteRecordingOpener(bin);
    // Points the command search at the recording opener's folder for the length of this test.
    testsupport::ScopedEnv path("PATH", bin.path().string());
    // Reads the file afresh at each call. Before the first opening there is no file, which counts
    // as no lines.
    const auto openedLines = [&] {
        std::vector<std::string> lines;
        std::istringstream text(fs::exists(opened) ? testsupport::readFile(opened) : std::string());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    };
    BSTR serverText = server(), user = kUser, password = kPassword, startingPath = "/site/";
    ModalScript script({
        [&] {
            wxDialog* dialog = ShownWithId(IDD_FTP_INFORMATION);
            if (!dialog)
                return false;
            Click(dialog, IDC_FTP_HELP);
            return true;
        },
        [&] {
            // Waits until the first opening is recorded before going on, so that the information
            // dialog's line is sure to come before the browser's.
            if (openedLines().size() < 1)
                return false;
            Click(ShownWithId(IDD_FTP_INFORMATION), IDC_FTP_BROWSE);
            return true;
        },
        [&] {
            wxDialog* browser = ShownWithId(IDD_FTP_BROWSE);
            if (!TreeReadyAt(browser, "/site"))
                return false;
            Click(browser, IDC_FTP_HELP);
            return true;
        },
        [&] {
            // The second line must be there before the dialogs are closed, since the test counts
            // the lines right after the call.
            if (openedLines().size() < 2)
                return false;
            Click(ShownWithId(IDD_FTP_BROWSE), wxID_CANCEL);
            return true;
        },
        [&] {
            wxDialog* dialog = ShownWithId(IDD_FTP_INFORMATION);
            // The information dialog stays on the screen behind its browser, so finding it is not
            // enough: the browser must be gone before Cancel is pressed here.
            if (ShownWithId(IDD_FTP_BROWSE) || !dialog)
                return false;
            Click(dialog, wxID_CANCEL);
            return true;
        },
    });
    // 2 is the answer for Cancel, and the texts stay as they were passed in.
    EXPECT_EQ(info->ShowFtpInfoDialog(&serverText, &user, &password, &startingPath), 2);
    EXPECT_TRUE(script.finished());
    const std::vector<std::string> lines = openedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("file:///", 0), 0u) << lines[0];
    // The start and the end of the address are compared, not the folder between them, which
    // depends on where the help pages lie.
    EXPECT_TRUE(lines[0].ends_with("/help/index.html#ftp-information")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("/help/index.html#ftp-browse-for-folder")) << lines[1];
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(startingPath, "/site/");
}

}  // namespace
