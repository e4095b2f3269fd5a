#pragma once

// The text operations of HTML report templates, shared by the engine's comparison reports
// and the report generator's template writer. A template is loaded whole into one UTF-8
// text; tags (exact, case-sensitive byte strings such as "<APPNAME>" or "<!--HEADER-->")
// are replaced by values, and blocks between an opening and a closing tag are cut out,
// filled or copied, and inserted again. Positions are byte offsets from 0.
//
// Missing tags and ranges are reported through the status record (code 80 with the three
// texts "UNKNOWN") and a neutral result; callers test either and go on.
//
// Every value that comes from a scanned site goes into a report escaped (EscapeHtml or
// EscapeHtmlChars) or inside a link made by HtmlLink or MakeLink, whose href can neither
// leave its attribute nor run script, so no markup of a scanned site reaches a report as
// markup.

#include "TextOrResource.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class CError;

// The text with &, <, > and both quotes written as named character references.
std::string EscapeHtml(std::string_view text);
// A link target made safe for a double-quoted href: quotes, <, >, backquotes and control
// characters percent-encoded, then & written as "&amp;".
std::string EncodeHrefTarget(std::string_view target);
// True when target names a scheme that runs code or embeds content instead of naming a
// resource ("javascript:", "data:", "vbscript:" ...).
bool HasActiveScheme(std::string_view target);
// "<a href = \"" target "\">" text "</a>": target through EncodeHrefTarget, or "#" for a
// target with an active scheme; text (the target when empty) through EscapeHtml.
std::string HtmlLink(std::string_view target, std::string_view text);

// One tag of a one-pass replacement: its value, and whether every occurrence or only the
// first is replaced.
struct TemplateTagValue {
    std::string tag;
    std::string value;
    bool everyOccurrence = false;
};

class CTemplateText {
public:
    static constexpr int kUnlimited = std::numeric_limits<int>::max();

    // Position of the first occurrence of what (an empty what is found at 0); 0 with
    // error 80 when absent.
    static std::size_t FindText(std::string_view text, std::string_view what, CError& status);
    // Removes count characters at position; error 80 and nothing removed when the range
    // passes the end.
    static void DeleteChars(std::string& text, std::size_t position, std::size_t count, CError& status);
    // Inserts value at position; the position just after it.
    static std::size_t InsertText(std::string& text, std::size_t position, std::string_view value);
    // The first tag ("<" to the first ">" after it) from start on and its position; an
    // empty tag, position 0 and error 80 when there is none.
    static std::size_t FindNextTag(std::string_view text, std::size_t start, std::string& tag, CError& status);

    // The first occurrence of tag replaced by value; false (text unchanged) when absent.
    static bool ReplaceTemplateTag(std::string& text, std::string_view tag, std::string_view value);
    // Replaces the occurrences of tag one by one, each search going on after the value just
    // inserted (so a value that holds the tag ends too), at most maxCount of them; the
    // number replaced.
    static int ReplaceAllTags(std::string& text, std::string_view tag, std::string_view value,
                              int maxCount = kUnlimited);
    // Replaces all tags of the table in one pass over the text: at each position the first
    // tag of the table that stands there is replaced when it still may be (every occurrence,
    // or the first one only); inserted values are not searched again. The number replaced.
    static int ReplaceTags(std::string& text, const std::vector<TemplateTagValue>& tags);

    // Cuts a block out of text: finds the opening tag, removes it, finds the first closing
    // tag of the text and removes it; the text between them becomes block and is removed
    // too; position is where the opening tag stood. False when either tag is missing or the
    // first closing tag stands before the opening tag (a found opening tag stays removed;
    // block and position are unchanged).
    static bool ExtractSection(std::string& text, std::string& block, std::size_t& position,
                               std::string_view openingTag, std::string_view closingTag);

    // "<strong>" text "</strong>", "<font color=#808080>" text "</font>" and
    // "<font color=#FF0000>" text "</font>"; the text may be a string-table number.
    static std::string MakeBold(const TextOrResource& text);
    static std::string MakeGrey(const TextOrResource& text);
    static std::string MakeRed(const TextOrResource& text);
    // A text of at most 20 characters unchanged; a longer one as each whole piece of 20
    // characters followed by "<wbr>", then the rest. Characters are UTF-8 characters.
    static std::string AddWordBreaks(std::string_view text);
    // The number of UTF-8 characters of the text (bytes that do not continue a character).
    static std::size_t CharacterCount(std::string_view text);

    // The link target for an href: addresses with a known scheme get their blanks
    // percent-encoded, "file:" addresses are decoded, drive and "//" paths become "file:"
    // addresses; anything else is joined to base when it starts with "/" or "\" and does not
    // already start with base, then treated as above.
    static std::string MakeHref(std::string_view target, std::string_view base);
    // "<a href = \"" href "\">" caption "</a>" with href from MakeHref made safe for the
    // attribute (EncodeHrefTarget; "#" for an active scheme). The caption is HTML as given
    // (callers escape site texts); an empty caption shows the target, escaped.
    static std::string MakeLink(std::string_view target, std::string_view caption, std::string_view base);
    // The tooltip attributes of a link to address (relative addresses joined to the site
    // string), for a double-quoted attribute inside a single-quoted script string.
    static std::string MakeTooltipAttributes(std::string_view address, std::string_view siteString);
    // The maker's web address that "<VARLOWEBSITE>" links to: setting "MakerWebAddress" of
    // the profile's "Settings", with a built-in default.
    static std::string MakerWebAddress();

    // Every &, double quote, apostrophe, "<" and ">" as a numeric character reference with
    // its closing semicolon ("&#38;", "&#34;", "&#39;", "&#60;", "&#62;").
    static void EscapeHtmlChars(std::string& text);
    // The text cut at every width characters as InsertLineBreaks counts them: k = length /
    // width breaks (the length in UTF-8 characters before any insertion), the first piece
    // width characters long, the following ones width - 4, the rest last. A piece never
    // ends inside a UTF-8 character. A width of 4 or less leaves the text whole.
    static std::vector<std::string_view> LineBreakPieces(std::string_view text, std::size_t width);
    // The pieces of LineBreakPieces joined by "<br>".
    static void InsertLineBreaks(std::string& text, std::size_t width);
    // A site text ready for a table cell: escaped by EscapeHtmlChars and, when it is longer
    // than width characters, cut as LineBreakPieces cuts it, the pieces joined by "<br>".
    static std::string EscapedWithLineBreaks(std::string_view text, std::size_t width);
};
