// The style sheets of the HTML report set, given the reporter's own XML of a crawled site
// and the parameters the report run passes: every page opens in headless Chromium and
// shows the site's known broken links, anchors, orphans and counts; numbered pages link to
// each other; text from the site (titles with markup, hostile addresses) stays text and
// only http, https, ftp and file addresses become links.

#include "ReportDataXml.h"
#include "SitePropertiesXml.h"
#include "XmlNames.h"

#include "CrawledSiteTest.h"

#include "ColumnInfoArray.h"
#include "HeadlessChromium.h"
#include "ObjectBytes.h"
#include "Pomvira.h"
#include "SiteStatistics.h"
#include "StartupParms.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::HeadlessChromium;
using Rows = std::vector<std::vector<std::string>>;
using Parameters = std::vector<std::pair<std::string, VARIANT>>;

const fs::path kTemplates = VARLO_TEMPLATE_DIR;

// The switches of a run with every report on, as the sheets receive them.
Parameters Switches(int on = 1)
{
    Parameters switches;
    for (const char* name : {"broken", "pgswbroken", "vettics", "slowpages", "permmoved", "orphans"})
        switches.emplace_back(name, VARIANT(std::int32_t(on)));
    return switches;
}

std::string Now()
{
    const std::time_t now = std::time(nullptr);
    return std::ctime(&now);
}

// Pages of a report for its rows: one when there are none.
int PageCount(int rows, int perPage)
{
    if (rows < 1 || perPage < 1)
        return 1;
    return rows / perPage + (rows % perPage != 0 ? 1 : 0);
}

// The file of page p: broken.html, broken2.html ...
std::string PageFile(const std::string& base, int p)
{
    return base + (p > 1 ? std::to_string(p) : "") + ".html";
}

// Transforms the XML with one sheet into the folder as the report run does: the sheet
// loaded, the parameters set, then one transform per page with its "page_number" (pages 0:
// one file named first, without a page number).
void WritePages(const std::string& xml, const std::string& sheet, const fs::path& folder, const std::string& base,
                const Parameters& parameters, int pages)
{
    CPomvira pomvira;
    ASSERT_EQ(pomvira.LoadXMLData(xml), S_OK);
    ASSERT_EQ(pomvira.LoadXSLFile(VARIANT((kTemplates / sheet).string())), S_OK) << sheet;
    for (const auto& [name, value] : parameters)
        ASSERT_EQ(pomvira.AddXSLParameter(name, value), S_OK) << name;
    if (pages == 0) {
        ASSERT_EQ(pomvira.TransformToFile((folder / base).string()), S_OK) << base;
        return;
    }
    for (int p = 1; p <= pages; ++p) {
        ASSERT_EQ(pomvira.AddXSLParameter("page_number", VARIANT(std::int32_t(p))), S_OK);
        ASSERT_EQ(pomvira.TransformToFile((folder / PageFile(base, p)).string()), S_OK) << base << " page " << p;
    }
}

// The transform of one page into text.
std::string PageText(const std::string& xml, const std::string& sheet, const Parameters& parameters)
{
    CPomvira pomvira;
    EXPECT_EQ(pomvira.LoadXMLData(xml), S_OK);
    EXPECT_EQ(pomvira.LoadXSLFile(VARIANT((kTemplates / sheet).string())), S_OK) << sheet;
    for (const auto& [name, value] : parameters)
        EXPECT_EQ(pomvira.AddXSLParameter(name, value), S_OK) << name;
    VARIANT output;
    EXPECT_EQ(pomvira.TransformToBuffer(&output), S_OK);
    return VariantText(output);
}

// The values of one attribute over a page, in order.
std::vector<std::string> Attributes(const std::string& html, const std::string& name)
{
    std::vector<std::string> values;
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    return values;
}

// The page-link hrefs of a page's pager (Previous, the numbers, Next), in order.
std::vector<std::string> PagerLinks(const std::string& html)
{
    const auto start = html.find("<div class=\"pager\">");
    if (start == std::string::npos)
        return {};
    const auto end = html.find("</div>", start);
    return Attributes(html.substr(start, end - start), "href");
}

// Rows of a report: the texts of the page's row table, one line per row.
std::string RowsText(const std::string& dom)
{
    const auto start = dom.find("<table class=\"rows\">");
    return start == std::string::npos ? std::string() : HeadlessChromium::textOf(dom.substr(start));
}

class ReportStyleSheets : public reportxml_test::CrawledSiteTest {
protected:
    // A site path's address as the report rows show it.
    std::string address(const std::string& path) const { return "file://" + work.path().string() + path; }

    CStartupParms parameters;
};

// ---------------------------------------------------------------------------------------
// Pages, page links and hostile text, without a browser.

// The style sheets the desktop's XML views name in their dumps: each shows its dump's
// values under its title, lists as tables of their own.
TEST(ViewStyleSheets, EachShowsTheValuesOfItsDump)
{
    struct Case {
        const char* sheet;
        std::string xml;
        std::vector<std::string> shown;  // texts in the page, in order
    };
    const Case cases[] = {
        {"Settings.xsl",
         "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<SPLN><site_map>/maps/Shop.vts</site_map>"
         "<do_report>1</do_report><startup_parameters><start_URI>http://shop.test/</start_URI>"
         "<realms><realm_entry><real_name>Staff &amp; guests</real_name></realm_entry></realms>"
         "</startup_parameters></SPLN>",
         {"<title>Scan parameters</title>", "<th>site map</th>", "<td>/maps/Shop.vts</td>", "<th>do report</th>",
          "<th>start URI</th>", "<td>http://shop.test/</td>", "<th>real name</th>", "<td>Staff &amp; guests</td>"}},
        {"Properties.xsl",
         "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<VARLO_site_statistics><server_type>nginx</server_type>"
         "<broken_links>3</broken_links></VARLO_site_statistics>",
         {"<title>Site properties</title>", "<th>server type</th>", "<td>nginx</td>", "<th>broken links</th>",
          "<td>3</td>"}},
    };
    for (const Case& c : cases) {
        const std::string page = PageText(c.xml, c.sheet, {});
        std::size_t at = 0;
        for (const std::string& text : c.shown) {
            const std::size_t found = page.find(text, at);
            ASSERT_NE(found, std::string::npos) << c.sheet << ": " << text << "\n" << page;
            at = found + text.size();
        }
    }
}

TEST(ReportStyleSheetPages, NumberedPagesShowTheirRowsAndLinkToEachOther)
{
    CStartupParms parameters;
    parameters.m_sStartURI = "http://127.0.0.1:8080/";
    CReportDataXml document(parameters, "HTML Broken links", 120, {"Path", "Defect", "Defect_Info"});
    for (int i = 1; i <= 120; ++i)
        document.addRow({"http://127.0.0.1:8080/missing-" + std::to_string(i) + ".html", "Internal Link Not Found",
                         "Http Return Code: 404"});
    ASSERT_EQ(document.status(), S_OK);
    const std::string xml = document.text();

    const auto page = [&](int number, int pages, int perPage) {
        Parameters values = Switches();
        values.emplace_back("current_time_date", VARIANT(Now()));
        values.emplace_back("root_report", VARIANT(std::string("index.html")));
        values.emplace_back("num_entries", VARIANT(std::int32_t(perPage)));
        values.emplace_back("total_num_pages", VARIANT(std::int32_t(pages)));
        values.emplace_back("page_number", VARIANT(std::int32_t(number)));
        return PageText(xml, "broken.xsl", values);
    };
    const struct {
        int number, pages, perPage;
        int first, last;  // rows shown
        std::vector<std::string> pager;
    } cases[] = {
        {1, 3, 50, 1, 50, {"broken2.html", "broken3.html", "broken2.html"}},
        {2, 3, 50, 51, 100, {"broken.html", "broken.html", "broken3.html", "broken3.html"}},
        {3, 3, 50, 101, 120, {"broken2.html", "broken.html", "broken2.html"}},
        // Below one per page the whole report is one page.
        {1, 1, 0, 1, 120, {}},
        // A long report lists the first and last pages and those near this one.
        {20, 40, 3, 58, 60, {"broken19.html", "broken.html", "broken16.html", "broken17.html", "broken18.html",
                             "broken19.html", "broken21.html", "broken22.html", "broken23.html", "broken24.html",
                             "broken40.html", "broken21.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.number) + " of " + std::to_string(c.pages));
        const std::string html = page(c.number, c.pages, c.perPage);
        const std::string text = HeadlessChromium::textOf(html);
        for (int row = 1; row <= 120; ++row) {
            const bool shown = text.find("/missing-" + std::to_string(row) + ".html ") != std::string::npos;
            EXPECT_EQ(shown, row >= c.first && row <= c.last) << "row " << row;
        }
        EXPECT_NE(text.find("Entries " + std::to_string(c.first) + " to " + std::to_string(c.last) + " of 120."),
                  std::string::npos)
            << text.substr(0, 600);
        EXPECT_EQ(PagerLinks(html), c.pager);
        // Every page leads back to the root page and to the other pages of the set.
        const auto hrefs = Attributes(html, "href");
        for (const char* other : {"index.html", "problems.html", "sitestats.html", "orphans.html", "slowpages.html"})
            EXPECT_NE(std::find(hrefs.begin(), hrefs.end(), other), hrefs.end()) << other;
    }

    // No rows: one page that says so; a crawl over HTTP cannot know the orphans.
    const struct {
        const char* site;
        const char* says;
    } sites[] = {
        {"http://127.0.0.1:8080/", "A crawl over HTTP sees only what links reach: its orphan files are not known."},
        {"/srv/site/index.html", "No orphan files were found."},
    };
    for (const auto& site : sites) {
        parameters.m_sStartURI = site.site;
        CReportDataXml empty(parameters, "HTML Orphans", 0, {"Path", "File_Name", "Author"});
        Parameters values = Switches();
        values.emplace_back("num_entries", VARIANT(std::int32_t(50)));
        values.emplace_back("total_num_pages", VARIANT(std::int32_t(1)));
        values.emplace_back("page_number", VARIANT(std::int32_t(1)));
        const std::string none = HeadlessChromium::textOf(PageText(empty.text(), "orphans.xsl", values));
        EXPECT_NE(none.find(site.says), std::string::npos) << site.site << ": " << none;
    }
}

TEST(ReportStyleSheetPages, SiteTextStaysTextAndOnlyWebAddressesBecomeLinks)
{
    CStartupParms parameters;
    parameters.m_sStartURI = "http://127.0.0.1/\"><script>alert('site')</script>";
    CReportDataXml document(parameters, "HTML Pages with broken links", 5, {"Path", "Title", "Defect_Info"});
    document.addRow({"http://127.0.0.1/a b\"c<é>.html", "<b>Bold</b> \"quoted\" & 'single'",
                     "Owner: javascript:alert(1)"});
    document.addRow({"javascript:alert(2)", "<script>alert(3)</script>", "Owner: http://127.0.0.1/o'k.html"});
    document.addRow({" JavaScript:alert(4)", "<img src=x onerror=alert(5)>", "data:text/html,<b>x</b>"});
    document.addRow({"FTP://127.0.0.1/pub/file.zip", "ftp", "vbscript:msgbox(6)"});
    document.addRow({"file:///srv/site/Ä ö.html", "file", "mailto:someone@example.com"});
    Parameters values = Switches();
    values.emplace_back("num_entries", VARIANT(std::int32_t(50)));
    values.emplace_back("total_num_pages", VARIANT(std::int32_t(1)));
    values.emplace_back("page_number", VARIANT(std::int32_t(1)));
    const std::string html = PageText(document.text(), "pgswbroken.xsl", values);

    // No markup of the site reaches the page: it has no script, image or handler at all.
    for (const char* markup : {"<script", "<img", "<b>"})
        EXPECT_EQ(html.find(markup), std::string::npos) << markup;
    const std::string text = HeadlessChromium::textOf(html);
    for (const char* shown : {"<b>Bold</b> \"quoted\" & 'single'", "<script>alert(3)</script>",
                              "<img src=x onerror=alert(5)>", "javascript:alert(2)", "Owner: javascript:alert(1)",
                              "data:text/html,<b>x</b>", "http://127.0.0.1/\"><script>alert('site')</script>"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown;

    // The site links: web, ftp and file addresses, percent-encoded; nothing else.
    std::vector<std::string> siteLinks;
    for (const std::string& href : Attributes(html, "href"))
        if (href.find(':') != std::string::npos)
            siteLinks.push_back(href);
    EXPECT_EQ(siteLinks, (std::vector<std::string>{"http://127.0.0.1/%22%3E%3Cscript%3Ealert('site')%3C/script%3E",
                                                   "http://127.0.0.1/a%20b%22c%3C%C3%A9%3E.html",
                                                   "http://127.0.0.1/o'k.html", "FTP://127.0.0.1/pub/file.zip",
                                                   "file:///srv/site/%C3%84%20%C3%B6.html"}));
}

// ---------------------------------------------------------------------------------------
// The report set of a crawled site, read in headless Chromium.

TEST_F(ReportStyleSheets, TheReportSetOfACrawledSiteShowsItsProblemsInABrowser)
{
    HeadlessChromium browser;
    if (!browser.available())
        GTEST_SKIP() << browser.whyNot();
    testsupport::FixtureSiteOptions options;
    options.pages = 30;
    options.brokenLinks = 4;
    options.brokenAnchors = 3;
    options.orphans = 2;
    ASSERT_NO_FATAL_FAILURE(prepare(options));
    // A page with a broken link has a title with markup and quotes. The engine keeps a
    // title's text as the page's source writes it (references undecoded), so that text is
    // what the report must show, character for character, and no markup of it.
    ASSERT_FALSE(site->facts().brokenLinks.empty());
    const std::string titled = site->facts().brokenLinks.front().from;
    const std::string title = "Start &lt;b&gt;here&lt;/b&gt; & \"quoted\" 'single'";
    {
        const auto file = work.path() / titled.substr(1);
        std::string text = testsupport::readFile(file);
        const std::regex oldTitle("<title>[^<]*</title>");
        ASSERT_TRUE(std::regex_search(text, oldTitle)) << titled;
        text = std::regex_replace(text, oldTitle, "<title>" + title + "</title>");
        testsupport::writeFile(file, text);
    }
    CCrandleClient engine(*connection);
    ASSERT_NO_FATAL_FAILURE(scan(engine));
    ASSERT_NO_FATAL_FAILURE(readParameters(engine, parameters));

    // The rows of each HTML report with the columns its dump shows; the pages with broken
    // links also show the page title, as a user's layout may add it.
    const struct {
        int type;
        const char* title;
        std::vector<int32_t> columns;
        const char* sheet;
        const char* base;
    } reports[] = {
        {39, "HTML Broken links", {0, 24, 25}, "broken.xsl", "broken"},
        {40, "HTML Pages with broken links", {0, 4, 24, 25}, "pgswbroken.xsl", "pgswbroken"},
        {42, "HTML Failed Vettics", {0, 22, 23}, "vettics.xsl", "vettics"},
        {44, "HTML Orphans", {0, 1, 5}, "orphans.xsl", "orphans"},
        {43, "HTML Moved", {0, 24, 25}, "permmoved.xsl", "permmoved"},
        {41, "HTML Slow pages", {0, 24, 25}, "slowpages.xsl", "slowpages"},
    };
    testsupport::TempDir out;
    fs::copy(kTemplates / "images", out / "images", fs::copy_options::recursive);
    const int perPage = 3;
    std::map<int, int> counts;
    std::map<std::string, int> pagesOf;
    for (const auto& report : reports) {
        SCOPED_TRACE(report.title);
        ColumnInfoArray columns;
        ASSERT_NO_FATAL_FAILURE(layoutOf(engine, report.columns, columns));
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.SelectReport(report.type); }), S_OK);
        Rows rows;
        ASSERT_EQ(readRows(engine, report.columns, rows), S_FALSE);
        CReportDataXml document(parameters, report.title, static_cast<int>(rows.size()), ReportCellNames(columns));
        for (const auto& row : rows)
            document.addRow(row);
        ASSERT_EQ(document.status(), S_OK);
        counts[report.type] = static_cast<int>(rows.size());
        const int pages = PageCount(counts[report.type], perPage);
        pagesOf[report.base] = pages;
        Parameters values = Switches();
        values.emplace_back("current_time_date", VARIANT(Now()));
        values.emplace_back("root_report", VARIANT(std::string("summary.html")));
        values.emplace_back("num_entries", VARIANT(std::int32_t(perPage)));
        values.emplace_back("total_num_pages", VARIANT(std::int32_t(pages)));
        ASSERT_NO_FATAL_FAILURE(WritePages(document.text(), report.sheet, out.path(), report.base, values, pages));
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.GetSiteCounts(); }, bytes), S_OK);
    TSiteCounts siteCounts {};
    ASSERT_EQ(DecodeSiteCounts(bytes.data(), bytes.size(), siteCounts), kSiteCountsSize);
    CSitePropertiesXml properties(parameters, siteCounts);
    ASSERT_EQ(properties.status(), S_OK);
    Parameters totals = {{"num_orphans", VARIANT(std::int32_t(counts[44]))},
                         {"num_permmoved", VARIANT(std::int32_t(counts[43]))},
                         {"num_slowpages", VARIANT(std::int32_t(counts[41]))}};
    for (auto& entry : Switches())
        totals.push_back(entry);
    totals.emplace_back("current_time_date", VARIANT(Now()));
    ASSERT_NO_FATAL_FAILURE(WritePages(properties.text(), "summary.xsl", out.path(), "summary.html", totals, 0));
    totals.emplace_back("root_report", VARIANT(std::string("summary.html")));
    ASSERT_NO_FATAL_FAILURE(WritePages(properties.text(), "problems.xsl", out.path(), "problems.html", totals, 0));
    ASSERT_NO_FATAL_FAILURE(WritePages(properties.text(), "sitestats.xsl", out.path(), "sitestats.html",
                                       {{"root_report", VARIANT(std::string("summary.html"))},
                                        {"current_time_date", VARIANT(Now())}},
                                       0));

    // Every page opens; what each kind of page shows, read from the rendered text.
    const auto& facts = site->facts();
    std::map<std::string, std::string> shown;  // report base -> text of the rows of all its pages
    std::map<std::string, std::string> whole;  // page file -> its whole text
    std::vector<fs::path> pages;
    std::vector<std::string> urls;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        if (entry.path().extension() == ".html") {
            pages.push_back(entry.path());
            urls.push_back(HeadlessChromium::fileUrl(entry.path()));
        }
    }
    const std::vector<HeadlessChromium::Result> views = HeadlessChromium::dumpDoms(urls);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const fs::path& page = pages[i];
        const HeadlessChromium::Result& view = views[i];
        const std::string name = page.filename().string();
        SCOPED_TRACE(name);
        ASSERT_TRUE(view.ran) << view.exitCode << "\n" << view.log;
        whole[name] = HeadlessChromium::textOf(view.output);
        // No text of the site became an element.
        EXPECT_EQ(view.output.find("<b>"), std::string::npos);
        const std::string base = std::regex_replace(name, std::regex("[0-9]*\\.html$"), "");
        shown[base] += RowsText(view.output) + "\n";

        // Every link between the pages, and every image, leads to a file of the set.
        const std::string html = testsupport::readFile(page);
        for (const char* attribute : {"href", "src"}) {
            for (const std::string& target : Attributes(html, attribute)) {
                if (target.find(':') == std::string::npos) {
                    EXPECT_TRUE(fs::exists(out / target)) << attribute << "=" << target;
                }
            }
        }
    }
    std::size_t expectedFiles = 3;
    for (const auto& [base, pages] : pagesOf)
        expectedFiles += static_cast<std::size_t>(pages);
    EXPECT_EQ(whole.size(), expectedFiles);
    EXPECT_GT(pagesOf["broken"], 1);

    // The broken links and anchors with the pages that hold the anchors.
    for (const std::string& target : facts.brokenTargets())
        EXPECT_NE(shown["broken"].find(address(target) + " "), std::string::npos) << target;
    for (const auto& anchor : facts.brokenAnchors)
        EXPECT_NE(shown["broken"].find("Owner: " + address(anchor.from) + " "), std::string::npos) << anchor.from;
    // The pages with broken links, the page title as text.
    std::set<std::string> pagesWithBroken;
    for (const auto& link : facts.brokenLinks)
        pagesWithBroken.insert(link.from);
    for (const auto& link : facts.brokenAnchors)
        pagesWithBroken.insert(link.from);
    for (const std::string& page : pagesWithBroken)
        EXPECT_NE(shown["pgswbroken"].find(address(page) + " "), std::string::npos) << page;
    EXPECT_NE(shown["pgswbroken"].find(address(titled) + " " + title + " "), std::string::npos) << shown["pgswbroken"];
    // The orphans.
    ASSERT_EQ(counts[44], static_cast<int>(facts.orphans.size()));
    for (const std::string& orphan : facts.orphans)
        EXPECT_NE(shown["orphans"].find(address(orphan) + " "), std::string::npos) << orphan;
    // The counts on the summary and the problems page.
    const std::string summary = whole["summary.html"];
    const auto countShown = [&](const std::string& text, const std::string& label, std::size_t count) {
        EXPECT_NE(text.find(label + " " + std::to_string(count)), std::string::npos) << label << "\n" << text;
    };
    for (const std::string& page : {whole["summary.html"], whole["problems.html"]}) {
        countShown(page, "Broken links", siteCounts.m_broken_links);
        countShown(page, "Broken anchors", facts.brokenAnchors.size());
        countShown(page, "Pages with broken links", siteCounts.m_pages_with_broken_links);
        countShown(page, "Orphan files", facts.orphans.size());
    }
    EXPECT_NE(summary.find("Files " + std::to_string(siteCounts.m_all_files)), std::string::npos) << summary;
    EXPECT_NE(whole["sitestats.html"].find("html " + std::to_string(siteCounts.m_kinds[1])), std::string::npos)
        << whole["sitestats.html"];
}

}  // namespace
