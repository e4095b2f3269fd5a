// Moving and copying a local site's files in the File View under Xvfb with the real mouse and
// menus, through the engine server: two files dragged onto a folder, a folder opened by
// resting on it and a file Ctrl-dropped into it as a copy, Cut and Paste from the context
// menu; each confirmed in the dialog, the items following the disk, and Undo back to the
// site's bytes.

#include "CDlgMoveRenameDelete.h"
#include "CDlgUndoConfirm.h"
#include "DialogScript.h"
#include "LocalSiteSession.h"
#include "TSLDoc.h"

#include <gtest/gtest.h>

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
    bool undo()
    {
        const auto dialog = [] { return ShownWithId(CDlgUndoConfirm::kTemplateId); };
        ModalScript script({[dialog] {
                                if (!dialog())
                                    return false;
                                Click(dialog(), wxID_OK);
                                return true;
                            }});
        std::string message;
        const bool done = session.Doc()->OnEditUndo(message);
        EXPECT_TRUE(done) << message;
        return done && session.Pump([&] { return script.finished() && !dialog(); }, 60s);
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

    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
    ASSERT_TRUE(session.Pump([&] { return itemOf("contact.html") != nullptr && itemOf("news/contact.html") == nullptr; },
                             20s));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/file-tree-after-undo.png"));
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

    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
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
    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
}

}  // namespace
