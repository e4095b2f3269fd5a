/*
 * Checks a string field one pointer wide: empty input leaves it empty, copies stay independent,
 * and it archives to the same bytes as a std::string and loads back from them.
 */
#include <gtest/gtest.h>

#include "CompactText.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <sstream>
#include <string>
#include <vector>

TEST(CompactText, EmptyTakesOnePointerAndReadsAsAnEmptyText)
{
    static_assert(sizeof(CompactText) == sizeof(void*));
    CompactText text;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.size(), 0u);
    EXPECT_STREQ(text.c_str(), "");
    const std::string& asString = text;
    EXPECT_EQ(asString, "");

    // Assigning an empty text of any kind empties the field.
    for (CompactText value : {CompactText("x"), CompactText(std::string("x"))}) {
        // The field holds "x" before each assignment, so a check cannot pass on a field that was
        // empty already.
        value = "";
        EXPECT_TRUE(value.empty());
        value = "x";
        value = std::string();
        EXPECT_TRUE(value.empty());
        value = "x";
        // The cast makes the null a text pointer, which must empty the field and not be read.
        value = static_cast<const char*>(nullptr);
        EXPECT_TRUE(value.empty());
    }
}

TEST(CompactText, HoldsCopiesComparesAndPrintsLikeAString)
{
    CompactText a = std::string("Title");
    CompactText b = a;
    b = "Other";
    EXPECT_EQ(a, "Title");
    EXPECT_EQ(b, std::string("Other"));
    EXPECT_FALSE(a == b);
    a = b;
    EXPECT_EQ(a, b);
    b.clear();
    EXPECT_EQ(a, "Other") << "a copy is not shared";

    std::ostringstream out;
    out << a << '|' << b << '|';
    // The cleared b prints nothing, so the two bars stand together.
    EXPECT_EQ(out.str(), "Other||");
    EXPECT_EQ(std::string_view(a), "Other");
}

TEST(CompactText, ArchivesAsAPlainText)
{
    for (const char* value : {"", "short", "a text longer than the small-string buffer"}) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << CompactText(value) << std::string(value);
            ar.Close();
        }
        const std::vector<std::uint8_t> bytes = file.Detach();
        // Both values went into one file, so equal encodings give an even size and two matching
        // halves.
        ASSERT_EQ(bytes.size() % 2, 0u);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + bytes.size() / 2, bytes.begin() + bytes.size() / 2))
            << "the same bytes as a std::string";

        CMemFile input(bytes);
        CArchive ar(&input, CArchive::load);
        // Starting from "old" shows that loading replaces a text, even with an empty one.
        CompactText first = "old";
        CompactText second;
        ar >> first >> second;
        EXPECT_EQ(first, value);
        EXPECT_EQ(second, value);
        EXPECT_EQ(first.empty(), *value == '\0');
    }
}
