// The site and maker tags of the template reports: which tags become which values, first
// or every occurrence, switches that are off, the percentages and the escaping of site texts.

#include "SiteTags.h"

#include "Error.h"
#include "TemplateText.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The base record the tests copy and alter. Its counters give round results: 3 of 12, 1 of 4 and 2
// of 8 are all 25.00%, and 0 of 20 is 0.00%. Counters, links and times not set here keep their
// defaults.
SiteTagValues AllOn()
{
    SiteTagValues v;
    v.siteString = "http://site/";
    v.siteLink = CTemplateText::MakeLink(v.siteString, EscapeHtml(v.siteString), "");
    v.endTime = "12/14/2026 10:00";
    v.imagesAddress = "http://img/";
    v.switches = {true, true, true, true, true, true, true};
    // The slow-pages link stays empty although its switch is on, so that tag is expected to yield
    // the non-breaking space alone.
    v.links.brokenLinks = "<a href = \"broken.htm\">Broken Links</a>";
    v.links.executiveSummary = "<a href = \"summary.htm\">Executive Summary</a>";
    v.counters.brokenLinks = 3;
    v.counters.linksBaseOfBrokenLinks = 12;
    v.counters.slowPages = 1;
    v.counters.pagesBaseOfSlowPages = 4;
    v.counters.failedVettics = 2;
    v.counters.totalVettics = 8;
    v.counters.pagesWithFailedGlobalVettics = 1;
    v.counters.filesWithViruses = 0;
    v.counters.filesBaseOfViruses = 20;
    v.scanForViruses = true;
    v.slowThreshold = 30;
    return v;
}

// Works on its own copy of the document, so one set of values can serve many cases.
std::string Replaced(std::string document, const SiteTagValues& values)
{
    CError status;
    // An error is entered first, so the check below proves that ReplaceSiteTags itself cleared it.
    status.set(80, "UNKNOWN", "UNKNOWN", "UNKNOWN");
    ReplaceSiteTags(document, values, status);
    EXPECT_TRUE(status.is_ok());
    return document;
}

TEST(SiteTags, ValuesOfTheSiteTags)
{
    const SiteTagValues on = AllOn();
    SiteTagValues off = on;
    // Links and counters stay filled in, so differences from the first record come from the
    // switches alone.
    off.switches = {};
    SiteTagValues noVirusScan = on;
    noVirusScan.scanForViruses = false;
    SiteTagValues empty = off;
    empty.counters = {};
    // These two switches go back on because an off report answers before its total is looked at.
    // With zero counters, slow pages then reach the 0.00% form and the vettics the short 0% form.
    empty.switches.slowPages = empty.switches.failedVettics = true;
    empty.imagesAddress.clear();
    SiteTagValues sentinel = on;
    // Mode 2 leaves the summary tag out of the table, so the document keeps it unreplaced although
    // the link is set.
    sentinel.mode = 2;

    // The values are held by reference, so the records above must stay alive and unchanged until
    // the loop has ended.
    struct Case {
        const char* what;
        const SiteTagValues& values;
        std::string document;
        std::string result;
    };
    // Repeated tags show which are replaced once and which everywhere: the second PRODUCTNAME
    // stays, both APPNAME tags go. The total of 3 vettic failures is 2 failed vettics plus 1 page
    // with failed global vettics. Tag names must match exactly, so a blank before the bracket or
    // lower case leaves the text untouched.
    const Case cases[] = {
        {"product first, app every", on, "<PRODUCTNAME>|<PRODUCTNAME>|<APPNAME>|<APPNAME>",
         "VARLO Tessarine|<PRODUCTNAME>|VARLO Tessarine|VARLO Tessarine"},
        {"colours with quotes", on, "<font color=<TEXT_COLOR>><TABLE_HEADER_COLOR><TEXT_COLOR>",
         "<font color=\"104A7B\">\"428494\"\"104A7B\""},
        {"counts", on, "<NUMBROKENLINKS>/<NUMPOSSIBLEBROKENLINKS> <SLOWTHRESHOLD> <TOTALNUMVETTICFAILURES>",
         "3/12 30 3"},
        {"percentages", on, "<BROKENPRCNT> <SLOWPRCNT> <PERCENTVETTICFAILURES> <VIRUSPRCNT>",
         "25.00% 25.00% 25.00% 0.00%"},
        {"link with a blank", on, "<BROKENPAGES>|<SLOWPAGES>", on.links.brokenLinks + "&nbsp;|&nbsp;"},
        {"switches off", off, "<BROKENPAGES>|<NUMBROKENLINKS>|<BROKENPRCNT>|<NUMPOSSIBLEVIRUS>|<SLOWTHRESHOLD>",
         on.links.brokenLinks + "|?||?|?"},
        {"no virus scan", noVirusScan, "<NUMVIRUSES>", "n/a"},
        {"virus scan, switch off", off, "<NUMVIRUSES>", "?"},
        {"nothing to count", empty, "<PERCENTVETTICFAILURES>|<SLOWPRCNT>|<PERCENTGLOBALVETTICFAILURES>",
         "0%|0.00%|0%"},
        {"images address", on, "<img src=\"<IMAGE_SRC>a.gif\"><IMAGE_SRC>", "<img src=\"http://img/a.gif\">http://img/"},
        {"no images address", empty, "<img src=\"<IMAGE_SRC>a.gif\"><IMAGE_SRC>", "<img src=\"a.gif\">"},
        {"summary link", on, "<SITESUMMARY>", on.links.executiveSummary},
        {"summary in the sentinel report", sentinel, "<SITESUMMARY>", "<SITESUMMARY>"},
        {"site and times", on, "<DOCUMENT_TITLE>|<TIMECOMPLETED>|<MIRVO_AUTHOR>|<HEADER_JPG><HEADER_JPG>",
         "http://site/|12/14/2026 10:00||VARLOHeader.jpgVARLOHeader.jpg"},
        {"site link everywhere", on, "<THEWEBSITE><THEWEBSITE>",
         "<a href = \"http://site/\">http://site/</a><a href = \"http://site/\">http://site/</a>"},
        {"tags that are not ours", on, "<NUMBROKENLINKS >|<numbrokenlinks>|<UNKNOWN>",
         "<NUMBROKENLINKS >|<numbrokenlinks>|<UNKNOWN>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replaced(c.document, c.values), c.result) << c.what;
}

TEST(SiteTags, SiteTextsAreEscapedAndNeverReplacedAgain)
{
    SiteTagValues v = AllOn();
    // Holds a tag name and every character that needs escaping. The expected title has named
    // entities, and the 3 comes from the real tag that follows the title.
    v.siteString = "http://site/<NUMBROKENLINKS>\"&'";
    v.endTime = "<script>";
    EXPECT_EQ(Replaced("<title><DOCUMENT_TITLE></title><NUMBROKENLINKS><TIMECOMPLETED>", v),
              "<title>http://site/&lt;NUMBROKENLINKS&gt;&quot;&amp;&#39;</title>3&lt;script&gt;");

    // A value holding a later tag stays as it is: the document is replaced in one pass.
    v.links.brokenLinks = "<NUMBROKENLINKS>";
    // The escaped title could not match a tag even in a second search. A link goes in unescaped,
    // so this is the check that would fail if values were searched again.
    EXPECT_EQ(Replaced("<BROKENPAGES>", v), "<NUMBROKENLINKS>&nbsp;");
}

TEST(SiteTags, MakerTagLinksToTheMakerEverywhere)
{
    // Declared first so that it covers both readings of the maker address, the one here and the
    // one inside ReplaceVARLOTags, which must agree.
    testsupport::IsolatedEnvironment environment;
    const std::string address = CTemplateText::MakerWebAddress();
    // Stops the test at once: with an empty address the comparison of links below would prove
    // nothing.
    ASSERT_FALSE(address.empty());
    std::string document = "<VARLOWEBSITE>|<VARLOWEBSITE>";
    CError status;
    status.set(80, "UNKNOWN", "UNKNOWN", "UNKNOWN");
    ReplaceVARLOTags(document, status);
    const std::string link = "<a href = \"" + address + "\">" + address + "</a>";
    // Two tags give two links, so the replacement reaches every occurrence, and the address serves
    // as both target and caption.
    EXPECT_EQ(document, link + "|" + link);
    EXPECT_TRUE(status.is_ok());
}

}  // namespace
