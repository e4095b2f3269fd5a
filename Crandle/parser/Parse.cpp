#include "Parse.h"

#include "ByteSearch.h"
#include "DateText.h"
#include "FileDescriptor.h"
#include "LocalParseSource.h"
#include "ParseTrace.h"
#include "PathHelpers.h"
#include "RuntimeScope.h"
#include "TagText.h"
#include "UrlText.h"
#include "WorkFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

constexpr std::size_t kLoadPiece = 65536;
constexpr std::size_t kDownloadPiece = 4096;

}  // namespace

CParse::CParse(IParseOwner* owner, std::unique_ptr<IParseSource> reader)
    : m_file(reader ? std::move(reader) : std::make_unique<CLocalParseSource>()), m_pOwner(owner)
{
    CRuntimeScope scope(kParseScopeCategory, "CParse()");
    Init();
}

CParse::~CParse()
{
    CRuntimeScope scope(kParseScopeCategory, "~CParse()");
    delete_temp_file();
    if (m_pBuffer == nullptr)
        close_reader_document();
}

inline void CParse::clear_values()
{
    m_value1.Clear();
    m_value2.Clear();
    m_value3.Clear();
    m_value4.Clear();
    m_resourceLinks.clear();
    m_bValuesSet = false;
}

void CParse::Init()
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::Init()");
    m_bTraceTokenScopes = RuntimeWouldReport(rlDetail, kParseScopeCategory);
    m_file->reset();
    // A worker reuses its parser: the download of the previous document goes now, or it
    // would stay in the work folder for good.
    delete_temp_file();
    m_sDocument.clear();
    m_bAtEnd = false;
    m_bLocal = true;
    m_bRawBase = false;
    m_nModeBits = 0;
    m_bInScriptText = false;
    m_nFeatures = 0;
    m_sBase.clear();
    m_pBuffer = nullptr;
    m_sTitle.clear();
    m_sBackground.clear();
    m_bClosedDown = false;
    m_nInputMode = PARSE_HTML;
    m_bDeleteTempFile = false;
    m_sLocalPath.clear();
    m_nTokenKind = NO_TOKEN;
    m_bPostForm = false;
    m_nScriptLanguage = HAS_JAVASCRIPT;
    m_anchors.clear();
    m_nStyleReadTo = 0;
    m_select = {};
    clear_values();
    set_token({});
    m_sLoaded.clear();
    attach_input("", 0);
}

void CParse::initialize_file(const std::string& path, CError& error)
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::initialize_file()");
    RuntimeTrace(kParseTraceCategory, "CParse::initialize_file(%s)", path.c_str());
    m_sDocument = path;
    if (m_bClosedDown) {
        m_bAtEnd = true;
        return;
    }
    if (m_nInputMode == PARSE_FILE_PATH) {
        m_sLocalPath = path;
        return;
    }
    m_pBuffer = nullptr;
    m_sLoaded.clear();
    attach_input("", 0);
    bool opened = m_file->open_file_for_parse(path, error);
    if (opened)
        load_from_reader(error);
    opened = opened && error.is_ok();
    m_nScriptLanguage = HAS_JAVASCRIPT;
    m_nTokenKind = NO_TOKEN;
    m_bLocal = true;
    if (!opened) {
        m_bAtEnd = true;
        return;
    }
    m_bAtEnd = false;
    next(error);
}

std::string CParse::initialize_web_element(const std::string& url, CError& error, int requestKind)
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::initialize_web_element()");
    RuntimeTrace(kParseTraceCategory, "initialize_web_element(%s)", url.c_str());
    m_sDocument = url;
    if (m_bClosedDown) {
        m_bAtEnd = true;
        return url;
    }
    m_pBuffer = nullptr;
    m_sLoaded.clear();
    attach_input("", 0);

    if (m_nInputMode == PARSE_FILE_PATH)
        return download_to_temp_file(url, error, requestKind);

    std::string answered = m_file->open_web_element(url, requestKind, error);
    if (m_nInputMode == PARSE_MEMORY) {
        // The Flash parser reads the bytes; nothing is tokenized yet.
        if (error.is_ok())
            load_from_reader(error);
        m_pBuffer = m_sLoaded.c_str();
        attach_input(m_pBuffer, m_sLoaded.size());
        return answered;
    }

    m_nScriptLanguage = HAS_JAVASCRIPT;
    m_nTokenKind = NO_TOKEN;
    m_bLocal = false;
    // Only HTML documents are tokenized; another type yields no tokens and no error.
    if (error.is_ok() && !m_bClosedDown && m_file->content_type().starts_with("text/html")) {
        load_from_reader(error);
        if (error.is_ok()) {
            m_bAtEnd = false;
            next(error);
            return answered;
        }
    }
    m_bAtEnd = true;
    return answered;
}

void CParse::initialize_input_buffer(const char* buffer)
{
    initialize_input_buffer(std::string_view(buffer ? buffer : ""));
}

void CParse::initialize_input_buffer(std::string_view buffer)
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::initialize_input_buffer()");
    if (m_bClosedDown) {
        m_bAtEnd = true;
        return;
    }
    m_pBuffer = buffer.data() != nullptr ? buffer.data() : "";
    attach_input(m_pBuffer, buffer.size());
    m_select = {};
    m_nScriptLanguage = HAS_JAVASCRIPT;
    m_nTokenKind = NO_TOKEN;
    m_bAtEnd = false;
    m_bLocal = true;
    CError ignored;
    next(ignored);
}

void CParse::next(CError& error)
{
    // An untraced parse reads each token with no scope to set up and take down: the token's
    // reader is the last step, called in the token step's place.
    if (m_bTraceTokenScopes)
        next_in_scope(error);
    else
        next_token(error);
}

void CParse::next_in_scope(CError& error)
{
    const CRuntimeScope scope(kParseScopeCategory, "CParse::next()");
    next_token(error);
}

void CParse::next_token(CError& error)
{
    // Only the tag and line readers set values: after a text token there are none to clear.
    if (m_bValuesSet)
        clear_values();
    m_nTokenLength = 0;
    if (m_nTokensToStopCheck-- == 0) {
        m_nTokensToStopCheck = kTokensPerStopCheck - 1;
        if (m_pOwner != nullptr && m_pOwner->stop_requested()) {
            m_bAtEnd = true;
            close_reader_document();
            return;
        }
    }
    m_nTokenKind = NO_TOKEN;
    m_bPostForm = false;
    if (m_bAtEnd) {
        if (!m_bClosedDown)
            error.set(CError::ITERATOR_OUT_OF_BOUNDS, "CParse", "next", "UNKNOWN");
        return;
    }
    if (m_pBuffer == nullptr && input_at_end()) {
        m_bAtEnd = true;
        close_reader_document();
        return;
    }
    if (m_nModeBits == 0 && m_nInputMode == PARSE_HTML && !input_at_end() && m_pInput[m_nReadPos] != '<') {
        read_text_token(error);  // a third of a page's tokens, read without the tag steps
        return;
    }
    m_bValuesSet = true;
    if (m_nModeBits != 0)
        read_marked_token();
    else if (m_nInputMode != PARSE_HTML)
        read_map_line(error);
    else
        read_html_token(error);
}

std::int32_t CParse::value_position_of(int n) const
{
    switch (n) {
    case 1:
        return m_value1.m_nPos;
    case 2:
        return m_value2.m_nPos;
    case 3:
        return m_value3.m_nPos;
    case 4:
        return m_value4.m_nPos;
    default:
        return -1;
    }
}

void CParse::release_anchors()
{
    // The room of an ordinary page's names is kept for the next page.
    constexpr std::size_t kKeptRoom = 1024;
    if (m_anchors.capacity() > kKeptRoom)
        std::vector<std::string>().swap(m_anchors);
    else
        m_anchors.clear();
}

void CParse::set_title_as_buffer()
{
    const std::size_t length = std::min(m_sTitle.size(), kMaxTokenLength);
    std::memcpy(m_szToken.data(), m_sTitle.data(), length);
    set_token(std::string_view(m_szToken.data(), length));
}

std::int32_t CParse::document_length_of() const
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::document_length_of()");
    return m_file->document_length();
}

std::int32_t CParse::document_read_time_of() const
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::document_read_time_of()");
    return m_file->read_time();
}

std::int32_t CParse::document_request_time_of() const
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::document_request_time_of()");
    return m_file->request_time();
}

std::int32_t CParse::document_length_read() const
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::document_length_read()");
    return m_file->bytes_read();
}

std::int32_t CParse::document_last_modified() const
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::document_last_modified()");
    return m_file->last_modified();
}

std::string CParse::document_content_type() const
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::document_content_type()");
    return m_file->content_type();
}

CHTTPRequestData CParse::document_request_httprequestdata() const
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::document_request_httprequestdata()");
    return m_file->request_data();
}

void CParse::get_image_data(CImageData& data, std::int32_t kind, CError& error)
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::get_image_data()");
    m_file->image_data(data, kind, error);
}

void CParse::close_down(CError&)
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::close_down()");
    m_bClosedDown = true;
    m_bAtEnd = true;
    m_file->set_stop_state(1);
    if (m_file->open_connection_count() == 0)
        m_file->release_connection();
}

void CParse::shut_down_server()
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::shut_down_server()");
    close_reader_document();
    m_file->release_connection();
}

void CParse::close_file(CError& error)
{
    CRuntimeScope scope(kParseScopeCategory, "CParse::close_file()");
    m_file->close(error);
}

// ---- reading ----

void CParse::attach_input(const char* data, std::size_t size)
{
    m_pInput = data;
    m_nInputSize = size;
    m_nReadPos = 0;
    m_nTokenStart = 0;
    m_nTokensToStopCheck = 0;
}

void CParse::load_from_reader(CError& error)
{
    // The whole document is read at once, so that tokens are taken from memory.
    // Pieces go through a buffer kept for the parser's life: growing the text by a whole
    // piece before each read would clear 64 KB per read, for pages of a few KB.
    // A source that holds the whole document hands it over: a page is not copied for its
    // parse, and the room of the last one goes with it.
    if (std::optional<std::string> whole = m_file->take_document()) {
        m_sLoaded = std::move(*whole);
        attach_input(m_sLoaded.data(), m_sLoaded.size());
        return;
    }
    m_sLoaded.clear();
    if (!m_loadBuffer)
        m_loadBuffer = std::make_unique_for_overwrite<char[]>(kLoadPiece);
    for (;;) {
        const std::size_t got = m_file->read(m_loadBuffer.get(), kLoadPiece, error);
        m_sLoaded.append(m_loadBuffer.get(), std::min(got, kLoadPiece));
        // A NUL byte is a byte like any other: the text after it is read too.
        if (got == 0 || error.is_error())
            break;
    }
    attach_input(m_sLoaded.data(), m_sLoaded.size());
}

void CParse::close_reader_document()
{
    CError ignored;
    m_file->close(ignored);
}

namespace {

// The ">" that ends a tag whose text after "<" is rest; null when rest holds none. equals
// tells whether the tag (up to its end, or the whole rest) holds an "=", tab whether it
// holds a tab: both are found on the way, so that the tag is not read again for them.
[[gnu::always_inline]] inline const char* tagEnd(std::string_view rest, bool& equals, bool& tab)
{
    // A comment or declaration ends at its first ">".
    const auto first = [rest] { return static_cast<const char*>(std::memchr(rest.data(), '>', rest.size())); };
    // Whether the tag up to end (null: the whole rest) holds a byte.
    const auto holds = [rest](const char* end, char byte) {
        return std::memchr(rest.data(), byte, end != nullptr ? end - rest.data() : rest.size()) != nullptr;
    };
    if (rest.starts_with('!')) {
        const char* end = first();
        equals = holds(end, '=');
        tab = holds(end, '\t');
        return end;
    }
    // A ">" inside a quoted attribute value is part of the value, as a browser reads it. A
    // quote that is never closed leaves the tag to end at its first ">". The search stops at
    // every "=" outside a quoted value, and a quoted value follows one. Until a tab is found
    // the searches stop at tabs too (once one is, the third byte searched for repeats one of
    // the others).
    equals = false;
    tab = false;
    const auto next = [&](std::size_t from) { return tag_text::FindAnyOfThree(rest, from, '>', '=', tab ? '>' : '\t'); };
    for (std::size_t i = next(0); i < rest.size(); i = next(i + 1)) {
        if (rest[i] == '>')
            return rest.data() + i;
        if (rest[i] == '\t') {
            tab = true;
            continue;
        }
        equals = true;
        std::size_t open = i + 1;
        while (open < rest.size() && (rest[open] == ' ' || rest[open] == '\t' || rest[open] == '\r' || rest[open] == '\n')) {
            tab = tab || rest[open] == '\t';
            ++open;
        }
        if (open == rest.size() || (rest[open] != '"' && rest[open] != '\''))
            continue;
        const char quote = rest[open];
        std::size_t closing = tag_text::FindEitherByte(rest, open + 1, quote, tab ? quote : '\t');
        while (closing < rest.size() && rest[closing] != quote) {
            tab = true;
            closing = tag_text::FindEitherByte(rest, closing + 1, quote, quote);
        }
        if (closing == rest.size()) {
            // The tag ends before the tab the value may have held.
            const char* end = first();
            tab = holds(end, '\t');
            return end;
        }
        i = closing;
    }
    return nullptr;
}

}  // namespace

[[gnu::always_inline]] inline void CParse::take_text_rest()
{
    // A text runs up to the next "<", within the length limit; a text that runs into the
    // end of the input takes the end with it.
    const std::size_t available = m_nInputSize - m_nReadPos;
    const std::size_t span = std::min(available, kMaxTokenLength - 1);
    const char* from = m_pInput + m_nReadPos;
    // Most texts between tags are a line end and a few blanks: their first 16 bytes are
    // searched inline, and only a longer text is handed to memchr.
    constexpr std::size_t kInline = 16;
    const char* stop = nullptr;
    if (const std::size_t near = FindFirstOfBytes(std::string_view(from, std::min(span, kInline)), 0, '<');
        near < std::min(span, kInline))
        stop = from + near;
    else if (span > kInline)
        stop = static_cast<const char*>(std::memchr(from + kInline, '<', span - kInline));
    m_nReadPos += stop == nullptr ? span : stop - from;
    char c = 0;
    if (stop == nullptr && available < kMaxTokenLength - 1)
        take_byte(c);
}

[[gnu::always_inline]] inline void CParse::read_text_token(CError& error)
{
    m_nTokenStart = m_nReadPos;
    const std::size_t begin = m_nReadPos++;
    take_text_rest();
    set_token(std::string_view(m_pInput + begin, m_nReadPos - begin));
    if (!error.is_error())
        m_nTokenKind = TEXT_TOKEN;
}

template <bool StopBeforeTag>
[[gnu::always_inline]] inline std::string_view CParse::read_token_as(char* scratch, bool markStart)
{
    if (markStart)
        m_nTokenStart = input_at_end() ? 0 : m_nReadPos;
    const std::size_t begin = m_nReadPos;
    char c = 0;
    if (!take_byte(c))
        return {};
    if (c != '<') {
        take_text_rest();
        return std::string_view(m_pInput + begin, m_nReadPos - begin);
    }
    // Whether the tag holds a tab.
    bool tab = false;
    if constexpr (StopBeforeTag) {
        // The character after "<" is always taken; then the tag ends after ">", before a
        // following "<", at the length limit or at the end of the input.
        std::size_t length = 1;
        while (length < kMaxTokenLength && take_byte(c)) {
            ++length;
            if (c == '>' || (!input_at_end() && m_pInput[m_nReadPos] == '<'))
                break;
        }
        tab = std::memchr(m_pInput + begin, '\t', m_nReadPos - begin) != nullptr;
    } else {
        // A tag runs up to and with the ">" that ends it (the character after "<" counts
        // too), within the length limit; a tag that runs into the end of the input takes the
        // end with it.
        const std::size_t available = m_nInputSize - m_nReadPos;
        const std::size_t span = std::min(available, kMaxTokenLength - 1);
        const char* from = m_pInput + m_nReadPos;
        const char* stop = tagEnd(std::string_view(from, span), m_bTagHoldsEquals, tab);
        m_nReadPos += stop == nullptr ? span : stop - from + 1;
        if (stop == nullptr && available < kMaxTokenLength - 1)
            take_byte(c);
    }
    const std::string_view token(m_pInput + begin, m_nReadPos - begin);
    // Tabs in a tag become blanks. Few tags hold one: the others are read where they lie.
    if (!tab)
        return token;
    std::replace_copy(token.begin(), token.end(), scratch, '\t', ' ');
    return std::string_view(scratch, token.size());
}

std::string_view CParse::read_token(char* scratch, bool stopBeforeTag, bool markStart)
{
    return stopBeforeTag ? read_token_as<true>(scratch, markStart) : read_token_as<false>(scratch, markStart);
}

std::size_t CParse::read_line(CError& error)
{
    if (m_pBuffer != nullptr) {
        while (!input_at_end() && (m_pInput[m_nReadPos] == '\r' || m_pInput[m_nReadPos] == '\n'))
            ++m_nReadPos;
    }
    m_nTokenStart = m_nReadPos;
    std::size_t length = 0;
    bool reachedEnd = false;
    for (;;) {
        if (length == kMaxLineLength) {
            error.set(CError::OUT_OF_MEMORY, "CVFile", "read_line", "UNKNOWN");
            break;
        }
        if (input_at_end()) {
            reachedEnd = true;
            break;
        }
        const char c = m_pInput[m_nReadPos++];
        if (c == '\r' || c == '\n') {
            // A reader swallows exactly one further line-end byte.
            if (m_pBuffer == nullptr && !input_at_end() &&
                (m_pInput[m_nReadPos] == '\r' || m_pInput[m_nReadPos] == '\n'))
                ++m_nReadPos;
            break;
        }
        ++length;
    }
    set_token(std::string_view(m_pInput + m_nTokenStart, length));
    // The end of a memory buffer ends the parse unless it closed a last line, which is
    // delivered first.
    if (reachedEnd && m_pBuffer != nullptr && length == 0)
        m_bAtEnd = true;
    return length;
}

void CParse::read_marked_token()
{
    set_token(read_token(m_szToken.data(), true, true));
    const std::string_view token = token_text();
    if (m_nModeBits & IN_SCRIPT)
        m_nTokenKind = SCRIPT_TOKEN;
    else if (m_nModeBits & IN_COMMENT)
        m_nTokenKind = COMMENT_TOKEN;
    else
        m_nTokenKind = TEXT_TOKEN;
    if (token.starts_with("<!--"))
        m_nModeBits |= IN_COMMENT;
    if (token.find("-->") != std::string_view::npos) {
        m_nModeBits &= ~IN_COMMENT;
        return;
    }
    if (!token.starts_with('<') || (m_nModeBits & IN_COMMENT))
        return;
    const std::string_view name = tag_text::SkipBlanks(token.substr(1));
    if (StartsWithNoCase(name, "/plaintext")) {
        m_nTokenKind = NO_TOKEN;
        m_nModeBits &= ~IN_PLAINTEXT;
    } else if (StartsWithNoCase(name, "/script")) {
        m_nTokenKind = NO_TOKEN;
        m_nModeBits &= ~IN_SCRIPT;
    }
}

void CParse::read_map_line(CError& error)
{
    const std::size_t length = read_line(error);
    if (error.is_error() || length == 0)
        return;
    std::string link;
    std::size_t offset = 0;
    if (tag_text::ReadMapLineLink(token_text(), link, offset) == tag_text::MapLineStatus::NoBlankAfterWord) {
        m_value1.Clear();
        return;
    }
    m_value1.m_sText = std::move(link);
    m_value1.m_nPos = static_cast<std::int32_t>(m_nTokenStart + offset);
    m_nTokenKind = HREF_LINK;
}

namespace {

// 1 for a SCRIPT start tag, -1 for its end tag, 0 for any other tag.
int scriptTagEdge(std::string_view token)
{
    // Most tags are passed over by their first two letters.
    const bool closing = token.size() > 1 && token[1] == '/';
    const std::size_t at = closing ? 2 : 1;
    if (token.size() < at + 6 || (token[at] | 0x20) != 's' || (token[at + 1] | 0x20) != 'c')
        return 0;
    const std::string_view name = token.substr(at);
    if (!StartsWithNoCase(name, "script"))
        return 0;
    const char after = name.size() > 6 ? name[6] : '>';
    if (after != '>' && after != '/' && !tag_text::IsBlankOrControl(after))
        return 0;
    return closing ? -1 : 1;
}

// True when the "<" of the token starts a tag name ("<a ", "</p>"), not a comparison.
bool startsTag(std::string_view token)
{
    std::size_t i = token.size() > 1 && token[1] == '/' ? 2 : 1;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (i >= token.size() || !letter(token[i]))
        return false;
    while (i < token.size() && (letter(token[i]) || (token[i] >= '0' && token[i] <= '9') || token[i] == '-'))
        ++i;
    return i == token.size() || token[i] == '>' || token[i] == '/' || tag_text::IsBlankOrControl(token[i]);
}

}  // namespace

[[gnu::always_inline]] inline void CParse::read_html_token(CError& error)
{
    set_token(read_token_as<false>(m_szToken.data(), true));
    if (error.is_error())
        return;
    const std::string_view token = token_text();
    if (token.size() >= 4 && std::memcmp(token.data(), "<!--", 4) == 0) {
        if (token.find("-->") == std::string_view::npos)
            m_nModeBits |= IN_COMMENT;
        parse_for_server_side_includes(token, error);
        return;
    }
    if (token.starts_with('<')) {
        const int scriptEdge = scriptTagEdge(token);
        if (m_bInScriptText && scriptEdge >= 0) {
            // Script text is no markup: a "<" that starts no tag (a comparison) is text, read
            // on from the character after it.
            if (!startsTag(token)) {
                m_nReadPos = m_nTokenStart + 1;
                // A "<" that ran into the end of a buffer had ended the parse: what follows
                // it is read again, as a reader reads it.
                if (!m_bClosedDown)
                    m_bAtEnd = false;
                m_nTokenLength = 1;
                m_nTokenKind = TEXT_TOKEN;
                return;
            }
        }
        // A tag without "=" has no attribute value for either reader to take; its words are
        // not looked for, and the link finder searches for each of its own.
        const bool values = m_bTagHoldsEquals;
        const std::uint32_t words = values ? tag_words_of(token) : 0;
        if ((words & (kWordId | kWordName)) != 0)
            parsefornameid(token, words);
        // A closing tag ("</p>", half of a page's tags) carries no link and no resource; an
        // id written in it still names an anchor.
        if (token.size() < 2 || token[1] != '/') {
            // The resource reader takes nothing from a tag without its words whose name
            // starts right after "<" with two letters other than those of "style" or
            // "object" (a <span> is passed over).
            if (token.size() < 3 || (words & kResourceWords) != 0 || tag_text::IsBlankOrControl(token[1]) ||
                ((token[1] | 0x20) == 's' && (token[2] | 0x20) == 't') ||
                ((token[1] | 0x20) == 'o' && (token[2] | 0x20) == 'b'))
                collect_resource_links(token, words);
            parse_for_links(token, error, values ? words : kEveryWord);
        }
        if (m_bInScriptText && scriptEdge >= 0)
            keep_literal_script_links();
        if (scriptEdge != 0)
            m_bInScriptText = scriptEdge > 0;
        return;
    }
    m_nTokenKind = TEXT_TOKEN;
}

namespace {

// An address written whole in a script's string, as in document.write("<a href=\"x.html\">"):
// its escaped quotes are taken off. A value that still holds a quote, a concatenation or a
// template expression is built by the script when it runs and names no address here.
bool TakeLiteralAddress(std::string& value)
{
    for (const std::string_view quote : {"\\\"", "\\'"}) {
        if (value.size() >= 2 * quote.size() && value.starts_with(quote) && value.ends_with(quote)) {
            value = value.substr(quote.size(), value.size() - 2 * quote.size());
            break;
        }
    }
    if (value.find_first_of("\"'`\\") != std::string::npos || value.find("${") != std::string::npos ||
        value.find("{{") != std::string::npos)
        return false;
    return value.find(" +") == std::string::npos && value.find("+ ") == std::string::npos;
}

}  // namespace

void CParse::keep_literal_script_links()
{
    bool literal = true;
    switch (m_nTokenKind) {
    case DOUBLE_LINK:
        literal = TakeLiteralAddress(m_value2.m_sText);
        [[fallthrough]];
    case HREF_LINK:
    case SINGLE_LINK:
    case FRAME_LINK:
    case IMAGE_LINK:
    case FLASH_LINK:
    case CGI_TOKEN:
        literal = TakeLiteralAddress(m_value1.m_sText) && literal;
        break;
    default:
        break;
    }
    if (!literal)
        m_nTokenKind = NO_TOKEN;
    std::erase_if(m_resourceLinks, [](std::string& link) { return !TakeLiteralAddress(link); });
}

// ---- temporary download ----

std::string CParse::download_to_temp_file(const std::string& url, CError& error, int requestKind)
{
    // Each download gets a file of its own: several workers may download in one second.
    const std::string folder = GetTempWorkFolder();
    // A folder that cannot be made is traced here and fails the file's creation below.
    CreatePathFolders(folder);
    std::string path = folder + CurrentLocalTimeText("%Y%m%d%H%M%S") + "-XXXXXX";
    const CFileDescriptor file(::mkostemp(path.data(), O_CLOEXEC));
    if (file.get() < 0) {
        error.set(CError::OPEN_ERROR, "CParse", "initialize_web_element", path);
        return url;
    }
    m_sLocalPath = path;
    m_bDeleteTempFile = true;

    std::string answered = m_file->open_web_element(url, requestKind, error);
    char piece[kDownloadPiece + 1];
    for (;;) {
        const std::size_t got = m_file->read(piece, kDownloadPiece, error);
        if (error.is_ok() && got > 0 && !WriteAllBytes(file.get(), piece, got))
            error.set(CError::WRITE_ERROR, "CVFile", "write", path);
        std::this_thread::yield();
        if (got != kDownloadPiece || error.is_error())
            break;
    }
    close_reader_document();
    return answered;
}

void CParse::delete_temp_file()
{
    if (m_bDeleteTempFile && !m_sLocalPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_sLocalPath, ignored);
    }
    m_bDeleteTempFile = false;
}
