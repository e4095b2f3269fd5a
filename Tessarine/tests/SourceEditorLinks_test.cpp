// The Source View's links under Xvfb, on a copy of the end-to-end fixture site scanned by
// the engine server: links coloured by their status (read back through the editor's
// indicators), the tip that names the linked page, an edit saved byte for byte while the
// modified flag survives a status refresh, and files dropped from the File View: elements
// inserted by file type (a name with a quote and "<" kept inside its attribute), and a link
// re-pointed in this place only, in the whole page (the engine's map following), or across
// the site; Refresh Link and Refresh All Links reading the linked pages again.

#include "CDlgDropFiles.h"
#include "CDlgFixLink.h"
#include "CHTMLEditCtl.h"
#include "CPageViewCaptionWnd.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"
#include "DialogScript.h"
#include "EditorContextMenu.h"
#include "LocalSiteSession.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cstring>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;

namespace {

const std::string kLinksPage =
    "<HTML><HEAD><TITLE>Links</TITLE></HEAD>\r\n<BODY>\n"
    "<p><a href=\"about.html\">Good</a> <a href=\"missing.html\">Broken</a> "
    "<a href=\"http://www.example.invalid/x.html\">Outside</a></p>\r\n"
    "<p><img src=\"img/logo.gif\" alt=\"logo\"> <a href=\"JavaScript:history.back()\">Back</a></p>\n"
    "<p><a href=\"contact.html\">Contact</a> and <a href=\"contact.html#form\">its form</a></p>\n"
    "<p>Text to drop on.</p>\r\n"
    "</BODY></HTML>\r\n";

class SourceEditorLinks : public desktoptest::LocalSiteTest {
protected:
    void prepareSite() override
    {
        testsupport::writeFile(site / "links.html", kLinksPage);
        testsupport::writeFile(site / "cafe.html", "<p>Caf\xe9 cr\xe8me</p><a href=\"about.html\">\xe0 propos</a>\n");
        fs::create_directories(site / "css");
        testsupport::writeFile(site / "css/site.css", "body { color: black; }\n");
        testsupport::writeFile(site / "img/a\"b<c.gif", testsupport::readFile(site / "img/logo.gif"));
        std::string index = testsupport::readFile(site / "index.html");
        index.insert(index.find("</body>"),
                     "<a href=\"links.html\">Links</a><a href=\"cafe.html\">Cafe</a><link rel=\"stylesheet\" href=\"css/site.css\">\n");
        testsupport::writeFile(site / "index.html", index);
    }
    // Links off the site stay unverified.
    void adjustScan(TStartupParameters& params) override { params.check_external_links = 0; }
    void SetUp() override
    {
        LocalSiteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        frame = session.Frame();
        doc = session.Doc();
        source = dynamic_cast<CSourceView*>(frame->GetView(kViewSource));
        ASSERT_NE(source, nullptr);
        editor = source->Editor();
        openLinksPage();
    }
    void openLinksPage()
    {
        ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(kViewSource));
        doc->SetCurrentNode(*doc->MakeSiteUri(urlOf("links.html")));
        frame->UpdateAllViews(8);
        ASSERT_EQ(source->Page().path, (site / "links.html").string());
    }
    // The editor position of the first occurrence of a text (the page is ASCII).
    int at(const std::string& text, std::size_t from = 0) const
    {
        const std::size_t found = source->GetTextBytes().find(text, from);
        EXPECT_NE(found, std::string::npos) << text;
        return static_cast<int>(found);
    }
    // A point on the character at a position, in the editor's client area.
    wxPoint pointAt(int position) const
    {
        editor->EnsureCaretVisible();
        return editor->PointFromPosition(position) + wxPoint(3, editor->TextHeight(0) / 2);
    }
    // Waits until the engine has read the changed files again.
    bool refreshed() { return session.Pump([&] { return doc->HasSiteMap(); }, 60s); }
    // Answers the drop question with a choice, keeping its picture once.
    std::unique_ptr<ModalScript> answer(int radio, const std::string& picture = {})
    {
        const auto dialog = [] { return ShownWithId(CDlgDropFiles::kTemplateId); };
        std::vector<ModalScript::Step> steps {[dialog] { return dialog() != nullptr; }};
        if (!picture.empty())
            steps.push_back(dialogtest::KeepPicture(dialog, picture));
        steps.push_back([dialog, radio] {
            auto* button = dynamic_cast<wxRadioButton*>(dialog()->FindWindow(radio));
            button->SetValue(true);
            dialogtest::Click(dialog(), wxID_OK);
            return true;
        });
        return std::make_unique<ModalScript>(steps);
    }
    std::string shot(const std::string& name) const { return desktoptest::ArtifactFolder() + "/" + name; }
    // The Source View's tool bar (its Save tool is enabled by the view's update events).
    wxToolBar* saveTool() const
    {
        for (wxWindow* child : source->GetChildren())
            if (auto* tools = dynamic_cast<wxToolBar*>(child))
                return tools;
        return nullptr;
    }

    CMainFrame* frame = nullptr;
    CTSLDoc* doc = nullptr;
    CSourceView* source = nullptr;
    CHTMLEditCtl* editor = nullptr;
};

TEST_F(SourceEditorLinks, LinksAreColouredByStatusAndTheTipNamesTheLinkedPage)
{
    // Each link's colour indicator, read back from the editor.
    const struct {
        const char* link;
        int indicator;
        wxColour colour;
    } links[] {{"about.html", CHTMLEditCtl::kIndicatorGood, wxColour(0, 128, 0)},
               {"missing.html", CHTMLEditCtl::kIndicatorBroken, wxColour(255, 0, 0)},
               {"http://www.example.invalid/x.html", CHTMLEditCtl::kIndicatorUnverified, wxColour(160, 160, 0)},
               {"img/logo.gif", CHTMLEditCtl::kIndicatorGood, wxColour(0, 128, 0)}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.link);
        const int start = at(link.link);
        const int length = static_cast<int>(std::strlen(link.link));
        EXPECT_GT(editor->IndicatorValueAt(link.indicator, start), 0);
        EXPECT_EQ(editor->IndicatorStart(link.indicator, start + 1), start);
        EXPECT_EQ(editor->IndicatorEnd(link.indicator, start), start + length);
        EXPECT_EQ(editor->IndicatorGetForeground(link.indicator), link.colour);
        EXPECT_EQ(editor->IndicatorGetStyle(link.indicator), wxSTC_INDIC_TEXTFORE);
        // Only the broken link is underlined.
        EXPECT_EQ(editor->IndicatorValueAt(CHTMLEditCtl::kIndicatorBrokenLine, start) > 0,
                  link.indicator == CHTMLEditCtl::kIndicatorBroken);
    }
    EXPECT_EQ(editor->IndicatorGetStyle(CHTMLEditCtl::kIndicatorBrokenLine), wxSTC_INDIC_PLAIN);
    // A script link has no entry and no colour.
    const int script = at("JavaScript:");
    for (const int indicator : {CHTMLEditCtl::kIndicatorGood, CHTMLEditCtl::kIndicatorBroken,
                                CHTMLEditCtl::kIndicatorUnverified})
        EXPECT_EQ(editor->IndicatorValueAt(indicator, script), 0);
    EXPECT_EQ(editor->Tags().size(), 6u);
    // Colouring changed neither the text, nor its history, nor its modified flag.
    EXPECT_EQ(source->GetTextBytes(), kLinksPage);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("source-editor-links.png")));

    // The mouse resting on a link: the tip shows the page's title and address, below the
    // mouse; moving off the links hides it.
    wxUIActionSimulator mouse;
    mouse.MouseMove(editor->ClientToScreen(pointAt(at("about.html") + 2)));
    ASSERT_TRUE(session.Pump([&] { return editor->TrackingWindow()->IsShown(); }, 10s)) << "no tip";
    const wxString tip = editor->TrackingWindow()->GetText();
    EXPECT_TRUE(tip.StartsWith("About\n")) << tip;
    EXPECT_TRUE(tip.EndsWith("about.html")) << tip;
    EXPECT_GT(editor->TrackingWindow()->GetPosition().y, pointAt(at("about.html")).y);
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("source-editor-tip.png")));
    mouse.MouseMove(editor->ClientToScreen(pointAt(at("Text to drop on"))));
    EXPECT_TRUE(session.Pump([&] { return !editor->TrackingWindow()->IsShown(); }, 10s)) << "the tip stayed";

    // In a Latin-1 page the colour covers the link's characters, past the accented ones.
    doc->SetCurrentNode(*doc->MakeSiteUri(urlOf("cafe.html")));
    frame->UpdateAllViews(8);
    ASSERT_TRUE(source->IsLatin1());
    const int link = source->PositionOfByte(source->GetTextBytes().find("about.html"));
    EXPECT_EQ(editor->GetTextRange(link, link + 10), "about.html");
    EXPECT_EQ(editor->IndicatorStart(CHTMLEditCtl::kIndicatorGood, link + 1), link);
    EXPECT_EQ(editor->IndicatorEnd(CHTMLEditCtl::kIndicatorGood, link), link + 10);
}

TEST_F(SourceEditorLinks, AnEditSurvivesAStatusRefreshAndIsSavedByteForByte)
{
    const int where = at("Text to drop on") + 5;
    editor->InsertText(where, "edited ");
    ASSERT_TRUE(editor->IsModified());
    // The status of a link asked again: the colours follow, the edit stays unsaved.
    editor->SetContextTag(editor->TagInfoAt(pointAt(at("missing.html") + 1)));
    editor->UpdateLinkStatus();
    EXPECT_TRUE(editor->IsModified());
    EXPECT_GT(editor->IndicatorValueAt(CHTMLEditCtl::kIndicatorBroken, at("missing.html")), 0);
    EXPECT_EQ(source->SaveSourceViewData(false, false), 1);
    std::string expected = kLinksPage;
    expected.insert(expected.find("Text to drop on") + 5, "edited ");
    EXPECT_EQ(testsupport::readFile(site / "links.html"), expected);
    EXPECT_FALSE(editor->IsModified());
    // The editor's own save takes a file address as the file it names.
    editor->InsertText(0, "<!-- -->");
    EXPECT_TRUE(editor->SaveFile(urlOf("links.html")));
    EXPECT_EQ(testsupport::readFile(site / "links.html"), "<!-- -->" + expected);
    EXPECT_FALSE(editor->SaveFile("file://" + (session.Folder() / "outside.html").string()));
    EXPECT_FALSE(fs::exists(session.Folder() / "outside.html"));
}

TEST_F(SourceEditorLinks, FilesDroppedOnTextInsertTheirElement)
{
    // An image from the File View, dragged onto the text with the mouse.
    const int image = at("Text to drop on");
    ASSERT_TRUE(input.DragItemTo(*tree, itemOf("img/photo.gif"), *editor, pointAt(image)));
    std::string text = source->GetTextBytes();
    EXPECT_EQ(text.substr(static_cast<std::size_t>(image), 50), "<img src=\"img/photo.gif\" alt=\"img/photo.gif\">Text ")
        << text;
    // The insertion is an edit like a typed one: it can be undone and Save takes it.
    EXPECT_TRUE(editor->IsModified());
    EXPECT_TRUE(editor->CanUndo());
    EXPECT_TRUE(session.Pump([&] { return saveTool()->GetToolEnabled(ID_SOURCE_SAVE); }, 10s)) << "Save stays grey";
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("source-editor-image-drop.png")));

    // A style sheet goes just after "<HEAD>", wherever it was dropped.
    editor->OnDropFiles(pointAt(at("Contact")), {urlOf("css/site.css")});
    text = source->GetTextBytes();
    const std::string head = "<HTML><HEAD>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"css/site.css\"><TITLE>";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;

    // A file named with a quote and "<": its link stays inside the attribute.
    editor->OnDropFiles(pointAt(at("drop on.")), {urlOf("img/a\"b<c.gif")});
    text = source->GetTextBytes();
    EXPECT_NE(text.find("=\"img/a%22b%3Cc.gif\""), std::string::npos) << text;
    EXPECT_EQ(text.find("a\"b"), std::string::npos) << text;
    EXPECT_TRUE(editor->CanUndo());

    // The drag left the edited page selected; a click in the File View selects its file, after
    // the question about the edits (answered No: the file stays as it was).
    EXPECT_EQ(doc->GetCurrentNodeUrl(), doc->MakeSiteUri(urlOf("links.html"))->text_of(1));
    const std::size_t prompts = session.Prompts().size();
    ASSERT_TRUE(input.ClickItem(*tree, itemOf("about.html")));
    ASSERT_EQ(session.Prompts().size(), prompts + 1);
    EXPECT_EQ(session.Prompts().back(), SaveSourceQuestion((site / "links.html").string()));
    EXPECT_EQ(source->Page().path, (site / "about.html").string());
    EXPECT_EQ(testsupport::readFile(site / "links.html"), kLinksPage);
}

TEST_F(SourceEditorLinks, LeavingTheSourceViewWithEditsAsksInFrontOfThemAndNoShowsThePageAsItsFileHoldsIt)
{
    // The questions are answered here: No, noting which tab was in front when asked.
    std::vector<int> asked;
    struct Answers {
        platform::framework::MessageBoxHandler previous;
        ~Answers() { platform::framework::SetMessageBoxHandler(previous); }
    } answers {platform::framework::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        EXPECT_EQ(text, SaveSourceQuestion((site / "links.html").string()));
        asked.push_back(frame->GetCurrentViewIndex());
        return static_cast<int>(platform::framework::IDNO);
    })};
    // An element dropped from the File View, then the List View's tab clicked.
    ASSERT_TRUE(input.DragItemTo(*tree, itemOf("img/photo.gif"), *editor, pointAt(at("Text to drop on"))));
    ASSERT_TRUE(editor->IsModified());
    CTSTabViewContainer& tabs = *frame->GetViewContainer();
    ASSERT_TRUE(input.ClickTab(tabs, kViewList));
    EXPECT_TRUE(session.Pump([&] { return frame->GetCurrentViewIndex() == kViewList; }, 20s));
    EXPECT_EQ(asked, std::vector<int> {kViewSource}) << "asked after the tab had changed";
    // No: the edits are gone, the page shows what its file holds; back in front, nothing is
    // asked again.
    EXPECT_EQ(testsupport::readFile(site / "links.html"), kLinksPage);
    EXPECT_EQ(source->GetTextBytes(), kLinksPage);
    EXPECT_FALSE(editor->IsModified());
    ASSERT_TRUE(input.ClickTab(tabs, kViewSource));
    EXPECT_TRUE(session.Pump([&] { return frame->GetCurrentViewIndex() == kViewSource; }, 20s));
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("source-editor-after-no.png")));
    ASSERT_TRUE(input.ClickTab(tabs, kViewList));
    EXPECT_TRUE(session.Pump([&] { return frame->GetCurrentViewIndex() == kViewList; }, 20s));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(SourceEditorLinks, ALinkDroppedOnPointsAtTheFileHereInThePageOrEverywhere)
{
    // This link only: exactly its bytes change, the page is saved, nothing to undo.
    {
        const auto script = answer(CDlgDropFiles::ID_FIRST, "source-editor-drop-question.png");
        editor->OnDropFiles(pointAt(at("img/logo.gif") + 3), {urlOf("img/banner.gif")});
        EXPECT_TRUE(script->finished());
    }
    std::string expected = kLinksPage;
    expected.replace(expected.find("img/logo.gif"), 12, "img/banner.gif");
    EXPECT_EQ(testsupport::readFile(site / "links.html"), expected);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_FALSE(editor->CanUndo());
    ASSERT_TRUE(refreshed());

    // This page: both links to contact.html (the fragment kept) in the file, the engine's
    // map of the page, and the editor's text, which is read again.
    openLinksPage();
    {
        const auto script = answer(CDlgDropFiles::ID_SECOND);
        editor->OnDropFiles(pointAt(at("contact.html") + 2), {urlOf("products/widget.html")});
        EXPECT_TRUE(script->finished());
    }
    for (const auto& [from, to] : {std::pair {"\"contact.html\"", "\"products/widget.html\""},
                                   std::pair {"\"contact.html#form\"", "\"products/widget.html#form\""}})
        expected.replace(expected.find(from), std::strlen(from), to);
    EXPECT_EQ(testsupport::readFile(site / "links.html"), expected);
    EXPECT_EQ(source->GetTextBytes(), expected);
    const std::unique_ptr<CUri> page = doc->MakeSiteUri(urlOf("links.html"));
    bool linked = false;
    for (const tagPageViewInfo& record : doc->GetNodesForURI(304, page->normalized()))
        linked |= record.m_URI.m_URLFullOriginal.ends_with("products/widget.html");
    EXPECT_TRUE(linked) << "the engine's map does not show the new link";

    // Everywhere: the document's link fixing rewrites every page that links to the target.
    {
        const auto script = answer(CDlgDropFiles::ID_THIRD);
        editor->OnDropFiles(pointAt(at("missing.html") + 2), {urlOf("news/latest.html")});
        EXPECT_TRUE(script->finished());
    }
    ASSERT_TRUE(refreshed());
    EXPECT_NE(testsupport::readFile(site / "index.html").find("href=\"news/latest.html\""), std::string::npos);
    EXPECT_NE(testsupport::readFile(site / "links.html").find("href=\"news/latest.html\""), std::string::npos);
    EXPECT_EQ(testsupport::readFile(site / "links.html").find("missing.html"), std::string::npos);

    // With unsaved edits a drop on a link asks nothing and changes nothing; the views are
    // told, and the source view offers to save.
    openLinksPage();
    const std::string before = testsupport::readFile(site / "links.html");
    editor->InsertText(0, " ");
    const std::size_t prompts = session.Prompts().size();
    editor->OnDropFiles(pointAt(at("about.html") + 2), {urlOf("img/banner.gif")});
    EXPECT_EQ(ShownWithId(CDlgDropFiles::kTemplateId), nullptr);
    EXPECT_EQ(testsupport::readFile(site / "links.html"), before);
    ASSERT_GT(session.Prompts().size(), prompts);
    EXPECT_NE(session.Prompts().back().find("was changed"), std::string::npos) << session.Prompts().back();
}

// Refresh Link and Refresh All Links have the engine read the linked pages again (the editor
// names them by their addresses): a link added on disk to about.html, then to contact.html,
// appears among that page's links.
TEST_F(SourceEditorLinks, RefreshLinkAndRefreshAllLinksReadTheLinkedPagesAgain)
{
    desktoptest::MenuWatch menus(*editor);
    const auto outbound = [&](const std::string& page) {
        return doc->GetPropertiesForPath(urlOf(page)).m_lOutboundLinks;
    };
    struct Case {
        const char* entry;
        const char* clickedText;
        const char* page;
    };
    for (const Case& each : {Case {"Refresh Link", "about.html", "about.html"},
                             Case {"Refresh All Links", "Text to drop on", "contact.html"}}) {
        const long before = outbound(each.page);
        std::string text = testsupport::readFile(site / each.page);
        text.insert(text.find("</body>"), "<a href=\"orphan.html\">orphan</a>\n");
        testsupport::writeFile(site / each.page, text);
        ASSERT_TRUE(menus.Run(
            session, [&] { input.ClickAt(*editor, pointAt(at(each.clickedText) + 2), wxMOD_NONE, wxMOUSE_BTN_RIGHT); },
            [&](wxMenu& menu) { return desktoptest::MenuWatch::KeysTo(menu, {each.entry}); }))
            << each.entry;
        EXPECT_TRUE(session.Pump([&] { return doc->HasSiteMap() && outbound(each.page) == before + 1; }, 60s))
            << each.entry << ": " << outbound(each.page) << " links, " << before << " before";
    }
}

TEST_F(SourceEditorLinks, TheContextMenuFollowsTheLinkAndFixesABrokenOne)
{
    desktoptest::MenuWatch menus(*editor);
    const auto rightClick = [&](int position) {
        return [this, position] { input.ClickAt(*editor, pointAt(position), wxMOD_NONE, wxMOUSE_BTN_RIGHT); };
    };
    const auto enabled = [](wxMenu& menu, int id) {
        const wxMenuItem* item = menu.FindItem(CHTMLEditCtl::MenuId(id));
        return item ? std::optional<bool>(item->IsEnabled()) : std::nullopt;
    };
    // A good link: its address first, no link fixing, its file's programs.
    std::string label;
    std::optional<bool> fix, refreshAll, properties, programs;
    const auto look = [&](wxMenu& menu) {
        label = menu.FindItemByPosition(0)->GetItemLabelText().utf8_string();
        fix = enabled(menu, ID_EDITOR_FIX_LINK);
        refreshAll = enabled(menu, ID_EDITOR_REFRESH_ALL_LINKS);
        properties = enabled(menu, ID_EDITOR_PROPERTIES);
        programs = enabled(menu, ID_EDITOR_OPEN_TEXT_EDITOR);
    };
    ASSERT_TRUE(menus.Run(session, rightClick(at("about.html") + 2), WXK_ESCAPE, {}, look));
    EXPECT_EQ(label, EditorMenuLinkLabel(urlOf("about.html")));
    EXPECT_EQ(fix, std::optional<bool>(false));
    EXPECT_EQ(refreshAll, std::nullopt);
    EXPECT_EQ(properties, std::optional<bool>(true));
    EXPECT_EQ(programs, std::optional<bool>(true));
    // Plain text: refresh all links and the edit commands only.
    ASSERT_TRUE(menus.Run(session, rightClick(at("Text to drop on") + 2), WXK_ESCAPE, {}, look));
    EXPECT_EQ(label, "Refresh All Links");
    EXPECT_EQ(properties, std::nullopt);
    EXPECT_EQ(fix, std::nullopt);

    // A broken link: Fix Link asks for the new address and fixes every page that links there.
    const auto dialog = [] { return ShownWithId(CDlgFixLink::kTemplateId); };
    ModalScript script({[dialog] { return dialog() != nullptr; },
                        [dialog] {
                            dynamic_cast<wxTextCtrl*>(dialog()->FindWindow(CDlgFixLink::ID_URL))->SetValue("about.html");
                            dialogtest::Click(dialog(), wxID_OK);
                            return true;
                        }});
    ASSERT_TRUE(menus.Run(session, rightClick(at("missing.html") + 2), 'f', "source-editor-link-menu.png", look));
    EXPECT_EQ(fix, std::optional<bool>(true));
    ASSERT_TRUE(session.Pump([&] { return script.finished(); }, 30s));
    ASSERT_TRUE(refreshed());
    for (const char* page : {"index.html", "links.html"}) {
        const std::string text = testsupport::readFile(site / page);
        EXPECT_EQ(text.find("missing.html"), std::string::npos) << page;
    }
}

}  // namespace
