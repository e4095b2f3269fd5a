// A page's raw links waiting to be filed: they read back in the page's order across the
// parts they lie in, and an emptied batch holds only the links added after.

#include "PageLinkBatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void fill(CPageLinkBatch& batch, const std::string& prefix, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        batch.add(prefix + std::to_string(i) + "-a-link-longer-than-a-string-holds-inline.html",
                  TLinkToken {static_cast<std::int32_t>(i % 20), i % 3 == 0 ? "alt " + std::to_string(i) : ""},
                  i % 7 == 0 ? "http://host/base/" : "");
    }
}

void expectHolds(const CPageLinkBatch& batch, const std::string& prefix, std::size_t count)
{
    ASSERT_EQ(batch.size(), count);
    EXPECT_EQ(batch.empty(), count == 0);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const TPendingLink& link = batch[i];
        EXPECT_EQ(link.link, prefix + std::to_string(i) + "-a-link-longer-than-a-string-holds-inline.html");
        EXPECT_EQ(link.token.type, static_cast<std::int32_t>(i % 20));
        EXPECT_EQ(link.token.text, i % 3 == 0 ? "alt " + std::to_string(i) : "");
        EXPECT_EQ(link.base, i % 7 == 0 ? "http://host/base/" : "");
    }
}

TEST(PageLinkBatch, LinksReadBackInOrderAcrossPartsAndAfterBeingEmptied)
{
    // Counts on both sides of a part's end; each batch is emptied and filled again, shorter
    // and longer, and holds only its new links (nothing of the earlier ones shows through).
    const std::size_t part = CPageLinkBatch::kPartLinks;
    for (const std::size_t first : {std::size_t {0}, std::size_t {1}, part - 1, part, part + 1, 10 * part + 3}) {
        SCOPED_TRACE(first);
        CPageLinkBatch batch;
        fill(batch, "first", first);
        expectHolds(batch, "first", first);
        for (const std::size_t next : {std::size_t {2}, 3 * part + 1, std::size_t {0}, part}) {
            SCOPED_TRACE(next);
            batch.clear();
            expectHolds(batch, "", 0);
            fill(batch, "next", next);
            expectHolds(batch, "next", next);
        }
    }
}

}  // namespace
