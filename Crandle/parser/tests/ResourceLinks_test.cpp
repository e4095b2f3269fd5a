#include <gtest/gtest.h>

#include "Parse.h"
#include "ResourceLinks.h"

#include <string>
#include <vector>

namespace {

using Links = std::vector<std::string>;

// The files each tag of the page uses, in page order.
Links resourceLinksOf(const std::string& page)
{
    CParse parser;
    parser.initialize_input_buffer(page.c_str());
    CError error;
    Links found;
    while (!parser.at_end()) {
        found.insert(found.end(), parser.resource_links_of().begin(), parser.resource_links_of().end());
        parser.next(error);
    }
    return found;
}

TEST(ResourceLinks, SrcsetCandidates)
{
    const struct {
        const char* srcset;
        Links expected;
    } cases[] = {
        {"a.png 1x, b.png 2x, c.png 3x", {"a.png", "b.png", "c.png"}},
        {"  small.jpg 480w,large.jpg   1080w ", {"small.jpg", "large.jpg"}},
        {"only.png", {"only.png"}},
        {"a.png, b.png 2x", {"a.png", "b.png"}},
        {"a.png,b.png 2x", {"a.png,b.png"}},  // a URL may hold commas; only trailing ones end it
        {"img/x,1.png 1x, y.png 2x", {"img/x,1.png", "y.png"}},
        {"a.png (max-width: 10px, 20px) 1x, b.png", {"a.png", "b.png"}},
        {"data:image/png;base64,AAAA 1x, real.png 2x", {"real.png"}},
        {"", {}},
        {" , ,", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resource_links::FromSrcset(c.srcset), c.expected) << c.srcset;
}

TEST(ResourceLinks, StyleSheetReferences)
{
    const struct {
        const char* css;
        Links expected;
    } cases[] = {
        {"body { background: url(img/bg.png) }", {"img/bg.png"}},
        {"a { b: URL( \"q.png\" ) } c { d: url('s.png') }", {"q.png", "s.png"}},
        {"@import \"print.css\"; @import url(base.css) screen; @IMPORT 'x.css';", {"print.css", "base.css", "x.css"}},
        {"/* url(commented.png) @import 'no.css'; */ p { x: url(yes.png) }", {"yes.png"}},
        {"p::after { content: \"url(not-a-link.png)\" }", {}},
        {"p { mask: url(#clip); b: url(data:image/png;base64,xyz) }", {}},
        {"@font-face { src: url(f.woff2) format('woff2'), url(f.woff) format('woff') }", {"f.woff2", "f.woff"}},
        {"p { background-image: myurl(x.png) }", {}},
        {"p { x: url(unclosed.png", {"unclosed.png"}},
        {"/* unclosed comment url(x.png)", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resource_links::FromStyleSheet(c.css), c.expected) << c.css;
}

// The files each tag of a page uses besides its link values.
TEST(ResourceLinks, TagsOfAPageNameTheFilesTheyUse)
{
    const std::string page =
        "<html><head><style type=\"text/css\">\n"
        "body { background: url(\"img/bg.png\") }\n@import 'css/print.css';\n"
        "</STYLE>\n<link rel=stylesheet href=\"css/site.css\"></head>\n"
        "<body><div style=\"background-image: url(img/div.png)\">x</div>\n"
        "<img src=\"img/a.png\" srcset=\"img/a-2x.png 2x, img/a-3x.png 3x\" alt=\"a\">\n"
        "<picture><source srcset=\"img/wide.webp 800w, img/narrow.webp 400w\"></picture>\n"
        "<video poster=\"img/poster.jpg\" src=\"media/v.mp4\"></video>\n"
        "<object data=\"media/doc.pdf\" type=\"application/pdf\"></object>\n"
        "<p data=\"not-an-object.txt\" title=\"poster\">text about srcset and style</p>\n"
        "</body></html>";
    const Links found = resourceLinksOf(page);
    EXPECT_EQ(found, (Links {"img/bg.png", "css/print.css", "img/div.png", "img/a-2x.png", "img/a-3x.png",
                             "img/wide.webp", "img/narrow.webp", "img/poster.jpg", "media/doc.pdf"}));
}

// A style sheet or an object is known by its tag's name in any case, after blanks too.
TEST(ResourceLinks, StyleAndObjectNamesInAnyCaseAndAfterBlanks)
{
    EXPECT_EQ(resourceLinksOf("< STYLE>p{x:url(u.png)}</style><\tObject data=o.pdf></object><Style>q{y:url(v.png)}</style>"
                              "<OBJECT data=w.pdf><b>"),
              (Links {"u.png", "o.pdf", "v.png", "w.pdf"}));
}

}  // namespace

TEST(ResourceLinks, StyleSheetsThatNeverCloseAreReadOnce)
{
    // An unclosed style sheet runs to the end of the page; the style tags after it add
    // nothing, and the page is not read again for each of them.
    std::string page = "<style>p { background: url(x.png) }\n";
    for (int i = 0; i < 20000; ++i)
        page += "<style>\n";
    EXPECT_EQ(resourceLinksOf(page), (Links {"x.png"}));
    EXPECT_EQ(resourceLinksOf("<style>a{b:url(1.png)}</style><style>c{d:url(2.png)}</style >"), (Links {"1.png", "2.png"}));
}
