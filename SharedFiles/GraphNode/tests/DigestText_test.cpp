#include <gtest/gtest.h>

#include "DigestText.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Every text reads back exactly as stored, whether kept packed (32 lower-case hex digits)
// or as it came; copies, moves and comparisons agree with the plain text.
TEST(DigestText, KeepsEveryTextExactlyPackedOrNot)
{
    const std::vector<std::string> texts = {
        "",
        "d41d8cd98f00b204e9800998ecf8427e",   // packed
        "00000000000000000000000000000000",   // packed, all zero
        "ffffffffffffffffffffffffffffffff",   // packed
        "D41D8CD98F00B204E9800998ECF8427E",   // capitals: kept as text
        "d41d8cd98f00b204e9800998ecf8427",    // 31 digits
        "d41d8cd98f00b204e9800998ecf8427e0",  // 33 digits
        "d41d8cd98f00b204e9800998ecf8427g",   // not hex
        "abc",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        DigestText digest(text);
        EXPECT_EQ(digest.str(), text);
        EXPECT_EQ(std::string(digest), text);
        EXPECT_EQ(digest.size(), text.size());
        EXPECT_EQ(digest.empty(), text.empty());
        EXPECT_TRUE(digest == text);
        EXPECT_TRUE(digest == text.c_str());
        EXPECT_FALSE(digest == text + "0");
        if (!text.empty()) {
            EXPECT_FALSE(digest == text.substr(1));
            EXPECT_FALSE(digest == "");
        }

        DigestText copy(digest);
        EXPECT_EQ(copy.str(), text);
        EXPECT_TRUE(copy == digest);
        DigestText moved(std::move(copy));
        EXPECT_EQ(moved.str(), text);
        EXPECT_TRUE(copy.empty());

        // Assignment over each other kind of content, and back.
        for (const std::string& before : texts) {
            DigestText target(before);
            target = digest;
            EXPECT_EQ(target.str(), text);
            target = before;
            EXPECT_EQ(target.str(), before);
            target = DigestText(text);
            EXPECT_EQ(target.str(), text);
        }
        digest.clear();
        EXPECT_TRUE(digest.empty());
        EXPECT_EQ(digest.str(), "");
    }
}

}  // namespace
