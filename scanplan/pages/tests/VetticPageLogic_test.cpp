#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "VetticPageLogic.h"

#include <filesystem>

using Lines = std::vector<std::string>;
using Page = CVetticPageLogic;
using platform::framework::MB_ICONINFORMATION;

namespace {

std::string rule(const std::string& name, int flags, const std::string& value, const std::string& path)
{
    return "\r\f" + name + "\f" + std::to_string(flags) + "\f" + value + "\f" + path + "\f";
}

// The page as it stands when opened: inputs cleared, scope Global.
struct OpenedPage {
    TStartupParameters record;
    Page page{record};
    OpenedPage()
    {
        page.ClearInputs();
        page.SetScopeGlobal();
    }
    void fill(int ruleChoice, int type, const std::string& value, const std::string& name)
    {
        page.m_nRule = ruleChoice;
        page.m_nType = type;
        page.m_sValue = value;
        page.m_sName = name;
    }
};

std::vector<std::string> textsOf(const std::vector<SPageMessage>& messages)
{
    std::vector<std::string> texts;
    for (const SPageMessage& message : messages)
        texts.push_back(message.text);
    return texts;
}

}  // namespace

TEST(VetticPage, FlagsWordAndListLinePerType)
{
    struct Case {
        int ruleChoice;
        bool caseSensitive;
        int type;
        int scope;
        const char* value;
        int flags;
        const char* line;
    };
    const Case cases[] = {
        {Page::kPresence, true, Page::kDisplayText, Page::kGlobal, "Welcome", 0x4013, "r: Presence of display text - Welcome"},
        {Page::kAbsence, false, Page::kTagText, Page::kRelative, "<blink", 0x0020, "r: Absence of tag text - <blink - /a.htm"},
        {Page::kPresence, false, Page::kLink, Page::kGlobal, "/home", 0x5001, "r: Presence of link text - /home"},
        {Page::kPresence, false, Page::kFrame, Page::kGlobal, "", 0x4041, "r: Presence of frame"},
        {Page::kAbsence, false, Page::kForm, Page::kGlobal, "", 0x4080, "r: Absence of form"},
        {Page::kPresence, false, Page::kRegularExpression, Page::kGlobal, "a+b", 0xC001,
         "r: Presence of Regular Expression - a+b"},
        {Page::kPresence, false, Page::kActiveX, Page::kGlobal, "", 0x4401, "r: Presence of ActiveX control"},
        {Page::kPresence, false, Page::kJavaApplet, Page::kGlobal, "", 0x4101, "r: Presence of Java applet"},
        {Page::kPresence, false, Page::kVBScript, Page::kGlobal, "", 0x4801, "r: Presence of VB script"},
        {Page::kAbsence, true, Page::kJavaScript, Page::kGlobal, "", 0x4202, "r: Absence of JavaScript"},
        {Page::kNoRule, false, Page::kCustom, Page::kRelative, "check.so", 8192, "r: Custom Assertion - check.so - /a.htm"},
        {Page::kNoRule, false, Page::kCustom, Page::kGlobal, "check.so", 24576, "r: Custom Assertion - check.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        OpenedPage opened;
        Page& page = opened.page;
        if (c.scope == Page::kRelative)
            page.SetScopeRelative("/a.htm");
        opened.fill(c.ruleChoice, c.type, c.value, "r");
        page.m_bCaseSensitive = c.caseSensitive;
        EXPECT_EQ(textsOf(page.Add()), Lines{});
        EXPECT_EQ(opened.record.page_rules, rule("r", c.flags, c.value, c.scope == Page::kRelative ? "/a.htm" : ""));
        EXPECT_EQ(page.Lines(), Lines{c.line});
        EXPECT_EQ(page.m_nType, Page::kNoType);  // inputs cleared after an add
        EXPECT_EQ(page.m_sName + page.m_sValue, "");

        // Edit shows the rule in the inputs and takes it out of the text.
        ASSERT_TRUE(page.Edit(0));
        EXPECT_EQ(opened.record.page_rules, "");
        EXPECT_EQ(page.m_nType, c.type);
        EXPECT_EQ(page.m_nScope, c.scope);
        EXPECT_EQ(page.m_bCaseSensitive, c.caseSensitive);
        EXPECT_EQ(page.m_sValue, c.value);
        if (c.type != Page::kCustom) {
            EXPECT_EQ(page.m_nRule, c.ruleChoice);
        }
    }
}

TEST(VetticPage, RefusalsShowTheirMessagesAndChangeNothing)
{
    OpenedPage opened;
    Page& page = opened.page;
    // Right after opening the scope is Global: rule and type are missing.
    auto messages = page.Add();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Please select a rule.\nPlease select a type.");
    EXPECT_EQ(messages[0].flags, MB_ICONINFORMATION);

    // Relative without a path and a display-text rule without a value: both messages.
    page.SetScopeRelative("");
    opened.fill(Page::kPresence, Page::kDisplayText, "", "r");
    messages = page.Add();
    EXPECT_EQ(textsOf(messages), (Lines{"A relative assertion requires a path.", "Please enter a Rule Value."}));
    EXPECT_EQ(messages[0].focus, SPageMessage::kPathField);
    EXPECT_EQ(messages[1].focus, SPageMessage::kValueField);
    page.m_sValue = "x";
    EXPECT_EQ(textsOf(page.Add()), Lines{"A relative assertion requires a path."});

    page.SetScopeGlobal();
    page.m_sName.clear();
    messages = page.Add();
    EXPECT_EQ(textsOf(messages), Lines{"Vettic name is a required field."});
    EXPECT_EQ(messages[0].focus, SPageMessage::kNameField);
    EXPECT_EQ(opened.record.page_rules, "");
    EXPECT_EQ(page.m_sValue, "x");  // the inputs keep what was typed

    // Names are unique exactly: a letter-case variant is another name.
    page.m_sName = "Rule";
    EXPECT_TRUE(page.Add().empty());
    opened.fill(Page::kPresence, Page::kDisplayText, "y", "Rule");
    messages = page.Add();
    EXPECT_EQ(textsOf(messages), Lines{"Vettic name exists.  A unique name is required"});
    EXPECT_TRUE(messages[0].selectAll);
    page.m_sName = "rule";
    EXPECT_TRUE(page.Add().empty());
    EXPECT_EQ(page.Names(), (Lines{"Rule", "rule"}));
}

TEST(VetticPage, ElementTypesNeedNoValueButKeepATypedOne)
{
    OpenedPage opened;
    Page& page = opened.page;
    opened.fill(Page::kPresence, Page::kDisplayText, "typed before", "a");
    EXPECT_TRUE(page.ControlStates().value);
    page.m_nType = Page::kForm;  // switching to an element type disables the value, keeps it
    EXPECT_FALSE(page.ControlStates().value);
    EXPECT_TRUE(page.Add().empty());
    opened.fill(Page::kAbsence, Page::kJavaApplet, "", "b");
    EXPECT_TRUE(page.Add().empty());
    EXPECT_EQ(page.Lines(), (Lines{"a: Presence of form - typed before", "b: Absence of Java applet"}));
}

TEST(VetticPage, ControlStatesFollowTypeAndScope)
{
    OpenedPage opened;
    Page& page = opened.page;
    auto states = page.ControlStates();
    EXPECT_TRUE(states.presenceAbsence && states.caseSensitive);
    EXPECT_FALSE(states.findModule || states.value || states.path);
    page.m_nType = Page::kCustom;
    states = page.ControlStates();
    EXPECT_FALSE(states.presenceAbsence || states.caseSensitive);
    EXPECT_TRUE(states.findModule && states.value);
    page.SetScopeRelative("/p.htm");
    EXPECT_TRUE(page.ControlStates().path);
    page.SetScope(Page::kGlobal);
    EXPECT_FALSE(page.ControlStates().path);
    EXPECT_EQ(page.m_sPath, "");
}

TEST(VetticPage, EditThenAddPutsTheRuleAtTheEndAndRemoveCutsOnlyItsRule)
{
    OpenedPage opened;
    opened.record.page_rules = rule("one", 0x4011, "a", "") + rule("two", 0x0020, "b", "/x.htm") + rule("three", 0x4041, "", "");
    Page& page = opened.page;
    ASSERT_TRUE(page.Edit(0));
    EXPECT_EQ(page.Lines(), (Lines{"two: Absence of tag text - b - /x.htm", "three: Presence of frame"}));
    EXPECT_TRUE(page.Add().empty());
    EXPECT_EQ(opened.record.page_rules, rule("two", 0x0020, "b", "/x.htm") + rule("three", 0x4041, "", "") +
                                            rule("one", 0x4011, "a", ""));
    page.m_sName = "kept input";
    ASSERT_TRUE(page.Remove(1));
    EXPECT_EQ(opened.record.page_rules, rule("two", 0x0020, "b", "/x.htm") + rule("one", 0x4011, "a", ""));
    EXPECT_EQ(page.m_sName, "kept input");
    EXPECT_FALSE(page.Remove(2));
    EXPECT_FALSE(page.Edit(-1));
}

TEST(VetticPage, MalformedRecordsAreNotListedAndStayInTheText)
{
    OpenedPage opened;
    const std::string malformed[] = {
        "\r\fno flags\f",                       // missing fields
        "\r\fword\fpresence\fv\f\f",            // flags no number
        "\r\fodd bits\f65536\fv\f\f",           // a bit no rule knows
        "\r\fneg\f-1\fv\f\f",
    };
    std::string text = "garbage before the first record";
    for (const std::string& bad : malformed)
        text += bad + rule("good" + std::to_string(text.size()), 0x4011, "v", "");
    opened.record.page_rules = text;
    Page& page = opened.page;
    ASSERT_EQ(page.Lines().size(), 4u);
    EXPECT_EQ(page.Lines()[0].substr(0, 4), "good");

    // Line numbers count listed rules only: removing line 1 removes the second good rule.
    const std::string second = page.Names()[1];
    ASSERT_TRUE(page.Remove(1));
    EXPECT_EQ(page.Lines().size(), 3u);
    const Lines names = page.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), second), 0);
    for (const std::string& bad : malformed)
        EXPECT_NE(opened.record.page_rules.find(bad), std::string::npos);
}

TEST(VetticPage, CustomRulesUseModulesOfTheConfiguredFolderOnly)
{
    testsupport::TempDir dir;
    const auto folder = dir.path() / "checkers";
    std::filesystem::create_directories(folder);
    testsupport::writeFile(folder / "check.so", "");
    testsupport::writeFile(dir.path() / "elsewhere.so", "");

    OpenedPage opened;
    Page& page = opened.page;
    page.SetModuleFolder(folder);
    page.m_nType = Page::kCustom;
    page.m_sName = "c";

    EXPECT_EQ(page.ChooseModule(dir.path() / "elsewhere.so").size(), 1u);
    EXPECT_EQ(page.ChooseModule(folder / ".." / "elsewhere.so").size(), 1u);
    EXPECT_EQ(page.m_sValue, "");
    EXPECT_TRUE(page.ChooseModule(folder / "check.so").empty());
    EXPECT_EQ(page.m_sValue, "check.so");

    // A typed path is refused: the rule names a module by its file name.
    for (const std::string& typed : {(dir.path() / "elsewhere.so").string(), std::string("../x.so")}) {
        page.m_sValue = typed;
        const auto messages = page.Add();
        ASSERT_EQ(messages.size(), 1u) << typed;
        EXPECT_EQ(messages[0].focus, SPageMessage::kValueField);
        EXPECT_EQ(opened.record.page_rules, "");
    }
    page.m_sValue = "check.so";
    EXPECT_TRUE(page.Add().empty());
    EXPECT_EQ(opened.record.page_rules, rule("c", 24576, "check.so", ""));
}
