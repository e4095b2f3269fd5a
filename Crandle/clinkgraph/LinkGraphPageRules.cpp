// The page rules of a parsed page: the local copies of the site-wide content rules that a
// page is tested against while its tokens pass, the content test of one token, and the
// settling of the page's own and the site-wide rules once the page has been read.
//
// A page and its local copies belong to the crawl worker that parses it; the site-wide
// lists and the checker modules are read under "global_assertions_door".

#include "LinkGraph.h"

#include "Parse.h"
#include "PatternRuleCache.h"
#include "RuntimeScope.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint32_t kAnyCategory = 0xFFFFFFFF;
constexpr std::uint32_t kRuleFailedCode = 9;
// Pages of this kind are not judged by the site-wide content rules, and the site-wide rules do not
// ask for their text. Their own rules are prepared and settled like those of other pages.
constexpr int kMapKind = 18;

// Folds one byte at a time, so a letter stored as several bytes is not folded as a whole. The
// casts matter because std::tolower() is undefined for a negative char.
bool LowerEqual(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool ContainsTarget(std::string_view text, const std::string& target, bool caseSensitive)
{
    // In both branches an empty target counts as found in any text that is not empty.
    if (caseSensitive)
        return text.find(target) != std::string_view::npos;
    return std::search(text.begin(), text.end(), target.begin(), target.end(), LowerEqual) != text.end();
}

// Whether key is the key of a node in one of the page's lists that mask picks.
bool ListsHoldKey(const CGraphNode& node, const std::string& key, int mask)
{
    // Targets are compared by key text, not by node, because the caller has only the normalized
    // address of a rule's target and looks up no node for it.
    const auto holds = [&key](const CGraphNode::NodeList& list) {
        return std::any_of(list.begin(), list.end(), [&key](const CGraphNode* target) {
            return target->key_text() == key;
        });
    };
    // Bit 1 picks the frames, bit 2 the outbound links and bit 4 the contained links;
    // CLinkGraph::is_linked_from() reads its flags the same way. Mask 7 searches all three lists,
    // and mask 0 finds nothing.
    return ((mask & 1) != 0 && holds(node.frames())) || ((mask & 2) != 0 && holds(node.outbound_links)) ||
           ((mask & 4) != 0 && holds(node.contained_links));
}

}  // namespace

// Gets a page ready for its rules before its tokens pass. The copies put into local are what
// test_content_rules() marks and settle_page_rules() reads back. The result is an empty buffer for
// the page text, or null when no rule asks for the text or the document is empty.
std::unique_ptr<std::string> CLinkGraph::prepare_page_rules(CAssertionNodeList& local, CGraphNode* node,
                                                            const CParse& parser)
{
    bool needsText = false;
    {
        // Held only while the shared lists are read. The page's own rules below belong to the
        // worker, so the door is free again before checker modules are loaded for them.
        CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
        for (CExpressionElement* element : m_ContentRules) {
            // A copy per page lets the worker write a status without touching the rule that other
            // pages share. AddHead() turns the order round, which does no harm because
            // settle_page_rules() finds each source by comparison and not by position.
            if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
                local.AddHead(std::make_unique<CAssertionNode>(*rule));
        }
        if (node->element.m_nKind != kMapKind) {
            needsText = !m_CheckerRules.IsEmpty() ||
                        std::any_of(m_GlobalRules.begin(), m_GlobalRules.end(), [](CExpressionElement* element) {
                            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
                            return rule && (rule->m_nFlags & CAssertionNode::kPatternRule) != 0;
                        });
        }
    }
    for (CExpressionElement* element : node->page_rules()) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        if (!rule)
            continue;
        // The page's own rules can ask for the text even on a page of kMapKind, which the test
        // above leaves out.
        if ((rule->m_nFlags & (CAssertionNode::kCustomRule | CAssertionNode::kPatternRule)) != 0)
            needsText = true;
        // custom_rule_accepts() looks the module up under this same m_sTarget and gives no verdict
        // when it finds none, so loading has to come before settling.
        if ((rule->m_nFlags & CAssertionNode::kCustomRule) != 0)
            load_checker_module(rule->m_sTarget);
    }
    const std::size_t length = parser.document_text().size();
    // Null tells the later steps that no text was kept: check_pattern_rule() then gives no
    // verdict, and a checker module is handed a null pointer.
    if (!needsText || length == 0)
        return nullptr;
    auto text = std::make_unique<std::string>();
    // Only capacity is reserved here and the string stays empty. Text up to the length of the
    // document can then be appended without reallocation.
    text->reserve(length + 1);
    return text;
}

// Tests one piece of the page against the content rules that are still open. Mode 1 picks the
// rules on markup and mode 2 those on text; any other mode does nothing. The first hit decides a
// rule, and later pieces skip it because its status is no longer kNotEvaluated.
void CLinkGraph::test_content_rules(int mode, std::string_view text, CAssertionNodeList& local, CGraphNode* node)
{
    const std::uint32_t flag = mode == 1 ? CAssertionNode::kContentMarkup
                               : mode == 2 ? CAssertionNode::kContentText
                                           : 0;
    if (flag == 0)
        return;
    const auto test = [&](CAssertionNodeList& rules, bool own) {
        for (CExpressionElement* element : rules) {
            CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (!rule || rule->m_nStatus != CAssertionNode::kNotEvaluated || (rule->m_nFlags & flag) == 0)
                continue;
            if (!ContainsTarget(text, rule->m_sTarget, (rule->m_nFlags & CAssertionNode::kCaseSensitive) != 0))
                continue;
            // Only a hit can be judged here: it passes a rule that demands the target and fails
            // one that forbids it. That a target is absent is known only after the last token, so
            // settle_page_rules() decides the rules that had no hit.
            if ((rule->m_nFlags & CAssertionNode::kMustBePresent) != 0) {
                rule->m_nStatus = CAssertionNode::kPassed;
            } else {
                rule->m_nStatus = CAssertionNode::kFailed;
                // A failed local copy is not reported here, because settle_page_rules() passes it
                // to record_rule_failure(), which fires the statistic. Firing here too would count
                // the failure twice.
                if (own)
                    fire_statistics(kRuleFailedCode);
            }
        }
    };
    test(local, false);
    if (!node->page_rules().IsEmpty())
        test(node->page_rules_to_edit(), true);
}

// Sends a rule to its check by the first flag that matches in the chain below, so the order
// decides when a rule carries several flags. A rule with none of these flags is left unchanged.
// With global set, a failure is recorded on the page instead of being written as the shared rule's
// status.
void CLinkGraph::dispatch_page_rule(CAssertionNode* rule, CGraphNode* node, const std::string* pageText,
                                    bool global)
{
    const std::int32_t features = node->element.m_nFlags;
    const std::uint32_t flags = rule->m_nFlags;
    const auto content = [&](bool present, int mask) {
        if (global)
            check_for_content_global(rule, node, present, mask);
        else
            check_for_content(rule, node, present, mask);
    };
    // A link rule depends on no page feature, so present is always true and the target is searched
    // in all three lists. The feature rules take present from the flags of the parsed page.
    if ((flags & CAssertionNode::kLinkRule) != 0)
        content(true, 7);
    else if ((flags & CAssertionNode::kHasFrames) != 0)
        content((features & CParse::HAS_FRAMES) != 0, 1);
    else if ((flags & CAssertionNode::kHasForm) != 0)
        content((features & CParse::HAS_FORM) != 0, 2);
    else if ((flags & CAssertionNode::kHasApplet) != 0)
        content((features & CParse::HAS_APPLET) != 0, 4);
    else if ((flags & CAssertionNode::kHasJavaScript) != 0)
        content((features & CParse::HAS_JAVASCRIPT) != 0, 0);
    else if ((flags & CAssertionNode::kHasActiveX) != 0)
        content((features & CParse::HAS_ACTIVEX) != 0, 4);
    else if ((flags & CAssertionNode::kHasVBScript) != 0)
        content((features & CParse::HAS_VBSCRIPT) != 0, 0);
    else if ((flags & CAssertionNode::kCustomRule) != 0)
        global ? check_custom_rule_global(rule, node, pageText) : check_custom_rule(rule, node, pageText);
    else if ((flags & CAssertionNode::kPatternRule) != 0)
        check_pattern_rule(pageText, rule, global ? node : nullptr);
}

// Run this after the last token, since a content rule without a hit is taken here as proof that
// its target is absent. The page's own rules come first; failure records that the site-wide part
// adds to the page therefore are not judged as rules of the page.
void CLinkGraph::settle_page_rules(CAssertionNodeList& local, CGraphNode* node, const std::string* pageText)
{
    // The page's own rules. Failure records of site-wide rules (a failure count) are
    // verdicts already and are left as they are.
    std::vector<CAssertionNode*> own;
    for (CExpressionElement* element : node->page_rules()) {
        CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        if (rule && rule->m_nFailures == 0)
            own.push_back(rule);
    }
    for (CAssertionNode* rule : own) {
        if ((rule->m_nFlags & CAssertionNode::kContentRule) != 0) {
            // test_content_rules() has already judged this rule and fired the statistic if it
            // failed.
            if (rule->m_nStatus != CAssertionNode::kNotEvaluated)
                continue;
            // The target was never met. A rule that demands it fails and a rule that forbids it
            // passes.
            if ((rule->m_nFlags & CAssertionNode::kMustBePresent) != 0) {
                rule->m_nStatus = CAssertionNode::kFailed;
                fire_statistics(kRuleFailedCode);
            } else {
                rule->m_nStatus = CAssertionNode::kPassed;
            }
            continue;
        }
        dispatch_page_rule(rule, node, pageText, false);
    }

    // The site-wide rules, held still while the page is judged against them.
    CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
    // The local copies hold the verdicts, but a failure has to be counted on the shared rule, so
    // each copy is matched with its source through IsSameRule().
    if (node->element.m_nKind != kMapKind) {
        for (CExpressionElement* element : local) {
            const CAssertionNode* copy = CAssertionNodeList::RuleOf(element);
            if (!copy)
                continue;
            // A copy whose site-wide rule was replaced meanwhile has nothing to record on.
            const auto source = std::find_if(m_ContentRules.begin(), m_ContentRules.end(),
                                             [copy](CExpressionElement* candidate) {
                                                 const CAssertionNode* rule = CAssertionNodeList::RuleOf(candidate);
                                                 return rule && rule->IsSameRule(*copy);
                                             });
            if (source == m_ContentRules.end())
                continue;
            CAssertionNode* sourceRule = CAssertionNodeList::RuleOf(*source);
            // Two cases fail: a forbidden target was found (kFailed), or a demanded one was never
            // met (still kNotEvaluated). A copy that passed, or a forbidding rule without a hit,
            // leaves no record.
            if (copy->m_nStatus == CAssertionNode::kFailed ||
                (copy->m_nStatus == CAssertionNode::kNotEvaluated &&
                 (sourceRule->m_nFlags & CAssertionNode::kMustBePresent) != 0))
                record_rule_failure(sourceRule, node);
        }
    }
    // The checks called from here take "global_assertions_door" again in custom_rule_accepts() and
    // record_rule_failure(), so the door must let the thread that holds it enter again.
    for (CExpressionElement* element : m_GlobalRules) {
        if (CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
            dispatch_page_rule(rule, node, pageText, true);
    }
    for (CExpressionElement* element : m_CheckerRules) {
        if (CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
            check_custom_rule_global(rule, node, pageText);
    }
}

// Tells whether the rule is broken, without changing the rule or the page. With an empty target
// only the feature counts: a rule that demands a form fails on a page without one (true != false),
// and a rule that forbids it passes there (false != false).
bool CLinkGraph::content_rule_fails(const CAssertionNode& rule, CGraphNode* node, bool present, int listMask,
                                    const char* who)
{
    const bool must = (rule.m_nFlags & CAssertionNode::kMustBePresent) != 0;
    if (rule.m_sTarget.empty())
        return must != present;
    // Without the feature its target cannot be there either, so only a demanding rule fails.
    if (!present)
        return must;
    const CUri* pageUri = node->element.uri();
    std::string resolved;
    if (!pageUri || (uriUtils::resolveRelativePath(pageUri->fullOriginal(), rule.m_sTarget, resolved, {}) &
                     kResolveFailed) != 0) {
        // An address that cannot be resolved counts as no failure, even for a rule that demands
        // it. check_for_content() then leaves the rule passed, and the warning is the only sign.
        RuntimeWarning(kAnyCategory, "%s - Unable to resolve URI. %s", who, rule.m_sTarget.c_str());
        return false;
    }
    // Without a site manager the site is treated as not case-sensitive.
    const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
    const std::unique_ptr<CUri> target = createURIObject(resolved, {}, !caseSensitive);
    if (!target) {
        RuntimeWarning(kAnyCategory, "%s - Unable to resolve URI. %s", who, rule.m_sTarget.c_str());
        return false;
    }
    const bool found = ListsHoldKey(*node, target->normalized(), listMask);
    return must != found;
}

void CLinkGraph::check_for_content(CAssertionNode* rule, CGraphNode* node, bool present, int listMask)
{
    // A failure record of a site-wide rule is a verdict, not a rule of the page: it stays
    // failed while its rule counts the page.
    if (rule->m_nFailures != 0)
        return;
    // The verdict is written afresh each time, so a result from an earlier run does not survive.
    rule->m_nStatus = CAssertionNode::kPassed;
    if (content_rule_fails(*rule, node, present, listMask, "CLinkGraph::check_for_content()")) {
        rule->m_nStatus = CAssertionNode::kFailed;
        fire_statistics(kRuleFailedCode);
    }
}

// The shared rule gets no status here, because one rule serves many pages. A pass leaves no trace,
// and a failure becomes a record on the page.
void CLinkGraph::check_for_content_global(CAssertionNode* rule, CGraphNode* node, bool present, int listMask)
{
    if (content_rule_fails(*rule, node, present, listMask, "CLinkGraph::check_for_content_global()"))
        record_rule_failure(rule, node);
}

// An empty optional means that no module is loaded for the rule, which the callers must keep apart
// from false, a refusal by the module.
std::optional<bool> CLinkGraph::custom_rule_accepts(const CAssertionNode& rule, CGraphNode* node,
                                                    const std::string* pageText)
{
    const CCheckerModule* module = nullptr;
    {
        // The door guards the look-up only. The raw pointer is used after this block, so the
        // module has to stay in m_CustomCheckers until Verify() has returned.
        CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
        const auto found = m_CustomCheckers.find(rule.m_sTarget);
        if (found != m_CustomCheckers.end())
            module = found->second.get();
    }
    if (!module)
        return std::nullopt;
    const CUri* uri = node->element.uri();
    const std::string url = uri ? uri->fullOriginal() : std::string();
    const int agent = m_pSiteManager ? m_pSiteManager->agent() : 3;
    // A module has to cope with a null text, which it gets when no page text was kept.
    return module->Verify(url.c_str(), pageText ? pageText->c_str() : nullptr, agent) != 0;
}

void CLinkGraph::check_custom_rule(CAssertionNode* rule, CGraphNode* node, const std::string* pageText)
{
    const std::optional<bool> accepted = custom_rule_accepts(*rule, node, pageText);
    // Without a module the rule keeps the status it had.
    if (!accepted)
        return;
    if (*accepted) {
        rule->m_nStatus = CAssertionNode::kPassed;
    } else {
        rule->m_nStatus = CAssertionNode::kFailed;
        fire_statistics(kRuleFailedCode);
    }
}

void CLinkGraph::check_custom_rule_global(CAssertionNode* rule, CGraphNode* node, const std::string* pageText)
{
    const std::optional<bool> accepted = custom_rule_accepts(*rule, node, pageText);
    if (accepted && !*accepted)
        record_rule_failure(rule, node);
}

// A rule flagged kSiteWide never gets a status here: its failure is recorded on node, and its pass
// leaves no trace. For the page's own rules dispatch_page_rule() passes a null node, and the
// verdict goes onto the rule itself.
void CLinkGraph::check_pattern_rule(const std::string* pageText, CAssertionNode* rule, CGraphNode* node)
{
    // With no pattern or no text there is nothing to judge, and the status stays as it was.
    if (rule->m_sTarget.empty() || !pageText)
        return;
    bool matched = false;
    // A pattern that is not a valid expression throws, and so can a search that grows too complex.
    // Either way the rule is left without a new verdict.
    try {
        const auto expression =
            m_pPatterns->expression_of(rule->m_sTarget, (rule->m_nFlags & CAssertionNode::kCaseSensitive) != 0);
        matched = boost::regex_search(*pageText, *expression);
    } catch (const std::exception&) {
        RuntimeError("Boost regular expression error.");
        return;
    }
    const bool must = (rule->m_nFlags & CAssertionNode::kMustBePresent) != 0;
    const bool siteWide = (rule->m_nFlags & CAssertionNode::kSiteWide) != 0;
    if (must != matched) {
        if (!siteWide)
            rule->m_nStatus = CAssertionNode::kFailed;
        else if (node)
            record_rule_failure(rule, node);
    } else if (!siteWide) {
        rule->m_nStatus = CAssertionNode::kPassed;
    }
}

// Counts the failure on the shared rule and leaves a failed copy of that rule on the page.
void CLinkGraph::record_rule_failure(CAssertionNode* rule, CGraphNode* node)
{
    auto copy = std::make_unique<CAssertionNode>(*rule);
    {
        CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
        ++rule->m_nFailures;
    }
    copy->m_nStatus = CAssertionNode::kFailed;
    // The record stands for one page whatever the shared count is: when the rule goes from 4 to 5,
    // the copy still gets 1. A count other than 0 is also what marks it as a record, which
    // settle_page_rules() and check_for_content() pass over.
    copy->m_nFailures = 1;
    node->page_rules_to_edit().AddHead(std::move(copy));
    fire_statistics(kRuleFailedCode);
}
