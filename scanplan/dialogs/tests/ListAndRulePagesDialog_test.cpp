// The list, page-rule, proxy and FTP pages in the "Scan Parameters" dialog under the private
// Xvfb display, used as a user uses them: a realm removed and added again keeps its password,
// a rule refused and then added, a path excluded, the FTP settings cleared, the proxy copied
// from the environment; OK gives them back in the envelope, passwords encrypted.

#include "ScanplanDialogScript.h"

#include "CWxScanplanDialogHost.h"
#include "ListAndRulePageIds.h"
#include "ScanplanSheet.h"
#include "TestEnvironment.h"
#include "XTag.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>

namespace {

using namespace scanplan_dialog_test;

// Gives nullptr when the control is not a text field; callers use the result directly, so page and
// id must match.
wxTextCtrl* Field(wxWindow* dialog, int pageId, int id)
{
    return dynamic_cast<wxTextCtrl*>(Control(dialog, pageId, id));
}

wxListBox* List(wxWindow* dialog, int pageId, int id)
{
    return dynamic_cast<wxListBox*>(Control(dialog, pageId, id));
}

// Copies the lines in display order as UTF-8, so that a whole list can be compared at once.
std::vector<std::string> LinesOf(wxListBox* list)
{
    std::vector<std::string> lines;
    for (unsigned n = 0; n < list->GetCount(); ++n)
        lines.push_back(list->GetString(n).utf8_string());
    return lines;
}

// Checks a radio button as a click does: its event runs the page's click handling.
void ChooseRadio(wxWindow* dialog, int pageId, int id)
{
    auto* button = dynamic_cast<wxRadioButton*>(Control(dialog, pageId, id));
    ASSERT_NE(button, nullptr);
    // SetValue changes the button without sending an event, so the click event is built by hand
    // below.
    button->SetValue(true);
    auto* event = new wxCommandEvent(wxEVT_RADIOBUTTON, id);
    event->SetEventObject(button);
    // A radio button's event carries 1 for checked.
    event->SetInt(1);
    // The queue takes ownership of the event and delivers it later, so the page has not reacted
    // yet when this function returns. The next step must wait for the effect.
    button->GetEventHandler()->QueueEvent(event);
}

// A step that acts once the condition on the shown sheet holds.
ModalScript::Step When(const std::function<bool(wxDialog*)>& ready, const std::function<void(wxDialog*)>& act)
{
    // Both functions are captured by copy because the step runs long after the arguments of When
    // are gone.
    return [=] {
        wxDialog* dialog = ShownSheet();
        if (!dialog || !ready(dialog))
            return false;
        act(dialog);
        return true;
    };
}

class ListAndRulePagesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // Recording the text lets a step wait for a message to appear, and the OK answer keeps the
        // script from hanging on a box.
        platform::framework::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            prompts.push_back(text);
            return static_cast<int>(platform::framework::IDOK);
        });
    }
    void TearDown() override { platform::framework::SetMessageBoxHandler({}); }

    desktoptest::DesktopSession session;  // the settings store, the display and the wx application
    std::vector<std::string> prompts;
};

}  // namespace

TEST_F(ListAndRulePagesDialogTest, PagesEditTheParametersAsTheUserDoes)
{
    // GSettings then works from memory, so the proxy settings of the desktop running the test
    // cannot affect the result.
    testsupport::ScopedEnv backend("GSETTINGS_BACKEND", "memory");
    // The proxy variables are set before the sheet is opened and stay set until the test ends, so
    // the page's copy button finds them.
    testsupport::ScopedEnv proxy("http_proxy", "http://proxy.test:3128");
    testsupport::ScopedEnv noProxy("no_proxy", "localhost");
    // The rule "Broken" has a type that is not a valid one, to check that it is not listed and yet
    // is not lost. The FTP entry has no path, which lets the page show its default.
    const std::string input =
        "<startup_parameters><start_URI>http://www.example.com/</start_URI>"
        "<ftp_server>ftp.example.com</ftp_server><ftp_username>u</ftp_username><ftp_password>fpw</ftp_password>"
        "<realms><realm_entry><real_name>Members</real_name><user_name>anna</user_name>"
        "<password>members-secret</password></realm_entry></realms>"
        "<page_rules><rule name=\"Broken\"><type>x</type><value/><apply_to/></rule></page_rules>"
        "</startup_parameters>";
    CScanplanSheet sheet(input, 0, "");
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason)) << reason;

    // Each step waits for the visible effect of the one before it, such as a line count or an
    // enabled field, because clicks and tab changes take effect through the event loop.
    ModalScript script({
        When([](wxDialog* d) { return CurrentTab(d) == "URL"; }, [](wxDialog* d) { ChooseTab(d, "Realms"); }),
        OnTab("Realms", [](wxDialog* d) {
            // The list shows asterisks in place of the password.
            EXPECT_EQ(LinesOf(List(d, IDD_REALMS_PAGE, IDC_REALM_LIST)),
                      std::vector<std::string>{"Members - anna - **************"});
            // Remove works on the selected line, so the line is selected first.
            List(d, IDD_REALMS_PAGE, IDC_REALM_LIST)->SetSelection(0);
            Click(PageOf(d, IDD_REALMS_PAGE), IDC_REMOVE);
        }),
        When([](wxDialog* d) { return List(d, IDD_REALMS_PAGE, IDC_REALM_LIST)->IsEmpty(); },
             [](wxDialog* d) {
                 // Removing a line puts its parts back into the fields, the password still as
                 // asterisks. Adding it again must therefore bring back the real password, which
                 // is checked at the end.
                 EXPECT_EQ(Field(d, IDD_REALMS_PAGE, IDC_NAME_FIELD)->GetValue(), "Members");
                 EXPECT_EQ(Field(d, IDD_REALMS_PAGE, IDC_PASSWORD_FIELD)->GetValue(), "**************");
                 // ChangeValue sets the text without sending a text event, unlike SetValue.
                 Field(d, IDD_REALMS_PAGE, IDC_REALM_USER)->ChangeValue("berta");
                 Click(PageOf(d, IDD_REALMS_PAGE), IDC_ADD);
             }),
        When([](wxDialog* d) { return List(d, IDD_REALMS_PAGE, IDC_REALM_LIST)->GetCount() == 1; },
             [](wxDialog* d) { ChooseTab(d, "Vettics"); }),
        OnTab("Vettics", [this](wxDialog* d) {
            EXPECT_TRUE(List(d, IDD_VETTICS_PAGE, IDC_RULE_LIST)->IsEmpty()) << "the malformed rule is not listed";
            // The custom type is hidden here, as no rule of that kind is present.
            EXPECT_FALSE(Control(d, IDD_VETTICS_PAGE, IDC_TYPE_CUSTOM)->IsShown());
            EXPECT_TRUE(dynamic_cast<wxRadioButton*>(Control(d, IDD_VETTICS_PAGE, IDC_SCOPE_GLOBAL))->GetValue());
            Click(PageOf(d, IDD_VETTICS_PAGE), IDC_ADD);  // nothing chosen
        }),
        When([this](wxDialog*) { return prompts.size() == 1; },
             [this](wxDialog* d) {
                 // One message reports both missing choices, the rule before the type.
                 EXPECT_EQ(prompts[0], "Please select a rule.\nPlease select a type.");
                 // Both events are queued, and the value field becomes enabled only once the page
                 // has handled them; the next step waits for that.
                 ChooseRadio(d, IDD_VETTICS_PAGE, IDC_RULE_PRESENCE);
                 ChooseRadio(d, IDD_VETTICS_PAGE, IDC_TYPE_DISPLAY_TEXT);
             }),
        When([](wxDialog* d) { return Control(d, IDD_VETTICS_PAGE, IDC_RULE_VALUE)->IsEnabled(); },
             [](wxDialog* d) {
                 Field(d, IDD_VETTICS_PAGE, IDC_RULE_VALUE)->ChangeValue("Welcome");
                 Field(d, IDD_VETTICS_PAGE, IDC_RULE_NAME)->ChangeValue("Greeting");
                 Click(PageOf(d, IDD_VETTICS_PAGE), IDC_ADD);
             }),
        When([](wxDialog* d) { return List(d, IDD_VETTICS_PAGE, IDC_RULE_LIST)->GetCount() == 1; },
             [](wxDialog* d) {
                 // The line is put together from the name, the chosen rule, the type and the
                 // value.
                 EXPECT_EQ(List(d, IDD_VETTICS_PAGE, IDC_RULE_LIST)->GetString(0),
                           "Greeting: Presence of display text - Welcome");
                 // A successful add resets the choices, so the value field is disabled again until
                 // a new rule and type are chosen.
                 EXPECT_FALSE(Control(d, IDD_VETTICS_PAGE, IDC_RULE_VALUE)->IsEnabled());
             }),
        KeepPicture([] { return ShownSheet(); }, "scan-parameters-vettics-with-a-rule.png"),
        [] {
            ChooseTab(ShownSheet(), "Exclude");
            return true;
        },
        OnTab("Exclude", [](wxDialog* d) {
            Field(d, IDD_EXCLUDE_PAGE, IDC_EXCLUDE_FIELD)->ChangeValue("/private/");
            Click(PageOf(d, IDD_EXCLUDE_PAGE), IDC_ADD);
        }),
        When([](wxDialog* d) { return List(d, IDD_EXCLUDE_PAGE, IDC_EXCLUDE_LIST)->GetCount() == 1; },
             [](wxDialog* d) { ChooseTab(d, "FTP"); }),
        OnTab("FTP", [](wxDialog* d) {
            // The envelope gives no path and the page shows "/" in its place.
            EXPECT_EQ(Field(d, IDD_FTP_PAGE, IDC_FTP_PAGE_PATH)->GetValue(), "/");
            // Clearing must empty all four settings, including the path that was only a default.
            Click(PageOf(d, IDD_FTP_PAGE), IDC_FTP_PAGE_CLEAR);
        }),
        When([](wxDialog* d) { return Field(d, IDD_FTP_PAGE, IDC_FTP_PAGE_SERVER)->IsEmpty(); },
             [](wxDialog* d) { ChooseTab(d, "Proxy"); }),
        OnTab("Proxy", [](wxDialog* d) {
            wxWindow* copy = Control(d, IDD_PROXY_PAGE, IDC_PROXY_COPY);
            EXPECT_EQ(copy->GetLabel(), "Get Proxy Information From Environment");
            EXPECT_TRUE(copy->IsEnabled());
            Click(PageOf(d, IDD_PROXY_PAGE), IDC_PROXY_COPY);
        }),
        When([](wxDialog* d) { return !Field(d, IDD_PROXY_PAGE, IDC_PROXY_ADDRESS)->IsEmpty(); },
             [](wxDialog* d) {
                 EXPECT_EQ(Field(d, IDD_PROXY_PAGE, IDC_PROXY_ADDRESS)->GetValue(), "proxy.test:3128");
                 Click(d, wxID_OK);
             }),
    });
    CWxScanplanDialogHost host;
    EXPECT_EQ(host.RunSheet(sheet), CScanplanSheet::kOk);
    EXPECT_TRUE(script.finished());
    // The refused rule gave the one message; a second would mean that some later step had failed a
    // check.
    EXPECT_EQ(prompts.size(), 1u);

    const std::string output = sheet.Text();
    CXTag tree;
    ASSERT_TRUE(tree.parse(output)) << output;
    TStartupParameters back;
    ASSERT_TRUE(back.ReadFromXTag(tree));
    // The user name is the edited one while the password is the original text, so the asterisks
    // never replaced it in the record.
    EXPECT_EQ(back.realms, (std::vector<TRealmEntry>{{"Members", "berta", "members-secret"}}));
    EXPECT_EQ(output.find("members-secret"), std::string::npos) << "the password goes out encrypted";
    // Each rule starts with a carriage return and its parts are separated by form feeds. The
    // malformed rule keeps its place and its type "x" although the page did not list it, and the
    // new rule follows with its name, type number and value.
    EXPECT_EQ(back.page_rules, "\r\fBroken\fx\f\f\f\r\fGreeting\f16401\fWelcome\f\f");
    EXPECT_EQ(back.exclude_paths, std::vector<std::string>{"/private/"});
    // The joined text is empty only if all four settings are, so one comparison covers them.
    EXPECT_EQ(back.ftp_server + back.ftp_username + back.ftp_password + back.ftp_strting_path, "");
    EXPECT_EQ(back.proxy_address, "proxy.test:3128");
    // The exceptions were copied from no_proxy by the same click that filled in the address.
    EXPECT_EQ(back.proxy_exceptions, "localhost");
}
