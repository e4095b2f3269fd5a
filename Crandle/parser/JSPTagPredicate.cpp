#include "JSPTagPredicate.h"

#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kJspTrace = 0x40000000;

// The value of a quoted attribute, the name compared ignoring case.
boost::regex AttributeExpression(const std::string& name)
{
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
}

bool JSPTagPredicate::operator()(const boost::match_results<const char*>& match)
{
    try {
        const std::string tag = match.str(0);
        if (!tag.empty())
            RuntimeTrace(kJspTrace, "JSPTagPredicate() JSPTag found: %s", tag.c_str());
        std::string name = match.str(4);  // a directive
        if (name.empty())
            name = match.str(1);  // an action
        if (name.empty())
            return true;
        const auto entry = m_tagTable.find(name);
        if (entry == m_tagTable.end())
            return true;
        for (const std::string& attribute : entry->second) {
            boost::smatch value;
            if (boost::regex_search(tag, value, AttributeExpression(attribute))) {
                const std::string candidate = value.str(1);
                RuntimeTrace(kJspTrace, "Candidate URL found: %s in tag: %s", candidate.c_str(), tag.c_str());
                m_candidates.insert(candidate);
            }
        }
    } catch (...) {
        RuntimeWarning(kJspTrace, "JSPTagPredicate::Operator() - Exception Thrown.");
    }
    return true;
}
