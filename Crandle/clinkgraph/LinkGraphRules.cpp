// The link graph's share of the page rules that the core needs: resetting a page's rules
// before it is evaluated again or leaves the graph, withdrawing the failures its records
// added to the global rules, replacing a page's rules or the global rules, and emptying the
// global rule lists.

#include "LinkGraph.h"

#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"

#include <vector>

namespace {

constexpr std::uint32_t kRulesResetCode = 17;
constexpr std::uint32_t kRuleFailedCode = 9;

}  // namespace

void CLinkGraph::reset_page_rules(CGraphNode* node, bool withdraw)
{
    if (node->page_rules().IsEmpty())
        return;
    CAssertionNodeList& rules = node->page_rules_to_edit();
    for (auto it = rules.begin(); it != rules.end();) {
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
        it = rules.RemoveAt(it);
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

CAssertionNodeList& CLinkGraph::global_list_for(std::uint32_t flags)
{
    if ((flags & CAssertionNode::kContentRule) != 0)
        return m_ContentRules;
    if ((flags & CAssertionNode::kCustomRule) != 0)
        return m_CheckerRules;
    return m_GlobalRules;
}

void CLinkGraph::set_global_assertions(CAssertionNodeList& rules)
{
    {
        CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
        m_ContentRules.DeleteAll();
        m_CheckerRules.DeleteAll();
        m_GlobalRules.DeleteAll();
        for (CExpressionElement* element : rules) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            global_list_for(rule ? rule->m_nFlags : 0).AddHead(element);
        }
        rules.RemoveAll();
    }
    load_rule_libraries();
}

void CLinkGraph::set_page_rules_of(std::string_view key, CAssertionNodeList& rules)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (find_node(key, node)) {
        // Failure records of global rules (and shared elements that are no page rules of
        // the node) stay; the page's own rules make way for the new ones.
        std::vector<CExpressionElement*> kept;
        for (CExpressionElement* element : node->page_rules()) {
            CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (!rule || rule->m_nFailures != 0) {
                kept.push_back(element);
                continue;
            }
            if (rule->m_nStatus == CAssertionNode::kFailed)
                fire_statistics(kRulesResetCode);
            delete rule;
        }
        if (!node->page_rules().IsEmpty())
            node->page_rules_to_edit().RemoveAll();
        for (CExpressionElement* element : kept)
            node->page_rules_to_edit().AddTail(element);
        for (CExpressionElement* element : rules) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (rule && rule->m_nStatus == CAssertionNode::kFailed)
                fire_statistics(kRuleFailedCode);
            node->page_rules_to_edit().AddTail(element);
        }
        rules.RemoveAll();
        return;
    }
    // An empty key is no caption, even before the caption is loaded.
    if (key.empty() || key != GetGlobalVetticsCaption())
        return;
    {
        // The new global rules keep the failure counts the scan gave the rules they replace.
        CDoorLock globals(global_assertions_door, __FILE_NAME__, __LINE__);
        for (CExpressionElement* element : rules) {
            CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (!rule)
                continue;
            for (CExpressionElement* current : global_list_for(rule->m_nFlags)) {
                const CAssertionNode* old = CAssertionNodeList::RuleOf(current);
                if (old && old->m_nFlags == rule->m_nFlags && old->m_sTarget == rule->m_sTarget) {
                    rule->m_nFailures = old->m_nFailures;
                    break;
                }
            }
        }
    }
    set_global_assertions(rules);
}
