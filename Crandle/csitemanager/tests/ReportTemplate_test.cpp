// The comparison reports' templates: the 499 limit of replacing all, style and link rules,
// folders, and the escaping of what a scanned site puts into a report.

#include "ReportTemplate.h"

#include "Error.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(ReportTemplate, ReplaceAllStopsAt499)
{
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += "<T>";
    // The result is the number of replacements made, not of tags found: of 600 tags, 499 are
    // replaced and the last 101 stay in the text as they were.
    EXPECT_EQ(CTemplateReport::ReplaceAllTags(text, "<T>", "x"), 499);
    EXPECT_EQ(text, std::string(499, 'x') + [] {
                  std::string rest;
                  for (int i = 0; i < 101; ++i)
                      rest += "<T>";
                  return rest;
              }());
}

TEST(ReportTemplate, StripLastFourAndOutputFolders)
{
    // Four characters are cut whatever they are, with no look at the dot. A name shorter than that
    // gives an empty text.
    EXPECT_EQ(CTemplateReport::StripLastFour("page.htm"), "page");
    EXPECT_EQ(CTemplateReport::StripLastFour("abc"), "");

    CTemplateReport report;
    report.SetOutputFolder("/tmp/out/");
    EXPECT_EQ(report.GetOutputFolder(), "/tmp/out");
    // One closing separator is removed, slash or backslash, and no more than one: of the two
    // backslashes at the end here, one remains.
    report.SetOutputFolder("C:\\Out\\\\");
    EXPECT_EQ(report.GetOutputFolder(), "C:\\Out\\");
}

TEST(ReportTemplate, StyleTagsAreReplacedWhereTheyStandAsTags)
{
    CTemplateReport report;
    CError error;
    // The first tag stands inside another tag, and its value brings its own quotes, so the
    // attribute comes out complete. An unknown tag such as <OTHER> is left as it is.
    std::string text = "<tr bgcolor=<TABLE_HEADER_COLOR>><APPNAME>|<COMPANYNAME>|<HEADER_JPG>|<OTHER>|<TEXT_COLOR>";
    report.ReplaceStyleTags(text, error);
    EXPECT_EQ(text, "<tr bgcolor=\"428494\">VARLO Tessarine|Varlo Software Inc.|VARLOHeader.jpg|<OTHER>|\"104A7B\"");
    EXPECT_TRUE(error.is_ok());

    std::string generated = "<TIMEGENERATED>";
    report.ReplaceStyleTags(generated, error);
    // Compared with the time held by the report and not with the clock, so a second that passes
    // during the test makes no difference.
    EXPECT_EQ(generated, FormatTimeValue(report.GenerationTime(), 2, 1, false));
}

TEST(ReportTemplate, LinksEncodeTheirTargetAndEscapeTheirText)
{
    struct Case {
        std::string address;
        std::string text;
        std::string link;
    };
    const Case cases[] = {
        {"http://host/a b.htm", "", "<a href = \"http://host/a%20b.htm\">http://host/a b.htm</a>"},
        {"C:\\My Site\\a.htm", "", "<a href = \"file://C:\\My Site\\a.htm\">C:\\My Site\\a.htm</a>"},
        {"//server/share/a.htm", "A", "<a href = \"file://server/share/a.htm\">A</a>"},
        {"file:///srv/site/x.htm", "x", "<a href = \"file:///srv/site/x.htm\">x</a>"},
        {"http://host/\"q\".htm", "", "<a href = \"http://host/%22q%22.htm\">http://host/&quot;q&quot;.htm</a>"},
        {"http://host/it's.htm", "t", "<a href = \"http://host/it%27s.htm\">t</a>"},
        {"comparison_a.htm", "Added Files", "<a href = \"comparison_a.htm\">Added Files</a>"},
        // Markup of a scanned site: the target can neither leave its attribute nor open a
        // tag, and the text shows as text.
        {"http://host/<script>alert(1)</script>?a=1&b=2", "",
         "<a href = \"http://host/%3Cscript%3Ealert(1)%3C/script%3E?a=1&amp;b=2\">"
         "http://host/&lt;script&gt;alert(1)&lt;/script&gt;?a=1&amp;b=2</a>"},
        {"javascript:alert(1)", "<b>t</b>", "<a href = \"#\">&lt;b&gt;t&lt;/b&gt;</a>"},
        {"DATA:text/html,x", "", "<a href = \"#\">DATA:text/html,x</a>"},
        {"mailto:a@b.c", "", "<a href = \"mailto:a@b.c\">mailto:a@b.c</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTemplateReport::MakeLink(c.address, c.text), c.link) << c.address;

}

TEST(ReportTemplate, TemplatesAndImagesMoveBetweenFolders)
{
    testsupport::TempDir source;
    testsupport::TempDir target;
    fs::create_directories(source.path() / "images");
    // The length is given because the text contains a NUL: a, NUL, b and the three characters of
    // <T> make 6 bytes, and all of them must survive the loading.
    testsupport::writeFile(source / "tpl.htm", std::string("a\0b<T>", 6));
    testsupport::writeFile(source.path() / "images" / "VARLOHeader.jpg", "jpeg");
    for (int i = 0; i < 15; ++i)
        testsupport::writeFile(source.path() / "images" / ("sitepropimage" + std::to_string(i) + ".gif"), "gif");

    CTemplateReport report;
    report.SetSourceFolder(source.path().string());
    // The folder out does not exist yet. It is made while the images are copied, and the mode
    // check below shows that only its owner has access.
    report.SetOutputFolder((target.path() / "out").string() + "/");
    std::string text = "unchanged";
    EXPECT_FALSE(report.LoadTemplate((source / "missing.htm").string(), text));
    // A template that cannot be loaded must not touch the caller's text.
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(report.LoadTemplate((source / "tpl.htm").string(), text));
    EXPECT_EQ(text, std::string("a\0b<T>", 6));

    EXPECT_TRUE(report.CopyHeaderImage());
    EXPECT_TRUE(report.CopySitePropertyImages());
    EXPECT_EQ(testsupport::readFile(target.path() / "out" / "images" / "VARLOHeader.jpg"), "jpeg");
    EXPECT_EQ(testsupport::readFile(target.path() / "out" / "images" / "sitepropimage14.gif"), "gif");
    struct stat info {};
    ASSERT_EQ(stat((target.path() / "out").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    report.WriteFile("report text", "r.htm");
    EXPECT_EQ(testsupport::readFile(target.path() / "out" / "r.htm"), "report text");
    // The second text is shorter on purpose. Were the file overwritten without being emptied, it
    // would read "shortt text".
    report.WriteFile("short", "r.htm");
    EXPECT_EQ(testsupport::readFile(target.path() / "out" / "r.htm"), "short");

    CTemplateReport nowhere;
    nowhere.SetOutputFolder((target.path() / "no" / "such").string());
    // WriteFile has no result to check here, so a missing folder is reported by an exception,
    // unlike LoadTemplate, which returns false.
    EXPECT_ANY_THROW(nowhere.WriteFile("x", "r.htm"));
}

}  // namespace
