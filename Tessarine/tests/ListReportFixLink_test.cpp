// Fixing a broken link from the List View under Xvfb, through the engine server (which runs
// without the powers that let root write into read-only folders): the row of the missing page
// right-clicked, Fix Link chosen, a blank address refused, the replacement typed; the pages
// that link to it rewritten, the one in a read-only folder named in the result dialog.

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
};

TEST_F(ListReportFixLink, TheMissingPageIsReplacedEverywhereAndTheReadOnlyPageIsShown)
{
    fs::permissions(site / "locked", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    CMainFrame* frame = session.Frame();
    CGridView* list = frame->GetListView();
    session.Doc()->OnSelectReport(kLinksNotFoundReport);
    ASSERT_TRUE(session.Pump([&] { return frame->GetCurrentViewIndex() == kViewList; }));
    wxGrid& grid = *list->GetGrid();
    const int column = list->FindColumn("Path*");
    int row = -1;
    ASSERT_TRUE(session.Pump([&] {
        for (int r = 0; column >= 0 && r < grid.GetNumberRows(); ++r)
            if (grid.GetCellValue(r, column).utf8_string().ends_with("/missing.html"))
                row = r;
        return row >= 0;
    })) << "no row of the missing page";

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
    grid.MakeCellVisible(row, column);
    const wxRect cell = grid.CellToRect(row, column);
    const wxPoint point = grid.CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2);
    bool fixEnabled = false;
    ASSERT_TRUE(menus.Run(
        session, [&] { input.ClickAt(*grid.GetGridWindow(), point, wxMOD_NONE, wxMOUSE_BTN_RIGHT); }, 'f',
        "fix-link-menu.png", [&](wxMenu& menu) {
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

}  // namespace
