#include <gtest/gtest.h>

#include "ShortText.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Texts on both sides of the inline limit, one with a zero byte inside.
const std::vector<std::string> kTexts = {
    "",
    "a",
    "section-2",
    std::string(ShortText::kInlineCapacity, 'x'),
    std::string(ShortText::kInlineCapacity + 1, 'y'),
    std::string("nul\0inside", 10),
    std::string(300, 'z') + "end",
};

}  // namespace

TEST(ShortText, HoldsEveryTextAndKeepsItThroughCopiesAndMoves)
{
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.size());
        ShortText held(text);
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        EXPECT_EQ(static_cast<std::string>(held), text);

        ShortText copy(held);
        EXPECT_EQ(copy, held);
        ShortText moved(std::move(copy));
        EXPECT_EQ(moved.view(), text);
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty

        // Every text over every other: the old form (inline or heap) gives way to the new.
        for (const std::string& other : kTexts) {
            ShortText assigned(other);
            assigned = held;
            EXPECT_EQ(assigned.view(), text);
            ShortText moveAssigned(other);
            moveAssigned = ShortText(text);
            EXPECT_EQ(moveAssigned.view(), text);
        }
        ShortText& self = held;
        held = self;
        EXPECT_EQ(held.view(), text);
    }
}

TEST(ShortText, TakesAPartOfItselfAndComparesExactly)
{
    for (const std::string& text : kTexts) {
        if (text.size() < 2)
            continue;
        SCOPED_TRACE(text.size());
        ShortText held(text);
        held.assign(held.view().substr(1));
        EXPECT_EQ(held.view(), text.substr(1));
        held.assign(held.view().substr(0, held.size() - 1));
        EXPECT_EQ(held.view(), text.substr(1, text.size() - 2));
    }
    const ShortText name("Top");
    EXPECT_EQ(name, "Top");
    EXPECT_FALSE(name == "top");
    EXPECT_FALSE(name == "Top ");
    EXPECT_FALSE(name == std::string("To"));
    EXPECT_EQ(ShortText(static_cast<const char*>(nullptr)), "");
}

TEST(ShortText, ArchivesAsAStdString)
{
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.size());
        CMemFile asString;
        CArchive storeString(&asString, CArchive::store);
        storeString << text;
        storeString.Close();
        const auto expected = asString.Detach();

        CMemFile asShort;
        CArchive storeShort(&asShort, CArchive::store);
        storeShort << ShortText(text);
        storeShort.Close();
        const auto bytes = asShort.Detach();
        EXPECT_EQ(bytes, expected);

        CMemFile in(bytes);
        CArchive load(&in, CArchive::load);
        ShortText loaded("stale text, longer than inline");
        load >> loaded;
        EXPECT_EQ(loaded.view(), text);
    }
}
