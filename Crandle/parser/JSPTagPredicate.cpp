/*
 * Turns one parsed tag into candidate URLs. The constructor fills a table of tags with their URL
 * attributes and prepares an expression for each attribute; found() looks up the tag's name and
 * adds each matching value to the caller's set.
 */
#include "JSPTagPredicate.h"

#include "VarloRunTime.h"


namespace {

constexpr std::uint32_t kJspTrace = 0x40000000;

// The value of a quoted attribute, the name compared ignoring case.
boost::regex AttributeExpression(const std::string& name)
{
    // Group 1 ends at the first quote of either kind: file = 'a.jsp' gives a.jsp.
    return boost::regex(name + " *= *[\"']([^'\"]*)['\"]", boost::regex::perl | boost::regex::icase);
}

}  // namespace

JSPTagPredicate::JSPTagPredicate(std::set<std::string>& candidates)
    : m_candidates(candidates),
      m_tagTable {
          {"include", {"file"}},
          {"page", {"errorPage"}},
          {"taglib", {"uri"}},
          {"jsp:forward", {"page"}},
          {"jsp:include", {"page"}},
          {"jsp:plugin", {"archive", "nspluginurl", "iepluginurl"}},
      }
{
    // "page" stands under two tags; try_emplace keeps the first expression, so at() in found() has
    // one for each attribute.
    for (const auto& [tag, attributes] : m_tagTable)
        for (const std::string& attribute : attributes)
            m_attributeExpressions.try_emplace(attribute, AttributeExpression(attribute));
}

void JSPTagPredicate::found(std::string_view tagView, std::string_view name)
{
    // The match results hold iterators into this copy, so it must outlive them.
    const std::string tag(tagView);
    if (!tag.empty())
        RuntimeTrace(kJspTrace, "JSPTagPredicate() JSPTag found: %s", tag.c_str());
    if (name.empty())
        return;
    const auto entry = m_tagTable.find(std::string(name));
    if (entry == m_tagTable.end())
        return;
    for (const std::string& attribute : entry->second) {
        boost::smatch value;
        if (boost::regex_search(tag, value, m_attributeExpressions.at(attribute))) {
            const std::string candidate = value.str(1);
            RuntimeTrace(kJspTrace, "Candidate URL found: %s in tag: %s", candidate.c_str(), tag.c_str());
            m_candidates.insert(candidate);
        }
    }
}
