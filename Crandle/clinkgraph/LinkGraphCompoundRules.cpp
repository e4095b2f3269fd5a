// Rules of the pages a path pattern names, and the compound rules over rules, evaluated once
// at the end of the scan.

#include "LinkGraph.h"

#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "VarloRunTime.h"

void CLinkGraph::add_single_page_assertion(const std::string& pattern, std::unique_ptr<CAssertionNode> rule)
{
    try {
        CDoorLock lock(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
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
        CDoorLock patterns(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
        const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
        for (const auto& [pattern, rules] : m_UnassignedRules) {
            if (!rules)
                continue;
            for (CExpressionElement* element : *rules) {
                CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
                if (!rule)
                    continue;
                rule->m_nStatus = CAssertionNode::kNotEvaluated;
                for (const auto& [nodeKey, node] : m_SymbolTable) {
                    if (!node || !MatchWildcard(node->key_text(), pattern, caseSensitive))
                        continue;
                    for (const CExpressionElement* copyElement : node->page_rules) {
                        const CAssertionNode* copy = CAssertionNodeList::RuleOf(copyElement);
                        if (!copy || copy->m_nFailures != 0 || !copy->IsEqual(*rule) ||
                            copy->m_nStatus == CAssertionNode::kNotEvaluated)
                            continue;
                        if (copy->m_nStatus == CAssertionNode::kFailed || rule->m_nStatus != CAssertionNode::kFailed)
                            rule->m_nStatus = copy->m_nStatus;
                    }
                }
            }
        }
    }
    for (CCompoundExpression& compound : m_CompoundRules) {
        compound.Evaluate();
        RuntimeTrace(crG28, "compound expression (evaluate):\n%s: %s status: = %d", compound.m_sName.c_str(),
                     compound.GetText().c_str(), compound.m_nStatus);
    }
}
