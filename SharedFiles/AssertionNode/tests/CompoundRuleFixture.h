#pragma once

// Compound rules written as text for the tests: rule names from a fixed set of rules,
// "AND", "OR", "NONE" (operator code 2), "OP7" (an unknown operator code) and "PLAIN" (an
// element of type 2), separated by blanks.

#include "CompoundExpression.h"
#include "RuleTestHelpers.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>

class CompoundRuleFixture {
public:
    CompoundRuleFixture()
    {
        Add("T", MakeRule("T", 0, CAssertionNode::kPassed));
        Add("F", MakeRule("F", 0, CAssertionNode::kFailed));
        Add("U", MakeRule("U", 0, CAssertionNode::kNotEvaluated));
        // Site-wide rules are judged by their failure count, not their status.
        Add("S0", MakeRule("S0", CAssertionNode::kSiteWide, CAssertionNode::kFailed, 0));
        Add("S2", MakeRule("S2", CAssertionNode::kSiteWide, CAssertionNode::kPassed, 2));
    }

    CAssertionNode& Rule(const std::string& name) { return *m_rules.at(name); }

    CCompoundExpression Build(const std::string& text, const std::string& name = "compound")
    {
        CCompoundExpression rule(name);
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            if (word == "AND")
                rule.AddOperator(CExpressionOperator::kAnd);
            else if (word == "OR")
                rule.AddOperator(CExpressionOperator::kOr);
            else if (word == "NONE")
                rule.AddOperator(CExpressionOperator::kNoOperator);
            else if (word == "OP7")
                rule.AddOperator(7);
            else if (word == "PLAIN")
                rule.AddOperand(m_plain);
            else
                rule.AddOperand(Rule(word));
        }
        return rule;
    }

private:
    void Add(const std::string& name, std::unique_ptr<CAssertionNode> rule) { m_rules[name] = std::move(rule); }

    std::map<std::string, std::unique_ptr<CAssertionNode>> m_rules;
    CExpressionElement m_plain;
};
