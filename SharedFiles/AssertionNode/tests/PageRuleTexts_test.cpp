/*
 * Checks the parser that turns two delimited texts, one of single rules and one of compound rules,
 * into shared rule objects, compound rules that point at them, and a count of skipped records. Two
 * helpers flatten the result into strings so that a whole parse can be compared with one expected
 * list. Single and compound texts have a table each, and both tables mix well-formed records with
 * damaged ones to show that a bad record does not spoil its neighbours.
 */
#include <gtest/gtest.h>

#include "PageRuleTexts.h"

#include <string>
#include <vector>

namespace {

// Each rule as "name|flags|value|page", in the order the result holds them.
std::vector<std::string> rulesOf(const CParsedPageRules& parsed)
{
    // The target is shown as the parser stored it, so changes of case are visible: Hello with
    // flags 0 appears as r1|0|hello|/a.htm.
    std::vector<std::string> rules;
    for (const auto& rule : parsed.m_Rules)
        rules.push_back(rule->m_sName + "|" + std::to_string(rule->m_nFlags) + "|" + rule->m_sTarget + "|" +
                        rule->m_sPage);
    return rules;
}

// Each compound rule as "name: member OP member ...", members by their position in m_Rules,
// so that a member that is not the kept rule object shows.
std::vector<std::string> compoundsOf(const CParsedPageRules& parsed)
{
    std::vector<std::string> compounds;
    for (const CCompoundExpression& compound : parsed.m_Compounds) {
        std::string text = compound.m_sName + ":";
        for (const auto& element : compound.m_Elements) {
            // GetOperator gives null for an element that is no operator, and such elements go on
            // to be looked up as members.
            if (const CExpressionOperator* op = element.GetOperator()) {
                text += op->m_nOperator == CExpressionOperator::kAnd ? " AND" : " OR";
                continue;
            }
            // Members are matched by address, not by content. An equal but separate copy of a rule
            // would leave the question mark in the text and fail the comparison.
            std::string at = "?";
            for (std::size_t i = 0; i < parsed.m_Rules.size(); ++i)
                if (parsed.m_Rules[i].get() == element.GetRule())
                    at = std::to_string(i);
            text += " #" + at;
        }
        // Parsing must leave compound rules unevaluated, as their members have no verdicts yet.
        EXPECT_EQ(compound.m_nStatus, CAssertionNode::kNotEvaluated) << text;
        compounds.push_back(text);
    }
    return compounds;
}

}  // namespace

TEST(PageRuleTexts, ParsesSingleRuleTexts)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> rules;
        std::size_t skipped;
    };
    // A record starts with \r\f and its fields are parted by \f: name, flags, value and page.
    // Flags 0 store Hello as hello and flags 2 keep it, so x and X under flags 0 are one rule. The
    // site-wide bit 16384 drops the page; 49153 is 32768 + 16384 + 1, so r3 has none, while the
    // bits 8 and 65536 make a record invalid.
    const std::vector<Case> cases = {
        {"empty", "", {}, 0},
        {"no record separator", "r1\f0\fx\f/a.htm", {}, 0},
        {"text before the first record is ignored", "junk\f1\r\fr1\f0\fx\f/a.htm", {"r1|0|x|/a.htm"}, 0},
        {"two rules", "\r\fr1\f0\fHello\f/a.htm\r\fr2\f2\fHello\f/b.htm",
         {"r1|0|hello|/a.htm", "r2|2|Hello|/b.htm"}, 0},
        {"site-wide rule has no page; a fourth field is ignored",
         "\r\fall\f16384\fX\r\fall2\f16384\fY\f/ignored.htm", {"all|16384|x|", "all2|16384|y|"}, 0},
        {"the same rule twice is one rule", "\r\fr1\f0\fx\f/a.htm\r\fr1\f0\fX\f/a.htm", {"r1|0|x|/a.htm"}, 0},
        {"same name on another page is another rule", "\r\fr1\f0\fx\f/a.htm\r\fr1\f0\fx\f/b.htm",
         {"r1|0|x|/a.htm", "r1|0|x|/b.htm"}, 0},
        {"empty value and page are kept", "\r\fr1\f16\f\f", {"r1|16||"}, 0},
        {"empty records between records", "\r\f\r\fr1\f0\fx\f/a.htm\r\f", {"r1|0|x|/a.htm"}, 2},
        {"truncated page rule does not take the next record's fields",
         "\r\fr1\f0\fx\r\fr2\f0\fy\f/b.htm", {"r2|0|y|/b.htm"}, 1},
        {"truncated after the name", "\r\fr1\r\fr2\f0\fy\f/b.htm", {"r2|0|y|/b.htm"}, 1},
        {"doubled field separator", "\r\fr1\f\f0\fx\f/a.htm\r\fr2\f0\fy\f/b.htm", {"r2|0|y|/b.htm"}, 1},
        {"extra trailing separator is ignored", "\r\fr1\f0\fx\f/a.htm\f", {"r1|0|x|/a.htm"}, 0},
        {"non-numeric flags", "\r\fr1\fsome\fx\f/a.htm\r\fr2\f-1\fx\f/a.htm\r\fr3\f 1\fx\f/a.htm\r\fr4\f99999999999\fx\f/a.htm",
         {}, 4},
        {"unknown flag bits", "\r\fr1\f8\fx\f/a.htm\r\fr2\f65536\fx\f/a.htm\r\fr3\f49153\fx\f/a.htm",
         {"r3|49153|x|"}, 2},
    };
    for (const Case& c : cases) {
        // The single-rule text is the first argument and the compound text the second; with the
        // latter empty, no compound rule may appear.
        const CParsedPageRules parsed = ParsePageRuleTexts(c.text, "");
        EXPECT_EQ(rulesOf(parsed), c.rules) << c.what;
        EXPECT_EQ(parsed.m_nSkipped, c.skipped) << c.what;
        EXPECT_TRUE(parsed.m_Compounds.empty()) << c.what;
    }
}

TEST(PageRuleTexts, ParsesCompoundRuleTexts)
{
    struct Case {
        const char* what;
        std::string compound;
        std::string single;
        std::vector<std::string> rules;
        std::vector<std::string> compounds;
        std::size_t skipped;
    };
    // After the compound name come members, with an operator word between each two. In the first
    // case r1 has flags 0 and takes four fields up to /a.htm, then "and" follows, then r2, whose
    // flags 16384 let it end after its value. A record is taken whole or not at all: r9 is
    // complete, but the operator after it lacks a member, so r9 is not kept either and the record
    // counts once as skipped.
    const std::vector<Case> cases = {
        {"page member AND site-wide member", "\r\fBoth\fr1\f0\fx\f/a.htm\fand\fr2\f16384\fy", "",
         {"r1|0|x|/a.htm", "r2|16384|y|"}, {"Both: #0 AND #1"}, 0},
        {"operators: only AND in any case is AND",
         "\r\fC\fa\f16384\f1\fOr\fb\f16384\f2\fOR\fc\f16384\f3\fxor\fd\f16384\f4\fAnD\fe\f16384\f5", "",
         {"a|16384|1|", "b|16384|2|", "c|16384|3|", "d|16384|4|", "e|16384|5|"},
         {"C: #0 OR #1 OR #2 OR #3 AND #4"}, 0},
        {"one member", "\r\fOne\fr1\f2\fX\f/a.htm", "", {"r1|2|X|/a.htm"}, {"One: #0"}, 0},
        {"members and single rules share equal rules",
         "\r\fA\fr1\f0\fx\f/a.htm\fOR\fr1\f0\fx\f/a.htm\r\fB\fr1\f0\fX\f/a.htm", "\r\fr1\f0\fx\f/a.htm",
         {"r1|0|x|/a.htm"}, {"A: #0 OR #0", "B: #0"}, 0},
        {"name only", "\r\fNothing\r\fOk\fr1\f0\fx\f/a.htm", "", {"r1|0|x|/a.htm"}, {"Ok: #0"}, 1},
        {"ends after an operator leaves no member behind",
         "\r\fBad\fr9\f0\fx\f/z.htm\fAND\r\fOk\fr1\f0\fx\f/a.htm", "", {"r1|0|x|/a.htm"}, {"Ok: #0"}, 1},
        {"truncated member does not take the next record's fields",
         "\r\fBad\fr1\f0\fx\r\fOk\fr2\f16384\fy", "", {"r2|16384|y|"}, {"Ok: #0"}, 1},
        {"bad flags in a later member drop the whole record",
         "\r\fBad\fr1\f0\fx\f/a.htm\fAND\fr2\fnone\fy\f/b.htm\r\fOk\fr3\f0\fz\f/c.htm", "",
         {"r3|0|z|/c.htm"}, {"Ok: #0"}, 1},
        {"compound rules come before single rules", "\r\fC\fr2\f0\fy\f/b.htm", "\r\fr1\f0\fx\f/a.htm",
         {"r2|0|y|/b.htm", "r1|0|x|/a.htm"}, {"C: #0"}, 0},
        {"the parameter XML's form: a separator after every field, a page field in site-wide members",
         "\r\fBoth\fr1\f0\fx\f/a.htm\fand\fr2\f16384\fy\f\f\r\fS\fr3\f16384\fz\f*\fOR\fr1\f0\fx\f/a.htm\f"
         "\r\fT\fr1\f0\fx\f/a.htm\f",
         "", {"r1|0|x|/a.htm", "r2|16384|y|", "r3|16384|z|"}, {"Both: #0 AND #1", "S: #2 OR #0", "T: #0"}, 0},
        {"empty", "", "", {}, {}, 0},
    };
    for (const Case& c : cases) {
        // Rules from the compound text are numbered first although it is the second argument, so
        // #0 is the first member of the first good compound record. A single rule equal to a
        // member adds no new entry.
        const CParsedPageRules parsed = ParsePageRuleTexts(c.single, c.compound);
        EXPECT_EQ(rulesOf(parsed), c.rules) << c.what;
        EXPECT_EQ(compoundsOf(parsed), c.compounds) << c.what;
        EXPECT_EQ(parsed.m_nSkipped, c.skipped) << c.what;
    }
}
