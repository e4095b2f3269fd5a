// The page parser on any bytes: HTML tokens with the link finder, read from a memory buffer
// and through a reader that hands the document over in short pieces.
// Every call of next() that does not end the parse moves the read position on; the reader
// gives the tokens of the buffer (plus the last token, which a buffer's end swallows) and
// the same page facts.

#include "FuzzSupport.h"
#include "Parse.h"
#include "UriUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Token {
    int kind;
    std::string text, v1, v2, v3, v4;
    bool operator==(const Token&) const = default;
};

struct PageFacts {
    std::vector<Token> tokens;
    std::string title, background, base;
    int features = 0;
    std::vector<std::string> anchors;
};

// A scan owner that resolves a BASE with the system's own resolution.
class ResolvingOwner : public IParseOwner {
public:
    explicit ResolvingOwner(bool optionValues)
    {
        m_settings.parse_option_value = optionValues;
        m_settings.agent = optionValues ? 6 : 0;
    }
    bool stop_requested() const override { return false; }
    const ParseScanSettings& parse_settings() const override { return m_settings; }
    std::string site_root_text() const override { return "http://www.example.com/"; }
    std::string site_string_text() const override { return "http://www.example.com/start/index.htm"; }
    std::string resolve_relative_path(const std::string& base, const std::string& relative,
                                      const std::string& localPrefix) const override
    {
        std::string result;
        if (uriUtils::resolveRelativePath(base, relative, result, localPrefix) & kResolveFailed)
            return {};
        return result;
    }

private:
    ParseScanSettings m_settings;
};

// A reader that answers for a web document or a local file with the document in pieces of 1 to 97 bytes, whatever size
// the parser asks for.
class PiecewiseSource : public IParseSource {
public:
    PiecewiseSource(std::string body, std::uint32_t seed) : m_body(std::move(body)), m_state(seed | 1) {}
    void reset() override { m_position = 0; }
    bool open_file_for_parse(const std::string&, CError&) override
    {
        m_position = 0;
        return true;
    }
    std::string open_web_element(const std::string& url, int, CError&) override
    {
        m_position = 0;
        return url;
    }
    std::size_t read(char* buffer, std::size_t size, CError&) override
    {
        m_state = m_state * 1103515245u + 12345u;
        const std::size_t piece = 1 + (m_state >> 16) % 97;
        const std::size_t count = std::min({size, piece, m_body.size() - m_position});
        std::memcpy(buffer, m_body.data() + m_position, count);
        m_position += count;
        return count;
    }
    void close(CError&) override {}
    std::string content_type() const override { return "text/html"; }
    std::int32_t document_length() const override { return static_cast<std::int32_t>(m_body.size()); }
    std::int32_t bytes_read() const override { return static_cast<std::int32_t>(m_position); }
    std::int32_t last_modified() const override { return -1; }
    std::int32_t request_time() const override { return 0; }
    std::int32_t read_time() const override { return 0; }
    void set_stop_state(int) override {}
    int open_connection_count() const override { return 0; }
    void release_connection() override {}

private:
    std::string m_body;
    std::size_t m_position = 0;
    std::uint32_t m_state;
};

// Reads every token the caller's loop sees; each step must move the read position on.
PageFacts readAll(CParse& parser, std::string_view input)
{
    PageFacts facts;
    CError error;
    while (!parser.at_end()) {
        facts.tokens.push_back({parser.token_kind_of(), std::string(parser.token_text()), parser.token_value_of(),
                                parser.token_value2_of(), parser.token_value3_of(), parser.token_value4_of()});
        const std::int32_t before = parser.read_position_of();
        parser.next(error);
        fuzz::check(parser.at_end() || parser.read_position_of() > before, "next() moved the read position on",
                    input);
    }
    facts.title = parser.title_of();
    facts.background = parser.background_of();
    facts.base = parser.base_of();
    facts.features = parser.features_of();
    facts.anchors = parser.anchors_of();
    return facts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(fuzz::textOf(data, size));
    // A NUL byte is a byte like any other, for the buffer and for the reader alike.
    const std::string& document = input;
    const bool optionValues = !input.empty() && (input.back() & 1);
    ResolvingOwner owner(optionValues);

    CParse fromBuffer(&owner);
    fromBuffer.initialize_input_buffer(std::string_view(input));
    const PageFacts whole = readAll(fromBuffer, input);

    std::uint32_t seed = 2166136261u;
    for (const unsigned char c : input)
        seed = (seed ^ c) * 16777619u;
    CParse fromReader(&owner, std::make_unique<PiecewiseSource>(document, seed));
    CError error;
    fromReader.initialize_web_element("http://www.example.com/start/page.htm", error, 0);
    fuzz::check(error.is_ok(), "a reader's document loads without error", input);
    fuzz::check(fromReader.document_text() == document, "the reader loads the whole document", input);
    const PageFacts pieces = readAll(fromReader, input);

    fuzz::check(pieces.tokens.size() >= whole.tokens.size() && pieces.tokens.size() <= whole.tokens.size() + 1 &&
                    std::equal(whole.tokens.begin(), whole.tokens.end(), pieces.tokens.begin()),
                "the reader gives the tokens of the buffer", input);
    fuzz::check(pieces.title == whole.title && pieces.background == whole.background && pieces.base == whole.base &&
                    pieces.features == whole.features && pieces.anchors == whole.anchors,
                "the reader gives the page facts of the buffer", input);

    // Image-map files: a buffer, and a local file read through the reader.
    CParse mapBuffer;
    mapBuffer.set_input_mode(CParse::PARSE_MAP_FILE);
    mapBuffer.initialize_input_buffer(std::string_view(input));
    readAll(mapBuffer, input);
    CParse mapFile(nullptr, std::make_unique<PiecewiseSource>(document, seed));
    mapFile.set_input_mode(CParse::PARSE_MAP_FILE);
    mapFile.initialize_file("/site/navigation.map", error);
    readAll(mapFile, input);
    return 0;
}
