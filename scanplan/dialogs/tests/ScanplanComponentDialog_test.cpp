// The component loaded as its own library through the class registry into a wx program (the
// desktop's application object under the private Xvfb display), as its clients load it: the
// sheet opens with every page of a web and of a local scan, Start, OK and Cancel give their
// end values, its messages are wx message boxes, and a picture of each page is kept.

#include "ScanplanDialogScript.h"

#include "CURLPage.h"
#include "PageCatalogue.h"
#include "ScanplanLib.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include <filesystem>

namespace {

using namespace scanplan_dialog_test;
namespace fs = std::filesystem;

// This fixture reaches the component only through the class registry and the ISpln interface, as a
// client program would. SetUp registers the library, creates the object and hooks the wx message
// boxes. Each test then sets up a script and calls GetScanPlans, which returns once the script has
// closed the sheet.
class ScanplanComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // Registration comes first, because the creation below finds the class by its ProgID. Both
        // are ASSERTs, as no test can run without the object.
        ASSERT_EQ(platform::com::RegisterInprocServer(SCANPLAN_LIBRARY), S_OK);
        void* object = nullptr;
        ASSERT_EQ(platform::com::CoCreateInstance(scanplan::kSplnProgId, scanplan::IID_ISpln, &object), S_OK);
        // By the COM rules, a created object arrives with a reference that the caller owns. Adopt
        // takes that reference over instead of adding another.
        spln = ComPtr<ISpln>::Adopt(static_cast<ISpln*>(object));
        messages.Register();
    }
    void TearDown() override { messages.Unregister(); }

    static std::string Document(const std::string& start)
    {
        // The component takes a larger envelope than the linked sheet tests use: the startup
        // parameters sit inside SPLN, and show_at_startup stands beside it.
        return "<scan_parameters_dialog><show_at_startup>0</show_at_startup><SPLN><startup_parameters><start_URI>" +
               start + "</start_URI></startup_parameters></SPLN></scan_parameters_dialog>";
    }

    desktoptest::DesktopSession session;  // the settings store, the display and the wx application
    ComPtr<ISpln> spln;
    WxMessageBoxes messages;
};

TEST_F(ScanplanComponentTest, TheSheetOpensWithEveryPageAndStartOkCancelGiveTheirResults)
{
    // Each row pairs a way of leaving the sheet with the end value the caller must get. The close
    // box has to count as Cancel, so both give 2.
    const struct {
        int button;
        int end;
    } rows[] = {{IDC_START, 10}, {wxID_OK, 1}, {wxID_CANCEL, 2}, {wxID_CLOSE, 2}};
    for (const auto& row : rows) {
        const std::string input = Document("https://www.example.com/");
        BSTR text = input;
        // None of the rows expects 0, so an end value that was not filled in would make the test
        // fail.
        int end = 0;
        // The script must exist before GetScanPlans is called, because that call does not return
        // until the sheet is closed and only the script closes it.
        ModalScript script({[&] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            EXPECT_EQ(PageTitles(dialog), PageSetTitles(false));
            EXPECT_FALSE(dynamic_cast<wxCheckBox*>(SheetControl(dialog, IDC_SHOW_AT_STARTUP))->GetValue());
            EXPECT_EQ(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_PREFIX)->GetLabel(), "https://");
            if (row.button == wxID_CLOSE)
                dialog->Close();  // the close box
            else
                Click(dialog, row.button);
            return true;
        }});
        EXPECT_EQ(spln->GetScanPlans(0, &text, &end), S_OK);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(end, row.end);
        // After a cancel the caller's text must be unchanged, character for character. After Start
        // or OK the text is rewritten, so only the tags that matter are searched for.
        if (row.end == 2) {
            EXPECT_EQ(text, input);
        } else {
            EXPECT_NE(text.find("<start_URI>https://www.example.com/</start_URI>"), std::string::npos) << text;
            EXPECT_NE(text.find("<show_at_startup>0</show_at_startup>"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(ScanplanComponentTest, AFailedCheckIsAWxMessageBoxOverTheSheet)
{
    BSTR text = Document("http://www.example.com/");
    int end = 0;
    ModalScript script({
        [&] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            // An empty address makes the URL page refuse when OK is clicked, which brings up the
            // message box the next step waits for.
            dynamic_cast<wxComboBox*>(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_ADDRESS))->SetValue("");
            Click(dialog, wxID_OK);
            return true;
        },
        [&] {
            if (messages.boxes.empty())
                return false;
            EXPECT_EQ(messages.boxes.front().text, "VARLO Tessarine was unable to open the specified site.\n");
            EXPECT_TRUE(messages.boxes.front().style & wxICON_WARNING);
            // The sheet is still open behind the message, so it takes a Cancel to end the run, and
            // the end value is 2.
            Click(ShownSheet(), wxID_CANCEL);
            return true;
        },
    });
    EXPECT_EQ(spln->GetScanPlans(0, &text, &end), S_OK);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(end, 2);
}

// Every page of both page sets as the user sees it; the pictures are kept as test artifacts.
TEST_F(ScanplanComponentTest, APictureOfEveryPageIsKept)
{
    testsupport::TempDir site;
    testsupport::writeFile(site / "index.html", "<html></html>");
    for (const bool local : {false, true}) {
        BSTR text = Document(local ? "file://" + (site / "index.html").string() : "http://www.example.com/");
        int end = 0;
        std::vector<ModalScript::Step> steps;
        // The step needs the round's own value of local, so that is copied, while the rest is
        // captured by reference.
        steps.push_back([&, local] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            EXPECT_EQ(PageTitles(dialog), PageSetTitles(local));
            return true;
        });
        for (const PageSlot& slot : CPageCatalogue::Slots()) {
            // The web round takes each page of the web set, and the local round only those that
            // the web set lacks. A page in both sets is thus pictured once: with local true and
            // slot.web true, the second condition skips it.
            if (!(local ? slot.local : slot.web) || (local && slot.web))
                continue;
            const std::string title = slot.title;
            steps.push_back([title] {
                ChooseTab(ShownSheet(), title);
                return true;
            });
            steps.push_back(KeepPicture(
                [title]() -> wxWindow* {
                    wxDialog* dialog = ShownSheet();
                    // No window is given while another tab is current, so the picture cannot show
                    // the page before it.
                    return CurrentTab(dialog) == title ? dialog : nullptr;
                },
                ScanplanPictureName(slot.dialogId)));
        }
        steps.push_back([] {
            Click(ShownSheet(), wxID_CANCEL);
            return true;
        });
        ModalScript script(std::move(steps));
        EXPECT_EQ(spln->GetScanPlans(0, &text, &end), S_OK);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(end, 2);
    }
    EXPECT_TRUE(messages.boxes.empty());
    // This check waits until both rounds are over, because pages found only in the local set get
    // their picture in the second.
    for (const PageSlot& slot : CPageCatalogue::Slots()) {
        EXPECT_TRUE(fs::exists(desktoptest::ArtifactFolder() + "/" + ScanplanPictureName(slot.dialogId))) << slot.title;
    }
}

}  // namespace
