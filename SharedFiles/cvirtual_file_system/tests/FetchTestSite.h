#pragma once

// What the fetch layer's tests share: a private settings store for the whole test program,
// the routes of a small test site for the loopback HTTP peer, and a guard that puts the
// process-wide fetch settings back after each test.

#include "LoopbackPeers.h"
#include "Uri.h"

#include <atomic>
#include <memory>
#include <string>

namespace vfile_test {

// Counters the site's handlers keep for the tests.
struct SiteState {
    std::atomic<int> endlessChunks{0};  // chunks sent by /endless-page so far
};

// Routes (each recorded):
//   GET  /page.html          an HTML page with Content-Length
//   GET  /moved              301 to /page.html
//   GET  /chain/N            302 to /chain/N+1
//   GET  /loop/a, /loop/b    302 to each other
//   POST /form               302 to /after;  GET /after: an HTML page
//   GET  /hop/302, /hop/307, /hop/308   302 to /hop/307, 307 to /hop/308, 308 to /page.html
//   GET  /hop/303            303 to /page.html
//   POST /see-other          303 to /after
//   POST /keep, /keep-permanently   307 and 308 to /echo (which answers a POST with its body)
//   GET  /map.map            302 to /page.html (clicks of a server-side image map)
//   GET  /nowhere            302 without a Location
//   GET  /chunked/N          an HTML body of N bytes without Content-Length
//   GET  /sized/N            an HTML body of N bytes with Content-Length, sent in pieces
//   GET  /broken             an HTML body without Content-Length whose connection breaks
//   GET  /endless-page       an HTML body that never ends
//   GET  /realm              401 with realm "members" unless Basic member:right comes along
//   GET  /to-foreign?port=P  302 to /realm on 127.0.0.1:P
//   GET  /to-ftp?port=P&path=F  302 to ftp://127.0.0.1:P followed by F
//   GET  /cookie-page        sets a cookie; an HTML page
//   GET  /gone               410
loopback::HttpPeer::Routes siteRoutes(std::shared_ptr<SiteState> state);

// "http://127.0.0.1:port" followed by the path (https with secure).
std::string urlOf(const loopback::HttpPeer& peer, const std::string& path, bool secure = false);
std::unique_ptr<CUri> uriOf(const std::string& text);

// The body of /chunked/N and /sized/N: N bytes of a repeating pattern.
std::string patternBody(std::size_t size);

// Restores the process-wide fetch settings (session, proxy, realms, trust, cookies) when
// it goes away.
class FetchSettingsGuard {
public:
    FetchSettingsGuard();
    ~FetchSettingsGuard();
    FetchSettingsGuard(const FetchSettingsGuard&) = delete;
    FetchSettingsGuard& operator=(const FetchSettingsGuard&) = delete;
};

}  // namespace vfile_test
