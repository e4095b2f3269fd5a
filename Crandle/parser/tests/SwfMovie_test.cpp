#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include "SwfTestWriter.h"

using namespace swftest;
using Urls = std::vector<std::string>;

namespace {

// A movie with every kind of action source, and the URLs it yields in order.
Bytes SampleMovie()
{
    return Movie({
        Tag(9, Bytes {0xFF, 0xFF, 0xFF}),
        DoAction(ActionList({GetUrl("first.html", "_top"), PushString("pushed.html"), GetUrl2()})),
        DefineSprite(4, {DoAction(ActionList({GetUrl("sprite.html", "")}))}),
        DefineButton(5, {{.states = 0x08, .character = 2, .layer = 3, .hasScale = true, .scaleX = -0x10000,
                          .hasSkew = true, .skew0 = 0x4000, .skew1 = -0x4000, .translateX = 20}},
                     ActionList({GetUrl("button.html", "")})),
        Tag(77, Bytes(70, 'm'), true),
        DefineButton2(6, {{}, {.states = 0x02, .character = 7, .layer = 8}},
                      {{0x0008, ActionList({GetUrl("button2-a.html", "")})},
                       {0x0010, ActionList({PushString("button2-b.html"), GetUrl2()})}}),
        DoAction(ActionList({GetUrl("last.html", "")}), true),
    });
}

const Urls kSampleUrls = {"first.html", "pushed.html", "button.html", "button2-a.html", "button2-b.html", "last.html"};

// Offset of the first tag of a movie made by the test writer: header, frame RECT, rate, count.
constexpr std::size_t kFirstTagOffset = 8 + 9 + 4;

bool IsPrefix(const Urls& part, const Urls& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

void PutLength(Bytes& movie, std::uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        movie[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

}  // namespace

TEST(SwfMovie, SampleMovieYieldsItsUrls)
{
    const ParseResult parsed = Parse(SampleMovie());
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.urls, kSampleUrls);
}

TEST(SwfMovie, RejectedHeadersYieldNothing)
{
    Bytes shortLength = Movie({DoAction(ActionList({GetUrl("a", "")}))});
    PutLength(shortLength, 20);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes lzma = [] {
        Bytes movie = Movie({DoAction(ActionList({GetUrl("a", "")}))});
        movie[0] = 'Z';
        return movie;
    }();
    struct Case {
        const char* name;
        Bytes movie;
    };
    const Case cases[] = {
        {"not a movie", gif},
        {"unknown compression", lzma},
        {"declared length of 20", shortLength},
        {"empty", {}},
        {"signature only", {'F', 'W', 'S'}},
        {"header cut inside the length", {'F', 'W', 'S', 6, 0x40, 0}},
        {"header cut inside the frame size", {'F', 'W', 'S', 6, 0x40, 0, 0, 0, 0x78, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult parsed = Parse(c.movie);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_TRUE(parsed.urls.empty());
    }
    CFlashParser parser;
    EXPECT_EQ(parser.ParseMovie(nullptr, 100), 0);
    EXPECT_EQ(parser.ParseMovie(std::string_view("plain text, not a movie at all")), 0);
}

TEST(SwfMovie, CompressedMovieIsInflated)
{
    const ParseResult parsed = Parse(Compress(SampleMovie()));
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.urls, kSampleUrls);
}

// A stream that turns bad after its first part keeps the URLs of that part.
TEST(SwfMovie, DamagedCompressedMovieKeepsWhatInflated)
{
    const Bytes kept = DoAction(ActionList({GetUrl("kept.html", "")}));
    const Bytes movie = Movie({kept, DoAction(ActionList({GetUrl("lost.html", "")}))});
    const std::size_t split = kFirstTagOffset + kept.size();

    // The first part as whole blocks, then a block of a reserved type.
    Bytes compressed(movie.begin(), movie.begin() + 8);
    compressed[0] = 'C';
    z_stream stream {};
    ASSERT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    Bytes out(compressBound(static_cast<uLong>(movie.size())));
    stream.next_in = const_cast<Bytef*>(movie.data() + 8);
    stream.avail_in = static_cast<uInt>(split - 8);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    compressed.insert(compressed.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(stream.total_out));
    deflateEnd(&stream);
    compressed.insert(compressed.end(), {0xFF, 0xFF, 0xFF, 0xFF});

    const ParseResult parsed = Parse(compressed);
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.urls, (Urls {"kept.html"}));

    const Bytes notZlib = {'C', 'W', 'S', 6, 0x00, 0x10, 0, 0, 'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    EXPECT_EQ(Parse(notZlib).result, 0);  // nothing inflates, so the frame size is missing
}

// A compressed movie whose declared and real length pass the cap is read up to the cap only:
// a URL before it is found, one after it is not.
TEST(SwfMovie, CompressedMovieIsInflatedUpToTheCap)
{
    const Bytes before = DoAction(ActionList({GetUrl("before-cap.html", "")}));
    const Bytes movie = Movie({before, Tag(77, Bytes(5000, 0)), DoAction(ActionList({GetUrl("after-cap.html", "")}))});
    const auto cap = static_cast<std::uint32_t>(kFirstTagOffset + before.size() + 1000);
    const ParseResult parsed = Parse(Compress(movie), cap);
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.urls, (Urls {"before-cap.html"}));
    EXPECT_EQ(Parse(Compress(movie), static_cast<std::uint32_t>(movie.size())).urls,
              (Urls {"before-cap.html", "after-cap.html"}));

    // A false declared length of 4 GiB reads the real content.
    Bytes falseLength = Compress(SampleMovie());
    PutLength(falseLength, 0xFFFFFFFFu);
    EXPECT_EQ(Parse(falseLength).urls, kSampleUrls);
}

// Every prefix of the sample movie, plain and compressed, parses without reading past its end,
// and yields the URLs of the tags that are whole, in order.
TEST(SwfMovie, TruncatedAtEveryOffsetYieldsAPrefixOfTheUrls)
{
    const Bytes movie = SampleMovie();
    for (std::size_t length = 0; length < movie.size(); ++length) {
        SCOPED_TRACE(length);
        const ParseResult parsed = ParsePrefix(movie, length);
        EXPECT_EQ(parsed.result, length >= kFirstTagOffset ? 1 : 0);
        EXPECT_TRUE(IsPrefix(parsed.urls, kSampleUrls));
        if (length == movie.size() - 2) {  // only the End tag is missing
            EXPECT_EQ(parsed.urls, kSampleUrls);
        }
    }
    const Bytes compressed = Compress(movie);
    for (std::size_t length = 0; length < compressed.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(IsPrefix(ParsePrefix(compressed, length).urls, kSampleUrls));
    }
}

// Lengths inside a tag are bounded by the tag: a malformed tag gives up on itself and the walk
// goes on with the next tag; a tag that passes the end of the movie ends the walk.
TEST(SwfMovie, MalformedLengthsStayInsideTheirTag)
{
    const Bytes next = DoAction(ActionList({GetUrl("next.html", "")}));
    Bytes actionPastTag = GetUrl("x.html", "");
    actionPastTag[1] = 0xFF;  // the action's length, 8 before
    // DefineButton2 without records whose first condition record is 0xFFF0 bytes long.
    const Bytes conditionPastTag =
        Tag(34, Join({Bytes {1, 0, 0, 3, 0, 0, 0xF0, 0xFF, 8, 0}, ActionList({GetUrl("b.html", "")})}));
    // A DoAction whose long header gives 0xFFFFFFF0 bytes.
    const Bytes tagPastMovie = {0x3F, 0x03, 0xF0, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        Bytes tags;
        Urls expected;
    };
    const Case cases[] = {
        {"action list without its end byte", Join({DoAction(GetUrl("unended.html", "")), next}),
         {"unended.html", "next.html"}},
        {"URL string without its NUL", Join({DoAction(Bytes {0x83, 4, 0, 'a', 'b', 'c', 'd'}), next}), {"next.html"}},
        {"action length past the tag", Join({DoAction(Join({actionPastTag, Bytes {0}})), next}),
         {"x.html", "next.html"}},
        {"push without a value", Join({DoAction(Bytes {0x96, 0, 0, 0x9A, 1, 0, 0, 0}), next}), {"next.html"}},
        {"pushed string without its NUL", Join({DoAction(Bytes {0x96, 3, 0, 0, 'a', 'b'}), next}), {"next.html"}},
        {"button records without their end", Join({Tag(7, Bytes {1, 0, 0x0F, 1, 0, 1, 0, 0}), next}),
         {"next.html"}},
        {"button2 action offset past the tag", Join({Tag(34, Bytes {1, 0, 0, 0xFF, 0x7F, 0}), next}), {"next.html"}},
        {"button2 condition record size past the tag", Join({conditionPastTag, next}), {"b.html", "next.html"}},
        {"tag length past the movie", Join({tagPastMovie, next}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult parsed = Parse(MovieOf(c.tags));
        EXPECT_EQ(parsed.result, 1);
        EXPECT_EQ(parsed.urls, c.expected);
    }
}
