/*
 * Checks web service rules from three sides: the bytes a rule is stored as and the forms it loads
 * from, the list's walk over one page's rules with its selection by outcome, and the parsing of
 * rule text into rules. The helpers build rules with fixed field values and reduce lists of rules
 * to their names, so an expectation is a short list of names. The list test is one sequence on a
 * single list: the copy and the final clearing work on what the earlier removal left behind.
 */
#include <gtest/gtest.h>

#include "RuleTestHelpers.h"
#include "WebServiceAssertion.h"
#include "WebServiceRuleTexts.h"

#include <vector>

namespace {

// The fixed values are repeated in StoredFields(), so a change here needs the same change there.
// Response "41" and expected "42" differ on purpose of the checks: with equal texts, two swapped
// fields would go unnoticed.
std::unique_ptr<CWebServiceAssertion> MakeServiceRule(const std::string& name, const std::string& service,
                                                      std::int32_t outcome = CWebServiceAssertion::kNotRun)
{
    auto rule = std::make_unique<CWebServiceAssertion>();
    rule->m_sName = name;
    rule->m_sService = service;
    rule->m_sMethod = "GetQuote";
    rule->m_sQuery = "symbol=VRL";
    rule->m_nOutcome = outcome;
    rule->m_sResponse = "41";
    rule->m_sExpected = "42";
    return rule;
}

// The fields after the key block in the archive form.
Bytes StoredFields()
{
    return Concat({Int32(2), Text("quote"), Text("stock.asmx"), Text("GetQuote"), Text("symbol=VRL"), Int32(1),
                   Text("41"), Text("42")});
}

std::vector<std::string> NamesOf(const std::vector<CWebServiceAssertion*>& rules)
{
    std::vector<std::string> names;
    for (const CWebServiceAssertion* rule : rules)
        names.push_back(rule->m_sName);
    return names;
}

// Shows the order of calls a walk needs: begin_for_page() first, and next_for_page() only if that
// found something. A page without rules gives an empty list of names.
std::vector<std::string> PageRulesOf(WebServiceAssertionList& list, const std::string& page)
{
    std::vector<CWebServiceAssertion*> rules;
    if (!list.begin_for_page(page))
        return {};
    CWebServiceAssertion* rule = nullptr;
    while (list.next_for_page(rule))
        rules.push_back(rule);
    // The call that ends the walk must also reset the caller's pointer, not leave the last rule in
    // it.
    EXPECT_EQ(rule, nullptr);
    return NamesOf(rules);
}

}  // namespace

TEST(WebServiceAssertion, StoresItsFieldsAfterTheKeyBlockAndLoadsEveryStoredForm)
{
    CWebServiceAssertion fresh;
    EXPECT_EQ(fresh.m_nElementType, CExpressionElement::kPlainElement);
    EXPECT_EQ(fresh.m_nOutcome, CWebServiceAssertion::kNotRun);

    auto rule = MakeServiceRule("quote", "stock.asmx", CWebServiceAssertion::kFailed);
    const Bytes stored = Stored(*rule);
    EXPECT_EQ(stored, Concat({KeyBlock("assertion2"), StoredFields()}));

    // The newest key, the older key and no key at all give the same rule back.
    for (const Bytes& form : {stored, Concat({KeyBlock("assertion1"), StoredFields()}), StoredFields()}) {
        // Making the object through its class record, not its constructor, tests run-time creation
        // along with loading.
        std::unique_ptr<CObject> made(FW_CLASS_OF(CWebServiceAssertion)->CreateObject());
        auto& loaded = static_cast<CWebServiceAssertion&>(*made);
        // Loading must use up exactly the bytes of the form. This matters most for the form
        // without a key, where the reader has to find the key missing and still read the first
        // field whole.
        EXPECT_EQ(Loaded(form, loaded), form.size());
        EXPECT_EQ(loaded.m_nElementType, CExpressionElement::kPlainElement);
        EXPECT_EQ(loaded.m_sName, "quote");
        EXPECT_EQ(loaded.m_sService, "stock.asmx");
        EXPECT_EQ(loaded.m_sMethod, "GetQuote");
        EXPECT_EQ(loaded.m_sQuery, "symbol=VRL");
        EXPECT_EQ(loaded.m_nOutcome, CWebServiceAssertion::kFailed);
        EXPECT_EQ(loaded.m_sResponse, "41");
        EXPECT_EQ(loaded.m_sExpected, "42");
        // Storing again gives the newest key whichever form was read, so an older rule is brought
        // up to date by loading and storing it.
        EXPECT_EQ(Stored(loaded), stored);
    }
}

TEST(WebServiceAssertion, ListWalksTheRulesOfOnePageAndSelectsByOutcome)
{
    WebServiceAssertionList list;
    // The pages alternate, so each walk has to step over rules of the other page. The outcomes are
    // passed, failed, failed and not run, which gives the three selections below different
    // results.
    list.Add(MakeServiceRule("p1", "P", CWebServiceAssertion::kPassed));
    list.Add(MakeServiceRule("q1", "Q", CWebServiceAssertion::kFailed));
    list.Add(MakeServiceRule("p2", "P", CWebServiceAssertion::kFailed));
    list.Add(MakeServiceRule("q2", "Q"));

    EXPECT_EQ(PageRulesOf(list, "P"), (std::vector<std::string> {"p1", "p2"}));
    EXPECT_EQ(PageRulesOf(list, "Q"), (std::vector<std::string> {"q1", "q2"}));
    // No rule of the page, an empty page, a prefix, another case: nothing to walk.
    for (const std::string page : {"R", "", "stock", "p"}) {
        EXPECT_FALSE(list.begin_for_page(page)) << page;
        // Starts from a real rule, so the null check below proves that next_for_page() wrote the
        // pointer even though no walk had begun.
        CWebServiceAssertion* rule = list.rules().front().get();
        EXPECT_FALSE(list.next_for_page(rule)) << page;
        EXPECT_EQ(rule, nullptr);
    }

    std::vector<CWebServiceAssertion*> selected;
    // Selector 0 gives the passed rule, 1 the two failed ones and 2 all four, including q2, which
    // has not run. Clearing the vector between calls makes each expectation independent of the
    // call before.
    list.select(selected, 0);
    EXPECT_EQ(NamesOf(selected), (std::vector<std::string> {"p1"}));
    selected.clear();
    list.select(selected, 1);
    EXPECT_EQ(NamesOf(selected), (std::vector<std::string> {"q1", "p2"}));
    selected.clear();
    list.select(selected, 2);
    EXPECT_EQ(selected.size(), 4u);

    // Removing a rule during a walk keeps the order of the rest and the walk's place.
    ASSERT_TRUE(list.begin_for_page("P"));
    CWebServiceAssertion* first = nullptr;
    ASSERT_TRUE(list.next_for_page(first));
    // Takes out q1, which lies between the walk's place and p2. That moves p2 from index 2 to
    // index 1 between two steps of the walk.
    list.PtrVector_EraseDelete(list.rules()[1].get());
    CWebServiceAssertion* next = nullptr;
    ASSERT_TRUE(list.next_for_page(next));
    EXPECT_EQ(next->m_sName, "p2");
    EXPECT_EQ(NamesOf({list.rules()[0].get(), list.rules()[1].get(), list.rules()[2].get()}),
              (std::vector<std::string> {"p1", "p2", "q2"}));

    // A copy takes everything but the response.
    const WebServiceAssertionList copy(list);
    ASSERT_EQ(copy.size(), 3u);
    // Different addresses show that the copy has rule objects of its own and does not share those
    // of the source.
    EXPECT_NE(copy.rules()[0].get(), list.rules()[0].get());
    EXPECT_EQ(copy.rules()[0]->m_sName, "p1");
    EXPECT_EQ(copy.rules()[0]->m_sMethod, "GetQuote");
    EXPECT_EQ(copy.rules()[0]->m_sQuery, "symbol=VRL");
    EXPECT_EQ(copy.rules()[0]->m_nOutcome, CWebServiceAssertion::kPassed);
    EXPECT_EQ(copy.rules()[0]->m_sExpected, "42");
    EXPECT_TRUE(copy.rules()[0]->m_sResponse.empty());

    list.DeleteAll();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.begin_for_page("P"));
}

// In these texts a record opens with "\r\f" and holds five fields, each ended by "\f", though the
// end of the text may end the last one. A record with fewer fields is counted as skipped and the
// next mark starts afresh: in the truncated case b has three fields, so a and c remain and the
// count is 1. Empty fields still count as fields, and text without a mark is not counted at all.
TEST(WebServiceAssertion, RuleTextsBecomeRulesAndMalformedRecordsAreLeftOutAlone)
{
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::vector<std::string>> rules;  // name, service, method, query, expected
        std::size_t skipped;
    };
    const std::vector<Case> cases {
        {"empty", "", {}, 0},
        {"no record mark", "quote\fstock.asmx\fGet\fq\f42\f", {}, 0},
        {"one as written", "\r\fquote\fstock.asmx\fGetQuote\fsymbol=VRL\f42\f",
         {{"quote", "stock.asmx", "GetQuote", "symbol=VRL", "42"}}, 0},
        {"last field unended", "\r\fquote\fstock.asmx\fGetQuote\f\f42", {{"quote", "stock.asmx", "GetQuote", "", "42"}},
         0},
        {"extra fields ignored", "\r\fa\fs\fm\fq\fx\fextra\fmore\f", {{"a", "s", "m", "q", "x"}}, 0},
        {"empty fields", "\r\f\f\f\f\f\f", {{"", "", "", "", ""}}, 0},
        {"truncated record between whole ones", "\r\fa\fs\fm\fq\fx\f\r\fb\fs\fm\f\r\fc\fs2\fm2\fq2\fy\f",
         {{"a", "s", "m", "q", "x"}, {"c", "s2", "m2", "q2", "y"}}, 1},
        {"doubled record marks", "\r\f\r\fa\fs\fm\fq\fx\f", {{"a", "s", "m", "q", "x"}}, 1},
    };
    for (const Case& c : cases) {
        const CParsedWebServiceRules parsed = ParseWebServiceRuleText(c.text);
        EXPECT_EQ(parsed.m_nSkipped, c.skipped) << c.label;
        // Must stop the test on a mismatch, because the loop below indexes the parsed rules by the
        // expected count.
        ASSERT_EQ(parsed.m_Rules.size(), c.rules.size()) << c.label;
        for (std::size_t i = 0; i < c.rules.size(); ++i) {
            const CWebServiceAssertion& rule = *parsed.m_Rules.rules()[i];
            EXPECT_EQ((std::vector<std::string> {rule.m_sName, rule.m_sService, rule.m_sMethod, rule.m_sQuery,
                                                 rule.m_sExpected}),
                      c.rules[i])
                << c.label;
            EXPECT_EQ(rule.m_nOutcome, CWebServiceAssertion::kNotRun) << c.label;
        }
    }
}
