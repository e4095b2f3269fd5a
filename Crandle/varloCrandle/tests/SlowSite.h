#pragma once

// A generated site on a private nginx that sends every page at a limited rate, so that a
// scan of it runs long enough to be stopped and continued on purpose, and the scan
// parameters (XML) of it.

#include "FixtureSite.h"
#include "NginxPeer.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

class SlowSite {
public:
    // Each page carries about 100 KB of text; rate is nginx's limit per connection. More
    // locations of the server may come after.
    explicit SlowSite(std::size_t pages, const std::string& rate = "2m",
                      std::vector<loopback::NginxPeer::Location> more = {})
    {
        testsupport::FixtureSiteOptions options;
        options.pages = pages;
        options.fillerBytes = 100000;
        testsupport::FixtureSite(options).write(m_root.path());
        loopback::NginxPeer::Options server;
        server.root = m_root.path();
        server.locations.push_back({"/", {"limit_rate " + rate}, {}});
        server.locations.insert(server.locations.end(), more.begin(), more.end());
        m_nginx = std::make_unique<loopback::NginxPeer>(server);
    }

    loopback::NginxPeer& nginx() { return *m_nginx; }

    std::string plans(int threads) const
    {
        TStartupParameters params;
        params.start_URI = m_nginx->url("/index.html");
        params.site_root = m_nginx->baseUrl() + "/";
        params.home_page_type = TStartupParameters::kHttpSite;
        params.num_scanning_threads = threads;
        std::string text;
        params.WriteXml(text);
        return text;
    }

private:
    testsupport::TempDir m_root;
    std::unique_ptr<loopback::NginxPeer> m_nginx;
};

}  // namespace enginetest
