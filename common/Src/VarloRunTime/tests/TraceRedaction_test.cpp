#include <gtest/gtest.h>

#include <cstring>

#include "TraceRedaction.h"

TEST(TraceRedaction, SecretsAreRemovedAndEverythingElseKept)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://bob:pw@example.com/a", "http://example.com/a"},
        {"get ftp://anon@ftp.example.org:21/x and https://u:p@h/", "get ftp://ftp.example.org:21/x and https://h/"},
        {"https://a@b@host/path@x", "https://host/path@x"},  // the last '@' of the authority ends the user info
        {"http://example.com/mail@here?q=1", "http://example.com/mail@here?q=1"},
        {"\"http://u:p@h\" done", "\"http://h\" done"},
        {"Cookie: SID=31d4d96e; lang=en\r\nHost: x", "Cookie: *\r\nHost: x"},
        {"set-cookie:abc=1\nnext", "set-cookie:*\nnext"},
        {"Authorization: Basic dXNlcjpwYXNz", "Authorization: *"},
        {"Proxy-Authorization: Basic abc", "Proxy-Authorization: *"},
        {"login?user=bob&password=hunter2&x=1", "login?user=bob&password=*&x=1"},
        {"PWD=abc; next", "PWD=*; next"},
        {"Password: secret words", "Password: *"},
        {"cookies: 3 stored, passwords=2", "cookies: 3 stored, passwords=2"},  // other words stay
        {"nopassword=1 mypwd=2", "nopassword=1 mypwd=2"},
        {"time 10:20:30, a=b, c:d", "time 10:20:30, a=b, c:d"},
        {"Cookie:", "Cookie:"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedactTraceText(std::string(c.in)), c.out) << c.in;
}

TEST(TraceRedaction, InPlaceFormKeepsTheTerminator)
{
    char text[] = "see http://u:secret@host/ now";
    const std::size_t length = RedactTraceText(text, sizeof text - 1);
    EXPECT_EQ(length, std::strlen("see http://host/ now"));
    EXPECT_STREQ(text, "see http://host/ now");
}
