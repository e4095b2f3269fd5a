// Find and replace under Xvfb over a stored map of a local copy of the end-to-end fixture
// site: the dialog over the Source View's page (Find, the alternating Replace, Replace All),
// and the global run's dialog and list (sorted by matches, a double-click opens the page).

#include "CDlgFindReplace.h"
#include "CMainFrame.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "FindCommands.h"
#include "SiteMapCrawl.h"
#include "TSLDoc.h"
#include "Uri.h"

#include "E2eSite.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Exercises the find dialog on a copy of the fixture site extended with one page that holds three
// known matches. Each test sends the frame a menu command, picks the dialog out of the frame's
// children and presses its buttons with command events, then reads back the editor's bytes, the
// title and the list. SetUp fills the pointers that the helpers share, so it has to run first.
// Only the final double-click goes through the real mouse and has to be waited for.
class FindReplaceWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
        site = session.Folder() / "site";
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        testsupport::writeFile(site / "cats.html", "<p>cat, a cat and the last cat</p>\n");
        // The home page gets a link to the new page before the map is made, so that following
        // links can reach it. Without a "</body>" the insert position would be npos and insert
        // would throw.
        std::string index = testsupport::readFile(site / "index.html");
        index.insert(index.find("</body>"), "<a href=\"cats.html\">Cats</a>\n");
        testsupport::writeFile(site / "index.html", index);
        ASSERT_TRUE(desktoptest::OpenLocalSite(session, site)) << "the site map's tree did not appear";
        frame = session.Frame();
        doc = session.Doc();
        source = dynamic_cast<CSourceView*>(frame->GetView(kViewSource));
        ASSERT_NE(source, nullptr);
    }
    void TearDown() override
    {
        // A failed ASSERT can leave the dialog open, and the global test never presses Close.
        if (CDlgFindReplace* dialog = findDialog())
            dialog->CloseWindow();
    }

    // The menu command as the menu sends it.
    void command(int id)
    {
        // The handler runs inside ProcessWindowEvent. The pump's condition is never true, so it
        // spends its 50 ms on events the command left behind.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        session.Pump([] { return false; }, 50ms);
    }
    void click(CDlgFindReplace& dialog, int id)
    {
        // The event starts at the button and, being a command event, climbs to the dialog if the
        // button leaves it unhandled.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(&dialog.Button(id));
        dialog.Button(id).ProcessWindowEvent(event);
        session.Pump([] { return false; }, 50ms);
    }
    // The open find dialog of the frame.
    CDlgFindReplace* findDialog() const
    {
        // TearDown runs even when SetUp was skipped or stopped early, and then there is no frame
        // yet.
        if (!frame)
            return nullptr;
        // A closed top-level window is destroyed later, so it can still be among the children;
        // IsClosing keeps it from being taken for an open one.
        for (wxWindow* child : frame->GetChildren())
            if (auto* dialog = dynamic_cast<CDlgFindReplace*>(child); dialog && !dialog->IsClosing())
                return dialog;
        return nullptr;
    }
    std::string selected() const
    {
        // The pair is a half-open range of byte offsets, while substr wants a length: 3 and 6 give
        // three bytes, "cat".
        const auto [start, end] = source->GetSelectionBytes();
        return source->GetTextBytes().substr(start, end - start);
    }
    std::string shot(const std::string& name) { return desktoptest::ArtifactFolder() + "/" + name; }

    desktoptest::DesktopSession session;
    fs::path site;
    // Not owned by the fixture.
    CMainFrame* frame = nullptr;
    CTSLDoc* doc = nullptr;
    CSourceView* source = nullptr;
};

TEST_F(FindReplaceWindows, TheSourceViewsPageIsFoundAndReplacedFromTheDialog)
{
    ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(kViewSource));
    // The node has to change before the views are updated, because the source view's text is
    // checked next without a pump.
    doc->SetCurrentNode(*doc->MakeSiteUri("file://" + (site / "cats.html").string()));
    frame->UpdateAllViews(8);
    ASSERT_EQ(source->GetTextBytes(), "<p>cat, a cat and the last cat</p>\n");

    command(wxID_FIND);
    CDlgFindReplace* dialog = findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LayoutKind(), 1);
    EXPECT_FALSE(dialog->List().IsShown());
    EXPECT_TRUE(dialog->Box(CDlgFindReplace::ID_IGNORE_CASE).GetValue());
    for (int box : {CDlgFindReplace::ID_WHOLE_WORD, CDlgFindReplace::ID_SKIP_TAGS, CDlgFindReplace::ID_INSIDE_TAGS,
                    CDlgFindReplace::ID_REGULAR_EXPRESSION})
        EXPECT_FALSE(dialog->Box(box).GetValue()) << box;
    EXPECT_TRUE(source->Editor()->GetReadOnly());  // no typing while the dialog is open
    EXPECT_FALSE(doc->OnUpdateEditFind());

    // Find with an empty text does nothing.
    click(*dialog, CDlgFindReplace::ID_FIND);
    EXPECT_EQ(doc->GetCurrentFinder(), nullptr);

    dialog->FindEdit().SetValue("cat");
    dialog->ReplaceEdit().SetValue("dog");
    click(*dialog, CDlgFindReplace::ID_FIND);
    EXPECT_EQ(dialog->GetTitle(), "Find and Replace: found 3 matches");
    // "<p>" takes bytes 0 to 2, so the first "cat" covers 3 up to, but not including, 6.
    EXPECT_EQ(source->GetSelectionBytes(), std::make_pair(std::size_t(3), std::size_t(6)));
    EXPECT_TRUE(desktoptest::SaveScreenShot(shot("find-single-page.png")));

    // Replace replaces the selected match, the next press selects the next one.
    click(*dialog, CDlgFindReplace::ID_REPLACE);
    // Find had already selected this match, so the first press replaces at once and leaves the new
    // text selected.
    EXPECT_EQ(source->GetTextBytes(), "<p>dog, a cat and the last cat</p>\n");
    EXPECT_EQ(selected(), "dog");
    click(*dialog, CDlgFindReplace::ID_REPLACE);
    EXPECT_EQ(selected(), "cat");
    // "<p>dog, a " is ten bytes long, so the second match starts at 10. This press only moved the
    // selection; the text changes with the next one.
    EXPECT_EQ(source->GetSelectionBytes().first, 10u);
    click(*dialog, CDlgFindReplace::ID_REPLACE);
    EXPECT_EQ(source->GetTextBytes(), "<p>dog, a dog and the last cat</p>\n");

    // One match is left by now. Replacing it ends the search: the title loses its count and the
    // finder is gone.
    click(*dialog, CDlgFindReplace::ID_REPLACE_ALL);
    EXPECT_EQ(source->GetTextBytes(), "<p>dog, a dog and the last dog</p>\n");
    EXPECT_EQ(dialog->GetTitle(), "Find Replace");
    EXPECT_EQ(doc->GetCurrentFinder(), nullptr);
    EXPECT_TRUE(source->Editor()->IsModified());

    click(*dialog, CDlgFindReplace::ID_CLOSE);
    EXPECT_EQ(findDialog(), nullptr);
    EXPECT_FALSE(source->Editor()->GetReadOnly());
    EXPECT_TRUE(doc->OnUpdateEditFind());
}

TEST_F(FindReplaceWindows, TheGlobalListSortsByMatchesAndADoubleClickOpensThePage)
{
    command(ID_GLOBAL_FIND_REPLACE);
    // Checked with ASSERT because back() on an empty list is undefined.
    ASSERT_FALSE(session.Prompts().empty());
    EXPECT_NE(session.Prompts().back().find("cannot be undone"), std::string::npos);
    CDlgFindReplace* dialog = findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Global Find and Replace");
    // In the global layout ID_REPLACE carries the "Replace All" label, so the separate button is
    // hidden.
    EXPECT_FALSE(dialog->Button(CDlgFindReplace::ID_REPLACE_ALL).IsShown());
    EXPECT_EQ(dialog->Button(CDlgFindReplace::ID_FIND).GetLabel(), "Global &Find");
    EXPECT_EQ(dialog->Button(CDlgFindReplace::ID_REPLACE).GetLabel(), "&Replace All");
    CDlgFindListCtrl& list = dialog->List();
    ASSERT_GT(list.GetItemCount(), 5);
    // Column 1 holds the count and column 2 the state. Before a run the count is a bare "0";
    // afterwards it reads "Found 0" or "Found 4".
    EXPECT_EQ(list.GetItemText(0, 1), "0");
    EXPECT_EQ(list.GetItemText(0, 2), "Not Searched Yet");

    dialog->FindEdit().SetValue("widget");
    click(*dialog, CDlgFindReplace::ID_FIND);
    // The run is over by the time click returns, so the rows can be read without further waiting.
    EXPECT_EQ(dialog->Progress(), nullptr);  // the run's progress window went at its end
    for (int line = 0; line < list.GetItemCount(); ++line)
        EXPECT_EQ(list.GetItemText(line, 2), "Find completed") << list.GetItemText(line, 0);

    // The first click on "Matches" sorts descending by count.
    list.SortColumn(1);
    EXPECT_EQ(list.GetItemText(0, 0), wxString::FromUTF8((site / "products/widget.html").string()));
    EXPECT_EQ(list.GetItemText(0, 1), "Found 4");
    // Pages without a match keep their row and sink to the end.
    EXPECT_EQ(list.GetItemText(list.GetItemCount() - 1, 1), "Found 0");
    session.Pump([] { return false; }, 200ms);
    EXPECT_TRUE(desktoptest::SaveScreenShot(shot("find-global-list.png")));

    // A double-click on the second line opens its page in the Source View, with no finder.
    const std::string second = list.GetItemText(1, 0).utf8_string();
    wxRect rect;
    ASSERT_TRUE(list.GetItemRect(1, rect));
    wxUIActionSimulator mouse;
    // The item's rectangle is in the list's client coordinates, but the simulator moves the
    // pointer in screen coordinates. Half the row's height keeps the pointer inside the second
    // line.
    mouse.MouseMove(list.ClientToScreen(rect.GetPosition() + wxPoint(20, rect.GetHeight() / 2)));
    session.Pump([] { return false; }, 100ms);
    mouse.MouseDblClick();
    // The double-click arrives through the X server, so the page is awaited for up to 10 seconds.
    ASSERT_TRUE(session.Pump([&] { return source->Page().path == second; }, 10s)) << source->Page().path;
    EXPECT_EQ(frame->GetCurrentViewIndex(), kViewSource);
    EXPECT_EQ(doc->GetCurrentFinder(), nullptr);
    EXPECT_TRUE(desktoptest::SaveScreenShot(shot("find-global-opened.png")));
}

}  // namespace
