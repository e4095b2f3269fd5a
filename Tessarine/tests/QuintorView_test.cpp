// The Quintor View tab under Xvfb, over a map of a loopback site crawled by the engine: the
// selected page loads in the tab's browser; the user's clicks on a script link and on forms
// sent by POST and GET become the page's entries ("get", "post ...?a=1", "get ...?q=...") and
// the page stays; a link the page has is not recorded again; the page's frame and a link
// inside it load as usual; a link to a new window opens none; processing has the engine bring
// the entries' targets into the map, and removing an entry in the list takes it out.

#include "CMainFrame.h"
#include "CQuintorView.h"
#include "CTSTabViewContainer.h"
#include "CrandleClient.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "SiteMapCrawl.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "ViewRecordStructs.h"

#include "NginxPeer.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class QuintorView : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
        const fs::path root = site.path();
        testsupport::writeFile(root / "index.html", "<html><head><title>Home</title></head><body>"
                                                    "<a href=\"page.html\">page</a></body></html>");
        testsupport::writeFile(
            root / "page.html",
            "<html><head><title>Active page</title></head><body style=\"font-size: 20px\">"
            "<p><a id=\"script\" href=\"#\" onclick=\"location='hid' + 'den.html'\">A script link</a></p>"
            "<form method=\"post\" action=\"form.html\"><input name=\"a\" value=\"1\">"
            "<input id=\"send\" type=\"submit\" value=\"Send\"></form>"
            "<form action=\"search.html\"><input name=\"q\" value=\"a b&c\">"
            "<input id=\"find\" type=\"submit\" value=\"Find\"></form>"
            "<p><a id=\"window\" href=\"new.html\" target=\"_blank\">A new window</a></p>"
            "<iframe id=\"frame\" src=\"frame.html\" width=\"300\" height=\"60\"></iframe>"
            "<p><a id=\"home\" href=\"index.html\">home</a></p></body></html>");
        testsupport::writeFile(root / "frame.html",
                               "<html><body><a id=\"inner\" href=\"framed.html\">inside the frame</a></body></html>");
        for (const char* name : {"hidden.html", "form.html", "search.html", "new.html", "framed.html"})
            testsupport::writeFile(root / name, std::string("<html><body>") + name + "</body></html>");
        loopback::NginxPeer::Options options;
        options.root = root;
        peer = std::make_unique<loopback::NginxPeer>(options);

        ASSERT_TRUE(desktoptest::CrawlAndOpenSite(session, peer->url("/index.html"), session.Folder() / "active.vts"));
        frame = session.Frame();
        doc = session.Doc();
        tab = dynamic_cast<CQuintorSplitter*>(frame->GetView(kViewQuintor));
        ASSERT_NE(tab, nullptr);
        html = tab->Html();
    }

    // The result of a script in the shown page, as text.
    std::string pageScript(const std::string& script)
    {
        wxString out;
        return html->Browser()->RunScript(wxString::FromUTF8(script), &out) ? out.utf8_string() : std::string("?");
    }
    bool pageHas(const std::string& script)
    {
        return session.Pump([&] { return pageScript(script) == "true"; }, 60s);
    }
    // A left click of the user's mouse on the middle of the page's element.
    bool clickElement(const std::string& id)
    {
        const std::string where = pageScript("(function () { var r = document.getElementById('" + id +
                                             "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + "
                                             "',' + Math.round(r.top + r.height / 2); })()");
        int x = 0;
        int y = 0;
        if (std::sscanf(where.c_str(), "%d,%d", &x, &y) != 2)
            return false;
        wxUIActionSimulator mouse;
        mouse.MouseMove(html->Browser()->ClientToScreen(wxPoint(x, y)));
        session.Pump([] { return false; }, 200ms);
        return mouse.MouseClick();
    }
    bool rowsBecome(const Rows& rows)
    {
        return session.Pump([&] { return doc->QuintorListRows() == rows; }, 60s);
    }
    bool known(const std::string& path)
    {
        const std::unique_ptr<CUri> uri = doc->MakeSiteUri(peer->url(path));
        viewstructs::PageViewInfo record;
        return SUCCEEDED(doc->GetCrandle()->call(
                   [&](CCrandleProxy& e) { return e.GetIndividualNodeInfo(uri->normalized()); }, record)) &&
               !viewstructs::FromBus(record).m_URI.m_URLOriginal.empty();
    }
    // Whether Previous, Next and Process are enabled.
    std::vector<bool> toolsOn()
    {
        html->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        std::vector<bool> on;
        for (int id : {ID_QUINTOR_PREVIOUS, ID_QUINTOR_NEXT, ID_QUINTOR_PROCESS})
            on.push_back(html->Tools()->GetToolEnabled(id));
        return on;
    }
    void tool(int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        html->GetEventHandler()->ProcessEvent(event);
    }

    // The web pages' processes draw without a GPU compositor on the test's X server.
    testsupport::ScopedEnv noCompositing {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"};
    desktoptest::DesktopSession session;
    testsupport::TempDir site;
    std::unique_ptr<loopback::NginxPeer> peer;
    CMainFrame* frame = nullptr;
    CTSLDoc* doc = nullptr;
    CQuintorSplitter* tab = nullptr;
    CQuintorHtmlView* html = nullptr;
};

TEST_F(QuintorView, TheUsersClicksInThePageBecomeItsEntriesAndProcessingBringsTheirTargetsIn)
{
    // Picked while another tab is in front, the page loads when the tab comes forward.
    ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(kViewList));
    doc->SetCurrentSelectedPage(peer->url("/page.html"));
    frame->UpdateAllViews(8);
    EXPECT_TRUE(html->IsStale());
    ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(kViewQuintor));
    EXPECT_EQ(html->LastAddress(), peer->url("/page.html"));
    ASSERT_TRUE(session.Pump([&] { return html->Browser()->GetCurrentTitle() == "Active page"; }, 60s));
    EXPECT_TRUE(html->IsArmed());
    EXPECT_EQ(tab->List()->GetColumnCount(), 1);
    // With no entries anywhere the stepping and processing tools are off.
    EXPECT_EQ(toolsOn(), (std::vector<bool>{false, false, false}));

    // The page's frame loaded, and a link inside the frame is followed there: neither is an
    // entry of the page.
    ASSERT_TRUE(pageHas("document.getElementById('frame').contentDocument.getElementById('inner') !== null"));
    pageScript("document.getElementById('frame').contentDocument.getElementById('inner').click(); true");
    EXPECT_TRUE(pageHas("document.getElementById('frame').contentWindow.location.href.endsWith('/framed.html')"));
    EXPECT_TRUE(doc->QuintorListRows().empty());

    // A script link and a form sent by POST: caught, recorded, and the page stays.
    ASSERT_TRUE(clickElement("script"));
    ASSERT_TRUE(rowsBecome({{peer->url("/hidden.html"), "get"}})) << doc->QuintorListRows().size();
    ASSERT_TRUE(clickElement("send"));
    ASSERT_TRUE(rowsBecome({{peer->url("/hidden.html"), "get"}, {peer->url("/form.html") + "?a=1", "post"}}));
    // A form sent by GET is its address with the data; a link the page has is not recorded
    // again: the user is told.
    ASSERT_TRUE(clickElement("find"));
    const Rows three = {{peer->url("/hidden.html"), "get"},
                        {peer->url("/form.html") + "?a=1", "post"},
                        {peer->url("/search.html") + "?q=a+b%26c", "get"}};
    ASSERT_TRUE(rowsBecome(three));
    const std::size_t prompts = session.Prompts().size();
    ASSERT_TRUE(clickElement("home"));
    ASSERT_TRUE(session.Pump([&] { return session.Prompts().size() > prompts; }, 60s));
    EXPECT_NE(session.Prompts().back().find("is a link of this page already"), std::string::npos)
        << session.Prompts().back();
    EXPECT_EQ(doc->QuintorListRows(), three);
    EXPECT_EQ(html->Browser()->GetCurrentTitle(), "Active page");
    EXPECT_TRUE(doc->IsModified());
    // The only page with entries: processing is on, there is no other page to step to.
    EXPECT_EQ(toolsOn(), (std::vector<bool>{false, false, true}));

    // A link to a new window opens none and records nothing.
    const std::size_t windows = wxTopLevelWindows.GetCount();
    ASSERT_TRUE(clickElement("window"));
    EXPECT_TRUE(session.Pump([&] { return !html->RefusedWindows().empty(); }, 60s));
    EXPECT_EQ(html->RefusedWindows(), std::vector<std::string>{peer->url("/new.html")});
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windows);
    EXPECT_EQ(doc->QuintorListRows(), three);

    // The list shows the page's entries.
    CQuintorListView& list = *tab->List();
    ASSERT_EQ(list.GetItemCount(), 3);
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list.GetColumn(0, heading));
    EXPECT_EQ(heading.GetText().utf8_string(), "Quintor entries for: " + peer->url("/page.html"));
    EXPECT_EQ(list.GetItemText(1, 0).utf8_string(), peer->url("/form.html") + "?a=1");
    EXPECT_EQ(list.GetItemText(1, 1).utf8_string(), "post");
    session.Pump([] { return false; }, 1500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/quintor-view.png"));

    // Processing has the engine follow the entries.
    ASSERT_FALSE(known("/hidden.html"));
    tool(ID_QUINTOR_PROCESS);
    EXPECT_TRUE(session.Pump([&] { return known("/hidden.html") && known("/form.html?a=1"); }, 120s));

    // The entries stay with the page; removing the selected row takes its entry out.
    doc->SetCurrentSelectedPage(peer->url("/page.html"));
    frame->UpdateAllViews(8);
    ASSERT_EQ(list.GetItemCount(), 3);
    list.SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list.SelectedUrls(), std::vector<std::string>{peer->url("/hidden.html")});
    list.RemoveSelected();
    EXPECT_EQ(doc->QuintorListRows(), (Rows{three[1], three[2]}));
    EXPECT_EQ(list.GetItemCount(), 2);
}

}  // namespace
