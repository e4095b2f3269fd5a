/*
 * Checks how an array of compound rules is searched, filtered, cleared and stored, with rules that
 * a fixture builds from short texts. The fixture is created first in each test and owns the
 * operand rules that the array's records refer to. Expected results are compared as lists of
 * names, so order and repeats count as well as membership.
 */
#include <gtest/gtest.h>

#include "CompoundExpressionArray.h"
#include "CompoundRuleFixture.h"

#include <vector>

namespace {

std::vector<std::string> NamesOf(const CCompoundExpressionArray& array)
{
    std::vector<std::string> names;
    for (const CCompoundExpression& rule : array)
        names.push_back(rule.m_sName);
    return names;
}

// Passed "P1", failed "F1", not evaluated "N1", passed "P2".
CCompoundExpressionArray ArrayOfStatuses(CompoundRuleFixture& fixture)
{
    // All four records have the operand T and are never evaluated; the status is set by hand, so
    // selection can only go by the stored status. The name is then what tells the records apart.
    CCompoundExpressionArray array;
    const std::pair<const char*, std::int32_t> records[] = {{"P1", CAssertionNode::kPassed},
                                                            {"F1", CAssertionNode::kFailed},
                                                            {"N1", CAssertionNode::kNotEvaluated},
                                                            {"P2", CAssertionNode::kPassed}};
    for (const auto& [name, status] : records) {
        CCompoundExpression rule = fixture.Build("T", name);
        rule.m_nStatus = status;
        array.Add(rule);
    }
    return array;
}

}  // namespace

TEST(CompoundExpressionArray, FindByNameAndFindEqualGiveTheFirstMatch)
{
    CompoundRuleFixture fixture;
    CCompoundExpressionArray array;
    array.Add(fixture.Build("T AND F", "First"));
    array.Add(fixture.Build("T OR F", "Second"));
    array.Add(fixture.Build("T OR F", "Third"));

    // Second and Third are equal apart from their names, so the position shows that the search
    // stops at the first match.
    EXPECT_EQ(array.FindByName("Second"), array.begin() + 1);
    EXPECT_EQ(array.FindByName("second"), array.end());
    EXPECT_EQ(array.FindByName("Sec"), array.end());
    // The name of the rule searched for plays no part, but the order of operands does: F OR T is
    // not found although T OR F is there twice.
    EXPECT_EQ(array.FindEqual(fixture.Build("T OR F", "any name")), array.begin() + 1);
    EXPECT_EQ(array.FindEqual(fixture.Build("F OR T")), array.end());
}

TEST(CompoundExpressionArray, FindRuleUsingNamesTheFirstCompoundRuleThatUsesTheRule)
{
    CompoundRuleFixture fixture;
    CCompoundExpressionArray array;
    array.Add(fixture.Build("U AND F", "First"));
    array.Add(fixture.Build("T OR F", "Second"));

    struct Case {
        const char* rule;
        bool found;
        const char* name;
    };
    // F is used by both rules and reports First; T is only in the second one.
    const Case cases[] = {{"F", true, "First"}, {"T", true, "Second"}, {"t", false, ""}, {"S0", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The old text must be gone after a miss, so a caller never reads a name from an earlier
        // search.
        std::string name = "left over";
        EXPECT_EQ(array.FindRuleUsing(c.rule, name), c.found);
        EXPECT_EQ(name, c.name);
    }
}

TEST(CompoundExpressionArray, SelectByStatusAppendsCopies)
{
    CompoundRuleFixture fixture;
    const CCompoundExpressionArray array = ArrayOfStatuses(fixture);
    struct Case {
        int selector;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {CCompoundExpressionArray::kSelectPassed, {"held", "P1", "P2"}},
        {CCompoundExpressionArray::kSelectFailed, {"held", "F1"}},
        {CCompoundExpressionArray::kSelectAll, {"held", "P1", "F1", "N1", "P2"}},
        {3, {"held"}},
        {-1, {"held"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        CCompoundExpressionArray target;
        // The record already in the target shows that selecting appends and does not replace. The
        // unknown selectors 3 and -1 leave it alone.
        target.Add(fixture.Build("F", "held"));
        array.SelectByStatus(target, c.selector);
        EXPECT_EQ(NamesOf(target), c.names);
    }

    // Selecting into the array itself appends each selected record once.
    CCompoundExpressionArray self = ArrayOfStatuses(fixture);
    // The appended copy of F1 has the failed status too, so a loop that ran on to the growing end
    // would select it again. The length goes from 4 to 5 and stops there.
    self.SelectByStatus(self, CCompoundExpressionArray::kSelectFailed);
    EXPECT_EQ(NamesOf(self), (std::vector<std::string>{"P1", "F1", "N1", "P2", "F1"}));
}

TEST(CompoundExpressionArray, ClearEmptiesTheArray)
{
    CompoundRuleFixture fixture;
    CCompoundExpressionArray array = ArrayOfStatuses(fixture);
    array.Clear();
    EXPECT_TRUE(array.IsEmpty());
    // An empty array is stored as its count alone, a 32-bit zero.
    EXPECT_EQ(Stored([&](CArchive& ar) { array.Serialize(ar); }), Int32(0));
}
