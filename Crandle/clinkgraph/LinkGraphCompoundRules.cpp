// Rules of the pages a path pattern names, and the compound rules over rules, evaluated once
// at the end of the scan.

#include "LinkGraph.h"

#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "VarloRunTime.h"

void CLinkGraph::add_single_page_assertion(const std::string& pattern, std::unique_ptr<CAssertionNode> rule)
{
    // An exception ends here as a reported error: the caller goes on without the rule.
    try {
        CDoorLock lock(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
        // The first rule of a pattern creates an empty map entry, which is then given its list;
        // later rules join the same list in the order they come.
        auto& rules = m_UnassignedRules[pattern];
        if (!rules)
            rules = std::make_unique<CAssertionNodeList>(true);
        rules->AddTail(std::move(rule));
    } catch (...) {
        RuntimeError("Error creating single page assertion node");
    }
}

void CLinkGraph::insert_compound_expression(const CCompoundExpression& rule)
{
    RuntimeTrace(crG28, "compound expression (insert):\n%s: %s", rule.m_sName.c_str(), rule.GetText().c_str());
    m_CompoundRules.Add(rule);
}

void CLinkGraph::evaluate_compound_expressions()
{
    {
        CDoorLock symbols(symbol_table_door, __FILE_NAME__, __LINE__);
        // Taken after the table's door; code that needs both must keep this order.
        CDoorLock patterns(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
        // Without a site manager, patterns match regardless of case.
        const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
        for (const auto& [pattern, rules] : m_UnassignedRules) {
            if (!rules)
                continue;
            for (CExpressionElement* element : *rules) {
                CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
                if (!rule)
                    continue;
                // Each evaluation starts afresh. A rule whose pattern matches no page, or whose
                // copies were not evaluated, stays in this state.
                rule->m_nStatus = CAssertionNode::kNotEvaluated;
                for (const auto& [nodeKey, node] : m_SymbolTable) {
                    if (!node || !MatchWildcard(node->key_text(), pattern, caseSensitive))
                        continue;
                    for (const CExpressionElement* copyElement : node->page_rules()) {
                        const CAssertionNode* copy = CAssertionNodeList::RuleOf(copyElement);
                        // The verdict comes from the pages' own copies of the rule; only an equal
                        // copy that has been evaluated and has a failure count of 0 is used.
                        if (!copy || copy->m_nFailures != 0 || !copy->IsEqual(*rule) ||
                            copy->m_nStatus == CAssertionNode::kNotEvaluated)
                            continue;
                        // A failure on one page sticks, whatever the order of the pages; without a
                        // failure the last copy's verdict stands. If the second of three pages
                        // fails, the third can no longer change the result.
                        if (copy->m_nStatus == CAssertionNode::kFailed || rule->m_nStatus != CAssertionNode::kFailed)
                            rule->m_nStatus = copy->m_nStatus;
                    }
                }
            }
        }
    }
    // Runs after the loop above, so that the compound rules find the verdicts of the pattern rules
    // already settled.
    for (CCompoundExpression& compound : m_CompoundRules) {
        compound.Evaluate();
        RuntimeTrace(crG28, "compound expression (evaluate):\n%s: %s status: = %d", compound.m_sName.c_str(),
                     compound.GetText().c_str(), compound.m_nStatus);
    }
}

CCompoundExpressionArray CLinkGraph::compound_rules_for_archive()
{
    // Rules filed under a path pattern (and rules no page could be named for) are not part
    // of the site map; the pages' copies of them are.
    std::unordered_set<const CAssertionNode*> unstored;
    {
        // The rules are collected by address, because the operands of the compound rules are
        // looked up by pointer below.
        CDoorLock patterns(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
        for (const auto& [pattern, rules] : m_UnassignedRules) {
            if (!rules)
                continue;
            for (const CExpressionElement* element : *rules) {
                if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
                    unstored.insert(rule);
            }
        }
    }
    for (const CExpressionElement* element : m_UnplacedRules) {
        if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
            unstored.insert(rule);
    }

    // A page's copy of such a rule stands in for it, one with the rule's verdict first, so
    // that the loaded compound rule names its rules and evaluates as before.
    const auto standInFor = [this](const CAssertionNode& rule) -> CAssertionNode* {
        // The first equal copy with another verdict, used only if no copy shares the rule's
        // verdict. Null means that no page holds a usable copy.
        CAssertionNode* any = nullptr;
        for (const auto& [key, node] : m_SymbolTable) {
            for (CExpressionElement* element : node->page_rules()) {
                CAssertionNode* copy = CAssertionNodeList::RuleOf(element);
                if (!copy || copy->m_nFailures != 0 || !copy->IsEqual(rule))
                    continue;
                if (copy->m_nStatus == rule.m_nStatus)
                    return copy;
                any = any ? any : copy;
            }
        }
        return any;
    };

    CCompoundExpressionArray archived;
    for (const CCompoundExpression& compound : m_CompoundRules) {
        // Operands are exchanged in a copy, so the live compound rules still refer to the pattern
        // rules that evaluate_compound_expressions() updates.
        CCompoundExpression copy = compound;
        for (CCompoundExpression::Element& element : copy.m_Elements) {
            const CAssertionNode* rule = element.GetRule();
            // Elements that hold no rule, and rules that are stored with the site map, stay as
            // they are.
            if (!rule || unstored.count(rule) == 0)
                continue;
            if (CAssertionNode* standIn = standInFor(*rule))
                element = CCompoundExpression::Element::Operand(*standIn);
        }
        archived.Add(std::move(copy));
    }
    return archived;
}
