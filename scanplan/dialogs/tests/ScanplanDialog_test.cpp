// The "Scan Parameters" dialog linked directly, under the private Xvfb display: its buttons
// and their end values, the tips pane and its setting, the flags word, the page-set rebuild
// on a scheme switch, and the URL and Settings pages' checks as the user meets them.

#include "ScanplanDialogScript.h"

#include "CScanplanDlg.h"
#include "CURLPage.h"
#include "CSettingsPage.h"
#include "CWxScanplanDialogHost.h"
#include "ScanplanDialogOptions.h"
#include "ScanplanSheet.h"
#include "TestEnvironment.h"
#include "XTag.h"
#include "framework/MessageBoxRouter.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/html/htmlwin.h>
#include <wx/radiobut.h>

#include <filesystem>

namespace {

using namespace scanplan_dialog_test;
namespace fs = std::filesystem;

// One message box as the linked code asked for it. Caption and flags are kept as well as the text,
// since the tests check the icon and the caption that depends on the flags word.
struct Prompt {
    std::string text;
    std::string caption;
    unsigned flags;
};

// Tests here build a CScanplanSheet from a text, open it and run it through the wx host under a
// script. They then read the outcome from the sheet's text and the recorded prompts. Each message
// box is answered with OK straight away, so a refusal leaves the sheet open for the script's next
// step.
class ScanplanDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        platform::framework::SetMessageBoxHandler([this](const std::string& text, const std::string& caption,
                                                         unsigned flags) {
            prompts.push_back({text, caption, flags});
            return static_cast<int>(platform::framework::IDOK);
        });
    }

    // Runs the sheet on the text through the wx host while the script acts on it.
    int Run(CScanplanSheet& sheet, std::vector<ModalScript::Step> steps)
    {
        return RunScripted(sheet, std::move(steps));
    }

    static std::string WebDocument(const std::string& start = "http://www.example.com/shop/")
    {
        // The values differ from one another so that the tests can tell what a page keeps and what
        // it alters: the depth limit returns as it was, while the rescan mark and the agent do
        // not.
        return "<startup_parameters><start_URI>" + start + "</start_URI><smart_rescan>1</smart_rescan>"
               "<level_limit>4</level_limit><agent>3</agent></startup_parameters>";
    }

    desktoptest::DesktopSession session;  // the settings store, the display and the wx application
    std::vector<Prompt> prompts;
};

TEST_F(ScanplanDialogTest, OkAndStartSaveTheEditedPagesAndCancelKeepsTheText)
{
    // The same edits are made in each round and only the closing button differs, so any difference
    // in the text comes from the way the sheet was left.
    for (const int end : {CScanplanSheet::kOk, CScanplanSheet::kStart, CScanplanSheet::kCancel}) {
        SCOPED_TRACE(end);
        CScanplanSheet sheet(WebDocument(), 0, "");
        std::string reason;
        ASSERT_TRUE(sheet.Open(reason));
        // The casts give all three arms one type, since the button numbers are declared in
        // different places.
        const int button = end == CScanplanSheet::kOk      ? int(wxID_OK)
                           : end == CScanplanSheet::kStart ? int(IDC_START)
                                                           : int(wxID_CANCEL);
        const int result = Run(sheet, {
            [&] {
                wxDialog* dialog = ShownSheet();
                if (!dialog)
                    return false;
                EXPECT_EQ(dialog->GetTitle(), "Scan Parameters");
                EXPECT_EQ(CurrentTab(dialog), "URL");
                EXPECT_TRUE(dynamic_cast<wxCheckBox*>(SheetControl(dialog, IDC_SHOW_AT_STARTUP))->GetValue());
                EXPECT_TRUE(dynamic_cast<wxButton*>(SheetControl(dialog, IDC_START))->IsShown());
                // Start is the default button, so it is the one the Enter key would press.
                EXPECT_EQ(dialog->GetDefaultItem(), SheetControl(dialog, IDC_START));
                auto* address = dynamic_cast<wxComboBox*>(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_ADDRESS));
                EXPECT_EQ(address->GetValue(), "www.example.com/shop/");
                EXPECT_EQ(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_PREFIX)->GetLabel(), "http://");
                address->SetValue("www.example.org/");
                // SetValue on a check box sends no event, so the set_as_default of 1 expected
                // below shows that the mark is read from the control itself when the sheet closes.
                dynamic_cast<wxCheckBox*>(SheetControl(dialog, IDC_SET_AS_DEFAULT))->SetValue(true);
                ChooseTab(dialog, "Settings");
                return true;
            },
            OnTab("Settings", [&](wxDialog* dialog) {
                // The click on the closing button comes right after this change, while the
                // Settings page is still current, so the page in view must be saved along with the
                // one left earlier.
                dynamic_cast<wxTextCtrl*>(Control(dialog, IDD_SETTINGS_PAGE, CSettingsPage::IDC_CONNECTIONS))
                    ->ChangeValue("3");
                Click(dialog, button);
            }),
        });
        EXPECT_EQ(result, end);
        // Cancel must give back the original text exactly, although an address, a check and a
        // connection count were changed. There is nothing further to parse in that round.
        if (end == CScanplanSheet::kCancel) {
            EXPECT_EQ(sheet.Text(), WebDocument());
            continue;
        }
        CXTag tree;
        ASSERT_TRUE(tree.parse(sheet.Text()));
        TStartupParameters back;
        back.ReadFromXTag(tree);
        EXPECT_EQ(back.start_URI, "http://www.example.org/");
        EXPECT_EQ(back.num_scanning_threads, 3);
        // The record came in with 1 here and is handed back with 0 after the address was changed.
        // The level limit of 4, which no step touches, must come through unaltered.
        EXPECT_EQ(back.smart_rescan, 0);
        EXPECT_EQ(back.level_limit, 4);
        EXPECT_EQ(back.agent, 2) << "agent 3 shows as Netscape Navigator 3.x and is written back as 2";
        // Starting from -1 keeps a missing tag from being taken for a value that was read.
        int setAsDefault = -1;
        EXPECT_TRUE(tree.getTagInt("set_as_default", setAsDefault));
        EXPECT_EQ(setAsDefault, 1);
    }
    EXPECT_TRUE(prompts.empty());
}

TEST_F(ScanplanDialogTest, AMissingLocalFileIsRefusedAndTheDialogStaysOpen)
{
    testsupport::TempDir site;
    const fs::path page = site / "index.html";
    testsupport::writeFile(page, "<html></html>");
    // The folder exists but gone.html does not. The sheet still opens, and as a local scan,
    // because the missing file is only refused when the user clicks OK.
    CScanplanSheet sheet("<startup_parameters><start_URI>file://" + (site / "gone.html").string() +
                             "</start_URI></startup_parameters>",
                         0, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason));
    EXPECT_TRUE(sheet.State().localScan);
    const int result = Run(sheet, {
        [&] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            EXPECT_EQ(PageTitles(dialog).size(), sheet.PageSet().size());
            EXPECT_EQ(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_PREFIX)->GetLabel(), "file://");
            EXPECT_TRUE(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_BROWSE)->IsEnabled());
            Click(dialog, wxID_OK);
            return true;
        },
        [&] {
            // The refusal has been recorded once this list has an entry, and the step can go on to
            // correct the address.
            if (prompts.empty())
                return false;
            EXPECT_EQ(prompts.front().text, "VARLO Tessarine was unable to open the specified site.\n");
            EXPECT_EQ(prompts.front().caption, "VARLO Tessarine");
            EXPECT_EQ(prompts.front().flags & platform::framework::MB_ICONWARNING, platform::framework::MB_ICONWARNING);
            wxDialog* dialog = ShownSheet();
            EXPECT_NE(dialog, nullptr) << "the dialog stays open";
            // Returning true ends the step, as trying again would not bring the dialog back. The
            // failure has already been noted.
            if (!dialog)
                return true;
            dynamic_cast<wxComboBox*>(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_ADDRESS))->SetValue(page.string());
            Click(dialog, wxID_OK);
            return true;
        },
    });
    EXPECT_EQ(result, CScanplanSheet::kOk);
    // Still a single message, so the second OK was accepted without a further complaint.
    EXPECT_EQ(prompts.size(), 1u);
    CXTag tree;
    ASSERT_TRUE(tree.parse(sheet.Text()));
    TStartupParameters back;
    back.ReadFromXTag(tree);
    EXPECT_EQ(back.start_URI, "file://" + page.string());
    EXPECT_EQ(back.home_page_type, TStartupParameters::kLocalSite);
}

TEST_F(ScanplanDialogTest, SwitchingBetweenWebAndLocalRebuildsThePageSetAndKeepsWhatWasEntered)
{
    CScanplanSheet sheet(WebDocument(), 0, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason));
    std::vector<std::string> webTitles, localTitles;
    // Selecting a radio button from code sends no event in wxWidgets. The lambda selects it and
    // then sends the event a user's click would cause, and the page set is rebuilt in answer to
    // that event.
    const auto click = [](wxWindow* dialog, int id) {
        auto* button = dynamic_cast<wxRadioButton*>(Control(dialog, IDD_URL_PAGE, id));
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    };
    const int result = Run(sheet, {
        [&] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            webTitles = PageTitles(dialog);
            ChooseTab(dialog, "Settings");
            return true;
        },
        OnTab("Settings", [&](wxDialog* dialog) {
            // This mark is set on a page that the switch to local and back will rebuild. Finding
            // it again at the end shows that entered values outlive the controls they were typed
            // into.
            dynamic_cast<wxCheckBox*>(Control(dialog, IDD_SETTINGS_PAGE, CSettingsPage::IDC_READ_IMAGE_DATA))
                ->SetValue(true);
            ChooseTab(dialog, "URL");
        }),
        OnTab("URL", [&](wxDialog* dialog) {
            click(dialog, CURLPage::IDC_LOCAL);
        }),
        [&] {
            wxDialog* dialog = ShownSheet();
            // The step waits on the sheet's own state, because the URL tab is current both before
            // and after the rebuild and its title would tell nothing.
            if (!sheet.PageSetLocal())
                return false;
            localTitles = PageTitles(dialog);
            EXPECT_EQ(CurrentTab(dialog), "URL");
            EXPECT_EQ(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_PREFIX)->GetLabel(), "file://");
            EXPECT_FALSE(SheetControl(dialog, IDC_START)->IsEnabled()) << "no recent local file: the box is empty";
            click(dialog, CURLPage::IDC_HTTP);
            return true;
        },
        [&] {
            wxDialog* dialog = ShownSheet();
            // The same wait the other way round: the step goes on once the sheet is back on the
            // web set.
            if (sheet.PageSetLocal())
                return false;
            EXPECT_EQ(PageTitles(dialog), webTitles);
            ChooseTab(dialog, "Settings");
            return true;
        },
        OnTab("Settings", [&](wxDialog* dialog) {
            // The Settings page seen here was reached after going from web to local and back to
            // web, so the mark has survived two changes of the page set.
            EXPECT_TRUE(dynamic_cast<wxCheckBox*>(Control(dialog, IDD_SETTINGS_PAGE, CSettingsPage::IDC_READ_IMAGE_DATA))
                            ->GetValue());
            Click(dialog, wxID_CANCEL);
        }),
    });
    EXPECT_EQ(result, CScanplanSheet::kCancel);
    // The recorded titles are compared with the catalogue after the run, in order, so a page that
    // is missing, extra or out of place shows up.
    EXPECT_EQ(webTitles, PageSetTitles(false));
    EXPECT_EQ(localTitles, PageSetTitles(true));
    EXPECT_TRUE(prompts.empty());
}

TEST_F(ScanplanDialogTest, TheTipsPaneFoldsAwayAndTheChoiceIsKept)
{
    CScanplanSheet sheet(WebDocument(), 0, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason));
    int fullHeight = 0;
    Run(sheet, {
        [&] {
            auto* dialog = dynamic_cast<CScanplanDlg*>(ShownSheet());
            // A tip number of 0 means that no tip is showing yet, so the step waits for the first
            // one.
            if (!dialog || dialog->TipShown() == 0)
                return false;
            EXPECT_EQ(dialog->TipShown(), 203) << "the URL page's tip";
            EXPECT_TRUE(SheetControl(dialog, IDC_TIPS_PANE)->IsShown());
            EXPECT_EQ(SheetControl(dialog, IDC_SHOW_HIDE_TIPS)->GetLabel(), "&Hide Tips <<");
            // The height is taken while the pane is open, to be compared with the folded dialog
            // later.
            fullHeight = dialog->GetSize().y;
            ChooseTab(dialog, "Settings");
            return true;
        },
        [&] {
            auto* dialog = dynamic_cast<CScanplanDlg*>(ShownSheet());
            // The tip follows the tab. Waiting for the Settings page's number makes sure the
            // change has arrived before the pane is folded.
            if (dialog->TipShown() != 212)
                return false;
            Click(dialog, IDC_SHOW_HIDE_TIPS);
            return true;
        },
        [&] {
            auto* dialog = dynamic_cast<CScanplanDlg*>(ShownSheet());
            if (dialog->TipsShown())
                return false;
            EXPECT_FALSE(SheetControl(dialog, IDC_TIPS_PANE)->IsShown());
            EXPECT_EQ(SheetControl(dialog, IDC_SHOW_HIDE_TIPS)->GetLabel(), "S&how Tips >>");
            EXPECT_LT(dialog->GetSize().y, fullHeight);
            Click(dialog, wxID_CANCEL);
            return true;
        },
    });
    // The sheet was left with Cancel, yet the choice is kept: it belongs to the user's settings
    // and not to the scan's text.
    EXPECT_FALSE(ReadTipsShown());
    std::unique_ptr<platform::registry::Key> key;
    // The value is also read straight from the settings store, so the test covers the key and name
    // it is stored under and not just the function that reads it back.
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::CurrentUser, kScanplanDialogOptionsKey,
                                            platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    // The start value 7 is neither of the two states, so a read that left it untouched could not
    // pass for 0.
    std::uint32_t tips = 7;
    EXPECT_EQ(key->readDword("tips", tips), platform::registry::Status::Ok);
    EXPECT_EQ(tips, 0u);

    // A new sheet must pick up the stored choice when it opens. Its script then unfolds the pane,
    // which has to turn the setting on again even though this sheet is cancelled too.
    CScanplanSheet again(WebDocument(), 0, "");
    ASSERT_TRUE(again.Open(reason));
    Run(again, {[&] {
        auto* dialog = dynamic_cast<CScanplanDlg*>(ShownSheet());
        if (!dialog)
            return false;
        EXPECT_FALSE(SheetControl(dialog, IDC_TIPS_PANE)->IsShown()) << "opens folded";
        Click(dialog, IDC_SHOW_HIDE_TIPS);
        Click(dialog, wxID_CANCEL);
        return true;
    }});
    EXPECT_TRUE(ReadTipsShown());
}

TEST_F(ScanplanDialogTest, TheFlagsWordHidesChecksAndButtonsAndLocksTheUrlPage)
{
    // Four flags are combined in one word. The first two hide controls of the dialog itself, the
    // third changes the caption of its messages, and the last locks the address on the URL page.
    CScanplanSheet sheet(WebDocument(), kHideShowAtStartup | kHideStart | kOtherApplicationName | kUrlReadOnly, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason));
    const int result = Run(sheet, {
        [&] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            EXPECT_FALSE(SheetControl(dialog, IDC_SHOW_AT_STARTUP)->IsShown());
            EXPECT_FALSE(SheetControl(dialog, IDC_START)->IsShown());
            // Everything that decides the address is locked: the three scheme buttons, the address
            // box and Browse. The user agent, on the same page, stays open to change.
            for (const int id : {CURLPage::IDC_HTTP, CURLPage::IDC_HTTPS, CURLPage::IDC_LOCAL, CURLPage::IDC_ADDRESS,
                                 CURLPage::IDC_BROWSE})
                EXPECT_FALSE(Control(dialog, IDD_URL_PAGE, id)->IsEnabled()) << id;
            EXPECT_TRUE(Control(dialog, IDD_URL_PAGE, CURLPage::IDC_USER_AGENT)->IsEnabled());
            ChooseTab(dialog, "Settings");
            return true;
        },
        OnTab("Settings", [&](wxDialog* dialog) {
            // 10 is the first value above the range. The message asks for less than 10, so the 9
            // entered later is the highest that passes.
            dynamic_cast<wxTextCtrl*>(Control(dialog, IDD_SETTINGS_PAGE, CSettingsPage::IDC_CONNECTIONS))
                ->ChangeValue("10");
            // Leaving the page starts its check, so this choice of tab is refused and Settings
            // stays current.
            ChooseTab(dialog, "URL");
        }),
        [&] {
            wxDialog* dialog = ShownSheet();
            // The page with the fault stays.
            if (prompts.empty() || CurrentTab(dialog) != "Settings")
                return false;
            EXPECT_EQ(prompts.front().text,
                      "Please enter a positive number less than 10 for the number of connections.");
            // The caption differs from the one in the missing file test because
            // kOtherApplicationName is set here.
            EXPECT_EQ(prompts.front().caption, "Morvane Hollisk");
            // The focus goes to the control at fault, so the user can correct the number at once.
            EXPECT_EQ(wxWindow::FindFocus(), Control(dialog, IDD_SETTINGS_PAGE, CSettingsPage::IDC_CONNECTIONS));
            dynamic_cast<wxTextCtrl*>(Control(dialog, IDD_SETTINGS_PAGE, CSettingsPage::IDC_CONNECTIONS))
                ->ChangeValue("9");
            // OK closes the sheet, as Start is hidden by the flags.
            Click(dialog, wxID_OK);
            return true;
        },
    });
    EXPECT_EQ(result, CScanplanSheet::kOk);
    EXPECT_EQ(prompts.size(), 1u);
}

// Flag 0x80 opens the sheet on the page at index 10: FTP for a web scan, Recovery for a local one.
TEST_F(ScanplanDialogTest, FlagEightyOpensOnThePageAtIndexTen)
{
    testsupport::TempDir site;
    testsupport::writeFile(site / "index.html", "x");
    // The same flag is tried on both page sets, because the page at a given index depends on the
    // set: the index counts from zero, so this is the eleventh tab of each.
    for (const bool local : {false, true}) {
        CScanplanSheet sheet(local ? "<startup_parameters><start_URI>file://" + (site / "index.html").string() +
                                         "</start_URI></startup_parameters>"
                                   : WebDocument(),
                             kOpenPageTen | kOpenRuleGlobal, "");
        std::string reason;
        ASSERT_TRUE(sheet.Open(reason));
        Run(sheet, {[&] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            // The script has chosen no tab, so the current one is the page the sheet opened on.
            EXPECT_EQ(CurrentTab(dialog), local ? "Recovery" : "FTP");
            Click(dialog, wxID_CANCEL);
            return true;
        }});
    }
    EXPECT_TRUE(prompts.empty());
}

// "He&lp" on a page opens the help pages at the page's own section.
TEST_F(ScanplanDialogTest, HelpOpensTheHelpPagesAtThePagesSection)
{
    testsupport::TempDir bin;
    const fs::path opened = desktoptest::WriteRecordingOpener(bin);
    // PATH holds nothing but the folder with the recording opener, so a program looked up by name
    // is found there and no real browser starts. The old value returns when the object goes out of
    // scope.
    testsupport::ScopedEnv path("PATH", bin.path().string());
    CScanplanSheet sheet(WebDocument(), 0, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason));
    // Until the opener has run there is no file, and the lambda then gives an empty text. The
    // steps can call it again and again while they wait.
    const auto openedText = [&] { return fs::exists(opened) ? testsupport::readFile(opened) : std::string(); };
    Run(sheet, {
        [&] {
            wxDialog* dialog = ShownSheet();
            if (!dialog)
                return false;
            // The Help button has the same number on each page, so the click goes to the page's
            // window and not to the dialog.
            Click(PageOf(dialog, IDD_URL_PAGE), CScanplanWxPage::kHelpButtonId);
            return true;
        },
        [&] {
            if (openedText().empty())
                return false;
            ChooseTab(ShownSheet(), "Settings");
            return true;
        },
        OnTab("Settings", [&](wxDialog* dialog) { Click(PageOf(dialog, IDD_SETTINGS_PAGE), CScanplanWxPage::kHelpButtonId); }),
        [&] {
            // The first and last line breaks are at the same place while the file has just one
            // line, and differ once a second is written. The step thus waits for the second call
            // before closing the sheet.
            if (openedText().find('\n') == openedText().rfind('\n'))
                return false;
            Click(ShownSheet(), wxID_CANCEL);
            return true;
        },
    });
    const std::string text = openedText();
    // The line break is part of the searched text, so the section name must end there; a longer
    // name that starts the same way would not match.
    EXPECT_NE(text.find("index.html#scan-parameters-url\n"), std::string::npos) << text;
    EXPECT_NE(text.find("index.html#scan-parameters-settings\n"), std::string::npos) << text;
    EXPECT_TRUE(prompts.empty());
}

}  // namespace
