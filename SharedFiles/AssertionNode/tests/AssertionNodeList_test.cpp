/*
 * Tests the rule list for ownership, searching and its archive form. TrackedRule sets a flag in
 * its destructor, which shows whether the list deleted a rule. Elements on the stack or held by a
 * unique_ptr stand for those the list must leave alone. The archive tests compare stored bytes
 * with a layout built by hand, load them back and feed in damaged counts.
 */
#include <gtest/gtest.h>

#include "AssertionNodeList.h"
#include "ExpressionOperator.h"
#include "RuleTestHelpers.h"

#include <vector>

namespace {

// A page rule that notes when it is deleted.
class TrackedRule : public CAssertionNode {
public:
    explicit TrackedRule(bool* deleted) : m_deleted(deleted) {}
    // The flag must outlive the rule, so the tests declare it before the rule or list that holds
    // the rule.
    ~TrackedRule() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

std::vector<std::string> NamesOf(const CAssertionNodeList& list)
{
    std::vector<std::string> names;
    for (const CExpressionElement* element : list) {
        // RuleOf gives null for an element that is no page rule, which shows as "<other>".
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        names.push_back(rule ? rule->m_sName : "<other>");
    }
    return names;
}

}  // namespace

TEST(AssertionNodeList, DeleteAllDeletesPageRulesOnlyAndEmptiesTheList)
{
    bool ruleDeleted = false;
    CExpressionElement plain;  // a plain element (type 2), owned here
    CExpressionOperator op(CExpressionOperator::kAnd);
    CAssertionNodeList list;
    list.AddTail(std::make_unique<TrackedRule>(&ruleDeleted));
    // This and the operator live on the stack; deleting them through the list would be undefined
    // behaviour.
    list.AddTail(&plain);
    list.AddHead(&op);
    ASSERT_EQ(list.GetCount(), 3u);

    list.DeleteAll();
    EXPECT_TRUE(ruleDeleted);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(plain.m_nElementType, CExpressionElement::kPlainElement);  // still alive
}

TEST(AssertionNodeList, DestructorDeletesPageRulesOnlyWhenOwner)
{
    for (bool owner : {true, false}) {
        SCOPED_TRACE(owner ? "owner" : "not owner");
        bool deleted = false;
        auto rule = std::make_unique<TrackedRule>(&deleted);
        {
            CAssertionNodeList list(owner);
            // An owning list must get the pointer released, or both it and the unique_ptr would
            // delete the rule. Otherwise the unique_ptr keeps it until the end of the loop pass,
            // after the flag is checked.
            list.AddTail(owner ? rule.release() : rule.get());
        }
        EXPECT_EQ(deleted, owner);
    }
}

TEST(AssertionNodeList, AddRemoveAndFindEqual)
{
    auto a = MakeRule("A", 1, 3, 0, "t", "p");
    auto b = MakeRule("B", 1, 3, 0, "t", "p");
    auto b2 = MakeRule("B", 1, 1, 5, "t", "p");  // equal to b: status and failures do not count
    CExpressionElement plain;
    CAssertionNodeList list;
    list.AddTail(a.get());
    list.AddHead(&plain);
    list.AddTail(b.get());
    list.AddTail(b2.get());
    EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"<other>", "A", "B", "B"}));

    // The status 2 differs from that of both B rules, yet the search matches; the first match in
    // list order is b, not b2. The temporary rule lives until the end of this statement.
    auto found = list.FindEqual(*MakeRule("B", 1, 2, 0, "t", "p"));
    ASSERT_NE(found, list.end());
    EXPECT_EQ(*found, b.get());
    EXPECT_EQ(list.FindEqual(*MakeRule("B", 1, 2, 0, "T", "p")), list.end());

    list.RemoveAt(found);
    // The list now holds plain, A and b2, so the match is at position 2. b can still be read
    // because RemoveAt took it out without deleting it.
    EXPECT_EQ(list.FindEqual(*b), std::next(list.begin(), 2));  // now b2
    EXPECT_TRUE(list.Remove(&plain));
    EXPECT_FALSE(list.Remove(&plain));
    EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"A", "B"}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(AssertionNodeList, StoresCountThenEachRule)
{
    auto a = MakeRule("A", 0x10, 2, 0, "x");
    auto b = MakeRule("B", 0x2001, 1, 0, "mod.so", "pg");
    CAssertionNodeList list;
    list.AddTail(a.get());
    list.AddTail(b.get());
    const Bytes bytes = Stored([&](CArchive& ar) { list.Serialize(ar); });
    // The count comes first, then for each rule the key block, element type 0, flags, target,
    // status, failures, name and page. Rule A was made without a page and stores an empty text.
    const Bytes expected = Concat({Int32(2),
                                   KeyBlock("assertion2"), Int32(0), Int32(0x10), Text("x"), Int32(2), Int32(0),
                                   Text("A"), Text(""),
                                   KeyBlock("assertion2"), Int32(0), Int32(0x2001), Text("mod.so"), Int32(1), Int32(0),
                                   Text("B"), Text("pg")});
    EXPECT_EQ(bytes, expected);

    EXPECT_EQ(Stored([](CArchive& ar) { CAssertionNodeList().Serialize(ar); }), Int32(0));
}

TEST(AssertionNodeList, LoadingReplacesTheRulesItHeld)
{
    auto a = MakeRule("A", 0x10, 2, 0, "x", "p1");
    auto b = MakeRule("B", 0x4000, 1, 3, "y", "");
    CAssertionNodeList source;
    source.AddTail(a.get());
    source.AddTail(b.get());
    const Bytes bytes = Stored([&](CArchive& ar) { source.Serialize(ar); });

    for (bool owner : {false, true}) {
        SCOPED_TRACE(owner ? "owner" : "not owner");
        bool oldDeleted = false;
        CAssertionNodeList list(owner);
        list.AddTail(std::make_unique<TrackedRule>(&oldDeleted));
        Loaded(bytes, [&](CArchive& ar) { list.Serialize(ar); });
        // Loading deletes the held page rule even when the list is not an owner; the flag only
        // governs the destructor.
        EXPECT_TRUE(oldDeleted);
        ASSERT_EQ(NamesOf(list), (std::vector<std::string>{"A", "B"}));
        EXPECT_TRUE(CAssertionNodeList::RuleOf(*list.begin())->IsEqual(*a));
        EXPECT_EQ(CAssertionNodeList::RuleOf(*std::next(list.begin()))->m_nFailures, 3);
        // The loaded rules belong to nobody else, and the destructor of the list that is not an
        // owner would leave them undeleted.
        list.DeleteAll();
    }
}

TEST(AssertionNodeList, CorruptCountRaises)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // 0xFFFFFFFF reads as -1 in a signed 32-bit count; the second case announces three rules and
    // then ends.
    const Case cases[] = {
        {"negative count", Int32(0xFFFFFFFFu)},
        {"more rules than data", Int32(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAssertionNodeList list(true);
        EXPECT_THROW(Loaded(c.bytes, [&](CArchive& ar) { list.Serialize(ar); }), CArchiveException);
    }
}
