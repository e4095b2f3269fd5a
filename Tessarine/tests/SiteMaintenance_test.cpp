// Site maintenance in the File View of a local site under Xvfb, through the engine server:
// a page renamed by label edit with its links fixed and a placeholder left, confirmed in the
// dialog, then undone from the context menu after the undo question, back to the site's
// bytes; and a rename and a move undone from the Edit menu after a page they rewrote was
// edited and saved in the Source View: the question names that page, which keeps the saved
// edit or is undone too, and the Source View shows it as its file holds it; a folder and an
// orphan page deleted from the File View and undone from the Edit menu, back in the File View
// and the List View as they were.

#include "CDlgMoveRenameDelete.h"
#include "CDlgUndoConfirm.h"
#include "CGridView.h"
#include "CMainFrame.h"
#include "CPageView.h"
#include "CPageViewGrid.h"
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
#include <wx/grid.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <fstream>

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
    // Renames the item by label edit from its context menu and confirms the dialog as it is
    // (links fixed, no placeholder).
    void renameByLabelEdit(const std::string& from, const std::string& to)
    {
        desktoptest::MenuWatch menus(*tree);
        const TreeItem item = itemOf(from);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(input.ClickItem(*tree, item));
        ASSERT_TRUE(beginRename(menus, item));
        const auto script = confirmAsItIs();
        ASSERT_TRUE(endRename(to, *script));
    }
    // Answers the confirmation of a rename, move or deletion with OK as it stands.
    static std::unique_ptr<ModalScript> confirmAsItIs()
    {
        return std::make_unique<ModalScript>(std::vector<ModalScript::Step> {[] {
            wxDialog* dialog = confirmation();
            if (dialog)
                Click(dialog, wxID_OK);
            return dialog != nullptr;
        }});
    }
    bool engineDone() { return IsMapState(session.Doc()->GetScanStatus()); }
    CSourceView* source() { return dynamic_cast<CSourceView*>(session.Frame()->GetView(kViewSource)); }

    static constexpr const char* kTyped = "hello ";
    // Selects the page in the File View, types the text before "Welcome" in the Source View
    // and saves with the view's Save tool; returns once the file holds the edit and the
    // engine has read it again.
    void editAndSave(const std::string& page, const std::string& typed = kTyped)
    {
        const std::string before = fileText(site / page);
        ASSERT_TRUE(input.ClickItem(*tree, itemOf(page)));
        ASSERT_TRUE(session.Frame()->GetViewContainer()->ActivatePage(kViewSource));
        ASSERT_TRUE(session.Pump([&] { return source()->GetTextBytes() == before; }, std::chrono::seconds(20)));
        CHTMLEditCtl& text = *source()->Editor();
        const std::size_t welcome = before.find("Welcome");
        ASSERT_NE(welcome, std::string::npos);
        ASSERT_TRUE(input.ClickAt(text, text.PointFromPosition(static_cast<int>(welcome)) +
                                            wxPoint(1, text.TextHeight(0) / 2)));
        // '<' and '>' are Shift with the keys of ',' and '.'.
        for (const char key : typed) {
            if (key == '<' || key == '>')
                ASSERT_TRUE(input.PressKey(key == '<' ? ',' : '.', wxMOD_SHIFT));
            else
                ASSERT_TRUE(input.PressKey(key == ' ' ? static_cast<int>(WXK_SPACE) : key));
        }
        std::string saved = before;
        saved.insert(welcome, typed);
        ASSERT_EQ(source()->GetTextBytes(), saved);
        wxToolBar* tools = nullptr;
        for (wxWindow* child : source()->GetChildren())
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
        ASSERT_TRUE(session.Pump([&] { return fileText(site / page) == saved && engineDone(); },
                                 std::chrono::seconds(60)));
    }
    // Edit > Undo with the File View active (the page clicked there), the changed files kept
    // or undone too; what the question listed and whether keeping them was offered first.
    struct Undone {
        std::string changed;
        bool keepOffered = false;
    };
    Undone undoFromEditMenu(bool undoChanged, const std::string& picture = {})
    {
        Undone undone;
        EXPECT_TRUE(input.ClickItem(*tree, tree->Logic().SelectItemForNode(session.Doc()->GetCurrentNodeUrl())));
        EXPECT_TRUE(session.Frame()->IsFileViewActive());
        const auto dialog = [] { return ShownWithId(CDlgUndoConfirm::kTemplateId); };
        std::vector<ModalScript::Step> steps {[&] {
            if (!dialog())
                return false;
            undone.changed = dialogtest::TextOf(dialog(), CDlgUndoConfirm::ID_CHANGED_FILES);
            auto* keep = dynamic_cast<wxRadioButton*>(dialog()->FindWindow(CDlgUndoConfirm::ID_KEEP_CHANGED));
            undone.keepOffered = keep && keep->GetValue();
            if (auto* too = dynamic_cast<wxRadioButton*>(dialog()->FindWindow(CDlgUndoConfirm::ID_UNDO_CHANGED));
                too && undoChanged)
                too->SetValue(true);
            return true;
        }};
        if (!picture.empty())
            steps.push_back(KeepPicture(dialog, picture));
        steps.push_back([&] {
            Click(dialog(), wxID_OK);
            return true;
        });
        ModalScript script(steps);
        {
            desktoptest::MenuWatch menus(*session.Frame());
            wxUIActionSimulator keys;
            EXPECT_TRUE(menus.Run(session, [&] { keys.Char('e', wxMOD_ALT); }, 'u'));
        }
        EXPECT_TRUE(session.Pump([&] { return script.finished() && !dialog() && engineDone(); },
                                 std::chrono::seconds(60)));
        return undone;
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

TEST_F(SiteMaintenance, AnUndoFromTheEditMenuNamesAPageSavedAfterTheRenameAndKeepsItsEdit)
{
    renameByLabelEdit("about.html", "team.html");
    ASSERT_TRUE(session.Pump([&] { return engineDone(); }, std::chrono::seconds(60)));
    ASSERT_NE(fileText(site / "index.html").find("href=\"team.html\""), std::string::npos);
    editAndSave("index.html");
    if (HasFatalFailure())
        return;

    // The question names index.html; it is kept.
    const Undone undone = undoFromEditMenu(false, "site-maintenance-undo-names-changed-page.png");
    EXPECT_EQ(undone.changed, (site / "index.html").string());
    EXPECT_TRUE(undone.keepOffered) << "the changed page is kept unless the user says otherwise";

    // The rename is undone; index.html keeps the saved edit, its link leading to about.html
    // again.
    std::string expected = original.at("index.html");
    expected.insert(expected.find("Welcome"), kTyped);
    EXPECT_EQ(fileText(site / "index.html"), expected);
    sitefiles::SiteBytes now = siteBytesOf(site);
    now.at("index.html") = original.at("index.html");
    EXPECT_EQ(now, original);
    EXPECT_FALSE(session.Doc()->CanUndo());
    // The Source View shows its page as the file holds it now (the File View selected the
    // renamed item again), and index.html with the edit, as nothing to save.
    EXPECT_EQ(source()->Page().path, (site / "about.html").string());
    EXPECT_EQ(source()->GetTextBytes(), original.at("about.html"));
    const std::size_t prompts = session.Prompts().size();
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("index.html")));
    EXPECT_TRUE(session.Pump([&] { return source()->GetTextBytes() == expected; }, std::chrono::seconds(20)))
        << source()->GetTextBytes();
    EXPECT_FALSE(source()->Editor()->IsModified());
    EXPECT_EQ(session.Prompts().size(), prompts);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(),
                                            desktoptest::ArtifactFolder() + "/site-maintenance-after-undo-kept-edit.png"));
}

TEST_F(SiteMaintenance, AMoveUndoneWithThePageSavedAfterItUndoneTooShowsThatPageAsItsFileHoldsIt)
{
    // about.html dragged into news/, its links fixed.
    const auto script = confirmAsItIs();
    ASSERT_TRUE(input.DragItem(*tree, itemOf("about.html"), itemOf("news")));
    ASSERT_TRUE(session.Pump([&] { return script->finished() && fs::exists(site / "news/about.html") && engineDone(); },
                             std::chrono::seconds(60)));
    ASSERT_NE(fileText(site / "index.html").find("href=\"news/about.html\""), std::string::npos);
    editAndSave("index.html");
    if (HasFatalFailure())
        return;

    // Undone too: the site is as it was, and the Source View, still on index.html, shows
    // what its file holds now.
    const Undone undone = undoFromEditMenu(true);
    EXPECT_EQ(undone.changed, (site / "index.html").string());
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(source()->Page().path, (site / "index.html").string());
    EXPECT_TRUE(session.Pump([&] { return source()->GetTextBytes() == original.at("index.html"); },
                             std::chrono::seconds(20)))
        << source()->GetTextBytes();
    EXPECT_FALSE(source()->Editor()->IsModified());
}

// A page shown in the Source View and renamed in the File View (context menu, label edit,
// the confirmation without a placeholder): the Source View shows the page under its new
// name, with its text, not the old path.
TEST_F(SiteMaintenance, TheSourceViewFollowsAPageRenamedInTheFileView)
{
    const TreeItem about = itemOf("about.html");
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, about));
    auto& source = *dynamic_cast<CSourceView*>(session.Frame()->GetView(kViewSource));
    ASSERT_TRUE(session.Frame()->GetViewContainer()->ActivatePage(kViewSource));
    ASSERT_TRUE(session.Pump([&] { return source.Page().path == (site / "about.html").string(); }, std::chrono::seconds(20)))
        << source.Page().path;
    const std::string text = fileText(site / "about.html");
    ASSERT_EQ(source.GetTextBytes(), text);

    renameByLabelEdit("about.html", "team.html");
    EXPECT_TRUE(session.Pump([&] { return source.Page().path == (site / "team.html").string(); }, std::chrono::seconds(20)))
        << source.Page().path;
    EXPECT_EQ(source.GetTextBytes(), fileText(site / "team.html"));
    EXPECT_NE(source.GetCaption().utf8_string().find("team.html"), std::string::npos) << source.GetCaption();
    session.Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/source-view-after-rename.png"));
}

// A link typed into a local page in the Source View and saved: the engine reads the page
// again, so its links in the site map and the Page View take in the new one.
TEST_F(SiteMaintenance, ALinkSavedInTheSourceViewReachesTheSiteMapAndThePageView)
{
    const std::string index = urlOf("index.html");
    const long before = session.Doc()->GetPropertiesForPath(index).m_lOutboundLinks;
    editAndSave("index.html", "<a href=orphan.html>o</a> ");
    EXPECT_EQ(session.Doc()->GetPropertiesForPath(index).m_lOutboundLinks, before + 1);

    ASSERT_TRUE(input.ClickTab(*session.Frame()->GetViewContainer(), kViewPage));
    CPageViewGrid* grid = session.Frame()->GetPageView()->GetGrid();
    const auto linksTo = [&](const std::string& url) {
        const CPageViewModel& model = grid->Model();
        const auto& levels = model.Levels();
        const std::size_t outbound = static_cast<std::size_t>(model.CentreLevel()) + 1;
        return outbound < levels.size() &&
               std::ranges::any_of(levels[outbound].nodes, [&](const PageViewNode& node) { return node.fullUrl() == url; });
    };
    EXPECT_TRUE(session.Pump([&] { return grid && linksTo(urlOf("orphan.html")); }, std::chrono::seconds(20)))
        << "the Page View of index.html shows no link to orphan.html";
    session.Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(),
                                            desktoptest::ArtifactFolder() + "/page-view-after-source-edit.png"));
}

// A folder holding a page that only a page of the folder links to, a symbolic link and an
// empty folder; the fixture's orphan.html links to index.html and no page links to it.
class DeletionUndo : public SiteMaintenance {
protected:
    void prepareSite() override
    {
        fs::create_directories(site / "docs/empty");
        fs::create_directories(site / "docs/sub");
        std::ofstream(site / "docs/private.html") << "<p><a href=\"../contact.html\">contact</a></p>\n";
        std::ofstream(site / "docs/sub/deep.html") << "<a href=\"../private.html\">up</a>\n";
        fs::create_symlink("../about.html", site / "docs/about-link.html");
        std::ofstream(site / "index.html", std::ios::app) << "<a href=\"docs/sub/deep.html\">docs</a>\n";
    }
    // The rows of the All Files report as the List View shows them on one page, each cell
    // with its column's heading, in the order of their texts.
    std::vector<std::string> allFilesRows()
    {
        constexpr int kAllFilesReport = 32798 + 1;
        session.Doc()->OnSelectReport(kAllFilesReport);
        EXPECT_TRUE(session.Pump([&] { return session.Frame()->GetCurrentViewIndex() == kViewList; }));
        session.Frame()->GetListView()->OnUpdateItemsPerPage("200");
        session.Pump([] { return false; }, std::chrono::milliseconds(300));
        wxGrid& grid = *session.Frame()->GetListView()->GetGrid();
        std::vector<std::string> rows;
        for (int row = 0; row < grid.GetNumberRows(); ++row) {
            std::string text;
            for (int column = 0; column < grid.GetNumberCols(); ++column)
                text += grid.GetColLabelValue(column).utf8_string() + "=" +
                        grid.GetCellValue(row, column).utf8_string() + " | ";
            rows.push_back(text);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(DeletionUndo, AFolderAndAnOrphanDeletedInTheFileViewComeBackIntoItAndTheListViewByUndo)
{
    // The folders opened, so that the tree lists what they hold.
    ASSERT_NE(itemOf("docs/sub/deep.html"), nullptr);
    ASSERT_NE(itemOf("docs/empty"), nullptr);
    const TreeListing treeBefore = treeListing();
    ASSERT_EQ(treeBefore.at((site / "docs").string()).size(), 4u);
    const std::vector<std::string> rowsBefore = allFilesRows();
    ASSERT_TRUE(std::any_of(rowsBefore.begin(), rowsBefore.end(), [](const std::string& row) {
        return row.find("/products/widget.html |") != std::string::npos;
    })) << "the report's last rows are not shown";

    // Both selected in the File View and deleted with the key Delete, confirmed as offered.
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("docs")));
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("orphan.html"), wxMOD_CONTROL));
    const auto script = confirmAsItIs();
    ASSERT_TRUE(input.PressKey(WXK_DELETE));
    ASSERT_TRUE(session.Pump([&] { return script->finished() && !fs::exists(site / "docs") && engineDone(); },
                             std::chrono::seconds(60)));
    EXPECT_FALSE(fs::exists(site / "orphan.html"));
    EXPECT_EQ(tree->Logic().SelectItemForNode(urlOf("orphan.html")), nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("index.html")));

    // Edit > Undo: the files are back, and so are their items, filled from the engine's
    // model (a fresh fill too), and the List View's rows with their sizes and links.
    undoFromEditMenu(false);
    EXPECT_EQ(siteBytesOf(site), original);
    ASSERT_NE(itemOf("docs/sub/deep.html"), nullptr);
    ASSERT_NE(itemOf("docs/empty"), nullptr);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(),
                                            desktoptest::ArtifactFolder() + "/site-maintenance-deletion-undone.png"));
    EXPECT_EQ(treeListing(), treeBefore);
    EXPECT_EQ(freshTreeListing(treeBefore), treeBefore);
    EXPECT_EQ(allFilesRows(), rowsBefore);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(),
                                            desktoptest::ArtifactFolder() + "/site-maintenance-deletion-undone-list.png"));
}

}  // namespace
