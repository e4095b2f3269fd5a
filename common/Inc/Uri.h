#pragma once

// The URI family: every address the system handles (a page, a file, a link found in a
// page) is one of these objects. Besides the text as given and its absolute form, an object
// keeps the parsed parts and its key text `normalized`, under which the site map files the
// address: two links lead to one node exactly when their keys are equal byte for byte.
// Objects are made by createURIObject (UriFactory.h).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Orders parameter names byte for byte in their key form (percent escapes decoded), so
// that names spelled with and without escapes sort alike.
struct UriParamNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// One ";" part of a path segment or of a query: name -> value. An empty value means the
// parameter had no "=", the value "=" means "=" with nothing after it. Equal names keep the
// reverse of their text order.
using UriParamMap = std::multimap<std::string, std::string, UriParamNameLess>;

struct UriSegment {
    std::string text;
    std::vector<UriParamMap> params;  // one map per ";" part, in text order
};

// Kind numbers other code switches on.
enum UriKind : std::uint32_t {
    kUriKindNone = 0,     // unparsable, or no scheme
    kUriKindGeneric = 1,  // never made by the factory
    kUriKindHttp = 2,     // http and https
    kUriKindMailto = 3,
    kUriKindFile = 4,     // file, and one-letter (drive) schemes
    kUriKindFtp = 5,
    kUriKindGopher = 6,
    kUriKindNews = 7,
    kUriKindTelnet = 8,
    kUriKindOther = 9,    // any other scheme (irc:, tel:, a misspelt http:): recorded, never fetched
};

// Flags of buildText and equals.
enum UriTextFlags : unsigned {
    kUriLowerPath = 0x01,      // lower-case the path (kinds 3 and 7: the whole address part)
    kUriNoQuery = 0x02,
    kUriNoPathParams = 0x04,   // leave out the ";" parts of the segments
    kUriNoScheme = 0x08,
    kUriNoAuthority = 0x10,
    kUriWithFragment = 0x20,
    kUriFragmentCase = 0x40,   // with kUriWithFragment: keep the fragment's case
};

// Parts compared by compareParts.
enum UriCompareParts : unsigned {
    kUriCompareScheme = 0x1,
    kUriCompareAuthority = 0x2,
    kUriComparePath = 0x4,
    kUriComparePathPrefix = 0x8,  // this object's path is a leading folder of the other's
};

// Coding of buildPath.
enum UriPathCoding : unsigned { kUriPathDecode = 0x1, kUriPathEncode = 0x2 };

class CUri {
public:
    // An address of kind 5 to 8 (or 1): parses fullText when given and not empty, else text.
    CUri(std::string_view text, std::string_view fullText, bool lowerCase, std::uint32_t kind);
    virtual ~CUri();
    CUri& operator=(const CUri&) = delete;

    // A new object of the same address and class, with every part and the cookie numbers
    // copied (nothing is parsed again).
    virtual std::unique_ptr<CUri> clone() const;
    // equals with an object the factory makes from text; false when none is made.
    virtual bool equalsText(std::string_view text, unsigned flags) const;
    // Same kind and, with flags 0, equal keys; with other flags equal buildText(flags).
    virtual bool equals(const CUri& other, unsigned flags) const;
    // Adapts the address to the browser identity the scan presents (HttpUri.h, FileUri.h).
    virtual void applyAgentRules(int agent);
    // Compares the parts selected by UriCompareParts; the prefix test decides whether
    // other lies inside this object's folder.
    virtual bool compareParts(const CUri& other, unsigned parts) const;
    // Switches the key to lower-case paths (once).
    virtual void makeCaseInsensitive();
    // Takes fullOriginal as original.
    virtual void makeAbsolute();
    // The text of the address by UriTextFlags.
    virtual std::string buildText(unsigned flags) const;
    // Splits text at "&" into map; drops parameters that a session-identifier rule matches.
    virtual void parseParameters(std::string_view text, UriParamMap& map);
    // The path from the segments; flags as buildText (0x01, 0x04), coding UriPathCoding.
    virtual std::string buildPath(unsigned flags, unsigned coding) const;

    // A text cut from original: 0x01 scheme and ":", 0x02 "//", host and "/", 0x04 the
    // path, 0x08 the folder without its final "/", 0x10 the query with its "?", 0x20 "#"
    // and the fragment.
    std::string textOfParts(unsigned parts) const;
    // 0: the path and query when the address names a file, else fullOriginal;
    // 1: fullOriginal; 2: fullOriginal, "#" and the fragment.
    std::string text_of(int form) const;
    // Copies the file part of fullOriginal into buffer; when it does not fit, buffer gets
    // an empty text, *size the size needed, and the result is false.
    bool getFileName(char* buffer, std::uint32_t* size) const;

    // The cookie state this address is requested in, and the pair the last intake gave.
    void setCookieContext(std::uint32_t cookieState, std::uint32_t responseCookieSet, std::uint32_t newCookieState);
    // Hands a response's header text to the cookie store; returns the new state number
    // (0 when none was made or no store is installed).
    std::uint32_t takeCookies(const std::string& responseHeaderText);
    // The Cookie request header for this address (empty without a store).
    void cookieHeader(std::string& out) const;
    // An https address. A secure cookie does not make an http address secure.
    bool isSecure() const;

    // The absolute text, without its fragment.
    const std::string& fullOriginal() const { return m_text; }
    // The key.
    const std::string& normalized() const;
    // The text as given (the path form for a resolved link).
    std::string_view original() const { return part(kPartOriginal); }
    // original as a C text (it always ends where its storage ends).
    const char* originalCText() const;
    std::string_view scheme() const { return part(kPartScheme); }  // lower case
    std::string_view authority() const { return part(kPartAuthority); }  // lower case
    // userInfo "@" host ":" port of the authority (all empty where the class does not
    // split it); an http address leaves out the scheme's own port.
    std::string_view userInfo() const;
    std::string_view host() const;
    std::string_view port() const;
    std::string_view path() const { return part(kPartPath); }
    // The last segment of the path when it names a file ("<default>" for a web folder).
    std::string_view fileName() const;
    std::string_view query() const { return part(kPartQuery); }
    std::string_view fragment() const { return part(kPartFragment); }
    // Sets the query or the fragment alone (the key and the other parts stay).
    void setQuery(std::string_view text) { setPart(kPartQuery, text); }
    void setFragment(std::string_view text) { setPart(kPartFragment, text); }
    // A parameter matched a session-identifier rule and was left out of the key.
    bool hasSessionId() const { return m_hasSessionId; }
    // The segments of a path with parameters (none when the path alone gives them).
    const std::vector<UriSegment>& segments() const;

    // The set of cookies the last response carried and the cookie state it left (0 when
    // none was taken).
    std::uint32_t responseCookieSet() const;
    std::uint32_t newCookieState() const;

    std::uint32_t cookieState = 0;
    // Bit fields, as are the flags below, so that an address object (one for each node of a
    // site map) stays at 80 bytes.
    std::uint32_t kind : 4 = kUriKindNone;  // a UriKind
    std::int32_t validity : 3 = 0;          // 0 invalid; 1 or 2 valid
    bool lowerCase : 1 = false;             // case-insensitive site

protected:
    // The parts an object keeps. Each is a slice of the text (most addresses of a site:
    // four small numbers), a fixed word, or, where neither fits, a text of its own in the
    // side block.
    enum Part : std::uint8_t { kPartOriginal, kPartScheme, kPartAuthority, kPartPath, kPartQuery, kPartFragment, kPartCount };
    // How fileName is told from the path.
    enum FileNameRule : std::uint8_t { kFileNameDotted, kFileNameWeb, kFileNameLast };

    // Copies every part; clone's way of making the copy.
    CUri(const CUri& other);
    // Sets the fields common to every constructor; the derived class parses.
    CUri(bool lowerCase, std::uint32_t kind);
    // Fills the parts from text (the absolute text, fragment included); called by the
    // constructors only. The text is cut at its fragment afterwards.
    void parse(std::string_view originalText, bool originalIsText);
    // Takes fullText (text when it is empty) as the text, with validity 2 or 1 accordingly,
    // backslashes made slashes when asked, and parses it with text as original. Returns
    // whether text was the text itself.
    bool takeAndParse(std::string_view text, std::string_view fullText, bool slashes);
    // The start of buildText: scheme and ":", then "//" and the authority, as flags allow;
    // hostKeyForm writes the host in its lower-case key form, else as it is.
    void appendSchemeAndAuthority(std::string& out, unsigned flags, bool hostKeyForm) const;
    // The end of buildText: "#" and the fragment when flags ask for it.
    void appendFragment(std::string& out, unsigned flags) const;
    // Rebuilds the key with the class's key flags.
    void rebuildKey();
    void appendParams(std::string& out, const UriParamMap& map, unsigned coding) const;

    std::string_view part(Part which) const;
    // False when no part kept outside the text (in the side block or in a text of its own)
    // holds c; true says one may.
    bool partsOutsideTextMayHold(char c) const;
    // Keeps value as the part: a slice of the text when the text holds it, else its own copy.
    void setPart(Part which, std::string_view value);
    // Keeps the parts given by values (indexed by Part) and cuts the text at cut; values
    // are slices of the text, fixed words or texts of their own.
    void placeParts(const std::string_view (&values)[kPartCount], std::size_t cut);
    // Replaces the text by text and every part by parts (the key stays).
    void replaceText(std::string text, const std::string (&parts)[kPartCount]);
    // One map per ";" part of the query (HTTP).
    std::vector<UriParamMap>& editQueryParams();
    const std::vector<UriParamMap>* queryParamsIfAny() const;

    // buildText flags of the key besides kUriLowerPath (the file class leaves out scheme and
    // authority).
    std::uint8_t m_keyFlags : 7 = 0;
    FileNameRule m_fileNameRule = kFileNameDotted;
    // The segments are the texts between the slashes of path (none has parameters), and
    // none are kept.
    bool m_segmentsInPath : 1 = false;
    // The authority was split into user, host and port.
    bool m_authoritySplit : 1 = false;
    // The scheme's own port was left out of port.
    bool m_defaultPortDropped : 1 = false;

private:
    bool m_keyIsText : 1 = false;  // the key is the text itself
    bool m_hasSessionId : 1 = false;
    // The last response's cookie numbers are kept in the side block; else the set is 0 and
    // the new state 0, or cookieState when m_newStateIsState.
    bool m_cookiesInSide : 1 = false;
    bool m_newStateIsState : 1 = false;
    // What few addresses need besides (a key of their own, long parts, parameters, cookie
    // numbers).
    struct Rare;
    // The side block, made on the first need: the texts of the parts that are no slice of
    // the text (a fragment, a link's path form with it), each ended by a NUL, behind a
    // pointer to the rare fields. A node first met through a link with a fragment pays one
    // small block for both texts.
    class Side {
    public:
        Side() = default;
        Side(const Side& other);
        Side& operator=(const Side&) = delete;
        ~Side();
        // The texts one after the other (empty without a block).
        std::string_view texts() const;
        // Appends value and a NUL to the texts.
        void append(std::string_view value);
        void clearTexts();
        // Null when none was made.
        Rare* rare() const;
        Rare& makeRare();

    private:
        // The rare fields' address, the texts' size (16 bits), then the texts; null when
        // nothing is kept.
        char* m_block = nullptr;
    };
    struct Slice {
        std::uint16_t at = 0;
        std::uint16_t size = 0;
    };
    Rare& rare() { return m_side.makeRare(); }
    // setPart with value kept as a slice only of the text before textEnd.
    void setPart(Part which, std::string_view value, std::size_t textEnd);
    // Keeps a response's cookie numbers (takeCookies, setCookieContext).
    void keepCookieNumbers(std::uint32_t responseSet, std::uint32_t newState);
    // Splits a path with parameters into segments; returns the path rebuilt from them
    // (empty when it stays as it is).
    std::string parsePath(std::string_view path);
    void splitAuthority(std::string_view& user, std::string_view& host, std::string_view& port) const;

    Slice m_parts[kPartCount];
    std::string m_text;            // fullOriginal
    Side m_side;  // what the slices cannot hold; mostly nothing
};

// The schemes without rules of their own.
class CFtpUri : public CUri {
public:
    CFtpUri(std::string_view text, std::string_view fullText, bool lowerCase);
    ~CFtpUri() override;
    std::unique_ptr<CUri> clone() const override;
};

class CGopherUri : public CUri {
public:
    CGopherUri(std::string_view text, std::string_view fullText, bool lowerCase);
    ~CGopherUri() override;
    std::unique_ptr<CUri> clone() const override;
};

class CNewsUri : public CUri {
public:
    CNewsUri(std::string_view text, std::string_view fullText, bool lowerCase);
    ~CNewsUri() override;
    std::unique_ptr<CUri> clone() const override;
};

class CTelnetUri : public CUri {
public:
    CTelnetUri(std::string_view text, std::string_view fullText, bool lowerCase);
    ~CTelnetUri() override;
    std::unique_ptr<CUri> clone() const override;
};

// An address of a scheme the scan does not follow: kept as written so that the link can be
// reported.
class COtherSchemeUri : public CUri {
public:
    COtherSchemeUri(std::string_view text, std::string_view fullText);
    ~COtherSchemeUri() override;
    std::unique_ptr<CUri> clone() const override;
};
