// Site maintenance in the File View of a local site under Xvfb, through the engine server:
// a page renamed by label edit with its links fixed and a placeholder left, confirmed in the
// dialog, then undone from the context menu after the undo question, back to the site's
// bytes.

#include "CDlgMoveRenameDelete.h"
#include "CDlgUndoConfirm.h"
#include "CMainFrame.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"
#include "CTSTreeView.h"
#include "DialogScript.h"
#include "LocalSiteSession.h"
#include "SiteFiles.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using desktoptest::DesktopSession;
using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;

namespace {

using sitefiles::fileText;
using sitefiles::siteBytesOf;

class SiteMaintenance : public desktoptest::LocalSiteTest {
protected:
    wxTextCtrl* editor() { return tree->GetEditControl(); }
    static wxDialog* confirmation() { return ShownWithId(CDlgMoveRenameDelete::kTemplateId); }
    // Rename from the item's context menu: its label opens for editing.
    bool beginRename(desktoptest::MenuWatch& menus, TreeItem item)
    {
        return menus.Run(session, rightClick(item), 'r') &&
               session.Pump([&] { return editor() != nullptr; }, std::chrono::seconds(20));
    }
    // The new name typed and confirmed with Return; the confirmation's script runs, and the
    // file of the new name appears.
    bool endRename(const std::string& name, const ModalScript& script)
    {
        editor()->SetValue(name);
        return input.PressKey(WXK_RETURN) &&
               session.Pump([&] { return script.finished() && !confirmation() && fs::exists(site / name); },
                            std::chrono::seconds(60));
    }
};

TEST_F(SiteMaintenance, ARenameByLabelEditFixesLinksLeavesAPlaceholderAndUndoRestoresTheSite)
{
    desktoptest::MenuWatch menus(*tree);
    const TreeItem about = itemOf("about.html");
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, about));
    ASSERT_TRUE(beginRename(menus, about));

    // The confirmation: links can be fixed, a placeholder is offered; both are chosen.
    const auto dialog = confirmation;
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
    ASSERT_TRUE(endRename("team.html", script));
    EXPECT_TRUE(fixOffered);
    EXPECT_TRUE(placeholderOffered);
    EXPECT_NE(fileText(site / "index.html").find("href=\"team.html\""), std::string::npos);
    EXPECT_NE(fileText(site / "frames/menu.html").find("href=\"../team.html\""), std::string::npos);
    EXPECT_NE(fileText(site / "about.html").find("team.html"), std::string::npos) << "the placeholder leads on";
    EXPECT_NE(itemOf("team.html"), nullptr);
    expectTreeAsFreshFill("after the rename");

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
    EXPECT_EQ(siteBytesOf(site), original);
    ASSERT_TRUE(session.Pump([&] { return itemOf("about.html") != nullptr && itemOf("team.html") == nullptr; },
                             std::chrono::seconds(20)));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/site-maintenance-tree-after-undo.png"));
    // The placeholder's item went and the renamed item took its old name: as a fresh fill.
    expectTreeAsFreshFill("after the undo");
    EXPECT_FALSE(session.Doc()->CanUndo());
}


// A page shown in the Source View and renamed in the File View (context menu, label edit,
// the confirmation without a placeholder): the Source View shows the page under its new
// name, with its text, not the old path.
TEST_F(SiteMaintenance, TheSourceViewFollowsAPageRenamedInTheFileView)
{
    desktoptest::MenuWatch menus(*tree);
    const TreeItem about = itemOf("about.html");
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, about));
    auto& source = *dynamic_cast<CSourceView*>(session.Frame()->GetView(kViewSource));
    ASSERT_TRUE(session.Frame()->GetViewContainer()->ActivatePage(kViewSource));
    ASSERT_TRUE(session.Pump([&] { return source.Page().path == (site / "about.html").string(); }, std::chrono::seconds(20)))
        << source.Page().path;
    const std::string text = fileText(site / "about.html");
    ASSERT_EQ(source.GetTextBytes(), text);

    ASSERT_TRUE(beginRename(menus, itemOf("about.html")));
    ModalScript script({[&] {
        if (!confirmation())
            return false;
        Click(confirmation(), wxID_OK);
        return true;
    }});
    ASSERT_TRUE(endRename("team.html", script));
    EXPECT_TRUE(session.Pump([&] { return source.Page().path == (site / "team.html").string(); }, std::chrono::seconds(20)))
        << source.Page().path;
    EXPECT_EQ(source.GetTextBytes(), fileText(site / "team.html"));
    EXPECT_NE(source.GetCaption().utf8_string().find("team.html"), std::string::npos) << source.GetCaption();
    session.Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/source-view-after-rename.png"));
}

}  // namespace
