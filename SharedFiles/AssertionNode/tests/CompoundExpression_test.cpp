/*
 * Checks how a compound rule, a list of operands and operators, is evaluated, printed, compared
 * and copied. Rules are built from short texts by a fixture that owns the operands, while each
 * compound rule has operators of its own. Most tests run a table of cases and name the failing
 * case through SCOPED_TRACE. Evaluate has to be called before the status means anything, since a
 * newly built rule counts as not evaluated.
 */
#include <gtest/gtest.h>

#include "CompoundRuleFixture.h"

#include <stdexcept>

TEST(CompoundExpression, EvaluatesLeftToRightWithoutPrecedence)
{
    struct Case {
        const char* rule;
        std::int32_t status;
    };
    // The running value starts as false and each operand is joined to it by the last operator
    // read. In T OR F AND F it goes true, true, false, so the rule fails; with AND binding
    // tighter, T OR (F AND F) would pass. U fails because only the passed status counts as true
    // for a rule that is not site-wide.
    const Case cases[] = {
        {"", CAssertionNode::kFailed},
        {"T", CAssertionNode::kPassed},
        {"F", CAssertionNode::kFailed},
        {"U", CAssertionNode::kFailed},
        {"T OR F AND F", CAssertionNode::kFailed},  // (T or F) and F
        {"T OR F AND T", CAssertionNode::kPassed},
        {"F AND T OR T", CAssertionNode::kPassed},  // (F and T) or T
        {"F OR T AND T", CAssertionNode::kPassed},
        {"T AND F", CAssertionNode::kFailed},
        {"F OR F", CAssertionNode::kFailed},
        // Of two operators in a row the last counts; a plain element changes nothing.
        {"F AND OR T", CAssertionNode::kPassed},
        {"F AND PLAIN OR T", CAssertionNode::kPassed},
        {"T OR AND F", CAssertionNode::kFailed},
        {"PLAIN", CAssertionNode::kFailed},
        // An operator before the first rule joins it with the initial false.
        {"AND T", CAssertionNode::kFailed},
        {"OR T", CAssertionNode::kPassed},
        {"T OR", CAssertionNode::kPassed},
        // Operator code 2 is no operator: the next rule starts a new running value.
        {"T NONE F", CAssertionNode::kFailed},
        {"F NONE T", CAssertionNode::kPassed},
        {"F OR NONE T", CAssertionNode::kPassed},
        // An unknown operator code leaves the running value as it is.
        {"T OP7 F", CAssertionNode::kPassed},
        {"F OP7 T", CAssertionNode::kFailed},
        // A site-wide rule holds exactly when no page fails it.
        {"S0", CAssertionNode::kPassed},
        {"S2", CAssertionNode::kFailed},
        {"S0 AND T", CAssertionNode::kPassed},
        {"S2 OR F", CAssertionNode::kFailed},
    };
    CompoundRuleFixture fixture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        CCompoundExpression rule = fixture.Build(c.rule);
        // Building must not evaluate, otherwise the check after Evaluate could pass on a status
        // that was already there.
        EXPECT_EQ(rule.m_nStatus, CAssertionNode::kNotEvaluated);
        rule.Evaluate();
        EXPECT_EQ(rule.m_nStatus, c.status);
    }
}

TEST(CompoundExpression, EvaluationFollowsTheOperandsCurrentVerdicts)
{
    CompoundRuleFixture fixture;
    CCompoundExpression rule = fixture.Build("T AND S0");
    rule.Evaluate();
    EXPECT_EQ(rule.m_nStatus, CAssertionNode::kPassed);
    // The compound rule refers to the fixture's own S0 object, so this change reaches it without a
    // rebuild. S0 is site-wide, so one failure is enough to turn its verdict, and the second
    // Evaluate must compute afresh and not keep the earlier pass.
    fixture.Rule("S0").m_nFailures = 1;
    rule.Evaluate();
    EXPECT_EQ(rule.m_nStatus, CAssertionNode::kFailed);
}

TEST(CompoundExpression, TextNamesRulesAndOperatorsEachFollowedByABlank)
{
    struct Case {
        const char* rule;
        const char* text;
    };
    // The blank after the last word is part of the expected text. Plain elements and the operator
    // codes 2 and 7 print nothing, not even a blank, which is why NONE T OP7 F becomes "T F ".
    const Case cases[] = {
        {"", ""},
        {"T", "T "},
        {"T AND F", "T AND F "},
        {"T OR PLAIN S0 AND U", "T OR S0 AND U "},
        {"NONE T OP7 F", "T F "},
    };
    CompoundRuleFixture fixture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(fixture.Build(c.rule).GetText(), c.text);
    }
}

TEST(CompoundExpression, ResultRowSaysPassOnlyForStatusTwo)
{
    CompoundRuleFixture fixture;
    CCompoundExpression rule = fixture.Build("T OR F", "Both");
    const std::pair<std::int32_t, const char*> cases[] = {
        {CAssertionNode::kPassed, "pass"}, {CAssertionNode::kFailed, "fail"}, {CAssertionNode::kNotEvaluated, "fail"}};
    for (const auto& [status, result] : cases) {
        // The status is set directly, so the row has to report the stored value and not evaluate T
        // OR F, which would pass each time.
        rule.m_nStatus = status;
        const CCompoundResult row = rule.GetResultRow();
        EXPECT_EQ(row.m_sName, "Both");
        EXPECT_EQ(row.m_sText, "T OR F ");
        EXPECT_EQ(row.m_sResult, result);
    }
    EXPECT_EQ(rule.GetName(), "Both");
}

TEST(CompoundExpression, UsesRuleMatchesOperandNamesExactly)
{
    CompoundRuleFixture fixture;
    const CCompoundExpression rule = fixture.Build("T AND PLAIN OR S0");
    EXPECT_TRUE(rule.UsesRule("T"));
    EXPECT_TRUE(rule.UsesRule("S0"));
    // Case matters, and S is only the beginning of S0. Operator words and the compound rule's own
    // name do not count as operands either.
    EXPECT_FALSE(rule.UsesRule("t"));
    EXPECT_FALSE(rule.UsesRule("S"));
    EXPECT_FALSE(rule.UsesRule("AND"));
    EXPECT_FALSE(rule.UsesRule("compound"));
}

TEST(CompoundExpression, Equality)
{
    CompoundRuleFixture fixture;
    // A rule equal to T by name, flags, target and page, though it failed.
    auto twin = MakeRule("T", 0, CAssertionNode::kFailed);
    CCompoundExpression withTwin("other");
    withTwin.AddOperand(*twin);
    withTwin.AddOperator(CExpressionOperator::kAnd);
    withTwin.AddOperand(fixture.Rule("F"));

    // A different object from the plain element in the fixture, so the case that uses it cannot
    // pass just because both sides share one address.
    CExpressionElement otherPlain;
    CCompoundExpression withOtherPlain;
    withOtherPlain.AddOperand(otherPlain);

    struct Case {
        const char* what;
        CCompoundExpression a;
        CCompoundExpression b;
        bool equal;
    };
    Case cases[] = {
        {"empty rules", fixture.Build(""), fixture.Build("", "another name"), true},
        {"equal rules, other name and status", fixture.Build("T AND F"), withTwin, true},
        {"other operator", fixture.Build("T OR F"), withTwin, false},
        {"other rule", fixture.Build("T AND U"), withTwin, false},
        {"other length", fixture.Build("T AND F OR U"), withTwin, false},
        {"operator against rule", fixture.Build("T F"), fixture.Build("T AND"), false},
        {"plain elements are not compared", fixture.Build("PLAIN"), withOtherPlain, true},
        {"plain element against rule", fixture.Build("PLAIN"), fixture.Build("T"), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pair is compared both ways round, because a comparison that walked only its own
        // elements could accept a shorter rule from one side and refuse it from the other.
        EXPECT_EQ(c.a.IsEqual(c.b), c.equal);
        EXPECT_EQ(c.b.IsEqual(c.a), c.equal);
    }
}

TEST(CompoundExpression, CopiesShareOperandsButOwnTheirOperators)
{
    CompoundRuleFixture fixture;
    // Held by pointer so that the original can be destroyed while the copies are still in use.
    auto original = std::make_unique<CCompoundExpression>(fixture.Build("T OR F", "Copied"));
    original->m_nStatus = CAssertionNode::kPassed;
    CCompoundExpression copy(*original);
    CCompoundExpression assigned;
    assigned = *original;

    // Changed only after both copies were made: if they shared the operator, their text would now
    // read "T AND F ". The loop covers the copy constructor and the assignment alike.
    original->m_Elements[1].GetOperator()->m_nOperator = CExpressionOperator::kAnd;
    for (const CCompoundExpression* rule : {&copy, &assigned}) {
        EXPECT_EQ(rule->m_sName, "Copied");
        EXPECT_EQ(rule->m_nStatus, CAssertionNode::kPassed);
        EXPECT_EQ(rule->m_Elements[0].GetRule(), &fixture.Rule("T"));
        EXPECT_EQ(rule->m_Elements[2].GetRule(), &fixture.Rule("F"));
        EXPECT_NE(rule->m_Elements[1].GetOperator(), original->m_Elements[1].GetOperator());
        EXPECT_EQ(rule->GetText(), "T OR F ");
    }
    // Destroying the original leaves the copies whole.
    original.reset();
    // Evaluating reads the copy's operator again, now that the original's is gone. T OR F passes,
    // while the AND set in the original would give a fail.
    copy.Evaluate();
    EXPECT_EQ(copy.m_nStatus, CAssertionNode::kPassed);
}

TEST(CompoundExpression, OperatorsAreNotOperands)
{
    CCompoundExpression rule;
    CExpressionOperator op(CExpressionOperator::kOr);
    // Operands are referred to and operators are owned, so an operator must come in through
    // AddOperator.
    EXPECT_THROW(rule.AddOperand(op), std::invalid_argument);
    CExpressionElement pretender;
    // A plain element that merely carries the operator type is refused as well, so the type field
    // counts and not just the class.
    pretender.m_nElementType = CExpressionElement::kOperatorElement;
    EXPECT_THROW(rule.AddOperand(pretender), std::invalid_argument);
    // A refused element must not be left in the list.
    EXPECT_TRUE(rule.m_Elements.empty());
}
