// The link finder of CParse: classifies tag tokens by a fixed table of tag and attribute
// keywords, takes the file named by a server-side include in a comment, and collects the
// anchor names of every tag.

#include "Parse.h"

#include "LinkText.h"
#include "LinkTextCoding.h"
#include "ParseTrace.h"
#include "ResourceLinks.h"
#include "RuntimeScope.h"
#include "TagText.h"
#include "UrlText.h"
#include "UriUtils.h"


#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace {

// Codes of the tag table; they are the table's own, not token kinds.
enum TableCode : int {
    kHref = 0,
    kBase = 1,
    kSrc = 3,
    kUsemap = 4,
    kDynsrc = 5,
    kLowsrc = 6,
    kFrame = 7,
    kMeta = 8,
    kName = 9,
    kContent = 10,
    kHttpEquiv = 11,
    kForm = 12,
    kAction = 13,
    kMethod = 14,
    kObject = 15,
    kClassid = 16,
    kCodebase = 17,
    kApplet = 18,
    kCode = 19,
    kArchive = 20,
    kBody = 21,
    kBackground = 22,
    kBgcolor = 23,
    kMap = 24,
    kTitle = 26,
    kScript = 27,
    kLanguage = 28,
    kType = 29,
    kPlaintext = 30,
    kEmbed = 31,
    kImg = 32,
    kAlt = 33,
    kSelect = 34,
    kOnchange = 35,
    kOption = 36,
    kValue = 37,
};

// A keyword either names the tag or stands anywhere in it as an attribute.
enum class Rule { TagName, Attribute };

struct Keyword {
    std::string_view text;
    Rule rule = Rule::Attribute;
    int code = 0;
};

struct TagRow {
    Keyword keyword;
    std::array<Keyword, 4> attributes;  // unused entries have an empty text
};

constexpr Rule N = Rule::TagName;
constexpr Rule A = Rule::Attribute;

// Tried in order; the first row whose keyword matches classifies the tag.
constexpr std::array<TagRow, 15> kTagTable = {{
    {{"meta", N, kMeta}, {{{"name", A, kName}, {"http-equiv", A, kHttpEquiv}, {"content", A, kContent}}}},
    {{"title", N, kTitle}, {}},
    {{"body", N, kBody}, {{{"background", A, kBackground}, {"bgcolor", A, kBgcolor}}}},
    {{"form", N, kForm}, {{{"action", A, kAction}, {"method", A, kMethod}}}},
    {{"script", N, kScript}, {{{"language", A, kLanguage}, {"src", A, kSrc}, {"type", A, kType}}}},
    {{"applet", N, kApplet}, {{{"code", A, kCode}, {"codebase", A, kCodebase}, {"archive", A, kArchive}}}},
    {{"object", N, kObject}, {{{"classid", A, kClassid}, {"codebase", A, kCodebase}}}},
    {{"img", N, kImg}, {{{"alt", A, kAlt}, {"src", A, kSrc}}}},
    {{"select", N, kSelect}, {{{"name", A, kName}, {"onchange", A, kOnchange}}}},
    {{"option", N, kOption}, {{{"value", A, kValue}}}},
    {{"href", A, kHref}, {{{"base", N, kBase}, {"name", A, kName}}}},
    {{"embed", N, kEmbed}, {{{"src", A, kSrc}}}},
    {{"src", A, kSrc}, {{{"usemap", A, kUsemap}, {"dynsrc", A, kDynsrc}, {"frame", N, kFrame}, {"lowsrc", A, kLowsrc}}}},
    // A second "name" would change nothing: the row's own keyword is the same attribute.
    {{"name", A, kName}, {{{"map", N, kMap}}}},
    {{"plaintext", N, kPlaintext}, {}},
}};

// For each first byte of a tag's name, the rows (bits in table order) that a tag of that
// name can match: those whose tag name begins with the byte in either case, and every row of
// an attribute keyword.
constexpr std::array<std::uint32_t, 256> kRowsByFirstByte = [] {
    std::array<std::uint32_t, 256> rows {};
    for (std::size_t c = 0; c < rows.size(); ++c) {
        for (std::size_t r = 0; r < kTagTable.size(); ++r) {
            const Keyword& keyword = kTagTable[r].keyword;
            if (keyword.rule == Rule::Attribute || tag_text::LowerAscii(static_cast<char>(c)) == keyword.text[0])
                rows[c] |= 1u << r;
        }
    }
    return rows;
}();

enum IncludeCode : int { kVirtual = 1, kFile = 2, kCmd = 6, kCgi = 7 };

struct IncludeDirective {
    std::string_view name;
    std::array<Keyword, 2> attributes;
};

constexpr std::array<IncludeDirective, 4> kIncludeTable = {{
    {"#include", {{{"virtual", A, kVirtual}, {"file", A, kFile}}}},
    {"#fsize", {{{"virtual", A, kVirtual}, {"file", A, kFile}}}},
    {"#flastmod", {{{"virtual", A, kVirtual}, {"file", A, kFile}}}},
    {"#exec", {{{"cmd", A, kCmd}, {"cgi", A, kCgi}}}},
}};

// The rows whose keyword is an attribute word the tag must hold to match (bits in table
// order), by its tag-word bit; every other row is in none.
constexpr std::uint32_t rowsOfAttributeWord(int code)
{
    std::uint32_t rows = 0;
    for (std::size_t r = 0; r < kTagTable.size(); ++r) {
        if (kTagTable[r].keyword.rule == Rule::Attribute && kTagTable[r].keyword.code == code)
            rows |= 1u << r;
    }
    return rows;
}
constexpr std::uint32_t kHrefRows = rowsOfAttributeWord(kHref);
constexpr std::uint32_t kSrcRows = rowsOfAttributeWord(kSrc);
constexpr std::uint32_t kNameRows = rowsOfAttributeWord(kName);

// Offset of the keyword in the text by its rule, or npos.
std::size_t findKeyword(std::string_view text, const Keyword& keyword)
{
    if (keyword.rule == Rule::TagName) {
        // The first letter rules out most tag names (the keywords are lower case).
        if (text.empty() || tag_text::LowerAscii(text[0]) != keyword.text[0])
            return std::string_view::npos;
        return tag_text::MatchesTagName(text, keyword.text) ? 0 : std::string_view::npos;
    }
    return tag_text::FindAttributeKeyword(text, keyword.text);
}

}  // namespace

const ParseScanSettings& CParse::settings() const
{
    static const ParseScanSettings kWithoutOwner;
    return m_pOwner != nullptr ? m_pOwner->parse_settings() : kWithoutOwner;
}

bool CParse::read_value(std::string_view fromKeyword, std::int32_t position, CTokenText& into)
{
    std::optional<CRuntimeScope> scope;
    if (m_bTraceTokenScopes)
        scope.emplace(kParseScopeCategory, "CParse::cparse_get_value_of_tag");
    if (tag_text::ReadAttributeValue(fromKeyword, into.m_sText) != tag_text::ValueStatus::Ok) {
        into.Clear();
        return false;
    }
    into.m_nPos = position;
    return true;
}

void CParse::parse_for_links(std::string_view token, CError&, std::uint32_t words)
{
    const std::string_view afterOpen = tag_text::Tail(token, 1);
    if (afterOpen.starts_with('!'))
        return;  // declarations
    const std::string_view name = tag_text::SkipBlanks(afterOpen);
    if (name.starts_with('/'))
        return;  // closing tags
    const std::size_t nameOffset = token.size() - name.size();
    SelectState& select = m_select;

    // An attribute row whose keyword the tag does not hold (in any case, anywhere) cannot
    // match: its search is left out.
    const auto absent = [words](const Keyword& keyword) {
        if (keyword.rule != Rule::Attribute)
            return false;
        switch (keyword.code) {
        case kHref: return (words & kWordHref) == 0;
        case kSrc: return (words & kWordSrc) == 0;
        case kName: return (words & kWordName) == 0;
        default: return false;
        }
    };
    const TagRow* row = nullptr;
    std::size_t keywordAt = 0;
    // Only the rows a tag of this first letter can match are tried, in the table's order,
    // less those of an attribute word the tag does not hold.
    std::uint32_t rows = kRowsByFirstByte[name.empty() ? 0 : static_cast<unsigned char>(name[0])];
    if ((words & kWordHref) == 0)
        rows &= ~kHrefRows;
    if ((words & kWordSrc) == 0)
        rows &= ~kSrcRows;
    if ((words & kWordName) == 0)
        rows &= ~kNameRows;
    for (; rows != 0; rows &= rows - 1) {
        const TagRow& candidate = kTagTable[static_cast<std::size_t>(std::countr_zero(rows))];
        // A row of a tag name holds the name's first letter (kRowsByFirstByte): the rest of
        // the name is compared.
        const std::size_t at = candidate.keyword.rule == Rule::TagName
                                   ? (tag_text::MatchesTagName(name, candidate.keyword.text) ? 0 : std::string_view::npos)
                                   : tag_text::FindAttributeKeyword(name, candidate.keyword.text);
        if (at != std::string_view::npos) {
            row = &candidate;
            keywordAt = nameOffset + at;
            break;
        }
    }
    if (row == nullptr) {
        select.inside = false;
        return;
    }

    const auto position = static_cast<std::int32_t>(m_nTokenStart + keywordAt);
    const std::string_view fromKeyword = tag_text::Tail(token, keywordAt);
    std::int32_t kind = NO_TOKEN;
    bool scriptTag = false;
    bool failed = false;
    switch (row->keyword.code) {
    case kHref:
        kind = HREF_LINK;
        failed = !read_value(fromKeyword, position, m_value1);
        break;
    case kSrc:
        kind = SINGLE_LINK;
        failed = !read_value(fromKeyword, position, m_value1);
        break;
    case kName:
        failed = !read_value(fromKeyword, position, m_value1);
        break;
    case kMeta:
        kind = META_DATA;
        break;
    case kForm:
        kind = CGI_TOKEN;
        m_nFeatures |= HAS_FORM;
        break;
    case kApplet:
        kind = JAVA_TOKEN;
        break;
    case kEmbed:
        kind = EMBED_TOKEN;
        break;
    case kImg:
        kind = IMAGE_LINK;
        break;
    case kObject: {
        // Value 2 is the value of the tag's first attribute; a tag name in mixed case
        // leaves no value to find.
        kind = ACTIVEX_TOKEN;
        const std::string_view spelled = fromKeyword.substr(0, 6);
        if (spelled == "OBJECT" || spelled == "object") {
            failed = !read_value(fromKeyword.substr(6), position, m_value2);
        } else {
            RuntimeTrace(kParseTraceCategory, "Object tag is not formed proberly");
            failed = !read_value(fromKeyword, position, m_value2);
        }
        break;
    }
    case kTitle:
        // The text after the TITLE tag becomes the title at once and is not delivered.
        if (!input_at_end() && m_pInput[m_nReadPos] == '<')
            break;
        kind = TITLE_TOKEN;
        m_value1.m_nPos = static_cast<std::int32_t>(m_nReadPos);
        {
            std::array<char, kTokenBufferSize> title;
            m_sTitle.assign(read_token(title.data(), false, false));
        }
        break;
    case kScript:
        kind = SCRIPT_TOKEN;
        m_nFeatures |= m_nScriptLanguage;
        scriptTag = true;
        break;
    case kPlaintext:
        if (!(m_nModeBits & IN_SCRIPT))
            m_nModeBits |= IN_PLAINTEXT;
        break;
    case kSelect:
        if (settings().parse_option_value) {
            kind = SELECT_TOKEN;
            select.inside = true;
        }
        break;
    case kOption:
        if (select.inside)
            kind = OPTION_TOKEN;
        break;
    default:
        break;
    }
    if (failed)
        kind = NO_TOKEN;
    if (select.inside && kind != SELECT_TOKEN && kind != OPTION_TOKEN)
        select.inside = false;
    if (!failed) {
        for (const Keyword& attribute : row->attributes) {
            if (attribute.text.empty())
                break;
            if (absent(attribute))
                continue;
            const std::size_t at = findKeyword(name, attribute);
            if (at != std::string_view::npos)
                apply_attribute(attribute.code, token, nameOffset + at, kind, scriptTag);
        }
    }
    m_nTokenKind = kind;
}

void CParse::apply_attribute(int attributeKind, std::string_view token, std::size_t at, std::int32_t& kind,
                             bool scriptTag)
{
    const std::string_view from = token.substr(at);
    const auto position = static_cast<std::int32_t>(m_nTokenStart + at);
    // A value that cannot be read makes the tag kind 19 and leaves the value empty; the
    // attribute's own effect then follows with that empty value.
    const auto readInto = [&](CTokenText& into) {
        if (!read_value(from, position, into))
            kind = NO_TOKEN;
    };
    SelectState& select = m_select;
    CTokenText value;
    switch (attributeKind) {
    case kBase:
        kind = NO_TOKEN;
        if (!m_value1.m_sText.empty()) {
            take_base(m_value1.m_sText);
            m_value1.Clear();
        }
        break;
    case kSrc:
        readInto(m_value1);
        if (kind == EMBED_TOKEN)
            kind = m_value1.m_sText.find(".swf") != std::string::npos ? FLASH_LINK : SINGLE_LINK;
        else if (kind != IMAGE_LINK)
            kind = SINGLE_LINK;
        break;
    case kUsemap: {
        readInto(m_value2);
        kind = DOUBLE_LINK;
        const std::size_t hash = m_value2.m_sText.find('#');
        if (hash != std::string::npos && hash != 0)
            m_value2.m_sText.resize(hash);
        break;
    }
    case kDynsrc:
    case kLowsrc:
        readInto(m_value2);
        kind = DOUBLE_LINK;
        break;
    case kFrame:
        kind = FRAME_LINK;
        m_nFeatures |= HAS_FRAMES;
        break;
    case kName:
        readInto(m_value2);
        if (kind == SELECT_TOKEN)
            select.name = m_value2.m_sText;
        break;
    case kContent:
        readInto(m_value3);
        m_value2.m_nPos = position;
        if (tag_text::EqualsNoCase(m_value2.m_sText, "Content-Script-Type"))
            m_nScriptLanguage = m_value3.m_sText.find("vb") != std::string::npos ? HAS_VBSCRIPT : HAS_JAVASCRIPT;
        break;
    case kHttpEquiv:
        readInto(m_value2);
        m_value3.m_nPos = position;
        break;
    case kAction: {
        readInto(m_value1);
        const std::string& action = m_value1.m_sText;
        if (tag_text::EqualsNoCase(action, "post") || tag_text::EqualsNoCase(action, "get")) {
            std::string before;
            TextBeforeEquals(before, from);
            tag_text::LowerInPlace(before);
            if (before.find("method") != std::string::npos)
                m_value1.Clear();
        }
        break;
    }
    case kMethod:
        readInto(value);
        if (tag_text::EqualsNoCase(value.m_sText, "post"))
            m_bPostForm = true;
        break;
    case kClassid:
        readInto(value);
        if (StartsWithNoCase(value.m_sText, "clsid:"))
            m_nFeatures |= HAS_ACTIVEX;
        break;
    case kCodebase:
        if (kind == JAVA_TOKEN)
            readInto(m_value2);
        else if (kind == ACTIVEX_TOKEN)
            readInto(m_value1);
        break;
    case kCode:
        readInto(m_value1);
        m_nFeatures |= HAS_APPLET;
        break;
    case kArchive: {
        // "a.jar, b.jar": the first name in value 3, the rest in value 4.
        readInto(m_value3);
        std::string& archives = m_value3.m_sText;
        const std::size_t comma = archives.find(',');
        if (comma != std::string::npos) {
            std::string rest = archives.substr(comma + 1);
            rest.erase(0, rest.find_first_not_of(' '));
            m_value4.m_sText = std::move(rest);
            m_value4.m_nPos = position;
            archives.resize(comma);
            archives.erase(archives.find_last_not_of(' ') + 1);
        }
        break;
    }
    case kBackground:
        readInto(m_value1);
        kind = SINGLE_LINK;
        m_sBackground = m_value1.m_sText;
        break;
    case kBgcolor:
        if (m_sBackground.empty()) {
            readInto(value);
            m_sBackground = value.m_sText;
        }
        break;
    case kMap:
        kind = MAP_TOKEN;
        break;
    case kLanguage:
    case kType: {
        readInto(value);
        std::string language = value.m_sText;
        tag_text::LowerInPlace(language);
        if (scriptTag)
            m_nFeatures ^= m_nScriptLanguage;
        if (language.find("vb") != std::string::npos)
            m_nFeatures |= HAS_VBSCRIPT;
        else if (language.find("javascript") != std::string::npos)
            m_nFeatures |= HAS_JAVASCRIPT;
        else
            m_nFeatures &= ~HAS_JAVASCRIPT;
        break;
    }
    case kAlt:
        readInto(m_value2);
        break;
    case kOnchange:
        readInto(m_value3);
        if (kind == SELECT_TOKEN)
            select.onchange = m_value3.m_sText;
        break;
    case kValue: {
        if (kind != OPTION_TOKEN)
            break;
        readInto(value);
        if (kind != OPTION_TOKEN)
            break;
        const ParseScanSettings& scan = settings();
        const bool followed = (scan.select_name.empty() && scan.select_onchange.empty()) ||
                              (!scan.select_name.empty() && scan.select_name == select.name) ||
                              (!scan.select_onchange.empty() && scan.select_onchange == select.onchange);
        if (followed)
            m_value1 = value;
        else
            kind = NO_TOKEN;
        break;
    }
    default:
        break;
    }
}

void CParse::take_base(const std::string& found)
{
    std::string base = found;
    ToForwardSlashes(base);
    const std::size_t slash = base.rfind('/');
    // A value without a folder names no base: resolving it would make a folder of a file.
    if (slash == std::string::npos) {
        m_sBase.clear();
        return;
    }
    base.resize(slash + 1);
    if (StartsWithNoCase(base, "http")) {
        NormalizeUrlCase(base, false);
        // The scan's own case setting decides, not the process-wide switch.
        if (!settings().case_sensitive)
            tag_text::LowerInPlace(base);
    }
    if (!m_bRawBase && m_pOwner != nullptr) {
        const std::string site = m_pOwner->site_string_text();
        const bool fromRoot = base.starts_with('/') && !base.starts_with("//");
        base = m_pOwner->resolve_relative_path(fromRoot ? m_pOwner->site_root_text() : site, base, site);
        if (base.empty()) {
            m_sBase.clear();
            return;
        }
    }
    if (!base.ends_with('/'))
        base += '/';
    m_sBase = std::move(base);
}

void CParse::parse_for_server_side_includes(std::string_view token, CError&)
{
    const std::string_view directiveText = tag_text::SkipBlanks(token.substr(4));
    const std::size_t directiveOffset = token.size() - directiveText.size();
    const IncludeDirective* directive = nullptr;
    std::size_t nameAt = 0;
    for (const IncludeDirective& candidate : kIncludeTable) {
        const std::size_t at = tag_text::FindAttributeKeyword(directiveText, candidate.name);
        if (at != std::string_view::npos) {
            directive = &candidate;
            nameAt = directiveOffset + at;
            break;
        }
    }
    if (directive == nullptr)
        return;

    const auto position = static_cast<std::int32_t>(m_nTokenStart + nameAt);
    std::int32_t kind = NO_TOKEN;
    // Later attributes overwrite earlier ones: "file" wins over "virtual".
    for (const Keyword& attribute : directive->attributes) {
        const std::size_t at = tag_text::FindAttributeKeyword(token, attribute.text);
        if (at == std::string_view::npos || attribute.code == kCmd)
            continue;
        if (!read_value(token.substr(at), position, m_value1)) {
            kind = NO_TOKEN;
            continue;
        }
        kind = SINGLE_LINK;
        std::string& link = m_value1.m_sText;
        const bool rooted = !link.empty() && (link[0] == '/' || link[0] == '\\');
        if (attribute.code == kFile) {
            if (rooted)
                link.erase(0, 1);
        } else if (!link.empty() && !rooted && !HasKnownScheme(link)) {
            link.insert(0, "/");
        }
    }
    m_nTokenKind = kind;
}

std::uint32_t CParse::tag_words_of(std::string_view token)
{
    // In the order of the TagWord bits.
    static constexpr std::string_view kWords[] = {"id", "name", "srcset", "poster", "style", "href", "src"};
    static constexpr tag_text::NeedleSet kWordSet {kWords};
    return kWordSet.FoundIn(token);
}

void CParse::parsefornameid(std::string_view token, std::uint32_t words)
{
    // Most tags have neither an "id" nor a "name".
    if ((words & (kWordId | kWordName)) == 0)
        return;
    // An anchor name is the whole value of an id attribute of any element or of the name
    // attribute of an <a> (a "name" of another element, such as <meta name="generator">, is
    // no place on the page), dots and pluses included ("id-1.11.7", "str.join", "a+b"), with
    // its character references decoded once as those of links are.
    const bool link = tag_text::MatchesTagName(tag_text::SkipBlanks(token.substr(1)), "a");
    // Without an "id" only an <a> can name one ("name" stands in many class names).
    if ((words & kWordId) == 0 && !link)
        return;
    const bool escapeBlanks = settings().agent == 6;
    tag_text::ForEachAttribute(token, [&](std::string_view attribute, std::string_view value) {
        if (!tag_text::EqualsNoCase(attribute, "id") && !(link && tag_text::EqualsNoCase(attribute, "name")))
            return;
        // Most names hold no control character and no "&": trimmed of their blanks they are
        // the anchor as it stands, made without a copy to clean.
        if (std::none_of(value.begin(), value.end(),
                         [](char c) { return c == '&' || (c != ' ' && tag_text::IsBlankOrControl(c)); })) {
            std::string_view plain = value;
            while (!plain.empty() && plain.front() == ' ')
                plain.remove_prefix(1);
            while (!plain.empty() && plain.back() == ' ')
                plain.remove_suffix(1);
            if (plain.empty())
                return;
            if (!escapeBlanks) {
                m_anchors.emplace_back(plain);
                return;
            }
        }
        std::string name(value);
        std::erase_if(name, [](char c) { return c != ' ' && tag_text::IsBlankOrControl(c); });
        // Most names hold no reference: one search for "&" passes them over.
        if (name.find('&') != std::string::npos)
            decodeCharacterReferences(name, false);
        tag_text::Trim(name);
        if (name.empty())
            return;
        if (escapeBlanks)
            PercentEncodeChar(name, ' ', 1);
        m_anchors.push_back(std::move(name));
    });
}

void CParse::collect_resource_links(std::string_view token, std::uint32_t words)
{
    const std::string_view name = tag_text::SkipBlanks(token.substr(1));
    // Most tags hold none of the attributes below and are neither a <style> nor an <object>
    // (a name is compared only when its first letter is the word's).
    const char first = name.empty() ? '\0' : tag_text::LowerAscii(name[0]);
    const bool style = first == 's' && tag_text::MatchesTagName(name, "style");
    const bool object = first == 'o' && tag_text::MatchesTagName(name, "object");
    if ((words & kResourceWords) == 0 && !style && !object)
        return;
    if (first == '/' || first == '!')
        return;
    const auto append = [this](std::vector<std::string> links) {
        for (std::string& link : links)
            m_resourceLinks.push_back(std::move(link));
    };
    // A style sheet in the page: its text runs from this tag to the next "</style" (or to
    // the end of the document). Text read for an earlier style sheet is not read again.
    if (style) {
        const std::size_t start = std::max(std::min(m_nReadPos, m_nInputSize), m_nStyleReadTo);
        const std::string_view rest = document_text().substr(start);
        std::size_t end = 0;
        while ((end = rest.find("</", end)) != std::string_view::npos &&
               !tag_text::MatchesTagName(tag_text::SkipBlanks(rest.substr(end + 2)), "style"))
            end += 2;
        const std::string_view sheet = rest.substr(0, end);
        m_nStyleReadTo = start + sheet.size();
        append(resource_links::FromStyleSheet(sheet));
    }
    if ((words & kResourceWords) == 0 && !object)
        return;
    tag_text::ForEachAttribute(token, [&](std::string_view attribute, std::string_view value) {
        if (value.empty())
            return;
        if (tag_text::EqualsNoCase(attribute, "srcset")) {
            append(resource_links::FromSrcset(value));
        } else if (tag_text::EqualsNoCase(attribute, "style")) {
            append(resource_links::FromStyleSheet(value));
        } else if ((tag_text::EqualsNoCase(attribute, "poster") && tag_text::MatchesTagName(name, "video")) ||
                   (object && tag_text::EqualsNoCase(attribute, "data"))) {
            std::string link(value);
            tag_text::Trim(link);
            if (!link.empty())
                m_resourceLinks.push_back(std::move(link));
        }
    });
}
