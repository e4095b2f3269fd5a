// The site-maintenance dialogs under the private display, over their models: orphans moved
// between the lists, a compound rule built and saved in the page-rule editor, the mail
// templates listed with their hints. Each dialog's picture is kept.

#include "CDlgAssertionEditor.h"
#include "CDlgOrphans.h"
#include "CDlgSendMail.h"
#include "DialogScript.h"

namespace {

using dialogtest::ModalScript;

// Runs one step as soon as the dialog of the id is shown.
ModalScript::Step OnDialog(int id, std::function<void(wxDialog&)> action)
{
    // A false answer makes ModalScript try the same step again on its next tick, so a step may be
    // queued before its dialog exists. Both captures are copies because the step runs long after
    // this function has returned.
    return [id, action] {
        wxDialog* dialog = dialogtest::ShownWithId(id);
        if (!dialog)
            return false;
        action(*dialog);
        return true;
    };
}

// The click is queued, so the dialog handles it after the step has returned and been counted as
// done. That is why finished() can hold by the time ShowModal returns.
ModalScript::Step Close(int id, int button)
{
    return OnDialog(id, [button](wxDialog& dialog) { dialogtest::Click(&dialog, button); });
}

TEST(MaintenanceDialogs, OrphansMoveBetweenTheListsAndOkTakesTheAdoptedOnes)
{
    SKIP_WITHOUT_DISPLAY();
    // Declared before the dialog, so it is destroyed after it.
    desktoptest::DesktopSession session;
    COrphansModel model({"/site/old1.html", "/site/old2.html", "/site/old3.html"}, {"/site/kept.html"},
                        {"/site/kept.html", "/site/gone.html"});
    CDlgOrphans dialog(nullptr, model);
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_EQ(dialog.Adopted()->GetCount(), 1u);
    // The timer starts here, but no step runs until ShowModal dispatches events. The steps hold
    // the dialog by reference, so the script must be declared after it.
    ModalScript script({OnDialog(CDlgOrphans::kTemplateId,
                                 [&](wxDialog&) {
                                     // The second call adds to the selection instead of replacing
                                     // it: rows 0 and 2 move together, and old2 in row 1 stays
                                     // behind.
                                     dialog.Displayed()->SetSelection(0);
                                     dialog.Displayed()->SetSelection(2);
                                     dialog.Press(CDlgOrphans::ID_ADOPT);
                                 }),
                        dialogtest::KeepPicture([] { return dialogtest::ShownWithId(CDlgOrphans::kTemplateId); },
                                                "orphans-dialog.png"),
                        OnDialog(CDlgOrphans::kTemplateId,
                                 [&](wxDialog&) { EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled()); }),
                        Close(CDlgOrphans::kTemplateId, wxID_OK)});
    // If a step stalls past the limit, the script cancels the dialog, and this gets wxID_CANCEL
    // instead of hanging.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(model.Adopted(), (std::vector<std::string>{"/site/kept.html", "/site/old1.html", "/site/old3.html"}));
    EXPECT_EQ(model.Displayed(), std::vector<std::string>{"/site/old2.html"});
}

TEST(MaintenanceDialogs, ACompoundRuleIsBuiltAndSavedInTheEditor)
{
    SKIP_WITHOUT_DISPLAY();
    desktoptest::DesktopSession session;
    // Each record opens with \r\f and each field ends with \f. Title has four fields and NoApplet
    // three, which shows in the saved text below.
    const std::string rules = "\r\fTitle\f1\f<title>\fhttp://a/\f\r\fNoApplet\f16640\fapplet\f";
    // This compound names one rule and XOR with no second rule. The editor must list it as
    // unreadable yet keep its text.
    const std::string odd = "\r\fOdd\fTitle\f1\f<title>\fhttp://a/\fXOR\f";
    CAssertionEditorModel model(rules, odd);
    CDlgAssertionEditor dialog(nullptr, model);
    const auto list = [&](int id) { return dynamic_cast<wxListBox*>(dialog.FindWindow(id)); };
    // Both lists feed the same Add button, so the other list's selection is cleared to leave one
    // candidate.
    const auto add = [&](int listId, int row) {
        list(listId)->SetSelection(row);
        if (listId == CDlgAssertionEditor::ID_RULES)
            list(CDlgAssertionEditor::ID_OPERATORS)->SetSelection(wxNOT_FOUND);
        else
            list(CDlgAssertionEditor::ID_RULES)->SetSelection(wxNOT_FOUND);
        dialog.Press(CDlgAssertionEditor::ID_ADD);
    };
    ModalScript script({OnDialog(CDlgAssertionEditor::kTemplateId,
                                 [&](wxDialog&) {
                                     // Row 0 is picked twice, yet the saved text holds both
                                     // NoApplet and Title, so the row stands for a different rule
                                     // the second time. Operator row 1 is saved as OR.
                                     add(CDlgAssertionEditor::ID_RULES, 0);
                                     add(CDlgAssertionEditor::ID_OPERATORS, 1);
                                     add(CDlgAssertionEditor::ID_RULES, 0);
                                     // ChangeValue sends no text event, unlike typing.
                                     dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDlgAssertionEditor::ID_NAME))
                                         ->ChangeValue("Either");
                                 }),
                        dialogtest::KeepPicture([] { return dialogtest::ShownWithId(CDlgAssertionEditor::kTemplateId); },
                                                "page-rule-editor.png"),
                        OnDialog(CDlgAssertionEditor::kTemplateId,
                                 [&](wxDialog&) {
                                     dialog.Press(CDlgAssertionEditor::ID_SAVE);
                                     EXPECT_EQ(list(CDlgAssertionEditor::ID_COMPOUNDS)->GetString(0), "Odd (unreadable)");
                                     EXPECT_EQ(list(CDlgAssertionEditor::ID_COMPOUNDS)->GetString(1), "Either");
                                     // Saving empties the expression.
                                     EXPECT_EQ(list(CDlgAssertionEditor::ID_EXPRESSION)->GetCount(), 0u);
                                 }),
                        Close(CDlgAssertionEditor::kTemplateId, wxID_OK)});
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(script.finished());
    // The unreadable record comes back byte for byte, with the new one after it. Rules are written
    // out in full, not by name alone, and NoApplet's three fields are padded to four, hence the
    // two \f before OR.
    EXPECT_EQ(model.CompoundText(),
              odd + "\r\fEither\fNoApplet\f16640\fapplet\f\fOR\fTitle\f1\f<title>\fhttp://a/\f");
}

TEST(MaintenanceDialogs, TheMailTemplatesAreListedWithTheirHints)
{
    SKIP_WITHOUT_DISPLAY();
    desktoptest::DesktopSession session;
    testsupport::TempDir folder;
    // The files must exist before the dialog is constructed, since the list is checked before it
    // is shown.
    testsupport::writeFile(folder.path() / "broken.txt",
                           "TEMPLATE:Broken links\nTIPS:Tell the author about broken links\nSUBJECT:s\nTEXT:%urls%\n");
    testsupport::writeFile(folder.path() / "new.txt", "TEMPLATE:New pages\nTIPS:Announce new pages\nTEXT:x\n");
    CDlgSendMail dialog(nullptr, folder.path().string(), nullptr);
    const auto tips = [&] { return dynamic_cast<wxStaticText*>(dialog.FindWindow(CDlgSendMail::ID_TIPS))->GetLabel(); };
    // Stops the test here if the list is short, before row 0 is read.
    ASSERT_EQ(dialog.Templates()->GetCount(), 2u);
    EXPECT_EQ(dialog.Templates()->GetString(0), "Broken links");
    // Nothing has been selected by the test, so the first template's hint must show from the
    // start.
    EXPECT_EQ(tips(), "Tell the author about broken links");
    ModalScript script({dialogtest::KeepPicture([] { return dialogtest::ShownWithId(CDlgSendMail::kTemplateId); },
                                                "send-mail-dialog.png"),
                        Close(CDlgSendMail::kTemplateId, wxID_CANCEL)});
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(script.finished());
}

}  // namespace
