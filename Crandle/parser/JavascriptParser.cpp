#include "JavascriptParser.h"

#include <bit>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include <boost/regex.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TagText.h"
#include "VarloRunTime.h"

namespace {

constexpr const char* kScriptSourceExpression = "<\\s*script[^>]* src\\s*=\\s*['\"]([^'\">]*)['\"][^>]*>";
// A line comment yields nothing; group 1 is a string given to one of the properties or
// methods and not continued with "+"; group 2 is the first argument of window.open.
constexpr const char* kScriptLinksExpression =
    "(?://[^\\n]*)"
    "|(?:\\.(?:href|location|src|hash|anchor|link|load|replace)\\s*[=\\(]\\s*[\"']([^\"'\\n]*)[\"'][^+\\n;]*[\\n;])"
    "|(?:window\\.open\\s*\\(\\s*[\"']([^\"'\\n]*)[\"'])";

constexpr auto kFlags = boost::regex::perl | boost::regex::icase;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "<", blanks, then the word (any case) at position lt; the position after the word.
std::optional<std::size_t> tagWord(std::string_view text, std::size_t lt, std::string_view word)
{
    std::size_t i = lt + 1;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (text.size() - i < word.size() || !tag_text::EqualsNoCase(text.substr(i, word.size()), word))
        return std::nullopt;
    return i + word.size();
}

// Whether the "<" at text[at] can open "< script": a blank follows it, or "sc" in either case.
bool mayOpenScript(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size())
        return false;
    const char next = text[at + 1];
    return isSpace(next) || ((next | 0x20) == 's' && at + 2 < text.size() && (text[at + 2] | 0x20) == 'c');
}

// The first "<" at or after from that mayOpenScript; the text's size when there is none.
// Sixteen places at a time where the machine allows: most "<" of a page open other tags,
// many of them with an "s" ("<span", "<strong"), which the second letter rules out here
// instead of the caller.
std::size_t nextScriptOpener(std::string_view text, std::size_t from)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i letterS = _mm_set1_epi8('s');
    const __m128i letterC = _mm_set1_epi8('c');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i firstControl = _mm_set1_epi8('\t' | 0x20);
    const __m128i controls = _mm_set1_epi8('\r' - '\t');
    for (; from + 18 <= text.size(); from += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        // With the case bit set, "s" and "S" are "s", "c" and "C" are "c", a blank stays one,
        // and tab to carriage return lie in a range of five: a few other bytes pass too and
        // are ruled out below.
        const __m128i next =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from + 1)), caseBit);
        const __m128i third =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from + 2)), caseBit);
        const __m128i offset = _mm_sub_epi8(next, firstControl);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(offset, controls), offset);
        const __m128i letters = _mm_and_si128(_mm_cmpeq_epi8(next, letterS), _mm_cmpeq_epi8(third, letterC));
        const __m128i follows = _mm_or_si128(_mm_or_si128(letters, _mm_cmpeq_epi8(next, blank)), control);
        for (auto places = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, lt), follows)));
             places != 0; places &= places - 1) {
            const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(places));
            if (mayOpenScript(text, at))
                return at;
        }
    }
#endif
    for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (mayOpenScript(text, at))
            return at;
    }
    return text.size();
}

// The first closing "< /script >" (blanks allowed where shown) at or after from, as the
// positions of its "<" and after its ">"; nullopt when there is none.
std::optional<std::pair<std::size_t, std::size_t>> closingTag(std::string_view text, std::size_t from)
{
    for (std::size_t lt = text.find('<', from); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
        std::size_t i = lt + 1;
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '/' || text.size() - i < 7 ||
            !tag_text::EqualsNoCase(text.substr(i + 1, 6), "script"))
            continue;
        std::size_t end = i + 7;
        while (end < text.size() && isSpace(text[end]))
            ++end;
        if (end < text.size() && text[end] == '>')
            return std::make_pair(lt, end + 1);
    }
    return std::nullopt;
}

// Whether the text holds needle in any case (needle in lower case).
bool containsNoCase(std::string_view text, std::string_view needle)
{
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
        if (tag_text::EqualsNoCase(text.substr(at, needle.size()), needle))
            return true;
    }
    return false;
}

// Whether the link expression can give a link in script: every link it gives follows a "."
// and one of these words in any case ("window.open" too). Most inline scripts hold none,
// and the expression would otherwise try a match at each of their bytes.
bool mayHoldScriptLinks(std::string_view script)
{
    static constexpr std::string_view kWords[] = {"href", "location", "src",     "hash", "anchor",
                                                  "link", "load",     "replace", "open"};
    for (std::size_t dot = script.find('.'); dot != std::string_view::npos; dot = script.find('.', dot + 1)) {
        const std::string_view after = script.substr(dot + 1);
        for (const std::string_view word : kWords) {
            if (tag_text::HasPrefixNoCase(after, word))
                return true;
        }
    }
    return false;
}

// The two expressions, compiled once for every page and thread (a compiled expression is
// only read while it matches); what the compiler said when it refused one.
struct ScriptExpressions {
    std::optional<boost::regex> links;
    std::optional<boost::regex> source;
    std::string error;
};

const ScriptExpressions& scriptExpressions()
{
    static const ScriptExpressions compiled = [] {
        ScriptExpressions made;
        try {
            made.links.emplace(kScriptLinksExpression, kFlags);
            made.source.emplace(kScriptSourceExpression, kFlags);
        } catch (const std::exception& e) {
            made.links.reset();
            made.source.reset();
            made.error = e.what();
        }
        return made;
    }();
    return compiled;
}

}  // namespace

TJavascriptParser::TJavascriptParser(const char* text, std::string_view pageAddress)
{
    if (text)
        parseBuffer(text, true, pageAddress);
}

void TJavascriptParser::parseBuffer(const char* text, bool clear, std::string_view pageAddress)
{
    if (!text)
        return;
    if (clear && !empty())
        this->clear();
    parseText(std::string_view(text, std::strlen(text)), pageAddress);
}

void TJavascriptParser::parseText(std::string_view text, std::string_view pageAddress)
{
    const std::string page(pageAddress.empty() ? std::string_view("(no address)") : pageAddress);
    const ScriptExpressions& expressions = scriptExpressions();
    if (!expressions.links) {
        RuntimeError("TJavascriptParser::parseBuffer() cannot compile its expressions (%s); no script links of %s",
                     expressions.error.c_str(), page.c_str());
        return;
    }
    const boost::regex& linksExpression = *expressions.links;
    const boost::regex& sourceExpression = *expressions.source;

    // Elements from "<script ...>" to the first "</script>" after it. An opening tag
    // without its ">", or without a closing tag after it, ends the search: no later element
    // can be whole either.
    const std::string_view whole = text.substr(0, text.find('\0'));
    std::size_t pos = 0;
    for (std::size_t lt = nextScriptOpener(whole, pos); lt < whole.size(); lt = nextScriptOpener(whole, pos)) {
        const auto afterWord = tagWord(whole, lt, "script");
        if (!afterWord) {
            pos = lt + 1;
            continue;
        }
        const std::size_t gt = whole.find('>', *afterWord);
        if (gt == std::string_view::npos)
            break;
        const auto closing = closingTag(whole, gt + 1);
        if (!closing)
            break;
        pos = closing->second;
        // The SRC is looked for in the opening tag only: searched through the whole element,
        // every "<script" quoted in a long script would be read to the end of the element.
        const std::string_view opening = whole.substr(lt, gt + 1 - lt);
        const std::string_view script = whole.substr(gt + 1, closing->first - gt - 1);
        try {
            boost::match_results<std::string_view::const_iterator> source;
            // The source expression needs " src" in the opening tag.
            if (containsNoCase(opening, "src") &&
                boost::regex_search(opening.begin(), opening.end(), source, sourceExpression) && source.length(1) > 0)
                insert(source.str(1));
            if (!mayHoldScriptLinks(script))
                continue;
            boost::regex_grep(
                [&](const boost::match_results<std::string_view::const_iterator>& link) {
                    if (link.length(1) > 0)
                        insert(link.str(1));
                    else if (link.length(2) > 0)
                        insert(link.str(2));
                    return true;
                },
                script.begin(), script.end(), linksExpression);
        } catch (const std::exception& e) {
            RuntimeError("TJavascriptParser::parseBuffer() failed on the script at offset %zu of %s (%s); the page's "
                         "other scripts are still read",
                         lt, page.c_str(), e.what());
        }
    }
}
