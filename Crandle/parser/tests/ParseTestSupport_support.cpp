/*
 * Turns a running parser into plain token lists that tests can compare, and implements the fake
 * owner and web reader. A token is copied out before next() moves the parser on. The fakes keep a
 * record of what they were asked, namely the bases and the read sizes, for tests to check
 * afterwards.
 */
#include "ParseTestSupport.h"

#include <algorithm>
#include <cstring>

namespace parse_test {

// GoogleTest prints tokens with this when a comparison fails. The quotes make empty values and
// blanks at the edges visible.
std::ostream& operator<<(std::ostream& out, const Token& token)
{
    return out << "{" << token.kind << ", \"" << token.text << "\", \"" << token.v1 << "\", \"" << token.v2
               << "\", \"" << token.v3 << "\", \"" << token.v4 << "\"}";
}

Token snapshot(const CParse& parser)
{
    return Token{parser.token_kind_of(),       std::string(parser.token_text()), parser.token_value_of(),
                 parser.token_value2_of(),     parser.token_value3_of(),         parser.token_value4_of()};
}

std::vector<Token> visibleTokens(CParse& parser)
{
    std::vector<Token> tokens;
    CError error;
    // A parser always ends; the bound only keeps a faulty one from hanging the test.
    for (int step = 0; !parser.at_end() && step < 1000000; ++step) {
        // Text that arrives together with the end is not in the list: for "only text" the result
        // is empty.
        tokens.push_back(snapshot(parser));
        parser.next(error);
    }
    return tokens;
}

std::vector<Token> tokensOf(const std::string& page, IParseOwner* owner)
{
    CParse parser(owner);
    // Passed without a length, so the page ends at its first NUL byte.
    parser.initialize_input_buffer(page.c_str());
    return visibleTokens(parser);
}

Token firstToken(const std::string& page, IParseOwner* owner)
{
    CParse parser(owner);
    parser.initialize_input_buffer(page.c_str());
    // No next() is called, as the initialize call has already read the first token.
    return snapshot(parser);
}

std::string FakeOwner::resolve_relative_path(const std::string& base, const std::string& relative,
                                             const std::string&) const
{
    resolvedAgainst.push_back(base);
    if (relative.find("://") != std::string::npos)
        return relative;
    const std::size_t hostStart = base.find("://");
    if (hostStart == std::string::npos)
        return {};
    if (relative.starts_with('/'))
        return base.substr(0, base.find('/', hostStart + 3)) + relative;
    return base.substr(0, base.rfind('/') + 1) + relative;
}

bool FakeWebSource::open_file_for_parse(const std::string& path, CError& error)
{
    error.set(CError::FILE_NOT_FOUND, "FakeWebSource", "open_file_for_parse", path);
    return false;
}

std::string FakeWebSource::open_web_element(const std::string& url, int, CError& error)
{
    m_nReadPos = 0;
    if (failWith != CError::NO_ERROR_CODE) {
        error.set(failWith, "FakeWebSource", "open_web_element", url);
        // Moves the position to the end, so that a read after a failed request gives 0 bytes.
        m_nReadPos = body.size();
    }
    return redirectTo.empty() ? url : redirectTo;
}

std::size_t FakeWebSource::read(char* buffer, std::size_t size, CError&)
{
    readSizes.push_back(size);
    // At the end of the body the count is 0, which tells the parser that nothing is left.
    const std::size_t count = std::min(size, body.size() - m_nReadPos);
    std::memcpy(buffer, body.data() + m_nReadPos, count);
    m_nReadPos += count;
    return count;
}

}  // namespace parse_test
