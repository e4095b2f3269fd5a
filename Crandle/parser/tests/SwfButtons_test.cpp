/*
 * Checks that actions attached to buttons are found in both button tag forms, and that the records
 * in front of those actions are decoded correctly. The cases compare URLs, which are reached only
 * once the parser has got past the button records. The dump test compares the printed records and
 * matrices, so a bit field read at the wrong width shows up there as a wrong number.
 */
#include <gtest/gtest.h>

#include "SwfTestWriter.h"

using namespace swftest;
using Urls = std::vector<std::string>;

namespace {

// The first record leaves its matrix at the defaults, and the second sets every state but up. Its
// scales 0x18000 and 0x8000 are 1.5 and 0.5 in 16.16 fixed point, and its translation of 200 and
// -60 twips is 10 and -3 pixels at 20 twips each.
const std::vector<ButtonRecord> kTwoRecords = {
    {.states = 0x01, .character = 3, .layer = 1},
    {.states = 0x0E, .character = 4, .layer = 2, .hasScale = true, .scaleX = 0x18000, .scaleY = 0x8000,
     .translateX = 200, .translateY = -60},
};

}  // namespace

TEST(SwfButtons, UrlsOfButtonActionsAreFound)
{
    struct Case {
        const char* name;
        Bytes tags;
        Urls expected;
    };
    // The three condition records test the chain of sizes: the first two give the distance to the
    // next record, the last gives 0. An argument of {{}} is a list holding one default record, not
    // an empty list.
    const Case cases[] = {
        {"DefineButton actions",
         DefineButton(1, kTwoRecords, ActionList({GetUrl("button.html", "_self")})),
         {"button.html"}},
        {"DefineButton with a push and GetURL2",
         DefineButton(1, {{}}, ActionList({PushString("pushed-in-button.html"), GetUrl2()})),
         {"pushed-in-button.html"}},
        {"DefineButton2 condition records, each read",
         DefineButton2(2, kTwoRecords,
                       {{0x0008, ActionList({GetUrl("release.html", "")})},
                        {0x0001, ActionList({Play(), GetUrl("roll-over.html", "")})},
                        {0x0004, ActionList({PushString("press.html"), GetUrl2()})}}),
         {"release.html", "roll-over.html", "press.html"}},
        {"DefineButton2 without actions", DefineButton2(2, kTwoRecords, {}), {}},
        {"buttons and main actions in tag order",
         Join({DoAction(ActionList({GetUrl("main.html", "")})),
               DefineButton2(2, {{}}, {{0x0008, ActionList({GetUrl("b2.html", "")})}}),
               DefineButton(3, {{}}, ActionList({GetUrl("b1.html", "")}))}),
         {"main.html", "b2.html", "b1.html"}},
        {"a button inside a sprite is not read",
         DefineSprite(9, {DefineButton(1, {{}}, ActionList({GetUrl("in-sprite.html", "")}))}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult parsed = Parse(MovieOf(c.tags));
        EXPECT_EQ(parsed.result, 1);
        EXPECT_EQ(parsed.urls, c.expected);
    }
}

// The dump shows that the bit fields of matrices and colour transforms are read to their end:
// the second record starts where the first one's transform ended.
TEST(SwfButtons, RecordDumpShowsStatesAndMatrix)
{
    const ParseResult parsed =
        Parse(Movie({DefineButton2(7, kTwoRecords, {{0x0008, ActionList({GetUrl("x", "")})}})}));
    // The first matrix prints as the identity because its record writes no scale or skew. The
    // action's length of 3 is "x", its NUL and the NUL of the empty target.
    EXPECT_EQ(parsed.dump,
              "tagDefineButton2 \ttagid 7    \n"
              "\tParseButtonRecord: char:3 layer:1 UP \n"
              "\t[1.000   0.000]\n"
              "\t[0.000   1.000]\n"
              "\t[0.000   0.000]\n"
              "\tParseButtonRecord: char:4 layer:2 HIT DOWN OVER \n"
              "\t[1.500   0.000]\n"
              "\t[0.000   0.500]\n"
              "\t[10.000   -3.000]\n"
              "Condition: 0008\n"
              "      action code 0x83 has length 3     \n");
    EXPECT_EQ(parsed.urls, (Urls {"x"}));
}
