/*
 * Stores an address compactly, splits it into parts and writes its texts, among them the key by
 * which addresses are compared. takeAndParse copies the text into m_text, parse splits it into
 * views, and placeParts turns these into 16-bit slices before the fragment is cut off. What is no
 * slice of the text goes to a side block made on demand. rebuildKey then stores a key only where
 * it differs from m_text, so it has to follow changes of the fields that shape the key. Views of
 * parts hold until the text or the side block changes.
 */
#include "Uri.h"

#include "CookieStore.h"
#include "SessionIdRules.h"
#include "UriFactory.h"
#include "UriText.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

using uri_text::KeySet;

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A whole "." or ".." segment (also spelled with escapes) makes a path invalid: resolution
// removes them from every link it makes. Names that merely start or end with a dot
// ("/.well-known", "/dir./x", "/a..b") are ordinary segments.
bool hasDubiousDots(std::string_view path)
{
    if (path.find('.') == std::string_view::npos && path.find('%') == std::string_view::npos) {
        return false;
    }
    if (path.find('\\') == std::string_view::npos) {
        return uri_text::hasDotSegment(path);
    }
    std::string slashes(path);
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    return uri_text::hasDotSegment(slashes);
}

bool hasDubiousSeparators(std::string_view path)
{
    // Each of them holds a backslash, which an address seldom has (an HTTP one never: its
    // backslashes are read as slashes).
    if (path.find('\\') == std::string_view::npos) {
        return false;
    }
    return path.find("\\\\") != std::string_view::npos || path.find("/\\") != std::string_view::npos ||
           path.find("\\/") != std::string_view::npos;
}

void appendCoded(std::string& out, std::string_view text, KeySet set, unsigned coding, bool lower)
{
    if (coding & kUriPathDecode) {
        uri_text::appendKeyForm(out, text, set, lower);
        return;
    }
    if (!lower && !(coding & kUriPathEncode)) {
        out += text;
        return;
    }
    std::string copy(text);
    if (lower) {
        uri_text::lowerAsciiInPlace(copy);
    }
    if (coding & kUriPathEncode) {
        percentEncode(copy);
    }
    out += copy;
}

// A lower-case form of text: text itself when it has no capital, else storage.
std::string_view lowerView(std::string_view text, std::string& storage)
{
    // The result may be a view of storage, so storage must live as long as the result: "HTTP"
    // comes back as a view of storage, "http" as the view given.
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            storage = uri_text::lowerAsciiCopy(text);
            return storage;
        }
    }
    return text;
}

// Where a part's slice lies: below kInExtra in the text (ending at most at kMaxSliceEnd);
// from kInExtra in the side block's extra texts; from kFirstWord a fixed word; kOwnText a
// text of the part's own (a long one).
constexpr std::uint16_t kMaxSliceEnd = 0x7FFF;
constexpr std::uint16_t kInExtra = 0x8000;
// The highest start in the extra texts is 0x8000 + 0x7FEF = 0xFFEF, one below kFirstWord, so a
// slice's start alone tells which kind it is.
constexpr std::uint16_t kMaxExtraEnd = 0x7FEF;
constexpr std::uint16_t kFirstWord = 0xFFF0;
constexpr std::uint16_t kOwnText = 0xFFFF;
// A word's start is kFirstWord plus its index here, 0xFFF0 to 0xFFF4; up to 15 words fit below
// kOwnText. part() and setPart() both rely on this order.
constexpr std::string_view kWords[] = {"/", "file", "localhost", "http", "https"};

const std::string kNoText;
const std::vector<UriSegment> kNoSegments;

}  // namespace

// Orders names by their key form, the form in which buildText writes them; the raw texts are
// compared when neither name holds a '%' or a NUL. Names with equal forms count as one in a map
// ordered this way.
bool UriParamNameLess::operator()(const std::string& a, const std::string& b) const
{
    const auto plain = [](const std::string& text) {
        return text.find('%') == std::string::npos && text.find('\0') == std::string::npos;
    };
    if (plain(a) && plain(b)) {
        return a < b;
    }
    std::string keyA;
    std::string keyB;
    uri_text::appendKeyForm(keyA, a, KeySet::Param, false);
    uri_text::appendKeyForm(keyB, b, KeySet::Param, false);
    return keyA < keyB;
}

// Fields that many objects do without, kept behind the side block so that CUri stays small. More
// is split off again because a key or cookie numbers can be needed without it.
struct CUri::Rare {
    struct More {
        std::string parts[kPartCount];         // long parts that are no slice of the text
        std::vector<UriSegment> segments;      // a path with parameters
        std::vector<UriParamMap> queryParams;  // an HTTP query
    };
    Rare() = default;
    Rare(const Rare& other)
        : key(other.key),
          more(other.more ? std::make_unique<More>(*other.more) : nullptr),
          responseCookieSet(other.responseCookieSet),
          newCookieState(other.newCookieState)
    {
    }
    More& theMore()
    {
        if (!more) {
            more = std::make_unique<More>();
        }
        return *more;
    }

    std::string key;  // when it is not the text itself
    std::unique_ptr<More> more;
    // The last response's cookie numbers, where the object's bits cannot tell them.
    std::uint32_t responseCookieSet = 0;
    std::uint32_t newCookieState = 0;
};

namespace {

// The side block's head: the rare fields' address, then the texts' size. The texts follow
// at once (no padding), so that a link's path form with its fragment fits a 48-byte block.
constexpr std::size_t kSideSizeAt = sizeof(CUri*);
// With 8-byte pointers the texts start at byte 10, which leaves 38 bytes for them in a block of
// 48.
constexpr std::size_t kSideTextsAt = kSideSizeAt + sizeof(std::uint16_t);

// A side block of the rare fields' address and texts, with added and a NUL after them when
// added is given.
char* makeSideBlock(const void* rare, std::string_view texts, const std::string_view* added = nullptr)
{
    const std::size_t size = texts.size() + (added ? added->size() + 1 : 0);
    if (size > 0xFFFF) {
        throw std::length_error("the address's side texts are too long");
    }
    char* const block = static_cast<char*>(::operator new(kSideTextsAt + size));
    std::memcpy(block, &rare, sizeof rare);
    const auto size16 = static_cast<std::uint16_t>(size);
    std::memcpy(block + kSideSizeAt, &size16, sizeof size16);
    char* out = block + kSideTextsAt;
    if (!texts.empty()) {
        std::memcpy(out, texts.data(), texts.size());
        out += texts.size();
    }
    if (added) {
        if (!added->empty()) {
            std::memcpy(out, added->data(), added->size());
        }
        out[added->size()] = '\0';
    }
    return block;
}

}  // namespace

CUri::Side::Side(const Side& other)
{
    if (other.m_block == nullptr) {
        return;
    }
    const Rare* const otherRare = other.rare();
    // The unique_ptr owns the copy until the block holds its address: makeSideBlock can throw, and
    // the copy would leak otherwise.
    std::unique_ptr<Rare> copy = otherRare ? std::make_unique<Rare>(*otherRare) : nullptr;
    m_block = makeSideBlock(copy.get(), other.texts());
    (void)copy.release();
}

CUri::Side::~Side()
{
    if (m_block != nullptr) {
        delete rare();
        ::operator delete(m_block);
    }
}

std::string_view CUri::Side::texts() const
{
    if (m_block == nullptr) {
        return {};
    }
    std::uint16_t size = 0;
    std::memcpy(&size, m_block + kSideSizeAt, sizeof size);
    return std::string_view(m_block + kSideTextsAt, size);
}

CUri::Rare* CUri::Side::rare() const
{
    Rare* rare = nullptr;
    if (m_block != nullptr) {
        std::memcpy(&rare, m_block, sizeof rare);
    }
    return rare;
}

CUri::Rare& CUri::Side::makeRare()
{
    if (Rare* present = rare()) {
        return *present;
    }
    auto made = std::make_unique<Rare>();
    Rare* const rare = made.get();
    if (m_block == nullptr) {
        m_block = makeSideBlock(rare, {});
    } else {
        std::memcpy(m_block, &rare, sizeof rare);
    }
    (void)made.release();
    return *rare;
}

// Puts value and a NUL behind the texts present. The new block is complete before the old one is
// freed, so value may itself be a view of the old texts, and a throw leaves the object as it was.
// Views taken from texts() earlier end here.
void CUri::Side::append(std::string_view value)
{
    // Texts are added a few times in an object's life: the block is made again each time.
    char* const block = makeSideBlock(rare(), texts(), &value);
    ::operator delete(m_block);
    m_block = block;
}

// Sets the size to 0 and leaves the memory and the rare fields alone. Slices into the extra texts
// point at nothing afterwards, so the caller resets them first, as replaceText does.
void CUri::Side::clearTexts()
{
    if (m_block != nullptr) {
        const std::uint16_t none = 0;
        std::memcpy(m_block + kSideSizeAt, &none, sizeof none);
    }
}

static_assert(sizeof(void*) != 8 || sizeof(CUri) == 80, "an address object is kept for every node of a site map");

// Sets fields without parsing: CHttpUri and CMailtoUri call takeAndParse and rebuildKey
// themselves, CHttpUri because it has to read the query parameters between the two.
CUri::CUri(bool lowerCaseSite, std::uint32_t kindNumber) : kind(kindNumber), lowerCase(lowerCaseSite) {}

CUri::CUri(std::string_view text, std::string_view fullText, bool lowerCaseSite, std::uint32_t kindNumber)
    : CUri(lowerCaseSite, kindNumber)
{
    takeAndParse(text, fullText, false);
    rebuildKey();
}

CUri::CUri(const CUri& other)
    : cookieState(other.cookieState),
      kind(other.kind),
      validity(other.validity),
      lowerCase(other.lowerCase),
      m_keyFlags(other.m_keyFlags),
      m_fileNameRule(other.m_fileNameRule),
      m_segmentsInPath(other.m_segmentsInPath),
      m_authoritySplit(other.m_authoritySplit),
      m_defaultPortDropped(other.m_defaultPortDropped),
      m_keyIsText(other.m_keyIsText),
      m_hasSessionId(other.m_hasSessionId),
      m_cookiesInSide(other.m_cookiesInSide),
      m_newStateIsState(other.m_newStateIsState),
      m_text(other.m_text),
      m_side(other.m_side)
{
    // Slices are offsets, not pointers, so they fit the copied text and side block unchanged.
    std::copy(std::begin(other.m_parts), std::end(other.m_parts), std::begin(m_parts));
}

CUri::~CUri() = default;

// Turns a slice back into a view. The ranges are tested from the top down, since kOwnText also
// lies above kFirstWord and would index past the end of kWords.
std::string_view CUri::part(Part which) const
{
    const Slice slice = m_parts[which];
    if (slice.at == kOwnText) {
        return m_side.rare()->more->parts[which];
    }
    if (slice.at >= kFirstWord) {
        return kWords[slice.at - kFirstWord];
    }
    if (slice.at >= kInExtra) {
        return m_side.texts().substr(slice.at - kInExtra, slice.size);
    }
    return std::string_view(m_text).substr(slice.at, slice.size);
}

// May say true without the character being there, because a part's own long text is not searched.
// The fixed words and m_text are not covered by the answer.
bool CUri::partsOutsideTextMayHold(char c) const
{
    return m_side.texts().find(c) != std::string_view::npos ||
           std::any_of(std::begin(m_parts), std::end(m_parts), [](const Slice& slice) { return slice.at == kOwnText; });
}

void CUri::setPart(Part which, std::string_view value)
{
    setPart(which, value, m_text.size());
}

void CUri::setPart(Part which, std::string_view value, std::size_t textEnd)
{
    const std::string_view text = std::string_view(m_text).substr(0, textEnd);
    // The part's old string is given up, unless value is a view of it and would lose its content
    // before it is stored.
    if (m_parts[which].at == kOwnText && value.data() != m_side.rare()->more->parts[which].data()) {
        std::string().swap(m_side.rare()->more->parts[which]);
    }
    m_parts[which] = Slice{};
    if (value.empty()) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kWords); ++i) {
        if (value == kWords[i]) {
            m_parts[which] = Slice{static_cast<std::uint16_t>(kFirstWord + i), static_cast<std::uint16_t>(value.size())};
            return;
        }
    }
    // original is kept as a slice only where it ends the text, so that it stays a C text.
    const std::size_t at = which == kPartOriginal ? (text.ends_with(value) ? text.size() - value.size() : std::string::npos)
                                                  : text.find(value);
    // A start of kInExtra or more would be read as another kind of slice, so the whole slice has
    // to end below it.
    if (at != std::string::npos && at + value.size() <= kMaxSliceEnd) {
        m_parts[which] = Slice{static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(value.size())};
        return;
    }
    // Another part's extra text holding it serves (the fragment ends the original);
    // original needs one ended by a NUL, so that it stays a C text.
    const std::string_view extra = m_side.texts();
    for (std::size_t pos = extra.find(value); pos != std::string_view::npos; pos = extra.find(value, pos + 1)) {
        if (pos + value.size() > kMaxExtraEnd) {
            break;
        }
        if (which != kPartOriginal || pos + value.size() == extra.size() || extra[pos + value.size()] == '\0') {
            m_parts[which] = Slice{static_cast<std::uint16_t>(kInExtra + pos), static_cast<std::uint16_t>(value.size())};
            return;
        }
    }
    if (extra.size() + value.size() + 1 <= kMaxExtraEnd) {
        const std::size_t end = extra.size();
        m_side.append(value);
        m_parts[which] = Slice{static_cast<std::uint16_t>(kInExtra + end), static_cast<std::uint16_t>(value.size())};
        return;
    }
    rare().theMore().parts[which].assign(value);
    m_parts[which] = Slice{kOwnText, 0};
}

void CUri::placeParts(const std::string_view (&given)[kPartCount], std::size_t cut)
{
    // Compared as numbers, since a view may lie in one of parse's local strings and the language
    // promises no useful order between pointers into different strings.
    const auto base = reinterpret_cast<std::uintptr_t>(m_text.data());
    bool sliced[kPartCount];
    for (std::size_t i = 0; i < kPartCount; ++i) {
        const std::string_view value = given[i];
        const auto at = reinterpret_cast<std::uintptr_t>(value.data());
        // original must end exactly at the cut, where the shortened text has its NUL, because
        // originalCText returns a bare pointer.
        const bool fits = i == kPartOriginal ? at + value.size() == base + cut : at + value.size() <= base + cut;
        sliced[i] = !value.empty() && at >= base && fits && at - base + value.size() <= kMaxSliceEnd;
        // Already a slice of the text before the cut: its place is known.
        m_parts[i] = sliced[i] ? Slice{static_cast<std::uint16_t>(at - base), static_cast<std::uint16_t>(value.size())} : Slice{};
    }
    // The others (local texts, and parts that reach past the cut: a fragment, a link's path
    // form with it) are kept while the whole text is there to read them, as slices of the
    // text before the cut where they are found in it.
    for (std::size_t i = 0; i < kPartCount; ++i) {
        if (!sliced[i] && !given[i].empty()) {
            setPart(static_cast<Part>(i), given[i], cut);
        }
    }
    // Comes last, as the second loop still reads views that reach past the cut.
    m_text.resize(cut);
}

// Swaps in a new text and new parts while the key stays as it was. parts must be copies: the old
// text, the extra texts and the parts' own strings are gone before they are read.
void CUri::replaceText(std::string text, const std::string (&parts)[kPartCount])
{
    // The key is about to lose the text it shared, so it gets a copy of its own first.
    if (m_keyIsText) {
        rare().key = m_text;
        m_keyIsText = false;
    }
    m_text = std::move(text);
    Rare* const own = m_side.rare();
    for (std::size_t i = 0; i < kPartCount; ++i) {
        m_parts[i] = Slice{};
        if (own && own->more) {
            std::string().swap(own->more->parts[i]);
        }
    }
    m_side.clearTexts();
    for (std::size_t i = 0; i < kPartCount; ++i) {
        setPart(static_cast<Part>(i), parts[i]);
    }
}

// Relies on setPart and placeParts, which keep original as the end of the text, before a NUL in
// the extra texts, as a fixed word or as a string of its own. An empty view may have a null
// pointer, hence the "" literal.
const char* CUri::originalCText() const
{
    const std::string_view text = original();
    return text.empty() ? "" : text.data();
}

const std::string& CUri::normalized() const
{
    if (m_keyIsText) {
        return m_text;
    }
    const Rare* const own = m_side.rare();
    return own ? own->key : kNoText;
}

// "me@h:8080" gives "me", "h" and "8080". Once CHttpUri has set m_defaultPortDropped the port
// comes out empty, though authority() still has it; its constructor therefore reads port() before
// it sets the flag. All three stay empty when m_authoritySplit is false.
void CUri::splitAuthority(std::string_view& user, std::string_view& hostPart, std::string_view& portPart) const
{
    user = hostPart = portPart = {};
    if (!m_authoritySplit) {
        return;
    }
    const std::string_view text = authority();
    const std::size_t at = text.find('@');
    const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
    if (at != std::string_view::npos) {
        user = text.substr(0, at);
    }
    const std::size_t colon = text.find(':', hostStart);
    if (colon != std::string_view::npos && !m_defaultPortDropped) {
        portPart = text.substr(colon + 1);
    }
    hostPart = text.substr(hostStart, colon == std::string_view::npos ? std::string_view::npos : colon - hostStart);
}

std::string_view CUri::userInfo() const
{
    std::string_view user, hostPart, portPart;
    splitAuthority(user, hostPart, portPart);
    return user;
}

std::string_view CUri::host() const
{
    std::string_view user, hostPart, portPart;
    splitAuthority(user, hostPart, portPart);
    return hostPart;
}

std::string_view CUri::port() const
{
    std::string_view user, hostPart, portPart;
    splitAuthority(user, hostPart, portPart);
    return portPart;
}

// Applies one of three rules to the path. By kFileNameWeb "/a/b.html" gives "b.html" and "/a/b"
// gives "<default>", because the dot must follow the last separator; by kFileNameLast "/a/b" gives
// "b"; by kFileNameDotted it gives an empty name.
std::string_view CUri::fileName() const
{
    const std::string_view p = path();
    switch (m_fileNameRule) {
    case kFileNameWeb: {
        if (p.empty()) {
            return {};
        }
        const std::size_t separator = p.find_last_of("/\\");
        if (separator != std::string_view::npos && p.find('.', separator) != std::string_view::npos) {
            return p.substr(separator + 1);
        }
        return "<default>";
    }
    case kFileNameLast: {
        if (p.empty()) {
            return {};
        }
        const std::size_t separator = p.rfind(p[0] == '/' ? '/' : '\\');
        return separator == std::string_view::npos ? p : p.substr(separator + 1);
    }
    case kFileNameDotted:
    default: {
        const std::size_t lastSlash = p.rfind('/');
        const std::size_t lastDot = p.rfind('.');
        if (lastDot != std::string_view::npos && lastSlash == std::string_view::npos) {
            return p;
        }
        if (lastDot != std::string_view::npos && lastSlash < lastDot) {
            return p.substr(lastSlash + 1);
        }
        return {};
    }
    }
}

const std::vector<UriSegment>& CUri::segments() const
{
    const Rare* const own = m_side.rare();
    return own && own->more ? own->more->segments : kNoSegments;
}

std::vector<UriParamMap>& CUri::editQueryParams()
{
    return rare().theMore().queryParams;
}

const std::vector<UriParamMap>* CUri::queryParamsIfAny() const
{
    const Rare* const own = m_side.rare();
    return own && own->more ? &own->more->queryParams : nullptr;
}

// Copies the address into m_text (fullText, or text where that is empty) and parses it. True means
// that the link as given is already the whole address; CHttpUri then sets a valid object's
// validity to 1 instead of 2.
bool CUri::takeAndParse(std::string_view text, std::string_view fullText, bool slashes)
{
    m_text.assign(fullText.empty() ? text : fullText);
    // 1 for an address given alone, 2 for a link with its full text; parse may still set 0.
    validity = fullText.empty() ? 1 : 2;
    if (slashes) {
        uri_text::replaceAll(m_text, '\\', '/');
    }
    bool originalIsText = fullText.empty();
    std::string slashed;
    if (!originalIsText) {
        if (slashes && text.find('\\') != std::string_view::npos) {
            slashed.assign(text);
            uri_text::replaceAll(slashed, '\\', '/');
            text = slashed;
        }
        originalIsText = text == m_text;
    }
    parse(text, originalIsText);
    return originalIsText;
}

// Splits m_text, checks it and collects the parts in values. These are views until placeParts
// runs, so the local strings they may point into are declared here to live that long. A doubtful
// path or a missing authority sets validity to 0 and parsing goes on; a failed split ends it
// early, with original alone kept.
void CUri::parse(std::string_view originalText, bool originalIsText)
{
    // Every part is first a view of the text (or of a local text), then kept as a slice.
    const std::string_view given = m_text;
    std::string_view values[kPartCount];
    values[kPartOriginal] = originalIsText ? given : originalText;
    const std::size_t hash = given.rfind('#');
    const std::size_t cut = hash == std::string_view::npos ? given.size() : hash;

    uri_text::Spans spans;
    int count = -2;
    try {
        count = uri_text::split(given, spans);
    } catch (...) {
        count = -2;
    }
    if (count < 0) {
        kind = kUriKindNone;
        validity = 0;
        RuntimeWarning(crGeneral2, "Invalid URI or parsing failure: %s", m_text.c_str());
        placeParts(values, cut);
        return;
    }
    std::string schemeText;
    std::string authorityText;
    values[kPartScheme] = lowerView(spans.part[uri_text::kScheme], schemeText);
    if (values[kPartScheme].empty()) {
        kind = kUriKindNone;
        validity = 0;
        RuntimeError("URI %s has no scheme. This is a programming error.", m_text.c_str());
    }
    const std::string_view authorityPart = lowerView(spans.part[uri_text::kAuthority], authorityText);
    values[kPartAuthority] = authorityPart;
    // Decided before the path is checked, so an address that is invalid only for its path still
    // gives user, host and port.
    m_authoritySplit = !authorityPart.empty() && validity != 0;
    if (authorityPart.empty() && kind != kUriKindMailto && kind != kUriKindNews) {
        validity = 0;
    }
    std::string_view pathPart = spans.part[uri_text::kPath];
    if (pathPart.empty()) {
        pathPart = "/";
    } else if (hasDubiousDots(pathPart)) {
        validity = 0;
    }
    if (hasDubiousSeparators(pathPart)) {
        validity = 0;
        RuntimeWarning(kGROUP_ALL, "CUri::parse() Dubious character sequence in path.\nMarking URI as invalid: %s",
                       std::string(pathPart).c_str());
    }
    std::string rebuiltPath;
    if (kind != kUriKindMailto && kind != kUriKindNews) {
        rebuiltPath = parsePath(pathPart);
        // Empty means that the path stands as it is. A path rebuilt from its parameters has them
        // in name order and without session identifiers.
        if (!rebuiltPath.empty()) {
            pathPart = rebuiltPath;
        }
    }
    values[kPartPath] = pathPart;
    const std::string_view queryPart = spans.part[uri_text::kQuery];
    const std::string_view fragmentPart = spans.part[uri_text::kFragment];
    values[kPartQuery] = queryPart;
    values[kPartFragment] = fragmentPart;
    std::string pathForm;
    if (!originalIsText) {
        // Made from a link and its absolute text: the link is kept in its path form, most
        // often the slice of the text from the path to the end.
        const char* pathEnd = pathPart.data() + pathPart.size();
        const char* const givenEnd = given.data() + given.size();
        // The path form can be a slice only if the query follows the path directly after its '?';
        // a path that was rebuilt or defaulted to "/" lies outside the text.
        const bool pathInText = pathPart.data() >= given.data() && pathEnd <= givenEnd &&
                                (queryPart.empty() || (queryPart.data() == pathEnd + 1 && *pathEnd == '?'));
        const char* const queryEnd = queryPart.empty() ? pathEnd : queryPart.data() + queryPart.size();
        if (fragmentPart.empty() && pathInText) {
            values[kPartOriginal] = std::string_view(pathPart.data(), pathPart.size() + (queryPart.empty() ? 0 : queryPart.size() + 1));
        } else if (pathInText && queryEnd < givenEnd && *queryEnd == '#' && fragmentPart.data() == queryEnd + 1) {
            // The fragment follows at once and ends the text: the path form is the text
            // from the path on.
            values[kPartOriginal] = std::string_view(pathPart.data(), static_cast<std::size_t>(givenEnd - pathPart.data()));
        } else {
            pathForm.assign(pathPart);
            if (!queryPart.empty()) {
                pathForm += '?';
                pathForm += queryPart;
            }
            if (!fragmentPart.empty()) {
                pathForm += '#';
                pathForm += fragmentPart;
            }
            values[kPartOriginal] = pathForm;
        }
    }
    if (validity == 0) {
        RuntimeWarning(crGeneral2, "Invalid URI:\nOriginal = %s", m_text.c_str());
    }
    if (kind == kUriKindNone) {
        RuntimeWarning(crGeneral2, "Unknown scheme in URI: %s", m_text.c_str());
    }
    placeParts(values, cut);
}

// Reads the pieces from the last to the first. emplace keeps the entry put in first, so of a
// repeated name the last value counts: "a=1&a=2" stores 2. A piece that matches a session rule is
// left out of the map and noted in m_hasSessionId.
void CUri::parseParameters(std::string_view text, UriParamMap& map)
{
    std::size_t end = text.size();
    for (;;) {
        // With end at 0, end - 1 would wrap round and search the whole text again, so a text such
        // as "&a" would never finish.
        const std::size_t amp = end == 0 ? std::string_view::npos : text.rfind('&', end - 1);
        const std::size_t start = amp == std::string_view::npos ? 0 : amp + 1;
        const std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            if (matchesSessionIdRule(piece)) {
                m_hasSessionId = true;
            } else {
                const std::size_t equal = piece.find('=');
                if (equal == std::string_view::npos) {
                    map.emplace(std::string(piece), std::string());
                } else if (equal + 1 == piece.size()) {
                    // The value "=" marks "a=", so that appendParams can write it differently from
                    // a bare "a", whose value is empty.
                    map.emplace(std::string(piece.substr(0, equal)), std::string("="));
                } else {
                    map.emplace(std::string(piece.substr(0, equal)), std::string(piece.substr(equal + 1)));
                }
            }
        }
        if (amp == std::string_view::npos) {
            break;
        }
        end = amp;
    }
}

// Reads the segments and their parameters from path. An empty result tells parse to keep the path
// it has; otherwise the result is the path put together again from the segments.
std::string CUri::parsePath(std::string_view path)
{
    if (path.empty()) {
        return {};
    }
    if (path[0] == '/' && path.find(';') == std::string_view::npos) {
        // No parameters: the segments are the texts between the slashes, and joined again
        // they give the path as it stands (most addresses of a site).
        m_segmentsInPath = true;
        return {};
    }
    try {
        std::vector<UriSegment>& segments = rare().theMore().segments;
        segments.clear();
        // Must be false before buildPath runs below: with true it would read path(), which parse
        // has not stored yet.
        m_segmentsInPath = false;
        std::string_view rest = path;
        for (std::size_t slash = rest.rfind('/'); slash != std::string_view::npos; slash = rest.rfind('/')) {
            const std::string_view text = rest.substr(slash + 1);
            UriSegment segment;
            const std::size_t semi = text.find(';');
            segment.text.assign(text.substr(0, semi));
            // "a;x=1;y=2" gives the segment "a" with two maps, one for each ';'; an '&' separates
            // parameters inside one map.
            for (std::size_t start = semi; start != std::string_view::npos;) {
                const std::size_t next = text.find(';', start + 1);
                segment.params.emplace_back();
                parseParameters(text.substr(start + 1, next == std::string_view::npos ? std::string_view::npos : next - start - 1),
                                segment.params.back());
                start = next;
            }
            segments.push_back(std::move(segment));
            rest = rest.substr(0, slash);
        }
        std::reverse(segments.begin(), segments.end());
        std::string rebuilt = buildPath(0, 0);
        // Without parameters the segments are the texts between the slashes of the path:
        // an address keeps only its path then (most addresses of a site map).
        const std::string_view result = rebuilt.empty() ? path : std::string_view(rebuilt);
        // Holds for "/a;sid=1" when a rule names "sid": the rebuilt path is "/a" and the segments
        // are no longer needed. The swap also gives back their memory.
        if (!segments.empty() && result.find(';') == std::string_view::npos) {
            std::vector<UriSegment>().swap(segments);
            m_segmentsInPath = true;
        }
        return rebuilt;
    } catch (const std::exception&) {
        RuntimeFatal("Exception thrown parsing URI path: %s\n\nfile: %s\nLine: %s", std::string(path).c_str(), __FILE__,
                     std::to_string(__LINE__).c_str());
        return {};
    }
}

void CUri::appendParams(std::string& out, const UriParamMap& map, unsigned coding) const
{
    bool first = true;
    for (const auto& [name, value] : map) {
        if (!first) {
            out += '&';
        }
        first = false;
        appendCoded(out, name, KeySet::Param, coding, false);
        if (value == "=") {
            out += '=';
        } else if (!value.empty()) {
            out += '=';
            appendCoded(out, value, KeySet::Param, coding, false);
        }
    }
}

// Writes the path from path() itself or from the parsed segments, as m_segmentsInPath tells. The
// first way skips the leading slash with substr(1), which throws on an empty path; both buildText
// methods test for that before the call.
std::string CUri::buildPath(unsigned flags, unsigned coding) const
{
    std::string out;
    const std::string_view path = this->path();
    out.reserve(path.size() + 8);
    if (m_segmentsInPath) {
        // The path is "/" and the segments joined by "/".
        std::string_view rest = path.substr(1);
        for (;;) {
            // A trailing slash leaves an empty last segment, so "/a/" comes out as "/a/" and "/"
            // as "/".
            const std::size_t slash = rest.find('/');
            out += '/';
            appendCoded(out, rest.substr(0, slash), KeySet::Path, coding, (flags & kUriLowerPath) != 0);
            if (slash == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(slash + 1);
        }
        return out;
    }
    for (const UriSegment& segment : segments()) {
        out += '/';
        appendCoded(out, segment.text, KeySet::Path, coding, (flags & kUriLowerPath) != 0);
        if (flags & kUriNoPathParams) {
            continue;
        }
        for (const UriParamMap& map : segment.params) {
            // A map left empty by a dropped session identifier writes no ';'.
            if (!map.empty()) {
                out += ';';
                appendParams(out, map, coding);
            }
        }
    }
    return out;
}

void CUri::appendSchemeAndAuthority(std::string& out, unsigned flags, bool hostKeyForm) const
{
    if (!scheme().empty() && !(flags & kUriNoScheme)) {
        uri_text::appendKeyForm(out, scheme(), KeySet::Scheme, false);
        out += ':';
    }
    if (!authority().empty() && !(flags & kUriNoAuthority)) {
        std::string_view userInfo, host, port;
        splitAuthority(userInfo, host, port);
        out += "//";
        if (!userInfo.empty()) {
            uri_text::appendKeyForm(out, userInfo, KeySet::UserInfo, false);
            out += '@';
        }
        if (hostKeyForm) {
            uri_text::appendKeyForm(out, host, KeySet::Host, true);
        } else {
            out += host;
        }
        if (!port.empty()) {
            out += ':';
            uri_text::appendKeyForm(out, port, KeySet::Host, false);
        }
    }
}

void CUri::appendFragment(std::string& out, unsigned flags) const
{
    const std::string_view fragment = this->fragment();
    // Without kUriWithFragment the fragment is left out, so texts of addresses that differ only
    // there are equal.
    if (!fragment.empty() && (flags & kUriWithFragment)) {
        out += '#';
        if (flags & kUriFragmentCase) {
            out += fragment;
        } else {
            out += uri_text::lowerAsciiCopy(fragment);
        }
    }
}

// The general form of the key. A mail or news path was never split into segments, so it is written
// without coding; the query is coded as one text, where CHttpUri writes its parameters in name
// order.
std::string CUri::buildText(unsigned flags) const
{
    std::string out;
    out.reserve(m_text.size() + 8);
    appendSchemeAndAuthority(out, flags, false);
    const std::string_view path = this->path();
    if (!path.empty()) {
        if (kind == kUriKindMailto || kind == kUriKindNews) {
            if (flags & kUriLowerPath) {
                out += uri_text::lowerAsciiCopy(path);
            } else {
                out += path;
            }
        } else {
            out += buildPath(flags, kUriPathDecode);
        }
    }
    if (!query().empty() && !(flags & kUriNoQuery)) {
        out += '?';
        uri_text::appendKeyForm(out, query(), KeySet::Param, false);
    }
    appendFragment(out, flags);
    return out;
}

// Makes the key from the current parts, or drops the stored one where the text itself serves. It
// has to run after a change of lowerCase, m_keyFlags or the parts, or comparisons go by the old
// key; replaceText leaves it out just to keep that key.
void CUri::rebuildKey()
{
    // Most addresses of a site are written as their own key: no key text is made for them.
    if (kind == kUriKindHttp && m_keyFlags == 0 && isOwnHttpKey(m_text, lowerCase)) {
        m_keyIsText = true;
        if (Rare* const own = m_side.rare()) {
            std::string().swap(own->key);
        }
        return;
    }
    std::string key = buildText((lowerCase ? unsigned{kUriLowerPath} : 0u) | m_keyFlags);
    m_keyIsText = key == m_text;
    if (m_keyIsText) {
        if (Rare* const own = m_side.rare()) {
            std::string().swap(own->key);
        }
    } else {
        rare().key = std::move(key);
    }
}

std::unique_ptr<CUri> CUri::clone() const
{
    return std::unique_ptr<CUri>(new CUri(*this));
}

// With flags, both texts are built from these flags alone, so lowerCase and m_keyFlags play no
// part; without flags the keys are compared. Two objects of different kinds are never equal.
bool CUri::equals(const CUri& other, unsigned flags) const
{
    if (this == &other) {
        return true;
    }
    if (kind != other.kind) {
        return false;
    }
    if (flags != 0) {
        return buildText(flags) == other.buildText(flags);
    }
    return normalized() == other.normalized();
}

bool CUri::equalsText(std::string_view text, unsigned flags) const
{
    const std::unique_ptr<CUri> other = createURIObject(std::string(text), {}, false, false, 0);
    return other && equals(*other, flags);
}

void CUri::applyAgentRules(int) {}

// Compares the parts that the bits ask for, as stored and with their case. For
// kUriComparePathPrefix this object is the folder and other the candidate inside it. No bits at
// all give true.
bool CUri::compareParts(const CUri& other, unsigned parts) const
{
    if ((parts & kUriCompareScheme) && scheme() != other.scheme()) {
        return false;
    }
    if ((parts & kUriCompareAuthority) && authority() != other.authority()) {
        return false;
    }
    const auto withoutTrailingSeparator = [](std::string_view view) {
        if (view.size() > 1 && isSeparator(view.back())) {
            view.remove_suffix(1);
        }
        return view;
    };
    if ((parts & kUriComparePath) && withoutTrailingSeparator(path()) != withoutTrailingSeparator(other.path())) {
        return false;
    }
    if (parts & kUriComparePathPrefix) {
        const std::string_view folder = withoutTrailingSeparator(path());
        const std::string_view candidate = other.path();
        if (candidate.substr(0, folder.size()) != folder) {
            return false;
        }
        // The folder's name must end where the folder does: "/a" holds "/a" and "/a/x" but not
        // "/ab". The root already ends in its separator, so it needs no further one.
        if (folder != "/" && folder != "\\" && candidate.size() > folder.size() && !isSeparator(candidate[folder.size()])) {
            return false;
        }
    }
    return true;
}

void CUri::makeCaseInsensitive()
{
    if (lowerCase) {
        return;
    }
    lowerCase = true;
    rebuildKey();
}

// Makes the whole address the original, as if the link had been written out in full; a validity of
// 2, a link with a full text, becomes 1.
void CUri::makeAbsolute()
{
    if (original() == m_text) {
        return;
    }
    setPart(kPartOriginal, m_text);
    if (validity != 0) {
        validity = 1;
    }
    rebuildKey();
}

std::string CUri::textOfParts(unsigned parts) const
{
    // Works on original as written; a fragment written in it is never part of the path or
    // the query.
    const std::string_view text = original();
    const std::string_view body = text.substr(0, text.find('#'));
    std::string out;
    const std::size_t colon = body.find(':');
    if ((parts & 0x01) && colon != std::string_view::npos) {
        out.append(body.substr(0, colon + 1));
    }
    // When the scheme was written, "//" counts only directly after its colon; otherwise the first
    // "//" is taken, so a link without a scheme works too.
    const std::size_t slashes = (parts & 0x01) && colon != std::string_view::npos
                                    ? (body.compare(colon + 1, 2, "//") == 0 ? colon + 1 : std::string_view::npos)
                                    : body.find("//");
    const std::size_t hostSlash = slashes == std::string_view::npos ? body.find('/') : body.find('/', slashes + 2);
    if ((parts & 0x02) && slashes != std::string_view::npos) {
        out.append(body.substr(slashes, hostSlash == std::string_view::npos ? std::string_view::npos : hostSlash + 1 - slashes));
        if (out.empty() || out.back() != '/') {
            out += '/';
        }
    }
    const std::size_t queryMark = body.find('?');
    const auto dropTrailingSlash = [&out] {
        if (!out.empty() && out.back() == '/') {
            out.pop_back();
        }
    };
    if ((parts & 0x04) && path() != "/" && hostSlash != std::string_view::npos) {
        dropTrailingSlash();
        const std::size_t end = queryMark == std::string_view::npos || queryMark < hostSlash ? body.size() : queryMark;
        out.append(body.substr(hostSlash, end - hostSlash));
    }
    if ((parts & 0x08) && path() != "/" && hostSlash != std::string_view::npos) {
        dropTrailingSlash();
        const std::size_t end = queryMark == std::string_view::npos || queryMark < hostSlash ? body.size() : queryMark;
        const std::size_t lastSlash = body.substr(0, end).rfind('/');
        if (lastSlash == hostSlash) {
            out += '/';
        } else {
            out.append(body.substr(hostSlash, lastSlash - hostSlash));
        }
    }
    if ((parts & 0x10) && !query().empty()) {
        const std::size_t lastMark = body.rfind('?');
        if (lastMark != std::string_view::npos) {
            out.append(body.substr(lastMark));
        }
    }
    if ((parts & 0x20) && !fragment().empty()) {
        out += '#';
        out += fragment();
    }
    return out;
}

// Form 0 gives path and query when the address names a file, else the whole address; form 1 gives
// the address, form 2 the address with '#' and the fragment. Other forms give an empty text.
std::string CUri::text_of(int form) const
{
    switch (form) {
    case 0:
    {
        const std::string_view name = fileName();
        if (name.empty() || name == "<default>") {
            return m_text;
        }
        std::string text(path());
        if (!query().empty()) {
            text += '?';
            text += query();
        }
        return text;
    }
    case 1:
        return m_text;
    case 2:
        return m_text + "#" + std::string(fragment());
    default:
        return {};
    }
}

// Takes the name from m_text before its first '?', or all of that text when no dot follows the
// last separator. *size gives the buffer's size on entry; when the name does not fit, it returns
// the size needed with the NUL: 7 for "b.html".
bool CUri::getFileName(char* buffer, std::uint32_t* size) const
{
    std::string_view name = m_text;
    name = name.substr(0, name.find('?'));
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos && name.find('.', separator) != std::string_view::npos) {
        name = name.substr(separator + 1);
    }
    if (buffer == nullptr || size == nullptr) {
        return false;
    }
    if (name.size() < *size) {
        std::memcpy(buffer, name.data(), name.size());
        buffer[name.size()] = '\0';
        return true;
    }
    if (*size > 0) {
        buffer[0] = '\0';
    }
    *size = static_cast<std::uint32_t>(name.size() + 1);
    return false;
}

void CUri::setCookieContext(std::uint32_t state, std::uint32_t responseSet, std::uint32_t newState)
{
    // Set first, because keepCookieNumbers compares the new state with it.
    cookieState = state;
    keepCookieNumbers(responseSet, newState);
    rebuildKey();
}

std::uint32_t CUri::takeCookies(const std::string& responseHeaderText)
{
    const std::shared_ptr<CookieStore> store = GetCookieStore();
    CookieStore::Intake intake;
    if (store) {
        intake = store->takeCookies(responseHeaderText, *this, cookieState);
    }
    keepCookieNumbers(intake.responseCookieSet, intake.newCookieState);
    return intake.newCookieState;
}

// Keeps the common results in bits and the others in the rare fields. With cookieState 7, the
// numbers (0, 0) and (0, 7) need only m_newStateIsState, while (3, 8) go to the side block.
void CUri::keepCookieNumbers(std::uint32_t responseSet, std::uint32_t newState)
{
    // A response without cookies leaves the set 0 and the state as it was: no side block.
    const bool plain = responseSet == 0 && (newState == 0 || newState == cookieState);
    if (plain) {
        if (m_cookiesInSide) {
            m_side.rare()->responseCookieSet = 0;
            m_side.rare()->newCookieState = 0;
        }
        m_cookiesInSide = false;
        m_newStateIsState = newState != 0;
        return;
    }
    Rare& own = rare();
    own.responseCookieSet = responseSet;
    own.newCookieState = newState;
    m_cookiesInSide = true;
    m_newStateIsState = false;
}

std::uint32_t CUri::responseCookieSet() const
{
    return m_cookiesInSide ? m_side.rare()->responseCookieSet : 0;
}

std::uint32_t CUri::newCookieState() const
{
    if (m_cookiesInSide) {
        return m_side.rare()->newCookieState;
    }
    // The bit stands for the current cookieState, so a new cookieState has to be followed by
    // keepCookieNumbers, as in setCookieContext.
    return m_newStateIsState ? cookieState : 0;
}

void CUri::cookieHeader(std::string& out) const
{
    // Without a store the caller gets an empty header instead of what out held before.
    out.clear();
    if (const std::shared_ptr<CookieStore> store = GetCookieStore()) {
        out = store->cookieHeader(*this, cookieState);
    }
}

bool CUri::isSecure() const
{
    // The scheme alone decides: a secure cookie never turns an http request into an
    // https one (secure cookies are simply not sent over http).
    return kind == kUriKindHttp && scheme() == "https";
}
