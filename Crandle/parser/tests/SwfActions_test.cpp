/*
 * Checks which URLs the parser collects from action lists held directly in a movie's tags, and
 * what it prints while reading them. Each case supplies raw tag bytes, which MovieOf wraps in a
 * header and a closing End tag before Parse runs a new parser over them. No parser state therefore
 * passes between cases, though a pushed string does pass between action blocks of one movie.
 */
#include <gtest/gtest.h>

#include "SwfTestWriter.h"

using namespace swftest;
using Urls = std::vector<std::string>;

namespace {

struct ActionCase {
    const char* name;
    // Tag bytes only, already joined. The movie header and the closing End tag are added when the
    // case runs.
    Bytes tags;
    // Compared as a whole list, so both the order and the repeats count.
    Urls expected;
};

}  // namespace

TEST(SwfActions, UrlsOfGetUrlAndPushedGetUrl2InMainActionBlocks)
{
    // The cases pin down one remembered string: a string push replaces it, a number or boolean
    // push leaves it alone, and GetURL2 uses it up, which is why two GetURL2 after one push give
    // once.html a single time. In the End tag case the actions lie between that tag and the one
    // MovieOf appends, so reading on would find after-end.html.
    const ActionCase cases[] = {
        {"GetURL yields its URL, not its target",
         DoAction(ActionList({GetUrl("http://example.test/page.html", "_blank")})),
         {"http://example.test/page.html"}},
        {"GetURL with an empty target",
         DoAction(ActionList({Play(), GetUrl("next.html", "")})),
         {"next.html"}},
        {"pushed string then GetURL2",
         DoAction(ActionList({PushString("pushed.html"), GetUrl2()})),
         {"pushed.html"}},
        {"pushed number then GetURL2", DoAction(ActionList({PushFloat(3.5f), GetUrl2()})), {}},
        {"two GetURL2 after one push", DoAction(ActionList({PushString("once.html"), GetUrl2(), GetUrl2()})),
         {"once.html"}},
        {"GetURL2 without a push", DoAction(ActionList({GetUrl2()})), {}},
        {"latest pushed string wins",
         DoAction(ActionList({PushString("first.html"), PushString("second.html"), GetUrl2()})),
         {"second.html"}},
        {"a pushed number keeps the earlier string",
         DoAction(ActionList({PushString("kept.html"), PushFloat(1.0f), GetUrl2()})),
         {"kept.html"}},
        {"a pushed boolean keeps the earlier string",
         DoAction(ActionList({PushString("kept.html"), PushBoolean(true), GetUrl2()})),
         {"kept.html"}},
        {"an empty pushed string yields nothing", DoAction(ActionList({PushString(""), GetUrl2()})), {}},
        {"the pushed string carries over to the next action block",
         Join({DoAction(ActionList({PushString("carried.html")})), DoAction(ActionList({GetUrl2()}))}),
         {"carried.html"}},
        {"URLs in the order found, repeats kept",
         Join({DoAction(ActionList({GetUrl("a.html", ""), PushString("b.html"), GetUrl2()})),
               DoAction(ActionList({GetUrl("c.html", "_top"), GetUrl("a.html", "")}))}),
         {"a.html", "b.html", "c.html", "a.html"}},
        {"actions inside a sprite are not read",
         Join({DefineSprite(5, {DoAction(ActionList({GetUrl("in-sprite.html", "")}))}),
               DoAction(ActionList({GetUrl("main.html", "")}))}),
         {"main.html"}},
        {"a long tag header before the actions is skipped",
         Join({Tag(77, Bytes(200, 0x41), true), Tag(9, Bytes {0x10, 0x20, 0x30}, true),
               DoAction(ActionList({GetUrl("after-long.html", "")}))}),
         {"after-long.html"}},
        {"a DoAction with a long header",
         DoAction(ActionList({GetUrl("long-header.html", "")}), true),
         {"long-header.html"}},
        {"the End tag ends the walk",
         Join({EndTag(), DoAction(ActionList({GetUrl("after-end.html", "")}))}),
         {}},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult parsed = Parse(MovieOf(c.tags));
        // A movie that yields no URL still counts as parsed.
        EXPECT_EQ(parsed.result, 1);
        EXPECT_EQ(parsed.urls, c.expected);
    }
}

TEST(SwfActions, ActionDumpListsEveryCodeAndLength)
{
    const ParseResult parsed = Parse(Movie({DoAction(ActionList({Play(), GetUrl("a", "b")}))}));
    // Play is the single byte 0x06 and so shows no length. The GetURL payload is "a" and "b", each
    // with its NUL, which makes 4 bytes.
    EXPECT_EQ(parsed.dump,
              "      action code 0x06 \n"
              "      action code 0x83 has length 4     \n");
}
