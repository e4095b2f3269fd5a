// The regular-expression tester's search and stepping over a text, its result texts and
// its history in the profile.

#include "RegexTesterModel.h"

#include "ProfileSection.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Match = CRegexTesterModel::Match;

// Every match that stepping finds, from a fresh search until it comes back to the first.
std::vector<Match> AllMatches(CRegexTesterModel& tester, std::string_view text)
{
    std::vector<Match> seen;
    for (int press = 0; press < 100; ++press) {
        const auto match = tester.Find(text, true);
        if (!match || (!seen.empty() && *match == seen.front()))
            break;
        seen.push_back(*match);
    }
    return seen;
}

TEST(RegexTesterModel, FindsEveryMatchAndStepsRoundThem)
{
    const testsupport::IsolatedEnvironment regexEnvironment;
    struct Case {
        const char* expression;
        bool matchCase;
        int sub;
        std::string_view text;
        std::vector<Match> matches;
        const char* firstResult;
    };
    const Case cases[] = {
        // Empty matches advance one byte: one per position and one at the end.
        {"x*", false, 0, "axxb", {{0, 0}, {1, 3}, {3, 3}, {4, 4}}, "Found 4 matches. 0 0"},
        {"^", false, 0, "a\nb", {{0, 0}, {2, 2}}, "Found 2 matches. 0 0"},
        {"$", false, 0, "a\nb", {{1, 1}, {3, 3}}, "Found 2 matches. 1 1"},
        {"<(a|b)>", false, 1, "<a><B><c>", {{1, 2}, {4, 5}}, "Found 2 matches. 1 2"},
        {"<(a|b)>", true, 0, "<a><B><c>", {{0, 3}}, "Found 1 matches. 0 3"},
        // A sub-expression that took no part in a match is skipped.
        {"(a)|b", false, 1, "ab", {{0, 1}}, "Found 1 matches. 0 1"},
        // Bytes beyond ASCII and NUL bytes are matched as bytes; offsets are byte offsets.
        {"\xe9t\xe9", false, 0, std::string_view("\0\xe9t\xe9", 4), {{1, 4}}, "Found 1 matches. 1 4"},
    };
    for (const Case& c : cases) {
        CRegexTesterModel tester;
        tester.SetExpression(c.expression);
        tester.SetMatchCase(c.matchCase);
        tester.SetSubExpression(c.sub);
        const auto first = tester.Find(c.text, true);
        EXPECT_EQ(tester.Result(), c.firstResult) << c.expression;
        ASSERT_TRUE(first) << c.expression;
        tester.Reset();
        EXPECT_EQ(AllMatches(tester, c.text), c.matches) << c.expression;
        EXPECT_EQ(tester.Matches(), c.matches) << c.expression;
    }
}

TEST(RegexTesterModel, RefusalsAndFailures)
{
    const testsupport::IsolatedEnvironment regexEnvironment;
    CRegexTesterModel tester;
    tester.SetExpression("zz");
    EXPECT_FALSE(tester.Find("abc", true));
    EXPECT_EQ(tester.Result(), "No match.");
    EXPECT_FALSE(tester.Find("abc", false));
    EXPECT_EQ(tester.Result(), "SourceView is not available.");

    tester.SetExpression("(a)(b)");
    for (const int sub : {-1, 3}) {
        tester.SetSubExpression(sub);
        EXPECT_FALSE(tester.Find("ab", true)) << sub;
        EXPECT_EQ(tester.Result(), "The expression has no sub-expression " + std::to_string(sub) + ".");
        EXPECT_EQ(tester.CurrentMatch(), -1);
    }
    tester.SetSubExpression(2);
    EXPECT_EQ(tester.Find("ab", true), (Match {1, 2}));

    tester.SetExpression("(unclosed");
    EXPECT_FALSE(tester.Find("ab", true));
    EXPECT_EQ(tester.Result(), "Invalid regular expression");
    EXPECT_EQ(tester.CurrentMatch(), -1);

    // A match whose work explodes ends within the bound, as a refused search.
    tester.SetExpression("(a*)*b");
    tester.SetSubExpression(0);
    EXPECT_FALSE(tester.Find(std::string(100000, 'a'), true));
    EXPECT_EQ(tester.Result(), "The search took too long.");
    EXPECT_EQ(tester.CurrentMatch(), -1);
    // Many quick matches end at the time limit ("Settings" / "RegExTimeLimit").
    tester.SetExpression("a");
    tester.SetTimeLimit(std::chrono::milliseconds(0));
    EXPECT_FALSE(tester.Find(std::string(100000, 'a'), true));
    EXPECT_EQ(tester.Result(), "The search took too long.");
}

TEST(RegexTesterModel, HistoryKeepsElevenEntriesNewestFirst)
{
    const testsupport::IsolatedEnvironment historyEnvironment;
    EXPECT_EQ(CRegexTesterModel::ParseHistory("lost|a||b|c"), (std::vector<std::string> {"a", "b", "c"}));
    EXPECT_EQ(CRegexTesterModel::ParseHistory(""), std::vector<std::string> {});

    ProfileSection::ForWriting("Settings").WriteString("RegEx", "|a|b");
    CRegexTesterModel tester;
    tester.LoadHistory();
    for (int i = 0; i < 12; ++i) {
        tester.SetExpression("e" + std::to_string(i));
        tester.Find("text", true);
    }
    tester.SetExpression("e3");  // an equal entry moves to the top
    tester.Find("text", true);
    tester.SaveHistory();
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetString("RegEx"), "|e3|e11|e10|e9|e8|e7|e6|e5|e4|e2|e1");
    CRegexTesterModel again;
    again.LoadHistory();
    EXPECT_EQ(again.History().front(), "e3");
    EXPECT_EQ(again.History().size(), 11u);
}

}  // namespace
