// The FTP Information and FTP Browse for Folder dialogs under a private Xvfb display, run
// modally through the component's operations against a loopback FTP server. A script of
// steps, run from a timer inside the modal loops, reads the dialogs through wx calls, acts on
// them as a user does and keeps a picture of each.

#include "CFtpBrowseDialog.h"
#include "CFtpInfoDialog.h"
#include "CWxFtpDialogHost.h"
#include "FtpBrowseSite.h"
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

constexpr const char* kUser = "webmaster";
constexpr const char* kPassword = "s3cret-Pass";

// Runs its steps in order from a timer while the test's call sits in a modal loop; a step
// answers true when it is done. A step that outlasts the limit fails the test and cancels
// every open dialog, so nothing waits for a click that never comes.
class ModalScript {
public:
    using Step = std::function<bool()>;

    explicit ModalScript(std::vector<Step> steps, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_steps(std::move(steps)), m_limit(limit)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_timer.Start(30);
    }
    ~ModalScript() { m_timer.Stop(); }

    bool finished() const { return m_next == m_steps.size(); }

private:
    void Tick()
    {
        if (m_busy || finished() || m_gaveUp)
            return;
        m_busy = true;
        if (std::chrono::steady_clock::now() > m_deadline) {
            ADD_FAILURE() << "step " << m_next << " of the dialog script did not complete";
            m_gaveUp = true;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
        } else if (m_steps[m_next]()) {
            ++m_next;
            m_deadline = std::chrono::steady_clock::now() + m_limit;
        }
        m_busy = false;
    }

    std::vector<Step> m_steps;
    std::chrono::seconds m_limit;
    std::chrono::steady_clock::time_point m_deadline;
    std::size_t m_next = 0;
    bool m_busy = false;
    bool m_gaveUp = false;
    wxTimer m_timer;
};

template <class Dialog>
Dialog* Shown()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

std::string TextOf(wxWindow* dialog, int id)
{
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return field ? field->GetValue().utf8_string() : "<no field " + std::to_string(id) + ">";
}

// Presses a button as a click does; the event is queued, so a dialog it opens runs its own
// modal loop outside the script's step.
void Click(wxWindow* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    auto* event = new wxCommandEvent(wxEVT_BUTTON, id);
    event->SetEventObject(button);
    button->GetEventHandler()->QueueEvent(event);
}

wxTreeCtrl* TreeOf(wxWindow* dialog)
{
    return dynamic_cast<wxTreeCtrl*>(dialog->FindWindow(IDC_FTP_FOLDER_TREE));
}

std::vector<std::string> ChildTexts(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        texts.push_back(tree->GetItemText(child).utf8_string());
    return texts;
}

wxTreeItemId ChildNamed(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        if (tree->GetItemText(child).utf8_string() == text)
            return child;
    return {};
}

// The browser has connected, rooted its tree at rootText and read the root folder.
bool TreeReadyAt(CFtpBrowseDialog* browser, const std::string& rootText)
{
    if (!browser)
        return false;
    wxTreeCtrl* tree = TreeOf(browser);
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk() || tree->GetItemText(root).utf8_string() != rootText || !tree->IsExpanded(root))
        return false;
    const std::vector<std::string> children = ChildTexts(tree, root);
    return !children.empty() && children.front() != FtpInfoText(IDS_READING_DIRECTORY) &&
           children.front() != FtpInfoText(IDS_NO_FILES);
}

bool HomeEnabled(wxWindow* browser)
{
    return browser->FindWindow(IDC_FTP_HOME)->IsEnabled();
}

// Keeps a picture of the dialog as the screen shows it. The step asks for a few rounds of
// the script first, so that the dialog is drawn on top before it is taken.
ModalScript::Step KeepPicture(const std::function<wxWindow*()>& dialogOf, const std::string& name)
{
    auto rounds = std::make_shared<int>(0);
    return [=] {
        wxWindow* dialog = dialogOf();
        if (!dialog)
            return false;
        if ((*rounds)++ < 10) {
            dialog->Raise();
            dialog->Refresh();
            dialog->Update();
            return false;
        }
        const std::string path = desktoptest::ArtifactFolder() + "/" + name;
        EXPECT_TRUE(desktoptest::SaveWindowShot(*dialog, path)) << path;
        return true;
    };
}

// The browsing site on the loopback server, the dialogs' host installed and their message
// boxes recorded.
class FtpDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ftp_test::MakeBrowseSite(peer.root());
        SetFtpDialogHost(std::make_shared<CWxFtpDialogHost>(CFtpBrowseSupport::Component()));
        platform::framework::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned flags) {
            prompts.push_back(text);
            promptFlags.push_back(flags);
            return static_cast<int>(platform::framework::IDOK);
        });
    }
    void TearDown() override
    {
        SetFtpDialogHost(nullptr);
        platform::framework::SetMessageBoxHandler({});
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(peer.port()); }

    desktoptest::DesktopSession session;  // the private display and the window toolkit
    loopback::FtpPeer peer{kUser, kPassword};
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
            tree->SelectItem(sub);
            tree->Expand(sub);
            EXPECT_EQ(ChildTexts(tree, sub), (std::vector<std::string>{"deep", "page.htm"}));
            EXPECT_EQ(tree->GetItemImage(sub), CFtpBrowseItem::kOpenFolderImage);
            const wxTreeItemId empty = ChildNamed(tree, tree->GetRootItem(), "empty");
            tree->Expand(empty);
            EXPECT_EQ(ChildTexts(tree, empty), std::vector<std::string>{FtpInfoText(IDS_NO_FILES)});
            tree->Collapse(empty);
            EXPECT_EQ(tree->GetItemImage(empty), CFtpBrowseItem::kClosedFolderImage);
            return true;
        },
        [&] {
            Click(browser, wxID_OK);
            return true;
        },
        [&] {
            CFtpInfoDialog* dialog = Shown<CFtpInfoDialog>();
            if (Shown<CFtpBrowseDialog>() || !dialog)
                return false;
            EXPECT_EQ(TextOf(dialog, IDC_FTP_STARTING_PATH), "/site/sub/index.htm");
            Click(dialog, wxID_OK);
            return true;
        },
    });
    EXPECT_EQ(info->ShowFtpInfoDialog(&serverText, &user, &password, &path), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(serverText, server());
    EXPECT_EQ(user, kUser);
    EXPECT_EQ(password, kPassword);
    EXPECT_EQ(path, "/site/sub/index.htm");
    EXPECT_TRUE(prompts.empty()) << prompts.front();
}

TEST_F(FtpDialogsTest, UpFromTheRootAndBackHomeRebuildTheTree)
{
    CWxFtpDialogHost host(CFtpBrowseSupport::Component());
    std::string chosen = "untouched";
    CFtpBrowseDialog* browser = nullptr;
    ModalScript script({
        [&] {
            browser = Shown<CFtpBrowseDialog>();
            if (!TreeReadyAt(browser, "/site/sub"))
                return false;
            wxTreeCtrl* tree = TreeOf(browser);
            wxTreeItemIdValue cookie;
            const wxTreeItemId up = tree->GetFirstChild(tree->GetRootItem(), cookie);
            EXPECT_EQ(tree->GetItemText(up), "..");
            // A double-click on ".." goes up.
            auto* activated = new wxTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, tree, up);
            tree->GetEventHandler()->QueueEvent(activated);
            return true;
        },
        [&] {
            if (!TreeReadyAt(browser, "/site"))
                return false;
            EXPECT_TRUE(HomeEnabled(browser));
            Click(browser, IDC_FTP_HOME);
            return true;
        },
        [&] {
            if (!TreeReadyAt(browser, "/"))
                return false;
            wxTreeCtrl* tree = TreeOf(browser);
            EXPECT_EQ(ChildTexts(tree, tree->GetRootItem()).front(), "site");
            EXPECT_FALSE(HomeEnabled(browser));
            Click(browser, wxID_CANCEL);
            return true;
        },
    });
    EXPECT_EQ(host.RunBrowseDialog(server(), kUser, kPassword, "/site/sub", chosen), IFtpDialogHost::kCancel);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(chosen, "untouched");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(FtpDialogsTest, AWrongPasswordEndsTheBrowserWithItsMessageAndLeavesThePath)
{
    BSTR startingPath = "/kept/";
    EXPECT_EQ(info->ShowBrowseDialog(server(), kUser, "wrong", &startingPath), S_OK);
    EXPECT_EQ(startingPath, "/kept/");
    ASSERT_EQ(prompts.size(), 1u);
    // The server refuses the login as a whole (code 48).
    EXPECT_EQ(prompts.front(), FtpInfoText(IDS_LOGIN_FAILED));
    EXPECT_EQ(promptFlags.front(), platform::framework::MB_ICONERROR);

    // No server: the browser says so and gives up without connecting.
    EXPECT_EQ(info->ShowBrowseDialog("", kUser, kPassword, &startingPath), S_OK);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts.back(), FtpInfoText(IDS_NO_SERVER_TO_CONNECT));
    EXPECT_EQ(startingPath, "/kept/");
}

TEST_F(FtpDialogsTest, InformationDialogRefusesOkWithoutServerAndClearHandsBackEmptyTexts)
{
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
            if (prompts.empty())
                return false;
            EXPECT_EQ(prompts.front(), FtpInfoText(IDS_SUPPLY_SERVER));
            CFtpInfoDialog* dialog = Shown<CFtpInfoDialog>();
            EXPECT_NE(dialog, nullptr) << "the dialog stays open";
            if (dialog)
                Click(dialog, IDC_FTP_CLEAR);
            return true;
        },
    });
    EXPECT_EQ(info->ShowFtpInfoDialog(&serverText, &user, &password, &path), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(serverText, "");
    EXPECT_EQ(user, "");
    EXPECT_EQ(password, "");
    EXPECT_EQ(path, "");
}

}  // namespace
