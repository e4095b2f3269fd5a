#include <gtest/gtest.h>

#include "ShortText.h"
#include "ShortTextPool.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Texts of every form: as bytes in the word (up to seven, any bytes), six bits a character
// (eight or nine letters, digits and hyphens), and in a heap block (longer, or another
// character), on both sides of each limit; two with a zero byte inside.
const std::vector<std::string> kTexts = {
    "",
    "a",
    "picture",
    "\xff\x80 \x01#_.",
    std::string("nul\0in", 6),
    "section-2",
    "Footnote",
    "zZ9-0aA-",
    "section-10",
    "section_2",
    "section 2",
    "séction",
    std::string("nul\0inside", 10),
    std::string(300, 'z') + "end",
};

}  // namespace

TEST(ShortText, HoldsEveryTextAndKeepsItThroughCopiesAndMoves)
{
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.size());
        ShortText held(text);
        EXPECT_EQ(held.str(), text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        EXPECT_EQ(static_cast<std::string>(held), text);
        // The view reads the same text, with or without the owner's bits set.
        ShortText::Room room;
        EXPECT_EQ(held.view(room), text);
        held.set_tag(ShortText::kTagMask);
        EXPECT_EQ(held.view(room), text);
        held.set_tag(0);

        ShortText copy(held);
        EXPECT_EQ(copy, held);
        ShortText moved(std::move(copy));
        EXPECT_EQ(moved.str(), text);
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty

        // Every text over every other: the old form (inline or heap) gives way to the new.
        for (const std::string& other : kTexts) {
            ShortText assigned(other);
            assigned = held;
            EXPECT_EQ(assigned.str(), text);
            ShortText moveAssigned(other);
            moveAssigned = ShortText(text);
            EXPECT_EQ(moveAssigned.str(), text);
        }
        ShortText& self = held;
        held = self;
        EXPECT_EQ(held.str(), text);
    }
}

TEST(ShortText, TakesAPartOfItselfAndComparesExactly)
{
    for (const std::string& text : kTexts) {
        if (text.size() < 2)
            continue;
        SCOPED_TRACE(text.size());
        ShortText held(text);
        held.assign(held.str().substr(1));
        EXPECT_EQ(held.str(), text.substr(1));
        held.assign(held.str().substr(0, held.size() - 1));
        EXPECT_EQ(held.str(), text.substr(1, text.size() - 2));
    }
    // Equal texts compare equal whatever their forms were made from; every other pair differs.
    for (const std::string& a : kTexts) {
        for (const std::string& b : kTexts) {
            EXPECT_EQ(ShortText(a) == ShortText(b), a == b) << a << " | " << b;
            EXPECT_EQ(ShortText(a) == b, a == b) << a << " | " << b;
        }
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
        EXPECT_EQ(loaded.str(), text);
    }
}

TEST(ShortText, OwnersBitsRideAlongAndCopiesShareLongTexts)
{
    const std::string kWordCharacters = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.size());
        ShortText held;
        held.set_tag(5);
        held.assign(text);
        EXPECT_EQ(held.tag(), 5u);
        EXPECT_EQ(held.str(), text);
        EXPECT_EQ(held.empty(), text.empty());
        held.set_tag(2);
        EXPECT_EQ(held.str(), text);
        ShortText cleared(held);
        cleared.clear();
        EXPECT_TRUE(cleared.empty());
        EXPECT_EQ(cleared.tag(), 2u);
        EXPECT_EQ(held.str(), text) << "clearing a copy leaves the shared block to the others";

        // A copy shares a heap block, and the block outlives the first holder.
        auto first = std::make_unique<ShortText>(text);
        ShortText copy(*first);
        const bool inWord = text.size() <= 7 || (text.size() <= 9 && text.find_first_not_of(kWordCharacters) == std::string::npos);
        EXPECT_EQ(copy.shares_block_with(*first), !inWord);
        first.reset();
        EXPECT_EQ(copy.str(), text);

        // share_text takes the text and keeps the taker's bits.
        ShortText taker("old text, longer than the word");
        taker.set_tag(3);
        taker.share_text(copy);
        EXPECT_EQ(taker.tag(), 3u);
        EXPECT_EQ(taker.str(), text);
        taker.assign("x");
        EXPECT_EQ(copy.str(), text);
        EXPECT_EQ(taker.tag(), 3u);
    }
    const ShortText heldOnHeap("a-label-longer-than-nine");
    ShortText shared;
    shared.share_text(heldOnHeap);
    EXPECT_TRUE(shared.shares_block_with(heldOnHeap));
    EXPECT_FALSE(ShortText("section-2").shares_block_with(ShortText("section-2")));
    EXPECT_FALSE(ShortText("a-label-longer-than-nine").shares_block_with(heldOnHeap));
}

TEST(ShortTextPool, TakesOverAMovedTextOnlyWhenItKeepsIt)
{
    // A moved text the pool keeps is taken over with its block; one it holds already, or one
    // held in the word, stays with the caller as it was.
    const ShortText original("a-label-longer-than-nine");
    ShortText moved(original);
    ShortTextPool pool;
    pool.keep(std::move(moved));
    const ShortText* kept = pool.find(ShortText::Needle("a-label-longer-than-nine"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->shares_block_with(original));
    EXPECT_TRUE(moved.empty());

    ShortText again("a-label-longer-than-nine");
    pool.keep(std::move(again));
    EXPECT_EQ(again.str(), "a-label-longer-than-nine");
    EXPECT_EQ(pool.find(ShortText::Needle("a-label-longer-than-nine")), kept);
    ShortText inWord("short");
    pool.keep(std::move(inWord));
    EXPECT_EQ(inWord.str(), "short");
    EXPECT_EQ(pool.find(ShortText::Needle("short")), nullptr);
}

TEST(ShortTextPool, FindsEachHeapTextKeptOnceAndGivesItsBlock)
{
    // Every form of text, repeated, among the many long ids of a generated manual (the
    // table grows several times): a text held in a heap block is found and shares the kept
    // block; one held in the word is never kept; a text not kept is not found.
    std::vector<std::string> texts = kTexts;
    for (int i = 0; i < 600; ++i)
        texts.push_back("a0055f5d4f96cc94f03093c81c69" + std::to_string(i));
    std::vector<ShortText> held;
    for (const std::string& text : texts) {
        held.emplace_back(text);
        held.back().set_tag(5);
    }
    ShortTextPool pool;
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(pool.find(ShortText::Needle(texts.back())), nullptr);
    for (const ShortText& text : held)
        pool.keep(text);
    const ShortText* first = pool.find(ShortText::Needle(kTexts.back()));
    for (const ShortText& text : held)
        pool.keep(text);
    EXPECT_EQ(pool.find(ShortText::Needle(kTexts.back())), first);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const ShortText* found = pool.find(ShortText::Needle(texts[i]));
        EXPECT_EQ(pool.find(std::string_view(texts[i])), found);
        if (!held[i].on_heap()) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->str(), texts[i]);
        EXPECT_TRUE(found->shares_block_with(held[i]));
    }
    for (const std::string& absent : {std::string(300, 'z') + "en", std::string("a0055f5d4f96cc94f03093c81c69600"),
                                      std::string("séctioN")})
        EXPECT_EQ(pool.find(ShortText::Needle(absent)), nullptr) << absent;
}

TEST(ShortTextPool, KeepsATextOnceAndLetsGoOfTextsOnlyItHolds)
{
    // Texts kept by their text: a heap text is kept once and every later keep of it gives the
    // same block; a text that fits in the word is never kept. When the table grows, the texts
    // that no one else holds any longer go, and those still held stay found.
    ShortTextPool pool;
    for (const std::string& text : kTexts) {
        const ShortText* kept = pool.keep_shared(ShortText(text));
        if (ShortText(text).on_heap()) {
            ASSERT_NE(kept, nullptr) << text;
            EXPECT_EQ(kept->str(), text);
        } else {
            EXPECT_EQ(kept, nullptr) << text;
        }
    }
    std::vector<ShortText> holders;
    for (int i = 0; i < 2000; ++i) {
        const std::string text = "a-label-held-by-a-link-" + std::to_string(i);
        const ShortText* kept = pool.keep_shared(ShortText(text));
        ASSERT_NE(kept, nullptr);
        if (i % 2 == 0)
            holders.push_back(*kept);
        const ShortText* again = pool.keep_shared(ShortText(text));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->shares_block_with(*kept));
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string text = "a-label-held-by-a-link-" + std::to_string(i);
        const ShortText* found = pool.find(text);
        if (i % 2 == 0) {
            ASSERT_NE(found, nullptr) << text;
            EXPECT_TRUE(found->shares_block_with(holders[static_cast<std::size_t>(i / 2)]));
        } else if (i < 1000) {
            // Let go at one of the growths since (the last ones may still be kept).
            EXPECT_EQ(found, nullptr) << text;
        }
    }
    // A text let go is kept anew, in a block of its own.
    const ShortText* renewed = pool.keep_shared(ShortText("a-label-held-by-a-link-1"));
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(renewed->str(), "a-label-held-by-a-link-1");
    EXPECT_TRUE(renewed->holds_block_alone());
}

TEST(ShortTextPool, LookUpsFetchedAheadKeepWhatLookUpsOneByOneKeep)
{
    // Two pools given the same texts, one a text at a time, the other in batches whose
    // look-ups are fetched ahead and whose hashes were worked out before (an empty pool, a
    // growing one, texts kept, held elsewhere, repeated, in the word): each keeps the same
    // texts, sharing the same holders' blocks.
    ShortTextPool one;
    ShortTextPool batched;
    std::vector<ShortText> held;
    for (int round = 0; round < 6; ++round) {
        std::vector<ShortText> texts;
        for (int i = 0; i < 400; ++i) {
            const int n = (i * 7 + round * 131) % 900;
            const std::string number = std::to_string(n);
            texts.emplace_back(n % 9 == 0 ? "s" + std::to_string(n % 100) : "a-label-held-by-a-link-" + number);
        }
        std::vector<std::uint64_t> hashes;
        for (const ShortText& text : texts)
            hashes.push_back(text.hash());
        batched.prefetch(hashes.data(), hashes.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].str());
            const ShortText* a = one.keep_shared(texts[i]);
            const ShortText* b = batched.keep_shared(texts[i], hashes[i]);
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (!a)
                continue;
            EXPECT_EQ(b->str(), texts[i].str());
            EXPECT_EQ(a->holds_block_alone(), b->holds_block_alone());
            if (i % 3 == 0) {
                held.push_back(*a);
                held.push_back(*b);
            }
        }
    }
    for (std::size_t i = 0; i < held.size(); i += 2) {
        const ShortText* a = one.find(held[i].str());
        const ShortText* b = batched.find(held[i + 1].str());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(a->shares_block_with(held[i]));
        EXPECT_TRUE(b->shares_block_with(held[i + 1]));
    }
}
