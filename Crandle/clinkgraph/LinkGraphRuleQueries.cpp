// What the rule editors and reports ask of the graph's page rules: copies of the site-wide
// rules and of a page's rules, a page's rule state, the report rows of the compound rules,
// and the checker modules that the site-wide custom rules name.

#include "LinkGraph.h"

#include "CheckerModuleLoader.h"
#include "RuntimeScope.h"

void CLinkGraph::load_checker_module(const std::string& name)
{
    {
        CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
        if (m_CustomCheckers.count(name) != 0)
            return;
    }
    // Loaded outside the lock; a module that cannot be loaded is filed as absent, so it is
    // tried once only.
    std::unique_ptr<CCheckerModule> module = CCheckerModuleLoader().Load(name);
    CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
    m_CustomCheckers.try_emplace(name, std::move(module));
}

void CLinkGraph::load_rule_libraries()
{
    std::vector<std::string> names;
    {
        CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
        for (const CExpressionElement* element : m_CheckerRules) {
            if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
                names.push_back(rule->m_sTarget);
        }
    }
    for (const std::string& name : names)
        load_checker_module(name);
}

void CLinkGraph::global_assertions_of(CAssertionNodeList& rules)
{
    CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
    rules.DeleteAll();
    for (const CAssertionNodeList* list : {&m_GlobalRules, &m_ContentRules, &m_CheckerRules}) {
        for (const CExpressionElement* element : *list) {
            if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
                rules.AddHead(std::make_unique<CAssertionNode>(*rule));
        }
    }
}

CGraphNode* CLinkGraph::rule_holder_of(std::string_view key)
{
    CGraphNode* node = nullptr;
    if (!find_node(key, node))
        return nullptr;
    // An alias is followed once: its rules are those of the page it stands for.
    if (node->status == CGraphNode::kAlias && !find_node(node->alias_target(), node))
        return nullptr;
    return node;
}

void CLinkGraph::assertions_of(std::string_view key, CAssertionNodeList& rules)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    rules.DeleteAll();
    const CGraphNode* node = rule_holder_of(key);
    if (!node)
        return;
    for (const CExpressionElement* element : node->page_rules()) {
        if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
            rules.AddHead(std::make_unique<CAssertionNode>(*rule));
    }
}

int CLinkGraph::assertion_status_of(std::string_view key)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    const CGraphNode* node = rule_holder_of(key);
    if (!node)
        return kNoRules;
    bool any = false;
    bool unevaluated = false;
    for (const CExpressionElement* element : node->page_rules()) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        if (!rule)
            continue;
        if (rule->m_nStatus == CAssertionNode::kFailed)
            return kRuleFailed;
        any = true;
        unevaluated = unevaluated || rule->m_nStatus == CAssertionNode::kNotEvaluated;
    }
    if (!any)
        return kNoRules;
    return unevaluated ? kRuleNotEvaluated : kRulesPassed;
}

void CLinkGraph::compound_summaries(std::vector<CCompoundResult>& rows) const
{
    for (const CCompoundExpression& compound : m_CompoundRules)
        rows.push_back(compound.GetResultRow());
}
