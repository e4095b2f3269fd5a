#pragma once

// A web-service page rule: it names a service of the site, a method and a query, and the
// value the call must answer. The link graph calls the service at the end of a scan and
// records the outcome and the value it took from the answer. Rules travel in archives as
// elements of the page-rule expressions (element type 2) under the key "assertion2".
//
// WebServiceAssertionList owns the rules of a scan in order and walks the rules that
// belong to one page: those whose service path equals the page's address text.

#include "ExpressionElement.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CWebServiceAssertion : public CExpressionElement {
    FW_DECLARE_SERIAL(CWebServiceAssertion)

public:
    enum Outcome : std::int32_t {
        kNotRun = -1,
        kPassed = 0,
        kFailed = 1,
    };

    // Every text empty, not run.
    CWebServiceAssertion();
    ~CWebServiceAssertion() override = default;

    // Archive form: the 20-byte key block, the element type, name, service path, method,
    // query, the outcome (32 bits), response and expected value. Loading also takes
    // records keyed "assertion1" and records without a key block.
    void Serialize(CArchive& ar) override;

    std::string m_sName;      // shown in reports
    std::string m_sService;   // path of the service below the site root
    std::string m_sMethod;    // appended after "/"
    std::string m_sQuery;     // appended after "?"
    std::int32_t m_nOutcome = kNotRun;
    std::string m_sResponse;  // the value taken from the last answer
    std::string m_sExpected;  // the value the answer must have
};

class WebServiceAssertionList {
public:
    using Rules = std::vector<std::unique_ptr<CWebServiceAssertion>>;

    WebServiceAssertionList() = default;
    explicit WebServiceAssertionList(Rules rules) : m_Rules(std::move(rules)) {}
    // New rules copied from other in its order: name, service path, method, query, outcome
    // and expected value; the response is not copied.
    WebServiceAssertionList(const WebServiceAssertionList& other);
    WebServiceAssertionList& operator=(const WebServiceAssertionList&) = delete;
    WebServiceAssertionList(WebServiceAssertionList&&) = default;
    WebServiceAssertionList& operator=(WebServiceAssertionList&&) = default;
    ~WebServiceAssertionList() = default;

    void Add(std::unique_ptr<CWebServiceAssertion> rule) { m_Rules.push_back(std::move(rule)); }
    // Deletes every rule; any iteration ends.
    void DeleteAll();
    // Deletes that rule and removes it from the list, keeping the order of the rest.
    void PtrVector_EraseDelete(const CWebServiceAssertion* rule);

    // Starts an iteration over the rules whose service path equals page (byte-wise); false
    // when page is empty or no rule belongs to it. A new iteration abandons the last one.
    bool begin_for_page(std::string_view page);
    // The next rule of the iteration; false, with rule null, when none is left.
    bool next_for_page(CWebServiceAssertion*& rule);

    // Appends the rules that passed (kind 0), failed (kind 1) or all of them (kind 2).
    void select(std::vector<CWebServiceAssertion*>& target, int kind) const;

    std::size_t size() const { return m_Rules.size(); }
    bool empty() const { return m_Rules.empty(); }
    const Rules& rules() const { return m_Rules; }

private:
    // The first rule from position on that belongs to the iteration's page.
    std::size_t nextOfPage(std::size_t position) const;

    Rules m_Rules;
    std::string m_sPage;           // the page of the running iteration; empty when none runs
    std::size_t m_nCursor = 0;
};
