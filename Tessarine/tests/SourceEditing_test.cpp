// The Source View, the regular-expression tester, the properties sheet and the tip of the
// day under Xvfb, over a stored map of a local copy of the end-to-end fixture site with a
// Latin-1 page of CR LF lines: an edit saved changes only the edited bytes, a failed save is
// shown and keeps the text modified, a long page prints as numbered pages, the tester steps
// through matches in the editor, and the dialogs show what their records say.

#include "CDlgRegExTester.h"
#include "CDlgTips.h"
#include "CMainFrame.h"
#include "CPropertiesSheet.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "DialogScript.h"
#include "PdfPrintout.h"
#include "ProfileSection.h"
#include "SiteMapCrawl.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "TipOfTheDay.h"

#include "E2eSite.h"

#include <gtest/gtest.h>

#include <wx/print.h>

#include <algorithm>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A Latin-1 page of CR LF lines, long enough for several printed pages.
std::string Latin1Page()
{
    std::string page = "<html><head><title>Caf\xe9</title></head><body>\r\n";
    for (int line = 1; line <= 150; ++line)
        page += "<p>Line " + std::to_string(line) + " of the na\xefve caf\xe9 page</p>\r\n";
    return page + "</body></html>\r\n";
}

class SourceEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
        site = session.Folder() / "site";
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        testsupport::writeFile(site / "latin.html", Latin1Page());
        std::string index = testsupport::readFile(site / "index.html");
        index.insert(index.find("</body>"), "<a href=\"latin.html\">Latin</a>\n");
        testsupport::writeFile(site / "index.html", index);
        TStartupParameters params;
        params.start_URI = "file://" + (site / "index.html").string();
        params.site_root = "file://" + site.string();
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        const fs::path map = session.Folder() / "local.vts";
        ASSERT_TRUE(desktoptest::CrawlIntoMap(params, map));
        ASSERT_TRUE(desktoptest::OpenMap(session, map)) << "the site map's tree did not appear";
        frame = session.Frame();
        doc = session.Doc();
        source = dynamic_cast<CSourceView*>(frame->GetView(kViewSource));
        ASSERT_NE(source, nullptr);
    }
    // The page picked in the tree with the Source View in front.
    void openInSource(const std::string& relative)
    {
        ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(kViewSource));
        doc->SetCurrentNode(*doc->MakeSiteUri("file://" + (site / relative).string()));
        frame->UpdateAllViews(8);
        ASSERT_EQ(source->Page().path, (site / relative).string());
    }
    std::string shot(const std::string& name) { return desktoptest::ArtifactFolder() + "/" + name; }

    desktoptest::DesktopSession session;
    fs::path site;
    CMainFrame* frame = nullptr;
    CTSLDoc* doc = nullptr;
    CSourceView* source = nullptr;
};

TEST_F(SourceEditing, ALatin1PageEditedAndSavedDiffersOnlyByTheEdit)
{
    openInSource("latin.html");
    const std::string original = Latin1Page();
    EXPECT_EQ(source->GetTextBytes(), original);
    EXPECT_EQ(source->GetCaption(), wxString::FromUTF8("   Source View - " + (site / "latin.html").string()));
    EXPECT_FALSE(source->Editor()->IsModified());

    // Typing replaces "Line 2" by "Line two" at its byte offset.
    const std::size_t at = original.find("Line 2 ");
    source->ShowMatch(at + 5, at + 6);
    EXPECT_EQ(source->GetSelectionBytes(), std::make_pair(at + 5, at + 6));
    source->ReplaceSelection("two");
    EXPECT_TRUE(source->Editor()->IsModified());
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("source-view.png")));
    EXPECT_EQ(source->SaveSourceViewData(false, false), 1);
    std::string expected = original;
    expected.replace(at + 5, 1, "two");
    EXPECT_EQ(testsupport::readFile(site / "latin.html"), expected);
    EXPECT_FALSE(source->Editor()->IsModified());

    // The replacement is one step of the undo history.
    ASSERT_TRUE(source->CanUndo());
    EXPECT_TRUE(source->Undo());
    EXPECT_EQ(source->GetTextBytes(), original);
}

TEST_F(SourceEditing, AFailedSaveIsShownAndTheTextStaysModified)
{
    openInSource("about.html");
    source->Editor()->AppendTextRaw("<!-- edited -->");
    // The page's name is taken by a folder now: no write can replace it (a read-only folder
    // does not stop the superuser the tests may run as).
    fs::remove(site / "about.html");
    fs::create_directory(site / "about.html");
    EXPECT_EQ(source->SaveSourceViewData(false, false), 0);
    EXPECT_TRUE(source->Editor()->IsModified());
    ASSERT_FALSE(session.Prompts().empty());
    EXPECT_NE(session.Prompts().back().find((site / "about.html").string() + " was not saved"), std::string::npos)
        << session.Prompts().back();
}

TEST_F(SourceEditing, ALongPagePrintsAsNumberedPages)
{
    openInSource("latin.html");
    std::unique_ptr<wxPrintout> printout(source->MakePrintout(false));
    const std::string pdf = desktoptest::ArtifactFolder() + "/source-view-print.pdf";
    const int pages = desktoptest::PrintToPdf(*printout, pdf);
    EXPECT_GE(pages, 2);
    const std::string text = desktoptest::PdfText(pdf);
    for (int page = 1; page <= pages; ++page)
        EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos) << page;
    EXPECT_NE(text.find("Line 1 of"), std::string::npos);
    EXPECT_NE(text.find("Line 150 of"), std::string::npos);
    EXPECT_NE(text.find("Source View - "), std::string::npos);

    // With the Source View in front, File > Print Preview shows the text's pages.
    // Its paper is the program's print set-up's, which may be shorter than the PDF's A4.
    EXPECT_GE(desktoptest::PagesOfFilePrintPreview(session, *frame), std::min(pages, 2));
}

TEST_F(SourceEditing, TheTesterStepsThroughMatchesInTheEditorAndGoesWithItsWindow)
{
    openInSource("latin.html");
    doc->SetScanStatus(CTSLDoc::kSiteMapLoaded);
    CDlgRegExTester* tester = CDlgRegExTester::Open(*frame, *doc);
    ASSERT_NE(tester, nullptr);
    EXPECT_EQ(CDlgRegExTester::Open(*frame, *doc), tester);  // a second open only focuses it
    tester->SubExpressionBox()->SetValue(1);
    tester->ExpressionBox()->ChangeValue(wxString("na\xefve (caf)", wxConvISO8859_1));
    tester->Find();
    // The expression box gives UTF-8; the page is Latin-1: no match.
    EXPECT_EQ(tester->ResultText(), "No match.");
    tester->ExpressionBox()->ChangeValue("Line (1[0-9]) of");
    tester->Find();
    const std::string text = source->GetTextBytes();
    const std::size_t first = text.find("Line 10 of") + 5;
    EXPECT_EQ(tester->ResultText(), wxString::Format("Found 10 matches. %zu %zu", first, first + 2));
    EXPECT_EQ(source->GetSelectionBytes(), std::make_pair(first, first + 2));
    EXPECT_EQ(source->Editor()->GetSelectedText(), "10");
    tester->Find();
    EXPECT_EQ(source->GetSelectionBytes().first, text.find("Line 11 of") + 5);
    tester->Show();
    session.Pump([] { return false; }, 500ms);
    EXPECT_TRUE(desktoptest::SaveScreenShot(shot("regex-tester.png")));

    // A new text resets the tester through the document.
    frame->UpdateAllViews(8);
    EXPECT_EQ(tester->ResultText(), "No match.");
    EXPECT_EQ(tester->Model().CurrentMatch(), -1);

    tester->CloseTester();
    session.Pump([&] { return doc->GetRegexTester() == nullptr; }, 10s);
    EXPECT_EQ(doc->GetRegexTester(), nullptr);
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetString("RegEx").substr(0, 17), "|Line (1[0-9]) of");
}

TEST_F(SourceEditing, ThePropertiesSheetShowsTheItemsRecord)
{
    const std::string folder = "file://" + (site / "products").string() + "/";
    const PageProperties record = doc->GetPropertiesForPath(folder);
    ASSERT_TRUE(record.read);
    const FilePropertiesTexts folderTexts = MakeFilePropertiesTexts(record, "file://" + (site / "products").string(), 2);
    CPropertiesSheet sheet(frame, folderTexts);
    EXPECT_EQ(sheet.FieldText("Name:"), "products");
    EXPECT_FALSE(sheet.FieldShown("Result:"));
    EXPECT_FALSE(sheet.FieldShown("Download time:"));
    sheet.Show();
    session.Pump([] { return false; }, 500ms);
    EXPECT_TRUE(desktoptest::SaveScreenShot(shot("properties-folder.png")));
    sheet.Hide();

    const std::string page = "file://" + (site / "latin.html").string();
    const FilePropertiesTexts pageTexts = MakeFilePropertiesTexts(doc->GetPropertiesForPath(page), (site / "latin.html").string(), 2);
    CPropertiesSheet pageSheet(frame, pageTexts);
    EXPECT_EQ(pageSheet.FieldText("Name:"), "latin.html");

    // Each sheet shows its item's picture, 32 pixels square: a folder's differs from a page's.
    const auto pixels = [](const wxBitmap& bitmap) {
        const wxImage image = bitmap.ConvertToImage();
        return std::string(reinterpret_cast<const char*>(image.GetData()),
                           static_cast<std::size_t>(image.GetWidth() * image.GetHeight() * 3));
    };
    EXPECT_NE(folderTexts.image, pageTexts.image);
    for (const auto& [shown, texts] : {std::pair {&sheet, &folderTexts}, std::pair {&pageSheet, &pageTexts}}) {
        const wxBitmap picture = shown->ItemPicture()->GetBitmap();
        EXPECT_EQ(picture.GetSize(), wxSize(32, 32));
        EXPECT_EQ(pixels(picture), pixels(PropertiesPicture(texts->image))) << texts->image;
    }
    EXPECT_NE(pixels(sheet.ItemPicture()->GetBitmap()), pixels(pageSheet.ItemPicture()->GetBitmap()));
    EXPECT_TRUE(pageSheet.FieldShown("Result:"));
    EXPECT_TRUE(pageSheet.HasHtmlPage());
    pageSheet.Show();
    session.Pump([] { return false; }, 500ms);
    EXPECT_TRUE(desktoptest::SaveScreenShot(shot("properties-page.png")));
    pageSheet.Hide();
}

TEST_F(SourceEditing, TheTipOfTheDayCyclesThroughTheTipFile)
{
    const fs::path tips = session.Folder() / "varlotips.txt";
    testsupport::writeFile(tips, "First tip\nSecond tip\r\nThird tip\n");
    ProfileSection::ForWriting("Tip").WriteInt("FilePos", 0);
    std::vector<std::string> shown;
    for (int showing = 0; showing < 4; ++showing) {
        CDlgTips dialog(frame, tips.string());
        shown.push_back(dialog.TipText().utf8_string());
        if (showing == 0) {
            dialog.Show();
            session.Pump([] { return false; }, 500ms);
            EXPECT_TRUE(desktoptest::SaveScreenShot(shot("tip-of-the-day.png")));
            dialog.Hide();
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string> {"First tip", "Second tip", "Third tip", "First tip"}));
}

CDlgTips* ShownStartupTip()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* tips = dynamic_cast<CDlgTips*>(window); tips && tips->IsShown())
            return tips;
    return nullptr;
}

// The tip shows once the main window is up; unticking its box keeps it away at the next start.
TEST(StartupTip, ShowsOverTheMainWindowAndUntickingKeepsItOffNextTime)
{
    SKIP_WITHOUT_DISPLAY();
    desktoptest::DesktopSession session;
    desktoptest::SessionOptions options;
    options.startupTip = true;
    bool frameShown = false;
    {
        dialogtest::ModalScript script({[&] {
                                            if (!ShownStartupTip())
                                                return false;
                                            frameShown = session.Frame() && session.Frame()->IsShown();
                                            return true;
                                        },
                                        dialogtest::KeepPicture(ShownStartupTip, "startup-tip.png"),
                                        [] {
                                            ShownStartupTip()->StartupBox()->SetValue(false);
                                            dialogtest::Click(ShownStartupTip(), wxID_OK);
                                            return true;
                                        }});
        ASSERT_TRUE(session.Start(options));
        EXPECT_TRUE(script.finished()) << "no tip at start-up";
    }
    EXPECT_TRUE(frameShown);
    EXPECT_FALSE(ShowTipsAtStartup());
    session.Close();

    // The next start keeps the stored switch: no tip.
    options.startupTip = std::nullopt;
    bool tipShown = false;
    {
        dialogtest::ModalScript watch({[&] {
            if (CDlgTips* tips = ShownStartupTip()) {
                tipShown = true;
                tips->EndModal(wxID_CANCEL);
                return true;
            }
            return false;
        }});
        ASSERT_TRUE(session.Start(options));
    }
    EXPECT_FALSE(tipShown);
}

}  // namespace
