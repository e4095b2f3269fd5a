// Fixing a broken link from the List View under Xvfb, through the engine server (which runs
// without the powers that let root write into read-only folders): the row of the missing page
// right-clicked, Fix Link chosen, a blank address refused, the replacement typed; the pages
// that link to it rewritten, the one in a read-only folder named in the result dialog. From
// "Broken Links - Details", whose rows are the pages with the broken link, the same fix
// works, and the list then shows the report made again.

#include "CDlgFixLink.h"
#include "CDlgResultText.h"
#include "CGridView.h"
#include "DesktopIds.h"
#include "DialogScript.h"
#include "LocalSiteSession.h"
#include "TSLDoc.h"
#include "WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;

namespace {

constexpr int kLinksNotFoundReport = 32798 + 25;
constexpr int kBrokenLinksDetailsReport = 32798 + 26;

using sitefiles::fileText;

class ListReportFixLink : public desktoptest::LocalSiteTest {
protected:
    void prepareSite() override
    {
        testsupport::serversWithoutOverride();
        fs::create_directories(site / "locked");
        std::ofstream(site / "locked" / "old.html") << "<p><a href=\"../missing.html\">gone</a></p>\n";
        std::ofstream(site / "index.html", std::ios::app) << "<a href=\"locked/old.html\">locked</a>\n";
    }
    void TearDown() override
    {
        if (!site.empty() && fs::exists(site / "locked"))
            fs::permissions(site / "locked", fs::perms::owner_all, fs::perm_options::add);
    }
    // Shows the report and waits for a row whose cell of the column ends with the text.
    int showReportRow(int report, const std::string& heading, const std::string& ending)
    {
        CMainFrame* frame = session.Frame();
        session.Doc()->OnSelectReport(report);
        EXPECT_TRUE(session.Pump([&] { return frame->GetCurrentViewIndex() == kViewList; }));
        return waitForRow(heading, ending);
    }
    int waitForRow(const std::string& heading, const std::string& ending, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        CGridView* list = session.Frame()->GetListView();
        wxGrid& grid = *list->GetGrid();
        int row = -1;
        session.Pump([&] {
            const int column = list->FindColumn(heading);
            for (int r = 0; column >= 0 && r < grid.GetNumberRows() && row < 0; ++r)
                if (grid.GetCellValue(r, column).utf8_string().ends_with(ending))
                    row = r;
            return row >= 0;
        }, limit);
        if (row < 0)
            ADD_FAILURE() << "caption " << list->GetCaption() << " rows " << grid.GetNumberRows() << " column "
                          << list->FindColumn(heading) << " report " << list->ReportIndex() << [&] {
                                 std::string t;
                                 for (int r = 0; r < grid.GetNumberRows(); ++r)
                                     for (int c = 0; c < grid.GetNumberCols(); ++c)
                                         t += "\n" + grid.GetCellValue(r, c).utf8_string();
                                 return t;
                             }();
        return row;
    }
    // Right-clicks the row's path cell: the menu gets the key once it was inspected.
    bool rightClickRow(desktoptest::MenuWatch& menus, int row, int key, const std::string& picture,
                       const std::function<void(wxMenu&)>& inspect)
    {
        CGridView* list = session.Frame()->GetListView();
        wxGrid& grid = *list->GetGrid();
        const int column = list->FindColumn("Path*");
        grid.MakeCellVisible(row, column);
        const wxRect cell = grid.CellToRect(row, column);
        const wxPoint point =
            grid.CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2);
        return menus.Run(
            session, [&] { input.ClickAt(*grid.GetGridWindow(), point, wxMOD_NONE, wxMOUSE_BTN_RIGHT); }, key,
            picture, inspect);
    }
};

TEST_F(ListReportFixLink, TheMissingPageIsReplacedEverywhereAndTheReadOnlyPageIsShown)
{
    fs::permissions(site / "locked", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const int row = showReportRow(kLinksNotFoundReport, "Path*", "/missing.html");
    ASSERT_GE(row, 0) << "no row of the missing page";
    CGridView* list = session.Frame()->GetListView();

    // A blank address is refused with the message; the typed one is taken.
    dialogtest::WxMessageBoxes boxes;
    boxes.Register();
    const auto fixDialog = [] { return ShownWithId(CDlgFixLink::kTemplateId); };
    const auto resultDialog = [] { return ShownWithId(CDlgResultText::kTemplateId); };
    const auto edit = [&] { return dynamic_cast<wxTextCtrl*>(fixDialog()->FindWindow(CDlgFixLink::ID_URL)); };
    std::string offered, result;
    ModalScript script({[&] {
                            if (!fixDialog())
                                return false;
                            offered = edit()->GetValue().utf8_string();
                            edit()->ChangeValue("   ");
                            Click(fixDialog(), wxID_OK);
                            return true;
                        },
                        [&] {
                            if (boxes.boxes.empty() || !fixDialog())
                                return false;
                            edit()->ChangeValue("contact.html");
                            return true;
                        },
                        KeepPicture(fixDialog, "fix-link-dialog.png"),
                        [&] {
                            Click(fixDialog(), wxID_OK);
                            return true;
                        },
                        [&] {
                            if (!resultDialog())
                                return false;
                            result = dialogtest::TextOf(resultDialog(), CDlgResultText::ID_TEXT);
                            return true;
                        },
                        KeepPicture(resultDialog, "fix-link-result.png"),
                        [&] {
                            Click(resultDialog(), wxID_OK);
                            return true;
                        }});
    desktoptest::MenuWatch menus(*list);
    bool fixEnabled = false;
    ASSERT_TRUE(rightClickRow(menus, row, 'f', "fix-link-menu.png", [&](wxMenu& menu) {
        const int id = menu.FindItem("Fix Link...");
        fixEnabled = id != wxNOT_FOUND && menu.IsEnabled(id);
    }));
    EXPECT_TRUE(fixEnabled);
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !resultDialog(); }, std::chrono::seconds(60)));

    EXPECT_EQ(offered, (site / "missing.html").string()) << "the selected file's path";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, CDlgFixLink::kEmptyUrlText);
    EXPECT_TRUE(boxes.boxes[0].style & wxICON_ERROR);
    EXPECT_NE(result.find((site / "locked" / "old.html").string()), std::string::npos) << result;
    EXPECT_EQ(result.find((site / "index.html").string()), std::string::npos) << result;
    EXPECT_NE(fileText(site / "index.html").find("<a href=\"contact.html\">A page that does not exist</a>"),
              std::string::npos);
    EXPECT_EQ(fileText(site / "locked" / "old.html"), original.at("locked/old.html"));
}

// The rows of "Broken Links - Details" are the pages with a broken link (their own state is
// good) and name the link: Fix Link is offered for the row, replaces that link, and the list
// then shows the report made anew, without the fixed link.
TEST_F(ListReportFixLink, ARowOfBrokenLinksDetailsFixesItsLinkAndTheListShowsTheNewReport)
{
    // The link is named as the engine first found it (in index.html).
    const int row = showReportRow(kBrokenLinksDetailsReport, "Defect Info*", "missing.html");
    ASSERT_GE(row, 0) << "no row of the link to the missing page";
    CGridView* list = session.Frame()->GetListView();
    const int before = list->GetGrid()->GetNumberRows();

    const auto fixDialog = [] { return ShownWithId(CDlgFixLink::kTemplateId); };
    const auto edit = [&] { return dynamic_cast<wxTextCtrl*>(fixDialog()->FindWindow(CDlgFixLink::ID_URL)); };
    std::string offered;
    ModalScript script({[&] {
                            if (!fixDialog())
                                return false;
                            offered = edit()->GetValue().utf8_string();
                            edit()->ChangeValue("contact.html");
                            return true;
                        },
                        KeepPicture(fixDialog, "fix-link-details-dialog.png"),
                        [&] {
                            Click(fixDialog(), wxID_OK);
                            return true;
                        }});
    desktoptest::MenuWatch menus(*list);
    bool fixEnabled = false;
    ASSERT_TRUE(rightClickRow(menus, row, 'f', "fix-link-details-menu.png", [&](wxMenu& menu) {
        const int id = menu.FindItem("Fix Link...");
        fixEnabled = id != wxNOT_FOUND && menu.IsEnabled(id);
    }));
    EXPECT_TRUE(fixEnabled) << "Fix Link is offered for a page's broken link";
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !fixDialog(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(offered.ends_with("/missing.html")) << offered;
    EXPECT_NE(fileText(site / "index.html").find("<a href=\"contact.html\">A page that does not exist</a>"),
              std::string::npos);

    // Once the engine has read the changed pages again the list shows the report anew: its
    // other rows stay, the fixed links are gone.
    wxGrid& grid = *list->GetGrid();
    const int info = list->FindColumn("Defect Info*");
    const auto fixedLinksShown = [&] {
        for (int r = 0; info >= 0 && r < grid.GetNumberRows(); ++r)
            if (grid.GetCellValue(r, info).utf8_string().ends_with("missing.html"))
                return true;
        return false;
    };
    ASSERT_TRUE(session.Pump([&] { return session.Frame()->GetGUIState() == 0 && session.Doc()->GetScanStatus() != 2; },
                             std::chrono::seconds(60)));
    session.Pump([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_GT(grid.GetNumberRows(), 0) << list->GetCaption();
    EXPECT_LT(grid.GetNumberRows(), before) << list->GetCaption();
    EXPECT_FALSE(fixedLinksShown()) << list->GetCaption();
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/fix-link-details-after.png"));
}

}  // namespace
