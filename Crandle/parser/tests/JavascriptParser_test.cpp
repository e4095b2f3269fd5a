/*
 * Checks which URLs TJavascriptParser collects from the script elements of a page. Most tests go
 * through Found, which parses in the constructor, or FoundInView, which calls parseText on a view,
 * and compare the whole result with an expected set. The rest cover how repeated parseBuffer calls
 * add up, parsing from several threads, and long pages where links stand among unclosed or
 * similar-looking tags.
 */
#include <gtest/gtest.h>

#include "JavascriptParser.h"

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using Urls = std::set<std::string>;

namespace {

// Copies the parser's range into a set, so the comparisons depend on neither order nor repeats.
Urls Found(const char* text)
{
    const TJavascriptParser parser(text);
    return Urls(parser.begin(), parser.end());
}

// The same text given as a view, as the link graph hands on a page's text.
Urls FoundInView(std::string_view text)
{
    TJavascriptParser parser;
    parser.parseText(text);
    return Urls(parser.begin(), parser.end());
}

}  // namespace

TEST(JavascriptParser, UrlsOfScriptSourcesAndScriptTexts)
{
    struct Case {
        const char* name;
        const char* page;
        Urls expected;
    };
    // The sets are compared for equality, so an extra URL fails a row just as a missing one does.
    // Rows with an empty set fix what must not be collected: for example a source and a link after
    // a script tag that is never closed, a string continued with +, a commented-out assignment, or
    // a handler outside script elements.
    const Case cases[] = {
        {"script source with an empty body", "<script src=\"lib.js\"></script>", {"lib.js"}},
        {"script source in capitals, apostrophes",
         "<SCRIPT LANGUAGE=\"JavaScript\" SRC='app.js'>\n</SCRIPT>", {"app.js"}},
        {"opening tag without a closing tag", "<script src=\"open.js\">\nlocation.href = \"lost.html\";\n", {}},
        {"href assignment", "<script>document.location.href = \"page.html\";</script>", {"page.html"}},
        {"location assignment ended by a line end", "<script>\nwindow.location = 'loc.html'\n</script>",
         {"loc.html"}},
        {"window.open target", "<script>function pop() { window.open('popup.html', 'w', 'width=200'); }</script>",
         {"popup.html"}},
        {"image source and location.replace",
         "<script>\nimg.src = \"pic.gif\";\nlocation.replace(\"repl.html\");\n</script>", {"pic.gif", "repl.html"}},
        {"a string continued with +", "<script>location.href = \"a.html?q=\" + query;</script>", {}},
        {"a URL in a line comment", "<script>\n// location.href = \"commented.html\";\n</script>", {}},
        {"names ignore case", "<script>LOCATION.HREF = \"up.html\";</script>", {"up.html"}},
        {"handlers outside script elements", "<a onclick=\"location.href='x.html';\">x</a>", {}},
        {"several elements, each URL once",
         "<script src=\"a.js\"></script><p>text</p>\n<script type=\"text/javascript\">\n"
         "top.location.href = \"b.html\";\n</script>\n<script src=\"a.js\">window.open(\"b.html\")</script>",
         {"a.js", "b.html"}},
        {"no script at all", "<html><body><a href=\"x.html\">x</a></body></html>", {}},
        {"window.open in capitals", "<script>Window.Open(\"cap.html\")</script>", {"cap.html"}},
        {"a script without a link word after a dot keeps its source",
         "<script src=\"s.js\">$(document).ready(function() { init_search(); });</script>", {"s.js"}},
        {"source attribute in mixed case", "<script type='x' Src = \"t.js\"></script>", {"t.js"}},
        {"a source without a blank before it", "<script type='x'src=\"u.js\"></script>", {}},
        {"each link word after a dot, in any case",
         "<script>\na.HASH = 'h.html';\nb.Anchor('an.html');\nc.link = \"li.html\";\nd.LoAd('lo.html');\n"
         "e.Src = 's.png';\n</script>",
         {"h.html", "an.html", "li.html", "lo.html", "s.png"}},
        {"a link word after a dot at the script's very end", "<script>x.load</script>", {}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; since EXPECT_EQ does not stop the test, the
        // remaining rows still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Found(c.page), c.expected);
        EXPECT_EQ(FoundInView(c.page), c.expected);
    }
}

TEST(JavascriptParser, ViewIsReadUpToItsFirstNulByte)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL, where a string built from a plain literal would
    // end. The view therefore does contain after.js, and its absence from the result shows that
    // parsing stopped at the NUL.
    const std::string page = "<script src=\"before.js\"></script>\0<script src=\"after.js\"></script>"s;
    EXPECT_EQ(FoundInView(page), (Urls {"before.js"}));
    EXPECT_EQ(Found(page.c_str()), (Urls {"before.js"}));
}

TEST(JavascriptParser, ThreadsParseAtOnceWithTheSameResults)
{
    // The expressions are compiled once and shared by every page and thread.
    const std::string page = "<script src=\"lib.js\"></script>\n<script>\nimg.src = \"pic.gif\";\n"
                             "window.open('popup.html');\n</script>";
    const Urls expected {"lib.js", "pic.gif", "popup.html"};
    // Four threads parse the page 100 times each, 400 parses in all. Each call of FoundInView has
    // its own parser; the page and the expected set are shared but only read. The counter is
    // atomic because several threads may raise it at once.
    std::vector<std::thread> threads;
    std::atomic<int> mismatches {0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 100; ++round) {
                if (FoundInView(page) != expected)
                    ++mismatches;
            }
        });
    }
    // Joining must come before the counter is read, and before the locals that the threads
    // captured by reference go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(JavascriptParser, ClearForgetsEarlierUrlsOtherwiseTheyAdd)
{
    // A parser constructed from a null pointer is valid and holds no URLs.
    TJavascriptParser parser(nullptr);
    EXPECT_TRUE(parser.empty());
    parser.parseBuffer("<script src=\"first.js\"></script>", true);
    // The second argument decides whether earlier URLs are dropped: false keeps first.js beside
    // second.js, while true below leaves third.js alone.
    parser.parseBuffer("<script src=\"second.js\"></script>", false);
    EXPECT_EQ(Urls(parser.begin(), parser.end()), (Urls {"first.js", "second.js"}));
    parser.parseBuffer("<script src=\"third.js\"></script>", true);
    EXPECT_EQ(Urls(parser.begin(), parser.end()), (Urls {"third.js"}));
    // A null text changes nothing, even with the clearing argument set, so third.js is still
    // there.
    parser.parseBuffer(nullptr, true);
    EXPECT_EQ(Urls(parser.begin(), parser.end()), (Urls {"third.js"}));
}

TEST(JavascriptParser, UnclosedScriptTagsAfterTheLinksLoseNothing)
{
    // The third element has a blank before the ">" of both its tags and must still be recognised.
    const std::string links = "<script src=\"one.js\"></script>\n"
                              "<script>location.href = \"two.html\";</script>\n"
                              "<SCRIPT >window.open('three.html')</script >\n";
    const Urls expected {"one.js", "two.html", "three.html"};
    // None of these openers is ever closed, so even x.js, which is named in a source attribute, is
    // missing from the expected set.
    for (const std::string unclosed : {"<script", "<script>", "<script src='x.js'>", "< script a=1 "}) {
        for (std::size_t size : {std::size_t {64} * 1024, std::size_t {1024} * 1024}) {
            std::string page = links;
            // Whole lines are added until the size is reached. "<script" with its line end is 8
            // bytes, so the 64 KiB page holds 8192 of them and the 1 MiB page 131072.
            while (page.size() < links.size() + size)
                page += unclosed + "\n";
            SCOPED_TRACE(unclosed + " x " + std::to_string(size));
            EXPECT_EQ(Found(page.c_str()), expected);
        }
    }
}

TEST(JavascriptParser, OneLargeScriptKeepsItsLinks)
{
    // One element with a link at each end and 20000 lines between them, each with "<script" inside
    // a string. Finding both links shows that this text neither starts a new element nor cuts the
    // search short.
    std::string page = "<script>\nlocation.href = \"first.html\";\n";
    for (int i = 0; i < 20000; ++i)
        page += "var x" + std::to_string(i) + " = \"<script\" + 'y';\n";
    page += "window.open(\"last.html\");\n</script>";
    EXPECT_EQ(Found(page.c_str()), (Urls {"first.html", "last.html"}));
}

// A page is searched for "<" that can open a script 16 bytes at a time: a script element is
// found at every place of a long page, with blanks or controls after its "<", in either case,
// after tags that begin like it ("<s", "<span", "<scripts"-less "< s") and at the very end.
TEST(JavascriptParser, ScriptElementsAreFoundAtEveryPlaceOfALongPage)
{
    const std::string filler = "<p><span class=\"x\">a < b <s>c</s><td>< s>";
    for (const std::string_view opener : {"<script>", "< \tSCRIPT>", "<\n\r\f\vScript >"}) {
        // The filler is 41 characters long, so the opener starts at each offset from 0 to 41 and
        // meets every position within a 16-byte step. Many of the cuts also leave an unfinished
        // tag such as "<span cl" right before the opener.
        for (std::size_t length = 0; length <= filler.size(); ++length) {
            const std::string page =
                filler.substr(0, length) + std::string(opener) + "location.href = \"in.html\";\n</script>";
            EXPECT_EQ(FoundInView(page), Urls{"in.html"}) << page;
        }
    }
    // Pages that break off within a possible opener must give no URL.
    EXPECT_EQ(FoundInView(filler + "<"), Urls{});
    EXPECT_EQ(FoundInView(filler + "<s"), Urls{});
    EXPECT_EQ(FoundInView(filler + "<sc"), Urls{});
    // Tags that begin with "<s" or "<sc" but are no script, at every place before one.
    const std::string lookalikes = "<span><strong><sc><SC <Sc>x<sCx><s c><sup>";
    for (const std::string_view opener : {"<script>", "<sCrIpT >", "< script>"}) {
        for (std::size_t length = 0; length <= lookalikes.size(); ++length) {
            // The prefix may end inside a lookalike: length 2 gives "<s<script>", where the first
            // "<" must not hide the second. The full list follows the closing tag as well, so
            // lookalikes behind the element are covered too.
            const std::string page = lookalikes.substr(0, length) + std::string(opener) +
                                     "location.href = \"in.html\";\n</script>" + lookalikes;
            EXPECT_EQ(FoundInView(page), Urls{"in.html"}) << page;
        }
    }
}
