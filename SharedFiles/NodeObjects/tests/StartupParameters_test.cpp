/*
 * Checks the plain parameter record: its defaults, its assignment, the pairs its quintor entries
 * keep and how a start address decides the home page type and site root. The default and
 * assignment tests use changedRecord(), so a changed member that SetDefaults or the assignment
 * passes over can show up as a difference. The address test runs a table of cases, each on a new
 * record.
 */
#include <gtest/gtest.h>

#include "StartupParameters.h"

namespace {

// A record with every member away from its default, lists and map filled.
TStartupParameters changedRecord()
{
    TStartupParameters p;
    p.start_URI = "http://www.example.com/start.html";
    p.site_root = "http://www.example.com/";
    p.smart_rescan = 1;
    p.home_page_type = 1;
    p.agent = 3;
    p.case_sensitive = 0;
    p.level_limit = 4;
    p.num_scanning_threads = 2;
    p.check_external_links = 0;
    p.manage_cookies = 1;
    p.exclude_paths = {"/private/"};
    p.HTML_extensions = {"shtml"};
    p.realms = {{"Staff", "anna", "s3cret"}};
    p.aliases = {{"http://a/", "http://b/"}};
    p.session_id = "sid|=|/||";
    p.page_rules = "\r\fTitle\f1\f<title>\f*\f";
    p.DotNetWebServices = "\r\fsvc\fS\fM\fQ\fT\f";
    p.proxy_password = "pw";
    p.task_id = 77;
    p.quintor["page"] = TQuintorEntry("page");
    p.quintor["page"].AddPath("/a.asp", "post");
    p.display_orphans = 0;
    p.site_map = "/tmp/site.vts";
    return p;
}

}  // namespace

TEST(StartupParameters, NewRecordHoldsTheDefaultsAndSetDefaultsRestoresThem)
{
    const TStartupParameters fresh;
    EXPECT_EQ(fresh.case_sensitive, 1);
    EXPECT_EQ(fresh.slash_sensitive, 0);
    EXPECT_EQ(fresh.level_limit, -1);
    EXPECT_EQ(fresh.num_scanning_threads, 8);
    EXPECT_EQ(fresh.slow_threshold, 30);
    EXPECT_EQ(fresh.problems_per_page, 50);
    EXPECT_EQ(fresh.honor_robots, 1);
    EXPECT_EQ(fresh.check_external_links, 1);
    EXPECT_EQ(fresh.home_page_type, 0);
    for (int value : {fresh.display_broken_internal, fresh.display_broken_external, fresh.display_pages_with_broken,
                      fresh.display_orphans, fresh.display_viruses, fresh.display_moved_pages,
                      fresh.display_slow_pages, fresh.display_assertions})
        EXPECT_EQ(value, 1);
    EXPECT_TRUE(fresh.start_URI.empty());
    EXPECT_TRUE(fresh.exclude_paths.empty());
    EXPECT_TRUE(fresh.quintor.empty());

    TStartupParameters p = changedRecord();
    // Guards the comparison below: if the two records were equal already, it would pass even with
    // a SetDefaults that did nothing.
    ASSERT_NE(p, fresh);
    p.SetDefaults();
    EXPECT_EQ(p, fresh);
    EXPECT_TRUE(p.DotNetWebServices.empty());
    EXPECT_TRUE(p.realms.empty());
}

TEST(StartupParameters, AssignmentCopiesEverythingIndependently)
{
    const TStartupParameters source = changedRecord();
    TStartupParameters copy;
    // Assignment has to replace what the target held. The "other" entry must be gone afterwards,
    // not merged with the "page" entry of the source.
    copy.server_names = {"left over"};
    copy.quintor["other"] = TQuintorEntry("other");
    copy = source;
    EXPECT_EQ(copy, source);
    EXPECT_EQ(copy.quintor.count("other"), 0u);

    // The copy owns its lists and entries.
    copy.quintor["page"].AddPath("/b.asp", "get");
    copy.realms[0].password = "changed";
    EXPECT_EQ(source.quintor.at("page").paths().size(), 1u);
    EXPECT_EQ(source.realms[0].password, "s3cret");

    // Self-assignment through a reference. Both paths, /a.asp and /b.asp, and the changed password
    // must survive, which they would not if the target were emptied before the source is read.
    TStartupParameters& self = copy;
    copy = self;
    EXPECT_EQ(copy.quintor.at("page").paths().size(), 2u);
    EXPECT_EQ(copy.realms[0].password, "changed");
}

TEST(QuintorEntry, AddPathKeepsOnePairPerExactPathAndMethod)
{
    TQuintorEntry entry("key");
    // Path and method are compared letter for letter, so only the second call repeats a pair and
    // returns false. The others are stored in call order, which puts the POST pair at index 1.
    EXPECT_TRUE(entry.AddPath("/form.asp", "post"));
    EXPECT_FALSE(entry.AddPath("/form.asp", "post"));
    EXPECT_TRUE(entry.AddPath("/form.asp", "POST"));
    EXPECT_TRUE(entry.AddPath("/Form.asp", "post"));
    ASSERT_EQ(entry.paths().size(), 3u);
    EXPECT_EQ(entry.paths()[1], (TQuintorPath{"/form.asp", "POST"}));
}

TEST(StartupParameters, DeriveHomePageTypeFromTheStartAddress)
{
    struct Case {
        std::string start;
        int type;
        std::string siteRoot;  // expected site_root ("=" marks: left as it was)
        std::string startAfter;
    };
    // For a local or ftp address the root runs up to and including the last slash or backslash:
    // "/srv/httpdocs/index.html" gives "/srv/httpdocs/". With no separator, as in "index.html",
    // the root is the whole text. A bare web host gains a closing slash in both members, and the
    // ".vts" ending counts in lower case only.
    const Case cases[] = {
        {"", 1, "", ""},
        {"http://www.example.com/docs/index.html", 1, "http://www.example.com/", "http://www.example.com/docs/index.html"},
        {"HTTPS://www.example.com", 1, "HTTPS://www.example.com/", "HTTPS://www.example.com/"},
        {"Http:relative/page.html", 1, "Http:relative/page.html", "Http:relative/page.html"},
        {"ftp://ftp.example.com/pub/site/index.html", 2, "ftp://ftp.example.com/pub/site/", "ftp://ftp.example.com/pub/site/index.html"},
        // Folders whose names hold the letters "http" are local sites.
        {"/srv/httpdocs/index.html", 2, "/srv/httpdocs/", "/srv/httpdocs/index.html"},
        {"C:\\Sites\\http_site\\default.htm", 2, "C:\\Sites\\http_site\\", "C:\\Sites\\http_site\\default.htm"},
        {"/data/maps/site.vts", 3, "=", "/data/maps/site.vts"},
        {"/data/maps/SITE.VTS", 2, "/data/maps/", "/data/maps/SITE.VTS"},
        {"index.html", 2, "index.html", "index.html"},
    };
    for (const Case& c : cases) {
        TStartupParameters p;
        p.start_URI = c.start;
        // Preset so that the ".vts" row can show the root untouched, while the empty address must
        // overwrite it with empty text.
        p.site_root = "=";
        p.DeriveHomePageType();
        EXPECT_EQ(p.home_page_type, c.type) << c.start;
        EXPECT_EQ(p.site_root, c.siteRoot) << c.start;
        EXPECT_EQ(p.start_URI, c.startAfter) << c.start;
    }
}
