#include "HttpDate.h"

#include <gtest/gtest.h>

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

}  // namespace
