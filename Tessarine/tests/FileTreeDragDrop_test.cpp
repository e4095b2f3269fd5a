// Moving and copying a local site's files in the File View under Xvfb with the real mouse and
// menus, through the engine server: two files dragged onto a folder, a folder opened by
// resting on it and a file Ctrl-dropped into it as a copy, Cut and Paste from the context
// menu; each confirmed in the dialog, the items following the disk, and Undo back to the
// site's bytes.

#include "CDlgMoveRenameDelete.h"
#include "CDlgUndoConfirm.h"
#include "DialogScript.h"
#include "LocalSiteSession.h"
#include "CTSTabViewContainer.h"
#include "TSLDoc.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <functional>

namespace fs = std::filesystem;
using dialogtest::Click;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;
using namespace std::chrono_literals;

namespace {

using sitefiles::siteBytesOf;

class FileTreeDragDrop : public desktoptest::LocalSiteTest {
protected:
    // The item of a folder, closed.
    TreeItem closedFolder(const std::string& relative)
    {
        const TreeItem folder = itemOf(relative);
        tree->Collapse(CTSTreeView::Id(folder));
        return folder;
    }
    // A script that answers the confirmation with OK, keeping its picture once.
    std::unique_ptr<ModalScript> confirm(const std::string& picture = {})
    {
        const auto dialog = [] { return ShownWithId(CDlgMoveRenameDelete::kTemplateId); };
        std::vector<ModalScript::Step> steps {[dialog] { return dialog() != nullptr; }};
        if (!picture.empty())
            steps.push_back(dialogtest::KeepPicture(dialog, picture));
        steps.push_back([dialog] {
            Click(dialog(), wxID_OK);
            return true;
        });
        return std::make_unique<ModalScript>(steps);
    }
    // Answers the undo question with OK while act runs the Undo command; true once the
    // question was answered and the engine is done with the undo.
    bool undo(const std::function<void()>& act)
    {
        const auto dialog = [] { return ShownWithId(CDlgUndoConfirm::kTemplateId); };
        ModalScript script({[dialog] {
                                if (!dialog())
                                    return false;
                                Click(dialog(), wxID_OK);
                                return true;
                            }});
        act();
        return session.Pump([&] { return script.finished() && !dialog() && engineDone(); }, 60s);
    }
    bool undo()
    {
        std::string message;
        bool done = false;
        const bool answered = undo([&] { done = session.Doc()->OnEditUndo(message); });
        EXPECT_TRUE(done) << message;
        return answered && done;
    }
    // The engine holds the site map again (not re-reading pages).
    bool engineDone() { return IsMapState(session.Doc()->GetScanStatus()); }
    // Opens the main window's Edit menu from the keyboard (Alt+E), as the user does, and
    // chooses the entry of the key (its mnemonic; WXK_ESCAPE closes the menu).
    bool editMenu(int key, const std::string& picture = {}, const std::function<void(wxMenu&)>& inspect = {})
    {
        bool ran = false;
        {
            desktoptest::MenuWatch menus(*session.Frame());
            wxUIActionSimulator keys;
            ran = menus.Run(session, [&] { keys.Char('e', wxMOD_ALT); }, key, picture, inspect);
        }
        // The frame's next event (idle) clears the watch's unbound handlers, which the toolkit
        // would otherwise find in the middle of the frame's closing.
        session.Pump([] { return false; }, 20ms);
        return ran;
    }
    static std::string labelOf(wxMenu& menu, int id)
    {
        wxMenuItem* item = menu.FindItem(id);
        return item ? item->GetItemLabel().utf8_string() : "(none)";
    }
    static bool enabledIn(wxMenu& menu, int id)
    {
        wxMenuItem* item = menu.FindItem(id);
        return item && item->IsEnabled();
    }
    std::vector<std::string> childTexts(TreeItem folder)
    {
        std::vector<std::string> texts;
        for (TreeItem child : tree->Control().Children(folder))
            texts.push_back(tree->Control().GetText(child));
        return texts;
    }
};

TEST_F(FileTreeDragDrop, TwoFilesDraggedOntoAFolderMoveAndUndoBringsThemBack)
{
    const TreeItem news = itemOf("news");
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("contact.html")));
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("frames.html"), wxMOD_CONTROL));
    ASSERT_EQ(tree->Logic().GetSelectedCount(), 2);
    const auto script = confirm("file-tree-drop-confirmation.png");
    ASSERT_TRUE(input.DragItem(*tree, itemOf("contact.html"), news));
    ASSERT_TRUE(session.Pump([&] { return script->finished() && fs::exists(site / "news/frames.html"); }, 60s));
    EXPECT_FALSE(fs::exists(site / "contact.html"));
    EXPECT_FALSE(fs::exists(site / "frames.html"));
    EXPECT_EQ(itemOf("contact.html"), nullptr);
    EXPECT_EQ(childTexts(news), (std::vector<std::string>{"archive.html", "contact.html", "frames.html", "latest.html"}));
    expectTreeAsFreshFill("after the drop");

    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_NE(itemOf("contact.html"), nullptr);
    EXPECT_EQ(itemOf("news/contact.html"), nullptr);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/file-tree-after-undo.png"));
    // The items followed the undo one by one: the tree is as a fresh fill from the engine.
    expectTreeAsFreshFill("after the undo of the drop");
}

TEST_F(FileTreeDragDrop, RestingOnAClosedFolderOpensItAndACtrlDropCopies)
{
    const TreeItem products = closedFolder("products");
    ASSERT_FALSE(tree->IsExpanded(CTSTreeView::Id(products)));
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("about.html")));
    const auto script = confirm();
    ASSERT_TRUE(input.DragItem(*tree, itemOf("about.html"), products, wxMOD_CONTROL,
                               [&] { return tree->IsExpanded(CTSTreeView::Id(products)); }));
    ASSERT_TRUE(session.Pump([&] { return script->finished() && fs::exists(site / "products/about.html"); }, 60s));
    // The copy links to the same files, from its own folder.
    const std::string copied = sitefiles::fileText(site / "products/about.html");
    EXPECT_NE(copied.find("<a href=\"../index.html\">Home</a>"), std::string::npos) << copied;
    EXPECT_NE(copied.find("<img src=\"../img/photo.gif\""), std::string::npos) << copied;
    EXPECT_EQ(sitefiles::fileText(site / "about.html"), original.at("about.html"));
    EXPECT_NE(itemOf("about.html"), nullptr) << "a copy leaves the source";
    EXPECT_NE(itemOf("products/about.html"), nullptr);
    expectTreeAsFreshFill("after the copy");

    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(itemOf("products/about.html"), nullptr);
    expectTreeAsFreshFill("after the undo of the copy");
}

TEST_F(FileTreeDragDrop, CutAndPasteFromTheMenuMoveAFile)
{
    desktoptest::MenuWatch menus(*tree);
    const TreeItem about = itemOf("about.html");
    ASSERT_TRUE(input.ClickItem(*tree, about));
    ASSERT_TRUE(menus.Run(session, rightClick(about), 't', "file-tree-menu-cut.png"));
    EXPECT_TRUE(tree->Logic().ClipboardIsCut());
    const TreeItem news = itemOf("news");
    ASSERT_TRUE(input.ClickItem(*tree, news));
    const auto script = confirm();
    ASSERT_TRUE(menus.Run(session, rightClick(news), 'p'));
    ASSERT_TRUE(session.Pump([&] { return script->finished() && fs::exists(site / "news/about.html"); }, 60s));
    EXPECT_FALSE(fs::exists(site / "about.html"));
    EXPECT_NE(itemOf("news/about.html"), nullptr);
    EXPECT_TRUE(tree->Logic().Clipboard().empty());
    expectTreeAsFreshFill("after the paste");
    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
    expectTreeAsFreshFill("after the undo of the paste");
}

TEST_F(FileTreeDragDrop, TheEditMenuCutsPastesDeletesAndUndoesInTheFileViewWhileItIsTheActiveView)
{
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("about.html")));
    EXPECT_TRUE(session.Frame()->IsFileViewActive());
    // The entries name the selected item; nothing to paste or undo yet.
    std::string cut;
    bool paste = true, undoable = true;
    ASSERT_TRUE(editMenu('t', "edit-menu-file-view.png", [&](wxMenu& menu) {
        cut = labelOf(menu, wxID_CUT);
        paste = enabledIn(menu, wxID_PASTE);
        undoable = enabledIn(menu, wxID_UNDO);
    }));
    EXPECT_EQ(cut, "Cu&t \"about.html\"\tCtrl+X");
    EXPECT_FALSE(paste);
    EXPECT_FALSE(undoable);
    EXPECT_TRUE(tree->Logic().ClipboardIsCut());

    // Pasted into a folder: moved, the items as a fresh fill shows them.
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("news")));
    auto script = confirm();
    ASSERT_TRUE(editMenu('p'));
    ASSERT_TRUE(session.Pump([&] { return script->finished() && fs::exists(site / "news/about.html"); }, 60s));
    EXPECT_FALSE(fs::exists(site / "about.html"));
    expectTreeAsFreshFill("after the paste from the Edit menu");
    ASSERT_TRUE(undo([&] { EXPECT_TRUE(editMenu('u')); }));
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_FALSE(session.Doc()->CanUndo());
    expectTreeAsFreshFill("after the undo from the Edit menu");

    // Two files deleted from the menu (the key Delete is its shortcut): their items go, and
    // Undo puts them back. The engine reads the restored files again; that is no scan: the
    // tab in front and the selected page stay.
    const int tab = session.Frame()->GetCurrentViewIndex();
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("contact.html")));
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("frames.html"), wxMOD_CONTROL));
    std::string remove;
    ASSERT_TRUE(editMenu(WXK_ESCAPE, {}, [&](wxMenu& menu) { remove = labelOf(menu, wxID_DELETE); }));
    EXPECT_EQ(remove, "&Delete 2 items\tDel");
    script = confirm("edit-menu-delete-confirmation.png");
    ASSERT_TRUE(input.PressKey(WXK_DELETE));
    ASSERT_TRUE(session.Pump([&] { return script->finished() && !fs::exists(site / "frames.html"); }, 60s));
    EXPECT_FALSE(fs::exists(site / "contact.html"));
    ASSERT_TRUE(session.Pump([&] { return engineDone(); }, 60s));
    expectTreeAsFreshFill("after the deletion");
    const std::string page = session.Doc()->GetCurrentNodeUrl();
    ASSERT_TRUE(undo([&] { EXPECT_TRUE(editMenu('u')); }));
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(session.Frame()->GetCurrentViewIndex(), tab);
    EXPECT_EQ(session.Doc()->GetCurrentNodeUrl(), page);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(),
                                            desktoptest::ArtifactFolder() + "/file-tree-after-undo-of-delete.png"));
    expectTreeAsFreshFill("after the undo of the deletion");

    // Another view takes the focus: the entries are the views' own again, greyed outside the
    // Source View; Undo stays the document's.
    session.Frame()->GetViewContainer()->ActivatePage(kViewList);
    ASSERT_TRUE(session.Pump([&] { return !session.Frame()->IsFileViewActive(); }, 20s));
    bool cutEnabled = true;
    ASSERT_TRUE(editMenu(WXK_ESCAPE, {}, [&](wxMenu& menu) {
        cut = labelOf(menu, wxID_CUT);
        cutEnabled = enabledIn(menu, wxID_CUT);
    }));
    EXPECT_EQ(cut, "Cu&t\tCtrl+X");
    EXPECT_FALSE(cutEnabled);
}

}  // namespace
