// The link graph's share of the page rules that the core needs: resetting a page's rules
// before it is evaluated again or leaves the graph, withdrawing the failures its records
// added to the global rules, and emptying the global rule lists.

#include "LinkGraph.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kRulesResetCode = 17;

}  // namespace

void CLinkGraph::reset_page_rules(CGraphNode* node, bool withdraw)
{
    for (auto it = node->page_rules.begin(); it != node->page_rules.end();) {
        CAssertionNode* rule = CAssertionNodeList::RuleOf(*it);
        if (!rule) {
            ++it;
            continue;
        }
        if (rule->m_nFailures == 0) {
            if (rule->m_nStatus == CAssertionNode::kFailed)
                fire_statistics(kRulesResetCode);
            rule->m_nStatus = CAssertionNode::kNotEvaluated;
            ++it;
            continue;
        }
        // A failure record of a global rule on this page.
        if (rule->m_nStatus == CAssertionNode::kFailed && withdraw) {
            CAssertionNodeList& globals = (rule->m_nFlags & CAssertionNode::kContentRule) != 0 ? m_ContentRules
                                          : (rule->m_nFlags & CAssertionNode::kCustomRule) != 0 ? m_CheckerRules
                                                                                                : m_GlobalRules;
            {
                CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
                for (CExpressionElement* element : globals) {
                    CAssertionNode* global = CAssertionNodeList::RuleOf(element);
                    if (global && global->m_nFlags == rule->m_nFlags && global->m_sTarget == rule->m_sTarget)
                        --global->m_nFailures;
                }
            }
            fire_statistics(kRulesResetCode);
        }
        it = node->page_rules.RemoveAt(it);
        delete rule;
    }
}

void CLinkGraph::empty_global_assertions()
{
    CRuntimeScope scope(crScoping, "CLinkGraph::empty_global_assertions()");
    CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
    m_ContentRules.DeleteAll();
    m_CheckerRules.DeleteAll();
    m_GlobalRules.DeleteAll();
}
