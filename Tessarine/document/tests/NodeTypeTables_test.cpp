// The item tables: pictures of kinds and link states, the words of kinds, and which file
// names are text pages and images.

#include "NodeTypeTables.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Compares the item tables' lookups with literal expected values, calling plain functions with no
// engine or document behind them. The first test covers pictures and words by kind and link state,
// the second the path of a file name from FileNameOfPath into the two name predicates.
TEST(NodeTypeTables, PicturesAndWordsOfEveryKind)
{
    // Kinds 0, 46 and -3 lie outside 1 to 45 and must get picture 5, which kind 44 has too.
    const struct {
        int kind;
        int picture;
    } pictures[] = {{1, 0}, {3, 2}, {16, 13}, {28, 48}, {29, 12}, {43, 52}, {44, 5}, {45, 53}, {0, 5}, {46, 5}, {-3, 5}};
    for (const auto& p : pictures)
        EXPECT_EQ(GetNodeTypeImage(p.kind), p.picture) << p.kind;
    // Each kind from 1 to 45 but 44 has words of its own; 19 and 28 name the product.
    std::set<std::string> texts;
    for (int kind = 1; kind <= 45; ++kind) {
        const std::string text = GetNodeTypeDescription(kind);
        EXPECT_FALSE(text.empty()) << kind;
        EXPECT_EQ(text.find("%s"), std::string::npos) << kind;
        texts.insert(text);
    }
    // The set drops duplicates, so 45 inserts leave 45 texts only if no two kinds share one.
    EXPECT_EQ(texts.size(), 45u) << "44 shares the unknown kind's words, every other kind has its own";
    EXPECT_EQ(GetNodeTypeDescription(44), GetNodeTypeDescription(99));
    EXPECT_NE(GetNodeTypeDescription(19).find("VARLO Tessarine"), std::string::npos);
    EXPECT_NE(GetNodeTypeDescription(28).find("VARLO Tessarine"), std::string::npos);

    // State matters for kind 16 (1, 0, 2 give 13, 25, 26) but not between 0 and 1 for kind 23.
    const struct {
        int kind, state, picture;
    } links[] = {{16, 1, 13}, {16, 0, 25}, {16, 2, 26}, {23, 0, 35}, {23, 1, 35}, {1, 1, 17}, {1, 0, 20}, {4, 2, 19}};
    for (const auto& l : links)
        EXPECT_EQ(GetLinkStateImage(l.kind, l.state), l.picture) << l.kind << "/" << l.state;
}

TEST(NodeTypeTables, TextPagesAndImagesByFileName)
{
    // Case is ignored and the last extension decides whole: a.htm.gif is an image only, and phpx
    // is no text page.
    const struct {
        const char* path;
        bool text;
        bool image;
    } cases[] = {
        {"/site/index.PHP3", true, false}, {"/site/logo.JPE", false, true},  {"/site/dir/", false, false},
        {"/site/README", false, false},    {"/site/style.css", true, false}, {"/site/a.htm.gif", false, true},
        {"/site/x.phpx", false, false},    {"/site/p.png", false, true},     {"/site/report.PL", true, false},
    };
    for (const auto& c : cases) {
        const std::string_view name = FileNameOfPath(c.path);
        EXPECT_EQ(IsTextPageName(name), c.text) << c.path;
        EXPECT_EQ(IsImageFileName(name), c.image) << c.path;
    }
    EXPECT_TRUE(IsTextPageName("<default>"));
    // A last part without a dot gives the same empty name as a trailing slash, and neither
    // predicate may accept that.
    EXPECT_EQ(FileNameOfPath("/site/dir/"), "");
    EXPECT_EQ(FileNameOfPath("/site/dir/README"), "");
}

}  // namespace
