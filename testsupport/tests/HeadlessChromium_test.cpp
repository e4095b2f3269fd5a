// Headless Chromium as the report tests use it: the DOM a page built with its scripts, a
// screenshot of the asked size, only local addresses, and a page that never loads stopped
// at the bound.

#include "HeadlessChromium.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using testsupport::HeadlessChromium;

// Width and height from a PNG's IHDR chunk.
std::pair<unsigned, unsigned> pngSize(const std::string& png)
{
    // Joins four bytes, highest first, as PNG stores its numbers: 00 00 02 80 gives 0x280 = 640.
    // Each byte passes through unsigned char because a signed char of 0x80 or more would spread
    // its sign bit over the upper bits. Nothing here checks the length, so the size test below has
    // to come before any call.
    auto big = [&](std::size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    // The two sizes end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of "IHDR", then
    // width and height. The name is compared from byte 1 because the signature starts with a byte
    // that is not text. An answer of 0 by 0 makes the caller's comparison fail instead of reading
    // past the end.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    return {big(16), big(20)};
}

TEST(HeadlessChromiumTest, ReadsTheRenderedDomAndTakesAScreenshot)
{
    HeadlessChromium browser;
    if (!browser.available())
        GTEST_SKIP() << browser.whyNot();
    testsupport::TempDir dir;
    // A folder name with a space: the file address must still open.
    const auto page = dir / "a page.html";
    std::filesystem::create_directories(page.parent_path());
    // The script replaces the word "before", so the checks below can tell the built DOM from the
    // file's own text.
    testsupport::writeFile(page, "<html><head><title>T</title><style>p{color:red}</style></head><body>"
                                 "<p id=\"x\">before</p><script>document.getElementById('x').textContent ="
                                 " 'built <b>by</b> script & \"quoted\"';</script></body></html>");
    const std::string url = HeadlessChromium::fileUrl(page);
    EXPECT_NE(url.find("a%20page.html"), std::string::npos) << url;

    const HeadlessChromium::Result dom = browser.dumpDom(url);
    ASSERT_TRUE(dom.ran) << dom.exitCode << "\n" << dom.log;
    const std::string text = HeadlessChromium::textOf(dom.output);
    // textContent puts the tags in as plain text, so the dumped DOM carries them as entities and
    // textOf has to turn them back.
    EXPECT_NE(text.find("built <b>by</b> script & \"quoted\""), std::string::npos) << text;
    EXPECT_EQ(text.find("before"), std::string::npos) << text;
    EXPECT_EQ(text.find("color:red"), std::string::npos) << text;
    EXPECT_EQ(text.find("getElementById"), std::string::npos) << text;

    const auto png = dir / "shot.png";
    const HeadlessChromium::Result shot = browser.screenshot(url, png, 640, 480);
    ASSERT_TRUE(shot.ran) << shot.exitCode << "\n" << shot.log;
    EXPECT_EQ(pngSize(testsupport::readFile(png)), std::make_pair(640u, 480u));
}

TEST(HeadlessChromiumTest, LoadsOnlyLocalAddresses)
{
    const struct {
        const char* url;
        bool local;
    } cases[] = {
        {"file:///tmp/a.html", true},
        {"http://127.0.0.1:8080/x", true},
        {"HTTPS://LOCALHOST/", true},
        {"http://[::1]:81/", true},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost@example.com/", false},
        {"https://example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"file://example.com/etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadlessChromium::isLocalUrl(c.url), c.local) << c.url;

    HeadlessChromium browser;
    // This part needs no installed browser: the call must fail in both cases, and only the reason
    // in the log differs.
    const HeadlessChromium::Result refused = browser.dumpDom("https://example.com/");
    EXPECT_FALSE(refused.ran);
    EXPECT_NE(refused.log.find(browser.available() ? "refused" : "not installed"), std::string::npos) << refused.log;
}

TEST(HeadlessChromiumTest, TextOfDropsMarkupAndDecodesEntities)
{
    // Neighbouring cells stay apart by a space, and entities inside a tag's attributes vanish with
    // the tag. Decimal 9731 is 0x2603, in UTF-8 E2 98 83. A tag that merely begins like script
    // keeps its content, and an entity that is unknown or lacks its semicolon stays as written.
    const struct {
        const char* dom;
        const char* text;
    } cases[] = {
        {"<p>a&lt;b&gt;&amp;c</p>", "a<b>&c"},
        {"<td>x</td><td>y</td>", "x y"},
        {"<a href=\"q&quot;\">&#39;&#x263A;&#9731;</a>", "'\xE2\x98\xBA\xE2\x98\x83"},
        {"<SCRIPT type=x>if (a < b) {}</SCRIPT>shown<style>p{}</style>", "shown"},
        {"<scripted>kept</scripted>", "kept"},
        {"a &unknown; &amp", "a &unknown; &amp"},
        {"  lots \n of\t space  ", "lots of space"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadlessChromium::textOf(c.dom), c.text) << c.dom;
}

TEST(HeadlessChromiumTest, APageThatNeverLoadsIsStoppedAtTheBound)
{
    HeadlessChromium browser(std::chrono::seconds(4));
    if (!browser.available())
        GTEST_SKIP() << browser.whyNot();
    // A loopback port that takes connections (the kernel completes them) but never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, which lets the kernel pick a free one; getsockname then reads back
    // which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    // getsockname reads this as the room available and overwrites it with the size used, so it has
    // to be set first.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    const auto start = std::chrono::steady_clock::now();
    const HeadlessChromium::Result result = browser.dumpDom(url);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(listener);
    EXPECT_TRUE(result.timedOut) << result.exitCode << "\n" << result.log;
    EXPECT_FALSE(result.ran);
    // Well above the bound of 4 seconds, to leave a slow machine time to start and end the
    // browser.
    EXPECT_LT(took, std::chrono::seconds(30));
}

}  // namespace
