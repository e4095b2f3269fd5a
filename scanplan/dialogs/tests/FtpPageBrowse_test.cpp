// The FTP page's "Br&owse..." in the "Scan Parameters" dialog under the private Xvfb display:
// the FTP component, loaded through the class registry, shows its folder browser on a
// loopback FTP server, and the folder chosen there becomes the starting path.

#include "ScanplanDialogScript.h"

#include "CWxScanplanDialogHost.h"
#include "FtpBrowseSite.h"
#include "FtpDialogIds.h"
#include "ListAndRulePageIds.h"
#include "LoopbackPeers.h"
#include "ScanplanSheet.h"
#include "XTag.h"
#include "com/ClassRegistry.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>
#include <wx/treectrl.h>

namespace {

using namespace scanplan_dialog_test;

// The server and the envelope both use this account, so the login succeeds only while they agree.
constexpr const char* kUser = "publisher";
constexpr const char* kPassword = "ftp-Pa55";

// Answers nullptr both while no dialog is shown and when it holds no such tree, so a polling step
// can simply try again.
wxTreeCtrl* TreeIn(wxWindow* dialog)
{
    return dialog ? dynamic_cast<wxTreeCtrl*>(dialog->FindWindow(IDC_FTP_FOLDER_TREE)) : nullptr;
}

// The child of the item with that text, or an invalid item.
wxTreeItemId ChildWithText(wxTreeCtrl* tree, const wxTreeItemId& parent, const std::string& text)
{
    // GetFirstChild sets the cookie and GetNextChild advances it, so both calls must share this
    // variable.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk(); child = tree->GetNextChild(parent, cookie))
        if (tree->GetItemText(child).utf8_string() == text)
            return child;
    return {};
}

class FtpPageBrowseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ftp_test::MakeBrowseSite(peer.root());
        ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
        // The handler answers every message with OK, so no box can block the run, and it keeps the
        // text for the check at the end.
        platform::framework::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            prompts.push_back(text);
            return static_cast<int>(platform::framework::IDOK);
        });
    }
    // The handler holds this fixture's address, so it is removed before the fixture goes away.
    void TearDown() override { platform::framework::SetMessageBoxHandler({}); }

    // Members are destroyed in reverse order, so the session outlives the server and the recorded
    // prompts.
    desktoptest::DesktopSession session;  // the settings store, the display and the wx application
    loopback::FtpPeer peer{kUser, kPassword};
    std::vector<std::string> prompts;
};

}  // namespace

TEST_F(FtpPageBrowseTest, TheFolderChosenInTheComponentsBrowserBecomesTheStartingPath)
{
    // The server's port is known only at run time, so it is read from the peer and written into
    // the address.
    const std::string server = "127.0.0.1:" + std::to_string(peer.port());
    // The path starts as "/old/", which differs from the folder to be chosen, so that the script
    // can tell when the browser's answer has arrived.
    CScanplanSheet sheet("<startup_parameters><start_URI>http://www.example.com/</start_URI><ftp_server>" + server +
                             "</ftp_server><ftp_username>" + kUser + "</ftp_username><ftp_password>" + kPassword +
                             "</ftp_password><ftp_strting_path>/old/</ftp_strting_path></startup_parameters>",
                         0x80, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason)) << reason;
    // The script has to exist before RunSheet, which returns only once the dialog is closed. Steps
    // return false while the window or value they need is not there yet.
    ModalScript script({
        OnTab("FTP", [](wxDialog* d) {
            EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Control(d, IDD_FTP_PAGE, IDC_FTP_PAGE_PATH))->GetValue(), "/old/");
            Click(PageOf(d, IDD_FTP_PAGE), IDC_FTP_PAGE_BROWSE);
        }),
        [] {
            wxDialog* browser = ShownWithId(IDD_FTP_BROWSE);
            wxTreeCtrl* tree = TreeIn(browser);
            // The browser can be on screen before its tree has a root, and the root before its
            // folders, so both cases wait.
            if (!tree || !tree->GetRootItem().IsOk())
                return false;
            const wxTreeItemId site = ChildWithText(tree, tree->GetRootItem(), "site");
            if (!site.IsOk())
                return false;
            tree->SelectItem(site);
            return true;
        },
        KeepPicture([] { return ShownWithId(IDD_FTP_BROWSE); }, "scan-parameters-ftp-browse.png"),
        [] {
            Click(ShownWithId(IDD_FTP_BROWSE), wxID_OK);
            return true;
        },
        [] {
            wxDialog* sheetDialog = ShownSheet();
            // The browser must be gone and the sheet found again before the field is read.
            if (ShownWithId(IDD_FTP_BROWSE) || !sheetDialog)
                return false;
            auto* path = dynamic_cast<wxTextCtrl*>(Control(sheetDialog, IDD_FTP_PAGE, IDC_FTP_PAGE_PATH));
            // An unchanged path means that the choice has not reached the field yet, so this is a
            // wait and not a failure.
            if (path->GetValue() == "/old/")
                return false;
            // The tree item "site" comes back as a path with a slash at both ends.
            EXPECT_EQ(path->GetValue(), "/site/");
            Click(sheetDialog, wxID_OK);
            return true;
        },
    });
    CWxScanplanDialogHost host;
    EXPECT_EQ(host.RunSheet(sheet), CScanplanSheet::kOk);
    // A dialog closed early would leave steps undone, and their expectations would never have run.
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(prompts.empty());
    // The envelope is parsed again to show that the path reached the record and not just the text
    // box.
    CXTag tree;
    ASSERT_TRUE(tree.parse(sheet.Text()));
    TStartupParameters back;
    ASSERT_TRUE(back.ReadFromXTag(tree));
    EXPECT_EQ(back.ftp_strting_path, "/site/");
    EXPECT_EQ(back.ftp_password, kPassword);
}
