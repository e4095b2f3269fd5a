#pragma once

// The page parser: turns one document into tokens, one per call of next(). A token is a
// tag (from "<" to ">"), a run of text up to the next "<", comment or script text, or one
// line of an image-map file. Every tag is classified at once by the link finder, which sets
// the token kind, up to four values (the link texts the tag carries) and the page's title,
// background, base, feature bits and anchor names; every comment is searched for a
// server-side include.
//
// Input: a caller's memory buffer, or a document loaded through the parser's reader (a
// local file or a web document). The caller's loop is: initialize; while !at_end(): read
// the kind and values, then next(). One parser reads one document at a time and is reused
// after Init().

#include "Error.h"
#include "ParseOwner.h"
#include "ParseSource.h"
#include "TokenText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CParse {
public:
    enum TokenKind : std::int32_t {
        JAVA_TOKEN = 0,     // APPLET: 1 CODE, 2 CODEBASE, 3 first ARCHIVE, 4 second ARCHIVE
        ACTIVEX_TOKEN = 1,  // OBJECT: 1 CODEBASE, 2 value of the first attribute
        CGI_TOKEN = 2,      // FORM: 1 ACTION; is_post_form()
        FRAME_LINK = 3,     // FRAME with SRC: 1 SRC
        HREF_LINK = 4,      // tag with HREF, or an image-map line: 1 link, 2 NAME
        SINGLE_LINK = 5,    // SRC, BODY BACKGROUND, server-side include: 1 link
        DOUBLE_LINK = 6,    // SRC with USEMAP, DYNSRC or LOWSRC: 1 SRC, 2 the second link
        META_DATA = 7,      // META: 2 NAME or HTTP-EQUIV, 3 CONTENT
        TEXT_TOKEN = 8,     // text between tags, text inside PLAINTEXT
        TITLE_TOKEN = 9,    // TITLE followed by text; the text is in title_of()
        SCRIPT_TOKEN = 10,  // SCRIPT without SRC
        COMMENT_TOKEN = 11, // text inside a comment
        MAP_TOKEN = 12,     // MAP: 1 NAME
        FLASH_LINK = 14,    // EMBED whose SRC contains ".swf": 1 SRC
        IMAGE_LINK = 15,    // IMG: 1 SRC, 2 ALT
        EMBED_TOKEN = 16,   // EMBED without a usable SRC
        SELECT_TOKEN = 17,  // SELECT while option values are followed: 2 NAME, 3 ONCHANGE
        OPTION_TOKEN = 18,  // OPTION inside such a SELECT: 1 VALUE
        NO_TOKEN = 19,      // anything else
    };

    // Page features, collected over the whole document.
    enum Feature : std::int32_t {
        HAS_FORM = 0x01,
        HAS_FRAMES = 0x02,
        HAS_VBSCRIPT = 0x04,
        HAS_JAVASCRIPT = 0x08,
        HAS_ACTIVEX = 0x10,  // an OBJECT whose CLASSID begins with "clsid:"
        HAS_APPLET = 0x20,   // an APPLET with CODE
    };

    enum ModeBit : std::int32_t { IN_COMMENT = 0x1, IN_SCRIPT = 0x2, IN_PLAINTEXT = 0x4 };

    enum InputMode : std::int32_t {
        PARSE_HTML = 0,      // HTML tokens
        PARSE_MAP_FILE = 1,  // a server-side image-map file, line by line
        PARSE_MEMORY = 2,    // a web document kept in memory for the Flash parser; lines
        PARSE_FILE_PATH = 3, // nothing is tokenized; the document is a local file
    };

    static constexpr std::uint32_t kTokensPerStopCheck = 64;
    static constexpr std::size_t kTokenBufferSize = 2052;
    static constexpr std::size_t kMaxTokenLength = 2047;
    static constexpr std::size_t kMaxLineLength = 2048;

    // The owner may be null. Without a reader the parser reads local files itself.
    explicit CParse(IParseOwner* owner = nullptr, std::unique_ptr<IParseSource> reader = nullptr);
    ~CParse();
    CParse(const CParse&) = delete;
    CParse& operator=(const CParse&) = delete;

    // Back to the state for a new document. A temporary download of the previous document
    // is deleted. The caller sets the input mode afterwards when it is not PARSE_HTML.
    void Init();
    void set_input_mode(std::int32_t mode) { m_nInputMode = mode; }
    std::int32_t input_mode_of() const { return m_nInputMode; }
    // A BASE value is then kept as found, not resolved against the site.
    void set_raw_base(bool raw) { m_bRawBase = raw; }

    // Opens a local file and reads the first token; at_end() when it cannot be opened (the
    // reason is in the error). In PARSE_FILE_PATH only the path is kept.
    void initialize_file(const std::string& path, CError& error);
    // Requests a web document. PARSE_MEMORY keeps its bytes as the memory buffer and reads
    // nothing; PARSE_FILE_PATH downloads it into a temporary file of its own (deleted with
    // the parser or by the next Init); the other modes read the first token of a document
    // served as "text/html" (any other type yields no tokens and no error). Answers the
    // address that finally answered.
    std::string initialize_web_element(const std::string& url, CError& error, int requestKind);
    // Parses the caller's NUL-terminated text, which must outlive the parse.
    void initialize_input_buffer(const char* buffer);
    // The same for a text of known length; it ends at its first NUL byte, if any.
    void initialize_input_buffer(std::string_view buffer);
    // A temporary text would be gone before the parse.
    void initialize_input_buffer(std::string&&) = delete;

    // Reads the next token. Calling it once more after the end sets error 30.
    void next(CError& error);

    // The current token. The value texts stay valid until the next token is read.
    std::int32_t token_kind_of() const { return m_nTokenKind; }
    bool at_end() const { return m_bAtEnd; }
    std::string_view token_text() const { return std::string_view(m_pToken, m_nTokenLength); }
    const std::string& token_value_of() const { return m_value1.m_sText; }
    const std::string& token_value2_of() const { return m_value2.m_sText; }
    const std::string& token_value3_of() const { return m_value3.m_sText; }
    const std::string& token_value4_of() const { return m_value4.m_sText; }
    // Position of value n (1 to 4) in the memory buffer; -1 when unset or for another n.
    std::int32_t value_position_of(int n) const;
    std::int32_t read_position_of() const { return static_cast<std::int32_t>(m_nReadPos); }
    std::int32_t token_start_of() const { return static_cast<std::int32_t>(m_nTokenStart); }
    bool is_post_form() const { return m_bPostForm; }

    // What the document held so far.
    std::string title_of() const { return m_sTitle; }
    std::string background_of() const { return m_sBackground; }
    const std::string& base_of() const { return m_sBase; }
    std::int32_t features_of() const { return m_nFeatures; }
    const std::vector<std::string>& anchors_of() const { return m_anchors; }
    // Files the current tag uses besides its link values: the candidates of a srcset, a
    // video's poster, an object's data, the url() references of a style attribute and, for
    // a <style> tag, the url() and @import references of its style sheet.
    const std::vector<std::string>& resource_links_of() const { return m_resourceLinks; }
    std::vector<std::string>& anchors() { return m_anchors; }
    // Lets the anchor names read so far go, once they are filed: a worker reuses its parser,
    // and the room of a page that names thousands (a source listing's lines) would stay
    // with it for the rest of the scan.
    void release_anchors();
    // Puts the title into the token text, for the page-rule text checks.
    void set_title_as_buffer();

    // The document.
    const std::string& document_of() const { return m_sDocument; }
    bool is_local() const { return m_bLocal; }
    const std::string& local_path_of() const { return m_sLocalPath; }
    // The whole text being parsed (memory buffer or loaded document), up to its first NUL;
    // a movie kept in PARSE_MEMORY mode whole, NUL bytes included.
    std::string_view document_text() const { return std::string_view(m_pInput, m_nInputSize); }
    std::int32_t document_length_of() const;
    std::int32_t document_read_time_of() const;
    std::int32_t document_request_time_of() const;
    std::int32_t document_length_read() const;
    std::int32_t document_last_modified() const;
    std::string document_content_type() const;
    // A copy of the request's timing record.
    CHTTPRequestData document_request_httprequestdata() const;
    // Probes the image header of the loaded document into data (see IParseSource::image_data).
    void get_image_data(CImageData& data, std::int32_t kind, CError& error);

    // Ends the parse from outside: at_end() at once, the reader is told to stop, and every
    // later initialize reads nothing.
    void close_down(CError& error);
    // Closes the reader's document and releases its server connection.
    void shut_down_server();
    void close_file(CError& error);

private:
    // Reading.
    bool input_at_end() const { return m_nReadPos >= m_nInputSize; }
    bool take_byte(char& c)
    {
        if (input_at_end()) {
            // Taking the end of a memory buffer ends the parse; a reader's end is found by
            // the next call.
            if (m_pBuffer != nullptr)
                m_bAtEnd = true;
            return false;
        }
        c = m_pInput[m_nReadPos++];
        return true;
    }
    // The next token's bytes: in place in the input, or in scratch (kTokenBufferSize bytes)
    // when a tag's tabs are turned into blanks. Valid until the input is read again.
    std::string_view read_token(char* scratch, bool stopBeforeTag, bool markStart);
    // The same with the choice fixed when compiled: the tag reader has it inline.
    template <bool StopBeforeTag>
    std::string_view read_token_as(char* scratch, bool markStart);
    // The rest of a text token whose first byte was taken: up to the next "<".
    void take_text_rest();
    // A text token in HTML: what read_html_token reads from a byte other than "<".
    void read_text_token(CError& error);
    std::size_t read_line(CError& error);
    void load_from_reader(CError& error);
    void attach_input(const char* data, std::size_t size);
    void close_reader_document();
    // Empties the values and resource links of the last token.
    void clear_values();
    void set_token(std::string_view token)
    {
        m_pToken = token.data();
        m_nTokenLength = token.size();
    }
    void read_html_token(CError& error);
    // The step of next() that reads one token; next_in_scope takes it within a traced scope.
    void next_token(CError& error);
    void next_in_scope(CError& error);
    // Inside script text only addresses written whole in a string are links (see Parse.cpp).
    void keep_literal_script_links();
    void read_marked_token();
    void read_map_line(CError& error);
    std::string download_to_temp_file(const std::string& url, CError& error, int requestKind);
    void delete_temp_file();

    // The link finder.
    // words: the tag words the tag may hold; an attribute row of the link finder whose word it
    // does not hold is passed over without a search.
    void parse_for_links(std::string_view token, CError& error, std::uint32_t words);
    void parse_for_server_side_includes(std::string_view token, CError& error);
    // The attribute words a tag holds (any case), as bits, found in one pass: most tags hold
    // none of them and are passed over by both readers below and by the link finder's
    // attribute rows.
    enum TagWord : std::uint32_t {
        kWordId = 1,
        kWordName = 2,
        kWordSrcset = 4,
        kWordPoster = 8,
        kWordStyle = 16,
        kWordHref = 32,
        kWordSrc = 64,
        kEveryWord = 127,
        kResourceWords = kWordSrcset | kWordPoster | kWordStyle  // those collect_resource_links reads
    };
    static std::uint32_t tag_words_of(std::string_view token);
    void parsefornameid(std::string_view token, std::uint32_t words);
    void collect_resource_links(std::string_view token, std::uint32_t words);
    bool read_value(std::string_view fromKeyword, std::int32_t position, CTokenText& into);
    void take_base(const std::string& found);
    void apply_attribute(int attributeKind, std::string_view token, std::size_t at, std::int32_t& kind,
                         bool scriptTag);
    const ParseScanSettings& settings() const;

    std::string m_sDocument;
    std::unique_ptr<IParseSource> m_file;
    std::int32_t m_nTokenKind = NO_TOKEN;
    bool m_bAtEnd = false;
    bool m_bLocal = true;
    bool m_bRawBase = false;
    const char* m_pBuffer = nullptr;  // the memory buffer; null when the reader is used
    std::size_t m_nReadPos = 0;
    std::size_t m_nTokenStart = 0;
    CTokenText m_value1;
    CTokenText m_value2;
    CTokenText m_value3;
    CTokenText m_value4;
    // Room for a token whose bytes differ from the input's (see read_token), an image-map
    // line and the title put into the token text.
    std::array<char, kTokenBufferSize> m_szToken{};
    std::int32_t m_nFeatures = 0;
    bool m_bDeleteTempFile = false;
    std::string m_sLocalPath;
    std::string m_sTitle;
    std::string m_sBackground;
    std::string m_sBase;
    std::int32_t m_nModeBits = 0;
    // Between a SCRIPT start tag and its end tag, where markup is only text of the script.
    bool m_bInScriptText = false;
    // Whether the values or resource links may hold something of the last token.
    bool m_bValuesSet = false;
    bool m_bPostForm = false;
    std::int32_t m_nScriptLanguage = HAS_JAVASCRIPT;
    bool m_bClosedDown = false;
    // Whether the scopes of the token steps are traced, asked once a document: a page has
    // hundreds of tokens.
    bool m_bTraceTokenScopes = false;
    std::int32_t m_nInputMode = PARSE_HTML;
    IParseOwner* m_pOwner = nullptr;
    // Tokens left before the owner's stop flag is read again: it is read at the first token
    // and then every kTokensPerStopCheck tokens (a page has thousands).
    std::uint32_t m_nTokensToStopCheck = 0;
    std::vector<std::string> m_anchors;
    std::vector<std::string> m_resourceLinks;
    // The document is read for style sheets only up to here, so that tags that never close
    // are not read again and again.
    std::size_t m_nStyleReadTo = 0;
    // The SELECT whose OPTION values may be followed; a document's own, so that a page left
    // inside a SELECT does not change the links of the next page the worker parses.
    struct SelectState {
        std::string name;
        std::string onchange;
        bool inside = false;
    };
    SelectState m_select;

    // The bytes being read: the memory buffer, or the document loaded from the reader.
    const char* m_pInput = "";
    std::size_t m_nInputSize = 0;
    std::string m_sLoaded;  // the document loaded from the reader (also PARSE_MEMORY bytes)
    std::unique_ptr<char[]> m_loadBuffer;  // one piece of a load, made at the first load
    // Whether the last tag read_token read as a whole (not one stopped before a "<") holds
    // an "=": tagEnd finds it on its way.
    bool m_bTagHoldsEquals = false;
    // The current token: in the input or in m_szToken.
    const char* m_pToken = m_szToken.data();
    std::size_t m_nTokenLength = 0;
};
