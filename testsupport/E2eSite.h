#pragma once

// The small hand-made site of the end-to-end crawl tests (testsupport/fixtures/e2e-site):
// fifteen addresses with a frameset, anchors by name and by id (good and broken), images
// (one missing), two missing pages, a folder that robots.txt excludes, an orphan page and
// an orphan image, and /old-page.html, which the server moves permanently to
// /news/latest.html. A test serves it with
//     loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
// crawls peer.url("/index.html") with robots.txt honoured and compares with facts().

#include "FixtureSite.h"
#include "NginxPeer.h"

#include <filesystem>

namespace testsupport::e2eSite {

// The site's folder in the source tree.
std::filesystem::path folder();
// The site as document root, with the redirect of /old-page.html.
loopback::NginxPeer::Options peerOptions();
// What a crawl of the site from /index.html that honours robots.txt finds.
FixtureFacts facts();

}  // namespace testsupport::e2eSite
