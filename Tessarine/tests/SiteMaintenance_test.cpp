// Site maintenance in the File View of a local site under Xvfb, through the engine server:
// a page renamed by label edit with its links fixed and a placeholder left, confirmed in the
// dialog, then undone from the context menu after the undo question, back to the site's
// bytes; and a rename undone from the Edit menu after a page it rewrote was edited and saved
// in the Source View: the question names that page, which keeps the saved edit.

#include "CDlgMoveRenameDelete.h"
#include "CDlgUndoConfirm.h"
#include "CMainFrame.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "CTSTreeView.h"
#include "DialogScript.h"
#include "LocalSiteSession.h"
#include "SiteFiles.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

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
    // Renames the item by label edit from its context menu and confirms the dialog as it is
    // (links fixed, no placeholder).
    void renameByLabelEdit(const std::string& from, const std::string& to)
    {
        desktoptest::MenuWatch menus(*tree);
        const TreeItem item = itemOf(from);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(input.ClickItem(*tree, item));
        ASSERT_TRUE(menus.Run(session, rightClick(item), 'r'));
        ASSERT_TRUE(session.Pump([&] { return editor() != nullptr; }, std::chrono::seconds(20)));
        const auto dialog = [] { return ShownWithId(CDlgMoveRenameDelete::kTemplateId); };
        ModalScript script({[&] {
            if (!dialog())
                return false;
            Click(dialog(), wxID_OK);
            return true;
        }});
        editor()->SetValue(wxString::FromUTF8(to));
        ASSERT_TRUE(input.PressKey(WXK_RETURN));
        ASSERT_TRUE(session.Pump([&] { return script.finished() && !dialog() && fs::exists(site / to); },
                                 std::chrono::seconds(60)));
    }
    bool engineDone() { return IsMapState(session.Doc()->GetScanStatus()); }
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

TEST_F(SiteMaintenance, AnUndoFromTheEditMenuNamesAPageSavedAfterTheRenameAndKeepsItsEdit)
{
    renameByLabelEdit("about.html", "team.html");
    ASSERT_TRUE(session.Pump([&] { return engineDone(); }, std::chrono::seconds(60)));
    const std::string renamed = fileText(site / "index.html");
    ASSERT_NE(renamed.find("href=\"team.html\""), std::string::npos);

    // index.html edited in the Source View and saved with its Save tool.
    CMainFrame& frame = *session.Frame();
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("index.html")));
    ASSERT_TRUE(frame.GetViewContainer()->ActivatePage(kViewSource));
    auto* source = dynamic_cast<CSourceView*>(frame.GetView(kViewSource));
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(session.Pump([&] { return source->GetTextBytes() == renamed; }, std::chrono::seconds(20)));
    CHTMLEditCtl& text = *source->Editor();
    const int welcome = static_cast<int>(renamed.find("Welcome"));
    ASSERT_TRUE(input.ClickAt(text, text.PointFromPosition(welcome) + wxPoint(1, text.TextHeight(0) / 2)));
    for (const char key : std::string("hello "))
        ASSERT_TRUE(input.PressKey(key == ' ' ? static_cast<int>(WXK_SPACE) : key));
    std::string saved = renamed;
    saved.insert(static_cast<std::size_t>(text.GetCurrentPos()) - 6, "hello ");
    ASSERT_EQ(source->GetTextBytes(), saved);
    wxToolBar* tools = nullptr;
    for (wxWindow* child : source->GetChildren())
        if (auto* bar = dynamic_cast<wxToolBar*>(child))
            tools = bar;
    ASSERT_NE(tools, nullptr);
    // Save is the bar's first tool, a square button at its left end.
    ASSERT_EQ(tools->GetToolPos(ID_SOURCE_SAVE), 0);
    const wxPoint save(tools->GetClientSize().y / 2, tools->GetClientSize().y / 2);
    ASSERT_TRUE(session.Pump([&] { return tools->GetToolEnabled(ID_SOURCE_SAVE); }, std::chrono::seconds(10)));
    // The tool is a native button: its release reaches no window of the program, so the
    // click is known by the saved file.
    wxUIActionSimulator mouse;
    mouse.MouseMove(tools->ClientToScreen(save));
    mouse.MouseClick();
    ASSERT_TRUE(session.Pump([&] { return fileText(site / "index.html") == saved && engineDone(); },
                             std::chrono::seconds(60)));

    // Edit > Undo with the File View active: the question names index.html; it is kept.
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("index.html")));
    ASSERT_TRUE(frame.IsFileViewActive());
    const auto undoDialog = [] { return ShownWithId(CDlgUndoConfirm::kTemplateId); };
    std::string changed;
    bool keepChosen = false;
    ModalScript undoScript({[&] {
                                if (!undoDialog())
                                    return false;
                                changed = dialogtest::TextOf(undoDialog(), CDlgUndoConfirm::ID_CHANGED_FILES);
                                auto* keep = dynamic_cast<wxRadioButton*>(
                                    undoDialog()->FindWindow(CDlgUndoConfirm::ID_KEEP_CHANGED));
                                keepChosen = keep && keep->GetValue();
                                return true;
                            },
                            KeepPicture(undoDialog, "site-maintenance-undo-names-changed-page.png"),
                            [&] {
                                Click(undoDialog(), wxID_OK);
                                return true;
                            }});
    {
        desktoptest::MenuWatch menus(frame);
        wxUIActionSimulator keys;
        ASSERT_TRUE(menus.Run(session, [&] { keys.Char('e', wxMOD_ALT); }, 'u'));
    }
    ASSERT_TRUE(session.Pump([&] { return undoScript.finished() && !undoDialog() && engineDone(); },
                             std::chrono::seconds(60)));
    EXPECT_EQ(changed, (site / "index.html").string());
    EXPECT_TRUE(keepChosen) << "the changed page is kept unless the user says otherwise";

    // The rename is undone; index.html keeps the saved edit, its link leading to about.html
    // again.
    std::string expected = original.at("index.html");
    expected.insert(expected.find("Welcome"), "hello ");
    EXPECT_EQ(fileText(site / "index.html"), expected);
    sitefiles::SiteBytes now = siteBytesOf(site);
    now.at("index.html") = original.at("index.html");
    EXPECT_EQ(now, original);
    EXPECT_FALSE(session.Doc()->CanUndo());
    // The Source View shows its page as the file holds it now (the File View selected the
    // renamed item again), and index.html with the edit, as nothing to save.
    EXPECT_EQ(source->Page().path, (site / "about.html").string());
    EXPECT_EQ(source->GetTextBytes(), original.at("about.html"));
    const std::size_t prompts = session.Prompts().size();
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("index.html")));
    EXPECT_TRUE(session.Pump([&] { return source->GetTextBytes() == expected; }, std::chrono::seconds(20)))
        << source->GetTextBytes();
    EXPECT_FALSE(text.IsModified());
    EXPECT_EQ(session.Prompts().size(), prompts);
    EXPECT_TRUE(desktoptest::SaveWindowShot(frame, desktoptest::ArtifactFolder() + "/site-maintenance-after-undo-kept-edit.png"));
}

}  // namespace
