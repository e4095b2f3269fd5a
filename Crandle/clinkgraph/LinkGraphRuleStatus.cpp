// The page-rule state of a node and copies of the site's global rules.

#include "LinkGraph.h"

#include "AssertionNode.h"

// A failure outranks an unevaluated rule, which outranks a pass. Rules that are passed, not
// evaluated and passed give kRulesUnevaluated; one failed rule among them gives kRuleFailed.
int CLinkGraph::assertion_status_of(std::string_view key)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node))
        return kNoRules;
    // An alias stands for its target: followed once.
    if (node->status == CGraphNode::kAlias && !find_node(node->alias_target, node))
        return kNoRules;
    bool any = false;
    bool unevaluated = false;
    for (const CExpressionElement* item : node->page_rules) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(item);
        if (!rule)
            continue;
        // Set only for real rules, so a list holding nothing but other elements still counts as
        // kNoRules.
        any = true;
        if (rule->m_nStatus == CAssertionNode::kFailed)
            return kRuleFailed;
        if (rule->m_nStatus == CAssertionNode::kNotEvaluated)
            unevaluated = true;
    }
    if (!any)
        return kNoRules;
    return unevaluated ? kRulesUnevaluated : kRulesPassed;
}

void CLinkGraph::global_assertions_of(CAssertionNodeList& list)
{
    CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
    // Whatever the caller's list held is deleted first, even when there are no global rules to
    // copy.
    list.DeleteAll();
    for (const CAssertionNodeList* group : {&m_GlobalRules, &m_ContentRules, &m_CheckerRules}) {
        for (const CExpressionElement* item : *group) {
            // Each copy goes in at the head, which reverses the order: A and B in m_GlobalRules,
            // then C in m_ContentRules, come out as C, B, A.
            if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(item))
                list.AddHead(std::make_unique<CAssertionNode>(*rule));
        }
    }
}
