#include <gtest/gtest.h>

#include "CompoundExpressionArray.h"
#include "CompoundRuleFixture.h"

#include <vector>

namespace {

// Writes page rules the way the link graph does, each followed by its archive identity,
// then the compound rules that refer to them.
Bytes StoreRulesAndCompounds(const std::vector<CAssertionNode*>& rules, CCompoundExpressionArray& compounds)
{
    return Stored([&](CArchive& ar) {
        ar << static_cast<std::int32_t>(rules.size());
        for (CAssertionNode* rule : rules) {
            rule->Serialize(ar);
            ar << ar.IdOfObject(rule);
        }
        compounds.Serialize(ar);
    });
}

// Reads what StoreRulesAndCompounds wrote into rules and compounds, recording each rule
// under its stored identity, and resolves the compound rules' operands through them.
std::size_t LoadRulesAndCompounds(const Bytes& bytes, std::vector<std::unique_ptr<CAssertionNode>>& rules,
                                  CCompoundExpressionArray& compounds)
{
    std::size_t dropped = 0;
    Loaded(bytes, [&](CArchive& ar) {
        std::int32_t count = 0;
        ar >> count;
        for (std::int32_t i = 0; i < count; ++i) {
            auto rule = std::make_unique<CAssertionNode>();
            rule->Serialize(ar);
            std::uint32_t identity = 0;
            ar >> identity;
            ar.SetObjectOfId(identity, static_cast<CExpressionElement*>(rule.get()));
            rules.push_back(std::move(rule));
        }
        compounds.Serialize(ar);
        dropped = compounds.ResolveOperands(
            [&ar](std::uint32_t identity) { return static_cast<CExpressionElement*>(ar.ObjectOfId(identity)); });
    });
    return dropped;
}

}  // namespace

TEST(CompoundExpressionArchive, StoresElementsWithOperatorFormsAndOperandIdentities)
{
    CompoundRuleFixture fixture;
    CCompoundExpressionArray compounds;
    compounds.Add(fixture.Build("T OR PLAIN AND F T", "C1"));
    compounds[0].m_nStatus = CAssertionNode::kFailed;

    const Bytes bytes = Stored([&](CArchive& ar) { compounds.Serialize(ar); });
    const Bytes expected = Concat({
        Int32(1),                      // records
        Int32(6),                      // elements
        Int32(0), Int32(1),            // T, identity 1
        Int32(1), Int32(1), Int32(1),  // OR: type, then the operator's own form
        Int32(2), Int32(2),            // the plain element, identity 2
        Int32(1), Int32(1), Int32(0),  // AND
        Int32(0), Int32(3),            // F, identity 3
        Int32(0), Int32(1),            // T again, the same identity
        Text("C1"), Int32(1),
    });
    EXPECT_EQ(bytes, expected);
}

TEST(CompoundExpressionArchive, RoundTripRelinksOperandsToTheLoadedRules)
{
    CompoundRuleFixture fixture;
    CCompoundExpressionArray compounds;
    compounds.Add(fixture.Build("T OR F AND S0", "C1"));
    compounds.Add(fixture.Build("S2 OR T", "C2"));
    compounds[1].m_nStatus = CAssertionNode::kPassed;
    const Bytes bytes = StoreRulesAndCompounds(
        {&fixture.Rule("T"), &fixture.Rule("F"), &fixture.Rule("S0"), &fixture.Rule("S2")}, compounds);

    std::vector<std::unique_ptr<CAssertionNode>> rules;
    CCompoundExpressionArray loaded;
    loaded.Add(fixture.Build("U", "held before"));
    EXPECT_EQ(LoadRulesAndCompounds(bytes, rules, loaded), 0u);

    // Loading appends to what the array held.
    ASSERT_EQ(loaded.GetSize(), 3u);
    EXPECT_EQ(loaded[0].m_sName, "held before");
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(compounds[i].m_sName);
        const CCompoundExpression& rule = loaded[i + 1];
        EXPECT_EQ(rule.m_sName, compounds[i].m_sName);
        EXPECT_EQ(rule.m_nStatus, compounds[i].m_nStatus);
        EXPECT_EQ(rule.GetText(), compounds[i].GetText());
        EXPECT_TRUE(rule.IsEqual(compounds[i]));
    }
    // The operands are the rules just loaded, the same rule object wherever it recurs.
    EXPECT_EQ(loaded[1].m_Elements[0].GetRule(), rules[0].get());
    EXPECT_EQ(loaded[2].m_Elements[2].GetRule(), rules[0].get());
    EXPECT_EQ(loaded[2].m_Elements[0].GetRule(), rules[3].get());

    // Evaluation reads the loaded rules.
    rules[1]->m_nStatus = CAssertionNode::kPassed;
    rules[0]->m_nStatus = CAssertionNode::kFailed;
    loaded[1].Evaluate();
    EXPECT_EQ(loaded[1].m_nStatus, CAssertionNode::kPassed);  // (F or T) and S0
}

TEST(CompoundExpressionArchive, UnresolvedOperandsAreNeverReadAndAreDroppedOnResolution)
{
    CompoundRuleFixture fixture;
    CCompoundExpressionArray compounds;
    compounds.Add(fixture.Build("T OR F", "C1"));
    const Bytes bytes = Stored([&](CArchive& ar) { compounds.Serialize(ar); });

    CCompoundExpressionArray loaded;
    Loaded(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    CCompoundExpression& rule = loaded[0];
    ASSERT_EQ(rule.m_Elements.size(), 3u);
    EXPECT_FALSE(rule.m_Elements[0].IsResolved());
    EXPECT_EQ(rule.m_Elements[0].StoredIdentity(), 1u);
    EXPECT_EQ(rule.m_Elements[0].GetRule(), nullptr);
    // Until resolved, an operand has no name and no verdict.
    EXPECT_EQ(rule.GetText(), "OR ");
    EXPECT_FALSE(rule.UsesRule("T"));
    rule.Evaluate();
    EXPECT_EQ(rule.m_nStatus, CAssertionNode::kFailed);
    // Stored again, an operand that was never resolved has no identity.
    EXPECT_EQ(Stored([&](CArchive& ar) { rule.Serialize(ar); }),
              Concat({Int32(3), Int32(0), Int32(0), Int32(1), Int32(1), Int32(1), Int32(0), Int32(0), Text("C1"),
                      Int32(CAssertionNode::kFailed)}));

    // Identity 1 resolves to a rule; identity 2 resolves to an element of another type.
    CExpressionElement plain;
    const std::size_t dropped = rule.ResolveOperands([&](std::uint32_t identity) -> CExpressionElement* {
        if (identity == 1)
            return &fixture.Rule("T");
        return &plain;
    });
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(rule.GetText(), "T OR ");
    EXPECT_EQ(rule.ResolveOperands(nullptr), 0u);  // nothing left to resolve
}

TEST(CompoundExpressionArchive, CorruptDataRaises)
{
    CompoundRuleFixture fixture;
    CCompoundExpressionArray compounds;
    compounds.Add(fixture.Build("T AND F", "C1"));
    Bytes whole = Stored([&](CArchive& ar) { compounds.Serialize(ar); });
    Bytes truncated(whole.begin(), whole.end() - 2);
    Bytes twoRecords = whole;
    twoRecords[0] = 2;

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"negative record count", Int32(0x80000000u)},
        {"negative element count", Concat({Int32(1), Int32(0xFFFFFFFFu)})},
        {"truncated", truncated},
        {"more records than data", twoRecords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCompoundExpressionArray loaded;
        EXPECT_THROW(Loaded(c.bytes, [&](CArchive& ar) { loaded.Serialize(ar); }), CArchiveException);
    }
}
