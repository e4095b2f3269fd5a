#pragma once

// Headless Chromium for tests that look at HTML the way a user's browser does: each call
// starts /usr/bin/chromium in headless mode with a fresh profile folder and the flags that
// keep it off the network (no background networking, updates, sync or QUIC), loads one page
// from file:// or a loopback address and either prints the DOM it built (--dump-dom) or
// writes a PNG screenshot. A call that runs longer than its bound is killed with every
// process it started.

#include "TestEnvironment.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class HeadlessChromium {
public:
    // What one run of the browser gave.
    struct Result {
        bool ran = false;      // exited with 0 within the bound (and, for a DOM, printed one)
        bool timedOut = false;
        int exitCode = -1;     // 128 + signal when it died of one
        std::string output;    // the DOM for dumpDom, else empty
        std::string log;       // what it wrote to stderr, console messages included
    };

    explicit HeadlessChromium(std::chrono::seconds bound = std::chrono::seconds(120));
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // False when the browser is not installed; whyNot() says so.
    bool available() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }

    // The DOM of the page after it loaded and ran its scripts.
    Result dumpDom(const std::string& url);
    // The DOMs of several pages, a few browsers at a time (each with its own profile), in
    // the order of urls.
    static std::vector<Result> dumpDoms(const std::vector<std::string>& urls, std::size_t atOnce = 4);
    // What a page failed to load: its images and style sheets (those of its frames too)
    // that the browser could not read.
    struct Loads {
        bool ran = false;                 // the probe finished and reported
        std::vector<std::string> failed;  // "image ADDRESS" or "style sheet ADDRESS", in page order
        std::string log;
    };
    // Shows a local page inside a probe page, which then checks every image (it has no
    // picture) and requests every style sheet and background image again (the request
    // fails), and lists what failed.
    Loads failedLoads(const std::filesystem::path& page);
    // A screenshot of the page's first width x height pixels.
    Result screenshot(const std::string& url, const std::filesystem::path& png, int width = 1200, int height = 900);

    // The file:// address of a local file (absolute, percent-encoded).
    static std::string fileUrl(const std::filesystem::path& file);
    // Whether url is one this helper loads: file://, or http(s) on 127.0.0.1, [::1] or localhost.
    static bool isLocalUrl(const std::string& url);
    // The text a reader sees in a DOM: tags, scripts and styles dropped, entities decoded,
    // white space folded to single spaces.
    static std::string textOf(const std::string& dom);

    static constexpr const char* kProgram = "/usr/bin/chromium";

private:
    Result run(const std::string& url, const std::vector<std::string>& modeArgs, bool wantOutput);

    std::chrono::seconds m_bound;
    std::string m_whyNot;
    TempDir m_work;
    int m_runs = 0;
};

}  // namespace testsupport
