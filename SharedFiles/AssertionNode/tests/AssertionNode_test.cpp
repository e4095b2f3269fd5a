/*
 * Tests a single page rule: its initial state, copying, the two comparisons and its archive
 * layouts. ExpectSameFields compares the rule fields, and CoreFields builds the run of bytes that
 * the layouts share. Expected records are put together by hand, so a change in field order or
 * width fails even if storing and loading still agree with each other. Damaged records must raise
 * an archive exception.
 */
#include <gtest/gtest.h>

#include "AssertionNode.h"
#include "RuleTestHelpers.h"
#include "framework/FileException.h"

namespace {

// The element type is left out, because copying a rule does not take it over; tests that care
// check it themselves.
void ExpectSameFields(const CAssertionNode& actual, const CAssertionNode& expected)
{
    EXPECT_EQ(actual.m_sName, expected.m_sName);
    EXPECT_EQ(actual.m_sTarget, expected.m_sTarget);
    EXPECT_EQ(actual.m_sPage, expected.m_sPage);
    EXPECT_EQ(actual.m_nFlags, expected.m_nFlags);
    EXPECT_EQ(actual.m_nStatus, expected.m_nStatus);
    EXPECT_EQ(actual.m_nFailures, expected.m_nFailures);
}

// The fields after the key block and the element type: flags, target, status, failures.
Bytes CoreFields()
{
    return Concat({Int32(0x4001), Text("needle"), Int32(2), Int32(7)});
}

}  // namespace

TEST(AssertionNode, NewRuleIsAnUnevaluatedPageRule)
{
    CAssertionNode rule;
    EXPECT_EQ(rule.m_nElementType, CExpressionElement::kRuleElement);
    EXPECT_EQ(rule.m_nFlags, 0u);
    EXPECT_EQ(rule.m_nStatus, CAssertionNode::kNotEvaluated);
    EXPECT_EQ(rule.m_nFailures, 0);
    EXPECT_TRUE(rule.m_sName.empty() && rule.m_sTarget.empty() && rule.m_sPage.empty());

    // Dynamic creation makes the same page rule; a plain element is type 2.
    std::unique_ptr<CObject> created(FW_CLASS_OF(CAssertionNode)->CreateObject());
    // CreateObject returns the base type CObject, so the cast relies on the class descriptor
    // having made this very class.
    EXPECT_EQ(static_cast<CAssertionNode*>(created.get())->m_nElementType, CExpressionElement::kRuleElement);
    std::unique_ptr<CObject> plain(FW_CLASS_OF(CExpressionElement)->CreateObject());
    EXPECT_EQ(static_cast<CExpressionElement*>(plain.get())->m_nElementType, CExpressionElement::kPlainElement);
}

TEST(AssertionNode, CopyTakesEveryRuleFieldButNotTheElementType)
{
    auto source = MakeRule("Rule", 0x8003, CAssertionNode::kFailed, 4, "a+b", "http://site/page.htm");
    // A type other than that of a page rule, so that a copy which took it over would fail the
    // check below.
    source->m_nElementType = 5;

    CAssertionNode assigned;
    assigned = *source;
    CAssertionNode constructed(*source);
    // Assignment and copy construction go through the same checks, so a field added to one but not
    // the other is noticed once ExpectSameFields compares it.
    for (const CAssertionNode* copy : {&assigned, &constructed}) {
        ExpectSameFields(*copy, *source);
        EXPECT_EQ(copy->m_nElementType, CExpressionElement::kRuleElement);
    }
}

TEST(AssertionNode, EqualityAndSameRule)
{
    const auto base = MakeRule("Rule", 0x1001, CAssertionNode::kPassed, 0, "Target", "page");
    struct Case {
        const char* what;
        std::unique_ptr<CAssertionNode> other;
        bool equal;
        bool sameRule;
    };
    // IsEqual compares name, target, flags and page with case. IsSameRule ignores the page and the
    // case of the name, but still needs the same flags and the exact target. Neither looks at
    // status or failures. The last name is built with its length of 6, as the literal would
    // otherwise end at the NUL; a comparison that stopped there would take it for "Rule".
    Case cases[] = {
        {"identical", MakeRule("Rule", 0x1001, CAssertionNode::kPassed, 0, "Target", "page"), true, true},
        {"status and failures differ", MakeRule("Rule", 0x1001, CAssertionNode::kFailed, 9, "Target", "page"), true,
         true},
        {"name differs in case", MakeRule("RULE", 0x1001, CAssertionNode::kPassed, 0, "Target", "page"), false, true},
        {"name differs", MakeRule("Rule2", 0x1001, CAssertionNode::kPassed, 0, "Target", "page"), false, false},
        {"target differs in case", MakeRule("Rule", 0x1001, CAssertionNode::kPassed, 0, "target", "page"), false,
         false},
        {"flags differ", MakeRule("Rule", 0x1000, CAssertionNode::kPassed, 0, "Target", "page"), false, false},
        {"page differs", MakeRule("Rule", 0x1001, CAssertionNode::kPassed, 0, "Target", "other"), false, true},
        {"name with an embedded NUL", MakeRule(std::string("Rule\0x", 6), 0x1001, 2, 0, "Target", "page"), false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base->IsEqual(*c.other), c.equal);
        // Equality must hold in both directions.
        EXPECT_EQ(c.other->IsEqual(*base), c.equal);
        EXPECT_EQ(base->IsSameRule(*c.other), c.sameRule);
    }
}

TEST(AssertionNode, StoresTheNewestLayoutByteForByte)
{
    auto rule = MakeRule("Rule", 0x4001, CAssertionNode::kPassed, 7, "needle", "pg");
    const Bytes bytes = Stored([&](CArchive& ar) { rule->Serialize(ar); });
    // After the key block and element type 0 come flags 0x4001, "needle", status 2 and failures 7,
    // then the name and the page.
    EXPECT_EQ(bytes, Concat({KeyBlock("assertion2"), Int32(0), CoreFields(), Text("Rule"), Text("pg")}));
}

TEST(AssertionNode, ReadsEveryLayout)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::int32_t elementType;
        const char* name;
        const char* page;
    };
    // The older key has no page. A record without a key block has no element type and no name
    // either: it starts at the flags, and the rule keeps the type 0 it was constructed with.
    const Case cases[] = {
        {"assertion2", Concat({KeyBlock("assertion2"), Int32(0), CoreFields(), Text("Rule"), Text("pg")}), 0, "Rule",
         "pg"},
        {"assertion1", Concat({KeyBlock("assertion1"), Int32(0), CoreFields(), Text("Rule")}), 0, "Rule", ""},
        {"no key block", CoreFields(), 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rule read into held other texts before: the older layouts leave them empty.
        auto rule = MakeRule("old", 0, 3, 0, "old", "old");
        const Bytes trailer = Int32(0xCAFE);
        // A known number follows each record. A reader that took a byte too many or too few would
        // not find 0xCAFE there, which matters most for the record without a key block, since
        // looking for the key must not use up its fields.
        Loaded(Concat({c.bytes, trailer}), [&](CArchive& ar) {
            rule->Serialize(ar);
            std::uint32_t next = 0;
            ar >> next;
            EXPECT_EQ(next, 0xCAFEu) << "the reader stopped at the end of the rule";
        });
        EXPECT_EQ(rule->m_nElementType, c.elementType);
        ExpectSameFields(*rule, *MakeRule(c.name, 0x4001, 2, 7, "needle", c.page));
    }
}

TEST(AssertionNode, RoundTripKeepsUnknownFlagsAndLongTexts)
{
    // The flag bits from 0xFFFF0000 up must survive even if no rule kind uses them. The text
    // lengths 300 and 70000 lie above 255 and 65535, the most that one and two bytes can count,
    // and -1 checks that failures keep their sign.
    auto rule = MakeRule(std::string(300, 'n'), 0xFFFF0000u | CAssertionNode::kPatternRule, CAssertionNode::kFailed,
                         -1, std::string(70000, 't'), "http://site/x");
    const Bytes bytes = Stored([&](CArchive& ar) { rule->Serialize(ar); });
    CAssertionNode read;
    Loaded(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ExpectSameFields(read, *rule);
}

TEST(AssertionNode, DamagedDataRaises)
{
    auto rule = MakeRule("Rule", 1, 2, 0, "target", "page");
    const Bytes whole = Stored([&](CArchive& ar) { rule->Serialize(ar); });
    // A rule list deletes only the page rules it holds: a rule loaded as another element
    // type would be neither treated as a rule nor ever deleted.
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The first record loses its last two bytes and so ends inside the page, its last field. The
    // second is complete and differs from a valid record only in element type 1.
    const Case cases[] = {
        {"truncated", Bytes(whole.begin(), whole.end() - 2)},
        {"another element type", Concat({KeyBlock("assertion2"), Int32(1), CoreFields(), Text("Rule"), Text("pg")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAssertionNode read;
        EXPECT_THROW(Loaded(c.bytes, [&](CArchive& ar) { read.Serialize(ar); }), CArchiveException);
    }
}
