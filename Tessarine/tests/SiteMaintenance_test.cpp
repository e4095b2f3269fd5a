// Site maintenance in the File View of a local site under Xvfb, through the engine server:
// a page renamed by label edit with its links fixed and a placeholder left, confirmed in the
// dialog, then undone from the context menu after the undo question, back to the site's
// bytes.

#include "CDlgMoveRenameDelete.h"
#include "CDlgUndoConfirm.h"
#include "CMainFrame.h"
#include "CTSTreeView.h"
#include "DesktopSession.h"
#include "DialogScript.h"
#include "ProfileSection.h"
#include "SiteMapCrawl.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include "E2eSite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;
using desktoptest::DesktopSession;
using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;

namespace {

std::map<std::string, std::string> bytesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> bytes;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        bytes[fs::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

std::string textOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SiteMaintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
        ProfileSection::ForWriting("Report Options").WriteString("Template", std::string(VARLO_BUILD_DIR) + "/bin/template");
        site = session.Folder() / "site";
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        original = bytesBelow(site);
        TStartupParameters params;
        params.start_URI = "file://" + (site / "index.html").string();
        params.site_root = "file://" + site.string();
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        const fs::path map = session.Folder() / "local.vts";
        ASSERT_TRUE(desktoptest::CrawlIntoMap(params, map));
        ASSERT_TRUE(desktoptest::OpenMap(session, map)) << "the site map's tree did not appear";
        tree = session.Frame()->GetFileTree();
    }

    std::string urlOf(const std::string& relative) const { return "file://" + (site / relative).string(); }
    TreeItem itemOf(const std::string& relative) { return tree->Logic().SelectItemForNode(urlOf(relative)); }
    std::function<void()> rightClick(TreeItem item)
    {
        return [this, item] { input.ClickItem(*tree, item, wxMOD_NONE, wxMOUSE_BTN_RIGHT); };
    }
    wxTextCtrl* editor() { return tree->GetEditControl(); }
    DesktopSession session;
    fs::path site;
    std::map<std::string, std::string> original;
    CTSTreeView* tree = nullptr;
    desktoptest::UserInput input {session};
};

TEST_F(SiteMaintenance, ARenameByLabelEditFixesLinksLeavesAPlaceholderAndUndoRestoresTheSite)
{
    desktoptest::MenuWatch menus(*tree);
    const TreeItem about = itemOf("about.html");
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, about));
    ASSERT_TRUE(menus.Run(session, rightClick(about), 'r'));
    ASSERT_TRUE(session.Pump([&] { return editor() != nullptr; }, std::chrono::seconds(20)));

    // The confirmation: links can be fixed, a placeholder is offered; both are chosen.
    const auto dialog = [] { return ShownWithId(CDlgMoveRenameDelete::kTemplateId); };
    bool fixOffered = false, placeholderOffered = false;
    ModalScript script({[&] {
                            if (!dialog())
                                return false;
                            auto* fix = dynamic_cast<wxRadioButton*>(dialog()->FindWindow(CDlgMoveRenameDelete::ID_FIX_LINKS));
                            auto* placeholder = dynamic_cast<wxCheckBox*>(dialog()->FindWindow(CDlgMoveRenameDelete::ID_PLACEHOLDER));
                            fixOffered = fix->IsEnabled() && fix->GetValue();
                            placeholderOffered = placeholder->IsEnabled();
                            placeholder->SetValue(true);
                            return true;
                        },
                        KeepPicture(dialog, "site-maintenance-rename-confirmation.png"),
                        [&] {
                            Click(dialog(), wxID_OK);
                            return true;
                        }});
    editor()->SetValue("team.html");
    ASSERT_TRUE(input.PressKey(WXK_RETURN));
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !dialog() && fs::exists(site / "team.html"); },
                             std::chrono::seconds(60)));
    EXPECT_TRUE(fixOffered);
    EXPECT_TRUE(placeholderOffered);
    EXPECT_NE(textOf(site / "index.html").find("href=\"team.html\""), std::string::npos);
    EXPECT_NE(textOf(site / "frames/menu.html").find("href=\"../team.html\""), std::string::npos);
    EXPECT_NE(textOf(site / "about.html").find("team.html"), std::string::npos) << "the placeholder leads on";
    EXPECT_NE(itemOf("team.html"), nullptr);

    // Undo from the menu: the question names the rename; the site is as it was.
    std::string question;
    {
        const auto undoDialog = [] { return ShownWithId(CDlgUndoConfirm::kTemplateId); };
        ModalScript undoScript({[&] {
                                    if (!undoDialog())
                                        return false;
                                    question = dialogtest::TextOf(undoDialog(), CDlgUndoConfirm::ID_UNDO_TEXT);
                                    return true;
                                },
                                KeepPicture(undoDialog, "site-maintenance-undo-question.png"),
                                [&] {
                                    Click(undoDialog(), wxID_OK);
                                    return true;
                                }});
        const TreeItem index = itemOf("index.html");
        ASSERT_TRUE(input.ClickItem(*tree, index));
        ASSERT_TRUE(menus.Run(session, rightClick(index), 'n'));
        ASSERT_TRUE(session.Pump([&] { return undoScript.finished() && !undoDialog(); }, std::chrono::seconds(60)));
    }
    EXPECT_NE(question.find("Rename from " + (site / "about.html").string()), std::string::npos) << question;
    EXPECT_EQ(bytesBelow(site), original);
    ASSERT_TRUE(session.Pump([&] { return itemOf("about.html") != nullptr && itemOf("team.html") == nullptr; },
                             std::chrono::seconds(20)));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/site-maintenance-tree-after-undo.png"));
    EXPECT_FALSE(session.Doc()->CanUndo());
}

}  // namespace
