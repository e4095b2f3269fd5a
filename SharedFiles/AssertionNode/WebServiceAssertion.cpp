/*
 * Stores and loads web-service rules and keeps them in an owning, ordered list that has one
 * built-in walk over the rules of a page. begin_for_page puts the cursor on the first match;
 * next_for_page hands out the rule under it and moves the cursor to the next match before it
 * returns. A caller may therefore erase the rule it was just given and go on. The page and the
 * cursor live in the list, so only one walk can run at a time.
 */
#include "WebServiceAssertion.h"

#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <algorithm>

FW_IMPLEMENT_SERIAL(CWebServiceAssertion, CExpressionElement, 1)

namespace {

constexpr std::string_view kNewestKey = "assertion2";
constexpr std::string_view kKeys[] = {kNewestKey, "assertion1"};

}  // namespace

CWebServiceAssertion::CWebServiceAssertion() : CExpressionElement(kPlainElement) {}

void CWebServiceAssertion::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteSchemaKeyBlock(ar, kNewestKey, kSiteModelKeyWidth);
        CExpressionElement::Serialize(ar);
        // The load branch reads the fields in this same order; a changed layout needs a new key,
        // or stored records would be misread.
        ar << m_sName << m_sService << m_sMethod << m_sQuery << m_nOutcome << m_sResponse << m_sExpected;
        return;
    }
    // Both keys give the same layout; a record without a key block starts with its fields.
    ReadSchemaKeyBlock(ar, kKeys, kSiteModelKeyWidth);
    CExpressionElement::Serialize(ar);
    ar >> m_sName >> m_sService >> m_sMethod >> m_sQuery >> m_nOutcome >> m_sResponse >> m_sExpected;
}

WebServiceAssertionList::WebServiceAssertionList(const WebServiceAssertionList& other)
{
    m_Rules.reserve(other.m_Rules.size());
    for (const auto& rule : other.m_Rules) {
        // The copy gets its element type from the constructor, not from the source.
        auto copy = std::make_unique<CWebServiceAssertion>();
        copy->m_sName = rule->m_sName;
        copy->m_sService = rule->m_sService;
        copy->m_sMethod = rule->m_sMethod;
        copy->m_sQuery = rule->m_sQuery;
        copy->m_nOutcome = rule->m_nOutcome;
        copy->m_sExpected = rule->m_sExpected;
        m_Rules.push_back(std::move(copy));
    }
}

void WebServiceAssertionList::DeleteAll()
{
    m_Rules.clear();
    m_sPage.clear();
    m_nCursor = 0;
}

void WebServiceAssertionList::PtrVector_EraseDelete(const CWebServiceAssertion* rule)
{
    // Compares addresses only, so a pointer the list does not hold changes nothing.
    const auto found = std::find_if(m_Rules.begin(), m_Rules.end(), [rule](const auto& held) { return held.get() == rule; });
    if (found == m_Rules.end())
        return;
    // Taken before the erase, which invalidates found and deletes the rule.
    const auto index = static_cast<std::size_t>(found - m_Rules.begin());
    m_Rules.erase(found);
    // The iteration stays on the rule it would have handed out next.
    if (m_nCursor > index)
        --m_nCursor;
    // When the erased rule was the one under the cursor, its successor slid into that place and
    // may belong to another page, so the search runs again.
    if (!m_sPage.empty())
        m_nCursor = nextOfPage(m_nCursor);
}

std::size_t WebServiceAssertionList::nextOfPage(std::size_t position) const
{
    while (position < m_Rules.size() && m_Rules[position]->m_sService != m_sPage)
        ++position;
    return position;
}

bool WebServiceAssertionList::begin_for_page(std::string_view page)
{
    m_sPage.clear();
    // A start that fails leaves the walk ended, not the former one running.
    m_nCursor = m_Rules.size();
    if (page.empty())
        return false;
    m_sPage = page;
    m_nCursor = nextOfPage(0);
    if (m_nCursor == m_Rules.size()) {
        m_sPage.clear();
        return false;
    }
    return true;
}

bool WebServiceAssertionList::next_for_page(CWebServiceAssertion*& rule)
{
    rule = nullptr;
    if (m_sPage.empty() || m_nCursor >= m_Rules.size())
        return false;
    rule = m_Rules[m_nCursor].get();
    m_nCursor = nextOfPage(m_nCursor + 1);
    return true;
}

void WebServiceAssertionList::select(std::vector<CWebServiceAssertion*>& target, int kind) const
{
    for (const auto& rule : m_Rules) {
        // Rules not run yet come only with kind 2; any other kind outside 0 to 2 appends nothing.
        // The list keeps ownership of what it appends.
        if (kind == 2 || (kind == 0 && rule->m_nOutcome == CWebServiceAssertion::kPassed) ||
            (kind == 1 && rule->m_nOutcome == CWebServiceAssertion::kFailed))
            target.push_back(rule.get());
    }
}
