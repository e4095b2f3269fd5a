// The small dialogs of link fixing and dropped files under the private display: the dropped
// files' choice with its explanation following the checked choice, the result text with
// OK or with Yes and No. Each dialog's picture is kept.

#include "CDlgDropFiles.h"
#include "CDlgResultText.h"
#include "DialogScript.h"

namespace {

using dialogtest::ModalScript;
using dialogtest::ShownWithId;

TEST(SmallDialogs, TheDroppedFilesChoiceExplainsTheCheckedChoiceAndAnswersIt)
{
    SKIP_WITHOUT_DISPLAY();
    desktoptest::DesktopSession session;
    // The three counts differ so that the explanation's wording shows which of them it uses: 7 and
    // 3 appear in the text expected for the third choice, 2 does not.
    CDropFilesChoice model;
    model.first = "new.html";
    model.second = "old.html";
    model.pages = 3;
    model.siteLinks = 7;
    model.pageLinks = 2;
    std::string firstText, thirdText;
    const auto dialog = [] { return ShownWithId(CDlgDropFiles::kTemplateId); };
    // SetValue on a radio button sends no event in wxWidgets, so the event a user's click would
    // cause is sent by hand; without it the explanation would not follow the choice.
    const auto choose = [&](int id) {
        auto* button = dynamic_cast<wxRadioButton*>(dialog()->FindWindow(id));
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    };
    // The script has to exist before ShowModal, which blocks until the dialog ends. Its first step
    // returns false while the dialog is not up yet.
    ModalScript script({[&] {
                            if (!dialog())
                                return false;
                            // Read before anything is chosen, so this is the text of the choice
                            // checked at the start, compared below with the model's text for
                            // kFirst.
                            firstText = dialog()->FindWindow(CDlgDropFiles::ID_EXPLANATION)->GetLabel().utf8_string();
                            choose(CDlgDropFiles::ID_THIRD);
                            thirdText = dialog()->FindWindow(CDlgDropFiles::ID_EXPLANATION)->GetLabel().utf8_string();
                            return true;
                        },
                        dialogtest::KeepPicture(dialog, "dropped-files-choice.png"),
                        [&] {
                            dialogtest::Click(dialog(), wxID_OK);
                            return true;
                        }});
    CDlgDropFiles shown(nullptr, model);
    // OK answers with the number of the checked choice, not with wxID_OK.
    EXPECT_EQ(shown.ShowModal(), CDropFilesChoice::kThird);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(firstText, model.Explanation(CDropFilesChoice::kFirst));
    EXPECT_EQ(thirdText, "7 links in 3 pages change.");

    // The third choice can be switched off; Cancel answers 0.
    model.thirdDisabled = true;
    CDlgDropFiles disabled(nullptr, model);
    // Checked before the dialog is shown, so the button's state must come from the constructor.
    EXPECT_FALSE(disabled.FindWindow(CDlgDropFiles::ID_THIRD)->IsEnabled());
    ModalScript cancel({[&] {
        if (!dialog())
            return false;
        dialogtest::Click(dialog(), wxID_CANCEL);
        return true;
    }});
    EXPECT_EQ(disabled.ShowModal(), CDropFilesChoice::kNone);
}

TEST(SmallDialogs, TheResultTextShowsItsLinesAndAnswersOkOrYesAndNo)
{
    SKIP_WITHOUT_DISPLAY();
    desktoptest::DesktopSession session;
    const auto dialog = [] { return ShownWithId(CDlgResultText::kTemplateId); };
    struct Case {
        bool yesNo;
        int button;
        const char* picture;
    };
    // With yesNo false the dialog is closed by OK; with it true, once by No and once by Yes, to
    // see both answers come back.
    for (const Case c : {Case {false, wxID_OK, "result-text.png"}, Case {true, wxID_NO, "result-text-yes-no.png"},
                         Case {true, wxID_YES, ""}}) {
        std::string text;
        bool okShown = false;
        std::vector<ModalScript::Step> steps {[&] {
            if (!dialog())
                return false;
            text = dialogtest::TextOf(dialog(), CDlgResultText::ID_TEXT);
            // This asks whether an OK button exists at all, not whether it is visible: the Yes and
            // No form must have none.
            okShown = dialog()->FindWindow(wxID_OK) != nullptr;
            return true;
        }};
        if (*c.picture)
            steps.push_back(dialogtest::KeepPicture(dialog, c.picture));
        // The closing click comes last, since the steps before it need the open dialog.
        steps.push_back([&] {
            dialogtest::Click(dialog(), c.button);
            return true;
        });
        ModalScript script(steps);
        CDlgResultText shown(nullptr, "Not changed:\r\n/site/a.html\r\n/site/b.html\r\n", "Files Not Changed", c.yesNo,
                             !c.yesNo);
        EXPECT_EQ(shown.GetTitle(), "Files Not Changed");
        // IsShown gives the heading's own flag, so it can be tested before the dialog itself
        // appears.
        EXPECT_EQ(shown.FindWindow(CDlgResultText::ID_HEADING)->IsShown(), !c.yesNo);
        EXPECT_EQ(shown.ShowModal(), c.button);
        EXPECT_TRUE(script.finished());
        // The text went in with CR LF line ends and is read back with LF alone.
        EXPECT_EQ(text, "Not changed:\n/site/a.html\n/site/b.html\n");
        EXPECT_EQ(okShown, !c.yesNo);
    }
}

}  // namespace
