/*
 * Checks how crack_URL splits a URL into prefix, server and object, and how it reports a URL it
 * can't split. A table gives each URL a style number with the expected code and output texts, and
 * one loop runs all rows through the same assertions. The caller owns the error record: a failure
 * fills it, while a success doesn't touch it, which the second test proves with a record that
 * already holds an error.
 */
#include <gtest/gtest.h>

#include "CrackUrl.h"
#include "Error.h"

#include <string>

namespace {

constexpr int kOk = CError::NO_ERROR_CODE;
constexpr int kInvalid = CError::INVALID_URL_ERROR;      // 36
constexpr int kBadRequest = CError::SERVER_BAD_REQUEST_ERROR;  // 54

struct Row {
    const char* url;
    int style;
    int code;
    // Keeps the port and the letter case of the URL, as in "h:8080" and "Host".
    const char* server;
    // Starts with the separator that ended the server, and is empty when nothing follows the host.
    const char* object;
    // The style 3 rows expect no prefix even when the split succeeds.
    const char* prefix;
};

// What each style makes of a URL; on failure the outputs hold what was assigned before.
const Row kRows[] = {
    {"http://host/dir\\file", 3, kOk, "host", "/dir\\file", ""},
    {"http://h:8080/x", 3, kOk, "h:8080", "/x", ""},
    {"HTTPS://Host/a", 3, kOk, "Host", "/a", ""},
    {"http:\\\\host\\a", 3, kOk, "host", "\\a", ""},
    {"ftp://host", 3, kOk, "host", "", ""},
    {"ftp:\\\\host", 3, kOk, "host", "", ""},
    {"gopher://x", 3, kInvalid, "", "", ""},
    {"xhttp://h", 3, kInvalid, "", "", ""},
    {"http:/host/a", 3, kInvalid, "", "", ""},
    {"http://host\\", 3, kOk, "host", "\\", ""},

    {"http://host/dir", 0, kOk, "host", "/dir", "http://"},
    {"HTTPS://Host/a", 0, kOk, "Host", "/a", "HTTPS://"},
    {"http://host", 0, kOk, "host", "", "http://"},
    {"http://host/a\\b", 0, kOk, "host", "/a\\b", "http://"},
    {"http://host\\dir/file", 0, kBadRequest, "host\\dir/file", "", "http://"},
    {"http://host\\dir/file", 1, kOk, "host", "\\dir/file", "http://"},
    {"http://host\\dir\\page", 0, kBadRequest, "host\\dir\\page", "", "http://"},
    {"http://host\\dir\\page", 1, kOk, "host", "\\dir\\page", "http://"},
    {"http://host\\", 0, kOk, "host", "\\", "http://"},
    {"http://host\\", 1, kOk, "host", "\\", "http://"},
    {"http:/host/a", 0, kInvalid, "", "", ""},
    {"http//host/a", 0, kInvalid, "", "", ""},
    {"http123://host/a", 0, kInvalid, "", "", ""},
    {"mailto:x@y", 0, kInvalid, "", "", ""},

    {"ftp://host/dir", 0, kOk, "host", "/dir", "ftp://"},
    {"FTP://host/dir", 2, kOk, "host", "/dir", "FTP://"},
    {"ftp:\\\\host", 0, kInvalid, "", "", ""},
    {"ftp:\\\\host", 1, kInvalid, "", "", ""},
    {"ftp://x", 0, kInvalid, "", "", ""},
    {"ftp:/xhost", 0, kOk, "", "", "ftp://"},
    {"ftp:\\xhost", 1, kOk, "", "", "ftp://"},
    {"ftp:xyhost", 0, kInvalid, "", "", ""},
    {"ftp:/\\host/a", 1, kOk, "host", "/a", "ftp://"},
    {"ftp:\\/host/a", 0, kInvalid, "", "", ""},
    {"ftp://host\\dir\\f", 1, kBadRequest, "host\\dir\\f", "", "ftp://"},
    {"ftp://host\\dir\\f", 0, kBadRequest, "host\\dir\\f", "", "ftp://"},
    {"ftp://host\\", 0, kOk, "host", "\\", "ftp://"},
    {"ftp:\\/host\\dir\\f", 1, kOk, "host", "\\dir\\f", "ftp://"},
};

TEST(CrackUrl, SplitsOrFillsTheCallersErrorRecord)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.url) + " style " + std::to_string(row.style));
        // Rows with kInvalid expect three empty texts, so starting from "stale" shows that the
        // outputs are cleared on failure too.
        std::string server = "stale";
        std::string object = "stale";
        std::string prefix = "stale";
        // Needs to be new for each row: a success doesn't reset the record, so an error from the
        // row before would still be there.
        CError error;
        const bool ok = crack_URL(row.url, server, object, prefix, error, row.style);
        EXPECT_EQ(ok, row.code == kOk);
        EXPECT_EQ(error.code_of(), row.code);
        EXPECT_EQ(server, row.server);
        EXPECT_EQ(object, row.object);
        EXPECT_EQ(prefix, row.prefix);
        if (row.code != kOk) {
            // The record keeps the code and the URL; the class and operation names are
            // passed ("Helper", "crack_URL") but a record filled by set does not store them.
            EXPECT_EQ(error.text4_of(), row.url);
            EXPECT_EQ(error.text2_of(), "");
            EXPECT_EQ(error.text3_of(), "");
        }
    }
}

TEST(CrackUrl, SuccessLeavesAnEarlierErrorInPlace)
{
    CError error;
    // Any code other than kOk serves here, as the successful call below must leave both the code
    // and the text alone.
    error.set(CError::KEY_NOT_FOUND, "Caller", "op", "earlier");
    std::string server;
    std::string object;
    std::string prefix;
    EXPECT_TRUE(crack_URL("http://h/x", server, object, prefix, error, 3));
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(error.text4_of(), "earlier");
}

}  // namespace
