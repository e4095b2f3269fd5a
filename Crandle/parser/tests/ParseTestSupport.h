#pragma once

// Helpers of the parser tests: token snapshots, a scan owner and a web reader that serve
// what a test sets up.

#include "ImageData.h"
#include "Parse.h"

#include <ostream>
#include <string>
#include <vector>

namespace parse_test {

// What the caller of a parser sees of one token.
struct Token {
    int kind = CParse::NO_TOKEN;
    std::string text;
    std::string v1 = {}, v2 = {}, v3 = {}, v4 = {};

    bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Token& token);

Token snapshot(const CParse& parser);

// Tokens as the link extraction reads them: while !at_end(), take the token, then next().
std::vector<Token> visibleTokens(CParse& parser);
// The tokens of a text parsed from memory by a parser with the given owner (may be null).
std::vector<Token> tokensOf(const std::string& page, IParseOwner* owner = nullptr);
// The first token of a text: a tag and what it carries.
Token firstToken(const std::string& page, IParseOwner* owner = nullptr);

// A scan owner with settings a test chooses. Resolution keeps absolute references, puts
// rooted ones under the scheme and host of the base, and others under the base's folder;
// every base it was asked to resolve against is kept.
class FakeOwner : public IParseOwner {
public:
    bool stop_requested() const override { return stop; }
    const ParseScanSettings& parse_settings() const override { return scan; }
    std::string site_root_text() const override { return root; }
    std::string site_string_text() const override { return site; }
    std::string resolve_relative_path(const std::string& base, const std::string& relative,
                                      const std::string& localPrefix) const override;

    ParseScanSettings scan;
    bool stop = false;
    std::string root = "http://www.example.com/";
    std::string site = "http://www.example.com/start/index.htm";
    mutable std::vector<std::string> resolvedAgainst;
};

// A reader that answers every web request with one document.
class FakeWebSource : public IParseSource {
public:
    void reset() override { m_nReadPos = 0; }
    bool open_file_for_parse(const std::string& path, CError& error) override;
    std::string open_web_element(const std::string& url, int requestKind, CError& error) override;
    std::size_t read(char* buffer, std::size_t size, CError& error) override;
    void close(CError&) override { ++closeCount; }
    std::string content_type() const override { return contentType; }
    std::int32_t document_length() const override { return static_cast<std::int32_t>(body.size()); }
    std::int32_t bytes_read() const override { return static_cast<std::int32_t>(body.size()); }
    std::int32_t last_modified() const override { return 1000; }
    std::int32_t request_time() const override { return 20; }
    std::int32_t read_time() const override { return 30; }
    void set_stop_state(int state) override { stopState = state; }
    int open_connection_count() const override { return 0; }
    void release_connection() override { ++releaseCount; }
    CHTTPRequestData request_data() const override
    {
        CHTTPRequestData data;
        data.SetStatusCode(statusCode);
        return data;
    }
    // A GIF (kind 3) is as wide as the body is long.
    void image_data(CImageData& data, std::int32_t kind, CError&) override
    {
        if (kind == 3)
            data.m_nWidth = static_cast<std::int32_t>(body.size());
    }

    std::string body;
    int statusCode = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string redirectTo;  // answered address when not empty
    int failWith = CError::NO_ERROR_CODE;
    int closeCount = 0;
    int releaseCount = 0;
    int stopState = 0;
    std::vector<std::size_t> readSizes;

private:
    std::size_t m_nReadPos = 0;
};

}  // namespace parse_test
