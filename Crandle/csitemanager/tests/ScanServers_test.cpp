#include "ScanServers.h"

#include "StartupParms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ServerCase {
    const char* url;
    bool caseSensitive;
    bool known;
};

TEST(ScanServers, KnownServersByHostAndFolder)
{
    CStartupParms parms;
    parms.m_saServerNames = {"www.two.test", "docs.three.test/manual", "*.four.test", "Upper.test"};
    const CScanServers servers(parms);

    const ServerCase cases[] = {
        {"http://www.two.test", false, true},
        {"http://www.two.test/index.htm", false, true},
        {"HTTP://WWW.TWO.TEST/INDEX.HTM", false, true},
        {"HTTP://WWW.TWO.TEST/INDEX.HTM", true, false},
        // A folder stays part of what is matched.
        {"https://docs.three.test/manual/page.htm", false, true},
        {"https://docs.three.test/other/page.htm", false, false},
        {"http://www.two.test/folder/page.htm", false, false},
        {"http://a.four.test/x.htm", false, true},
        {"http://upper.test/a.htm", false, true},
        {"http://upper.test/a.htm", true, false},
        // Without a scheme the text is the server and path already.
        {"//www.two.test/a.htm", false, true},
        {"www.two.test...", false, true},
        // Only http and https addresses are on servers.
        {"ftp://www.two.test/a.htm", false, false},
        {"file://www.two.test/a.htm", false, false},
        {"mailto:someone@www.two.test", false, false},
        {"news:www.two.test", false, false},
        {"http://www.one.test/a.htm", false, false},
        {"", false, false},
    };
    for (const ServerCase& c : cases) {
        parms.m_bCaseSensitive = c.caseSensitive ? 1 : 0;
        EXPECT_EQ(servers.is_known_server(c.url), c.known) << c.url << " case-sensitive " << c.caseSensitive;
    }
}

TEST(ScanServers, NoServersKnowsNothing)
{
    CStartupParms parms;
    EXPECT_FALSE(CScanServers(parms).is_known_server("http://www.two.test/"));
}

TEST(ScanServers, ReverseAliases)
{
    CStartupParms parms;
    parms.m_aliases.Add(CAlias("/docs", "/srv/www/documents"));
    parms.m_aliases.Add(CAlias("/img/", "/srv/media/images/"));
    parms.m_aliases.Add(CAlias("", "/srv/blank"));
    parms.m_aliases.Add(CAlias("/nowhere", ""));
    const CScanServers servers(parms);

    const struct {
        const char* path;
        bool aliased;
        const char* result;
    } cases[] = {
        {"/srv/www/documents/a/b.htm", true, "/docs/a/b.htm"},
        {"/srv/www/documents", true, "/docs"},
        {"/srv/media/images/logo.gif", true, "/img/logo.gif"},
        // A path under an alias text is aliased already.
        {"/docs/a.htm", true, "/docs/a.htm"},
        {"/img/x.png", true, "/img/x.png"},
        // An empty alias text stands for the root; an empty target, or an empty alias text
        // as a prefix, would match every path and matches none.
        {"/srv/blank/a.htm", true, "/a.htm"},
        // Targets compare byte-wise.
        {"/SRV/WWW/DOCUMENTS/a.htm", false, "/SRV/WWW/DOCUMENTS/a.htm"},
        {"/other/a.htm", false, "/other/a.htm"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(servers.check_if_reverse_aliased(path), c.aliased) << c.path;
        EXPECT_EQ(path, c.result) << c.path;
    }

    CStartupParms none;
    std::string path = "/srv/www/documents/a.htm";
    EXPECT_FALSE(CScanServers(none).check_if_reverse_aliased(path));
}

}  // namespace
