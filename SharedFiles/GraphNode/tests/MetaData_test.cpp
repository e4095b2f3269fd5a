// The META tags list: what goes in comes back, in list order, whatever the texts, through
// copies, comparisons and the site-map record.

#include <gtest/gtest.h>

#include "MetaData.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs TagsOf(const CMetaDataList& list)
{
    Pairs tags;
    for (const auto tag : list)
        tags.emplace_back(tag.name, tag.content);
    return tags;
}

// The same through the element's position walk.
Pairs TagsByPosition(const CMetaDataList& list)
{
    Pairs tags;
    for (auto position = list.GetHeadPosition(); position;) {
        const auto tag = list.GetNext(position);
        tags.emplace_back(tag.name, tag.content);
    }
    return tags;
}

CMetaDataList StoredAndLoaded(CMetaDataList& list)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    CMemFile in(file.Detach());
    CArchive ar(&in, CArchive::load);
    CMetaDataList loaded;
    loaded.Serialize(ar);
    return loaded;
}

// The record of a list as the one-tag records wrote it: the count, then each name and content.
std::vector<unsigned char> RecordOfTags(const Pairs& tags)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteCount(tags.size());
        for (const auto& [name, content] : tags) {
            CMetaData datum(name, content);
            datum.Serialize(ar);
        }
        ar.Close();
    }
    return file.Detach();
}

std::vector<unsigned char> RecordOf(CMetaDataList& list)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    return file.Detach();
}

}  // namespace

TEST(MetaDataList, GivesBackEveryTagInListOrder)
{
    const std::string longText(70000, 'x');
    const std::string edge254(254, 'a');  // the longest length of one byte
    const std::string edge255(255, 'b');  // the shortest of the long form
    const std::string binary("a\0\xff\xfe b", 6);
    struct Case {
        const char* what;
        Pairs head;  // added at the front, in this order
        Pairs tail;  // added at the back, in this order
    };
    const Case cases[] = {
        {"no tags", {}, {}},
        {"one at the front", {{"description", "A page"}}, {}},
        {"one at the back", {}, {{"keywords", "a, b"}}},
        {"empty name and content", {{"", ""}, {"x", ""}, {"", "y"}}, {{"", ""}}},
        {"repeated tags", {{"og:type", "website"}, {"og:type", "website"}, {"og:type", "website"}}, {}},
        {"long texts", {{longText, "short"}, {"short", longText}}, {{longText, longText}}},
        {"lengths at the form's edge", {{edge254, edge255}, {edge255, edge254}}, {{edge255, edge254}}},
        {"bytes of every kind", {{binary, binary}}, {{binary, "\xff"}, {"\xff", binary}}},
        {"front and back", {{"h1", "1"}, {"h2", "2"}, {"h3", "3"}}, {{"t1", "a"}, {"t2", "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The front tags added before, between and after the back ones give the same list.
        for (std::size_t split = 0; split <= c.tail.size(); ++split) {
            CMetaDataList list;
            for (std::size_t i = 0; i < split; ++i)
                list.AddTail(c.tail[i].first, c.tail[i].second);
            for (const auto& [name, content] : c.head)
                list.AddHead(name, content);
            for (std::size_t i = split; i < c.tail.size(); ++i)
                list.AddTail(c.tail[i].first, c.tail[i].second);

            Pairs expected(c.head.rbegin(), c.head.rend());
            expected.insert(expected.end(), c.tail.begin(), c.tail.end());
            EXPECT_EQ(TagsOf(list), expected);
            EXPECT_EQ(TagsByPosition(list), expected);
            EXPECT_EQ(list.GetCount(), expected.size());
            EXPECT_EQ(list.IsEmpty(), expected.empty());

            // Copies, comparison, and the record: the one-tag records' layout, read back the same.
            const CMetaDataList copy(list);
            EXPECT_EQ(TagsOf(copy), expected);
            EXPECT_TRUE(copy == list);
            CMetaDataList assigned;
            assigned.AddHead("old", "tag");
            assigned = list;
            EXPECT_TRUE(assigned == list);
            EXPECT_EQ(RecordOf(list), RecordOfTags(expected));
            const CMetaDataList loaded = StoredAndLoaded(list);
            EXPECT_EQ(TagsOf(loaded), expected);
            EXPECT_TRUE(loaded == list);
        }
    }
}

TEST(MetaDataList, EqualWhenTheTagsAreEqualWhereverTheyWereAdded)
{
    CMetaDataList front;
    front.AddHead("b", "2");
    front.AddHead("a", "1");
    CMetaDataList back;
    back.AddTail("a", "1");
    back.AddTail("b", "2");
    EXPECT_TRUE(front == back);

    struct Case {
        const char* what;
        Pairs tags;
    };
    const Case differing[] = {
        {"one tag fewer", {{"a", "1"}}},
        {"one tag more", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"other order", {{"b", "2"}, {"a", "1"}}},
        {"a name's text moved into its content", {{"a", "1"}, {"", "b2"}}},
        {"another content", {{"a", "1"}, {"b", "3"}}},
    };
    for (const auto& c : differing) {
        CMetaDataList other;
        for (const auto& [name, content] : c.tags)
            other.AddTail(name, content);
        EXPECT_FALSE(other == front) << c.what;
    }
}

TEST(MetaDataList, RemoveAllEmptiesAndTheListTakesTagsAgain)
{
    CMetaDataList list;
    list.AddHead("a", "1");
    list.AddTail("b", "2");
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_FALSE(list.GetHeadPosition().has_value());
    list.AddHead("c", "3");
    EXPECT_EQ(TagsOf(list), (Pairs {{"c", "3"}}));

    // A moved-from list is empty; the moved-to one has the tags.
    CMetaDataList moved(std::move(list));
    EXPECT_EQ(TagsOf(moved), (Pairs {{"c", "3"}}));
}

TEST(MetaDataList, ManyTagsOnOnePage)
{
    // A page with thousands of META tags: each added at the front, as the parser adds them.
    CMetaDataList list;
    for (int i = 0; i < 20000; ++i)
        list.AddHead("n" + std::to_string(i), std::string(static_cast<std::size_t>(i % 300), 'c'));
    ASSERT_EQ(list.GetCount(), 20000u);
    int expected = 19999;
    for (const auto tag : list) {
        ASSERT_EQ(tag.name, "n" + std::to_string(expected));
        ASSERT_EQ(tag.content.size(), static_cast<std::size_t>(expected % 300));
        --expected;
    }
    EXPECT_EQ(expected, -1);
}
