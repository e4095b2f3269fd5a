// The compare-sites dialog's rules: what each Settings press leaves on its side, what the
// editor is started with, and when Continue closes the dialog.

#include "CompareSitesDialog.h"
#include "StartupParameters.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using Side = CCompareSitesDialog::Side;

// Presses the dialog's Settings and Continue through direct calls, with a function in place of the
// editor, so no window is needed. SettingsFor makes real settings text, from which the dialog must
// read back the address it shows. Each press hands the editor's answer to one side; Continue then
// looks at what both sides hold, and Choice packs the same state for the caller.
std::string SettingsFor(const std::string& startAddress)
{
    TStartupParameters parameters;
    parameters.start_URI = startAddress;
    parameters.DeriveHomePageType();
    std::string text;
    EXPECT_TRUE(parameters.WriteXml(text));
    return text;
}

// One Settings press and what the editor answers to it.
struct Press {
    Side side;
    // The flag says whether the editor was confirmed. The text replaces the side's settings only
    // when the flag is true and the text is not empty.
    EditedSettings answer;
};

struct DialogCase {
    const char* name;
    std::vector<Press> presses;
    std::string baselineAddress;
    std::string comparisonAddress;
    // Kept apart from the address because the two can differ: "not xml" is stored as the
    // baseline's settings but shows no address. Continue asks for settings on both sides, not for
    // addresses, so that case still continues.
    bool baselineSet;
    bool comparisonSet;
    bool continues;
};

TEST(CompareSitesDialogTest, SettingsPressesAndContinue)
{
    const std::string first = SettingsFor("http://base.example/");
    const std::string second = SettingsFor("http://new.example/");
    const std::string third = SettingsFor("http://other.example/");
    const std::vector<DialogCase> cases = {
        {"nothing chosen", {}, "", "", false, false, false},
        {"baseline only", {{Side::Baseline, {true, first}}}, "http://base.example/", "", true, false, false},
        {"both sides",
         {{Side::Baseline, {true, first}}, {Side::Comparison, {true, third}}},
         "http://base.example/", "http://other.example/", true, true, true},
        // A cancelled or failed editor keeps the side's earlier settings with its address.
        {"cancelled editor keeps the side",
         {{Side::Baseline, {true, first}}, {Side::Comparison, {true, third}}, {Side::Baseline, {false, second}}},
         "http://base.example/", "http://other.example/", true, true, true},
        {"empty answer keeps the side",
         {{Side::Baseline, {true, first}}, {Side::Comparison, {true, third}}, {Side::Comparison, {true, ""}}},
         "http://base.example/", "http://other.example/", true, true, true},
        {"confirmed again replaces the side",
         {{Side::Baseline, {true, first}}, {Side::Baseline, {true, second}}},
         "http://new.example/", "", true, false, false},
        {"settings that do not parse show no address",
         {{Side::Baseline, {true, "not xml"}}, {Side::Comparison, {true, third}}},
         "", "http://other.example/", true, true, true},
    };
    for (const DialogCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The answers are queued in the order of the presses and each editor call takes one from
        // the front, so the dialog must call the editor once per press.
        std::deque<EditedSettings> answers;
        for (const Press& press : test.presses)
            answers.push_back(press.answer);
        std::vector<std::pair<int, std::string>> calls;
        CCompareSitesDialog dialog([&](int flags, const std::string& settings) {
            calls.emplace_back(flags, settings);
            EditedSettings answer = answers.front();
            answers.pop_front();
            return answer;
        });
        for (const Press& press : test.presses)
            dialog.OnSettings(press.side);

        // Every press starts the editor from default settings with its Start button hidden.
        ASSERT_EQ(calls.size(), test.presses.size());
        for (const auto& [flags, settings] : calls) {
            EXPECT_EQ(flags, kEditorNoStart);
            EXPECT_EQ(settings, "");
        }
        EXPECT_EQ(dialog.AddressOf(Side::Baseline), test.baselineAddress);
        EXPECT_EQ(dialog.AddressOf(Side::Comparison), test.comparisonAddress);
        EXPECT_EQ(!dialog.SettingsOf(Side::Baseline).empty(), test.baselineSet);
        EXPECT_EQ(!dialog.SettingsOf(Side::Comparison).empty(), test.comparisonSet);

        // Starts empty and must stay so when Continue succeeds. When a side has no settings,
        // OnContinue returns false and fills in the missing-site text.
        std::string warning;
        EXPECT_EQ(dialog.OnContinue(&warning), test.continues);
        EXPECT_EQ(warning, test.continues ? "" : CCompareSitesDialog::kMissingSiteText);
    }
}

// Choice copies its argument into the confirmed flag and gives the settings in either case, so a
// caller must check the flag before using them. One side is enough here, because Choice does not
// ask for both as OnContinue does.
TEST(CompareSitesDialogTest, CancelledDialogStillGivesTheChosenSettings)
{
    const std::string base = SettingsFor("http://base.example/");
    CCompareSitesDialog dialog([&](int, const std::string&) { return EditedSettings{true, base}; });
    dialog.OnSettings(Side::Baseline);
    ComparedSitesChoice choice = dialog.Choice(false);
    EXPECT_FALSE(choice.confirmed);
    EXPECT_EQ(choice.baselineSettings, base);
    EXPECT_EQ(choice.baselineAddress, "http://base.example/");
    EXPECT_EQ(choice.comparisonSettings, "");
    EXPECT_TRUE(dialog.Choice(true).confirmed);
}

TEST(CompareSitesDialogTest, NoEditorLeavesBothSidesEmpty)
{
    // With no editor function a Settings press changes nothing.
    CCompareSitesDialog dialog(nullptr);
    dialog.OnSettings(Side::Baseline);
    EXPECT_EQ(dialog.SettingsOf(Side::Baseline), "");
    // The warning pointer may be null when the caller wants only the answer.
    EXPECT_FALSE(dialog.OnContinue(nullptr));
}

} // namespace
