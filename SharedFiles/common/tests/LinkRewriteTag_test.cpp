#include <gtest/gtest.h>

#include "TagUrlRewrite.h"

#include <string>

namespace {

struct TagCase {
    const char* tag;
    const char* oldUrl;
    const char* newUrl;
    const char* expected;
};

TEST(LinkRewriteTag, ReplaceUrlInTagChoosesTheOccurrence)
{
    const TagCase rows[] = {
        {"img src=old.gif alt=old.gif", "old.gif", "new.gif", "img src=new.gif alt=old.gif"},
        {"img alt=old.gif src=old.gif", "old.gif", "new.gif", "img alt=old.gif src=new.gif"},
        // An alt before the only occurrence: taken unless the URL is part of the alt text.
        {R"t(img alt="Logo" src="old.gif")t", "old.gif", "new.gif", R"t(img alt="Logo" src="new.gif")t"},
        {R"t(img alt="see old.gif" src="x.gif")t", "old.gif", "new.gif", R"t(img alt="see old.gif" src="x.gif")t"},
        {R"t(img src="x.gif")t", "old.gif", "new.gif", R"t(img src="x.gif")t"},
        {R"t(img src="" title="t")t", "", "new.gif", R"t(img src="" title="t")t"},
        {R"t(img src="" title="t")t", "?q", "new.gif", R"t(img src="" title="t")t"},
    };
    for (const TagCase& row : rows) {
        std::string tag = row.tag;
        ReplaceUrlInTag(tag, row.oldUrl, row.newUrl);
        EXPECT_EQ(tag, row.expected) << row.tag;
    }
}

TEST(LinkRewriteTag, ReplaceUrlInTagChangesOnlyTheUrl)
{
    const TagCase rows[] = {
        // Backslashes, entities and scripts of other attributes stay byte for byte.
        {R"t(a href="old.htm" onclick="run('c:\\dir\\x')" data-x="a\b")t", "old.htm", "new.htm",
         R"t(a href="new.htm" onclick="run('c:\\dir\\x')" data-x="a\b")t"},
        {R"t(a href="old.htm" onclick="alert(&quot;x\y&quot;); return 100%25;")t", "old.htm", "n.htm",
         R"t(a href="n.htm" onclick="alert(&quot;x\y&quot;); return 100%25;")t"},
        // The old query stays; the new URL's query is not used and its spaces are encoded.
        {R"t(a href="page.asp?id=1")t", "page.asp?id=2", "new page.asp?x=1", R"t(a href="new%20page.asp?id=1")t"},
        // The URL is matched as decoded and its raw spelling replaced.
        {R"t(a href="my%20page.htm" title="a&amp;b")t", "my page.htm", "b.htm", R"t(a href="b.htm" title="a&amp;b")t"},
        {R"t(a href="x&amp;y.htm" title="x&amp;y")t", "x&y.htm", "z.htm", R"t(a href="z.htm" title="x&amp;y")t"},
        // The rewritten URL itself uses slashes.
        {R"t(img src="images\old.gif" alt="c:\x")t", R"t(images\old.gif)t", R"t(img\new.gif)t",
         R"t(img src="img/new.gif" alt="c:\x")t"},
    };
    for (const TagCase& row : rows) {
        std::string tag = row.tag;
        ReplaceUrlInTag(tag, row.oldUrl, row.newUrl);
        EXPECT_EQ(tag, row.expected) << row.tag;
    }
}

TEST(LinkRewriteTag, FixCodebaseLinks)
{
    const struct {
        const char* tag;
        const char* expected;
    } rows[] = {
        {R"t(applet codebase="classes" code="App.class" archive="x\y.jar" width=10)t",
         R"t(applet codebase="lib" code="Main.class" archive="x\y.jar" width=10)t"},
        {R"t(APPLET CODE="App.class" CODEBASE="classes")t", R"t(APPLET CODE="Main.class" CODEBASE="lib")t"},
        {R"t(applet codebase="" code="App.class")t", R"t(applet codebase="" code="Main.class")t"},
        {R"t(object codebase="classes")t", R"t(object codebase="lib")t"},
        {R"t(applet code="App.class" width=10)t", R"t(applet code="lib/Main.class" width=10)t"},
        {R"t(applet code width=10)t", R"t(applet code width=10)t"},  // no value to take
        {R"t(applet width=10)t", R"t(applet width=10)t"},
    };
    for (const auto& row : rows) {
        std::string tag = row.tag;
        FixCodebaseLinks(tag, "lib", "Main.class");
        EXPECT_EQ(tag, row.expected) << row.tag;
    }
}

}  // namespace
