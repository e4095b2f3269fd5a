/*
 * Checks the two date conversions against each other and against libcurl. Fixed pairs of seconds
 * and text pin down what is written and which spellings are read, and one value makes the round
 * trip. A larger set of texts, some formatted from a sweep of times and some written by hand, then
 * goes through both parseHttpDate and curl_getdate, which must agree on acceptance and on the
 * seconds.
 */
#include "HttpDate.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::inet;

namespace {

TEST(HttpDateTest, FormatsThePreferredForm)
{
    EXPECT_EQ(formatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
}

TEST(HttpDateTest, ParsesEveryFormServersSend)
{
    const struct {
        const char* text;
        bool ok;
        // Compared when ok is true; for a refused text the output is left unchecked.
        std::int64_t seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", true, 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", true, 784111777},
        {"Sun Nov  6 08:49:37 1994", true, 784111777},
        {"Thu, 01 Jan 1970 00:00:00 GMT", true, 0},
        {"Wed, 31 Dec 1969 23:00:00 GMT", false, 0},
        {"not a date", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -7, so a parser that reports success without storing a result fails the
        // comparison below.
        std::int64_t seconds = -7;
        EXPECT_EQ(parseHttpDate(c.text, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
    std::int64_t back = 0;
    ASSERT_TRUE(parseHttpDate(formatHttpDate(1700000000), back));
    EXPECT_EQ(back, 1700000000);
}

TEST(HttpDateTest, PreferredFormReadsAsLibcurlReadsIt)
{
    // The preferred form is read without libcurl; every text must still give libcurl's
    // answer, including days past the month's end, out-of-range fields and near misses.
    std::vector<std::string> texts;
    // The step grows with t (0, 7777777, 18148146 and so on), so fewer than twenty texts span the
    // whole range, closer together near 1970.
    for (std::int64_t t = 0; t < 4102444800; t += 7777777 + t / 3)
        texts.push_back(formatHttpDate(t));
    for (const char* text :
         {"Thu, 29 Feb 2024 23:59:59 GMT", "Wed, 31 Feb 2001 10:00:00 GMT", "Fri, 31 Dec 9999 23:59:59 GMT",
          "Sun, 00 Nov 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
          "Sun, 06 Nov 1994 08:60:37 GMT", "Sun, 06 Nov 1994 08:49:60 GMT", "Sun, 06 nov 1994 08:49:37 GMT",
          "Xyz, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nox 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 UTC",
          "Sun, 06 Nov 1969 08:49:37 GMT", "Sun, 06 Nov 19a4 08:49:37 GMT", "Sun,  6 Nov 1994 08:49:37 GMT",
          "Sun, 06 Nov 1994 08:49:37 +0100", "Sun, 06 Nov 1994 08:49:37 GMTX", "unMon, 6 Nov 1994 08:49:37 GMT"})
        texts.emplace_back(text);
    for (const std::string& text : texts) {
        const time_t expected = curl_getdate(text.c_str(), nullptr);
        std::int64_t seconds = -7;
        const bool ok = parseHttpDate(text, seconds);
        // curl_getdate gives -1 for text it cannot read and a negative count for a date before
        // 1970. Both count as refusals here, which is why the 1969 text must fail.
        EXPECT_EQ(ok, expected >= 0) << text;
        if (ok && expected >= 0) {
            EXPECT_EQ(seconds, static_cast<std::int64_t>(expected)) << text;
        }
    }
}

}  // namespace
