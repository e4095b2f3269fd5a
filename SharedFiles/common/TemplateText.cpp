// The text operations on report templates, the links and emphasis put into them and the
// HTML escaping of the values they receive.

#include "TemplateText.h"

#include "Error.h"
#include "LinkText.h"
#include "LinkTextCoding.h"
#include "ProfileSection.h"
#include "RuntimeScope.h"
#include "UrlText.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

namespace {

constexpr const char* kDefaultMakerWebAddress = "https://www.varlo-software.example/";
constexpr std::size_t kWordBreakWidth = 20;
// Its length, 4, also enters the piece widths in LineBreakPieces.
constexpr std::string_view kLineBreak = "<br>";

// The failure mark shared by FindText, DeleteChars and FindNextTag. Callers of the two searches
// must look at status, since the 0 they return is also a valid position.
void SetNotFound(CError& status)
{
    status.set(80, "UNKNOWN", "UNKNOWN", "UNKNOWN");
}

// The text goes in as it is, so a caller with plain text that may hold markup characters has to
// escape it first.
std::string Wrapped(std::string_view before, const TextOrResource& text, std::string_view after)
{
    const std::string inner = text.text();
    std::string result;
    result.reserve(before.size() + inner.size() + after.size());
    result.append(before).append(inner).append(after);
    return result;
}

bool IsContinuationByte(char c)
{
    // UTF-8 bytes after the first of a character have the top bits 10. In C3 A9, one accented
    // letter, C3 masks to C0 and starts a character, while A9 masks to 80 and continues it.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte offset just past count characters from offset on (the end of the text at most).
std::size_t AdvanceCharacters(std::string_view text, std::size_t offset, std::size_t count)
{
    // Each round takes one first byte and the continuation bytes behind it, so the result never
    // splits a character.
    while (offset < text.size() && count > 0) {
        ++offset;
        while (offset < text.size() && IsContinuationByte(text[offset]))
            ++offset;
        --count;
    }
    return offset;
}

// A drive or "//" path as a file address: "file:" before "//", "file://" before the rest.
void PrefixFileScheme(std::string& target)
{
    target.insert(0, StartsWith(target, "//") ? "file:" : "file://");
}

struct CharacterReplacement {
    char character;
    std::string_view replacement;
};

// The text with each character of the table written as its replacement.
std::string WithReplacedCharacters(std::string_view text, std::initializer_list<CharacterReplacement> table)
{
    std::string out;
    out.reserve(text.size());
    // Each source character is looked at once and replacements are not scanned again, so the "&"
    // that begins a replacement is not escaped a second time.
    for (const char c : text) {
        const auto* found = std::find_if(table.begin(), table.end(),
                                         [c](const CharacterReplacement& entry) { return entry.character == c; });
        if (found != table.end())
            out += found->replacement;
        else
            out += c;
    }
    return out;
}

// The text for a single-quoted script string inside a double-quoted attribute.
std::string ScriptStringInAttribute(std::string_view text)
{
    // The browser decodes the attribute first and runs the script afterwards. A single quote
    // therefore needs the script escape: as a character reference it would be decoded early and
    // end the string. A double quote needs the reference, because a backslash does not protect it
    // in an attribute. Line breaks become blanks, since a quoted script string cannot span lines.
    return WithReplacedCharacters(text, {{'\\', "\\\\"},
                                         {'\'', "\\x27"},
                                         {'"', "&#34;"},
                                         {'&', "&#38;"},
                                         {'<', "&#60;"},
                                         {'>', "&#62;"},
                                         {'\r', " "},
                                         {'\n', " "}});
}

// The pieces of LineBreakPieces joined by "<br>", each escaped when asked.
std::string JoinedPieces(std::string_view text, std::size_t width, bool escape)
{
    std::string out;
    bool first = true;
    // Cutting comes before escaping, so a break cannot fall inside a character reference and the
    // width counts characters of the text, not of its escaped form.
    for (const std::string_view piece : CTemplateText::LineBreakPieces(text, width)) {
        if (!first)
            out += kLineBreak;
        first = false;
        std::string part(piece);
        if (escape)
            CTemplateText::EscapeHtmlChars(part);
        out += part;
    }
    return out;
}

}  // namespace

std::string EscapeHtml(std::string_view text)
{
    // Both kinds of quote are covered, so the result fits text and quoted attributes. Text that is
    // already escaped gets its ampersands escaped again.
    return WithReplacedCharacters(
        text, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}});
}

std::string EncodeHrefTarget(std::string_view target)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(target.size());
    for (const char c : target) {
        // Where char is signed, bytes from 0x80 on are negative and would pass as control
        // characters below 0x20; the unsigned value leaves UTF-8 text alone.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') {
            // A double quote, 0x22, becomes "%22". The "%" itself is not in the list, so a target
            // that is already percent-encoded is not encoded twice.
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else if (c == '&') {
            // An ampersand separates query values and must reach the server unchanged, so it is
            // written as a reference, which the browser turns back.
            out += "&amp;";
        } else {
            out += c;
        }
    }
    return out;
}

// A scheme is two or more letters, digits, "+", "-" or "." before a ":"; file, web, mail
// and news addresses and drive paths do not count as active.
bool HasActiveScheme(std::string_view target)
{
    // Browsers skip blanks in front of a scheme, so they must not hide one here.
    std::size_t start = 0;
    while (start < target.size() && std::isspace(static_cast<unsigned char>(target[start])))
        ++start;
    target.remove_prefix(start);
    const std::size_t colon = target.find(':');
    // Without a colon there is no scheme, and a colon at 1 follows a drive letter, as in "C:/x".
    if (colon == std::string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        // Another character before the colon, such as the slash in "a/b:c", shows that the colon
        // belongs to a path or query.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return !HasKnownScheme(target) && !StartsWithNoCase(target, "file:");
}

std::string HtmlLink(std::string_view target, std::string_view text)
{
    std::string link = "<a href = \"";
    // An active target is replaced by "#", so a click runs nothing, while the visible text below
    // still shows what the target was.
    link += HasActiveScheme(target) ? std::string("#") : EncodeHrefTarget(target);
    link += "\">";
    link += EscapeHtml(text.empty() ? target : text);
    link += "</a>";
    return link;
}

std::size_t CTemplateText::FindText(std::string_view text, std::string_view what, CError& status)
{
    const std::size_t found = text.find(what);
    if (found == std::string_view::npos) {
        SetNotFound(status);
        return 0;
    }
    return found;
}

void CTemplateText::DeleteChars(std::string& text, std::size_t position, std::size_t count, CError& status)
{
    // The second test subtracts instead of adding, because position + count could wrap around for
    // a huge count. A range that reaches past the end deletes nothing, whereas erase would cut it
    // short.
    if (position > text.size() || count > text.size() - position) {
        SetNotFound(status);
        return;
    }
    text.erase(position, count);
}

std::size_t CTemplateText::InsertText(std::string& text, std::size_t position, std::string_view value)
{
    // position may be at most text.size(); beyond that insert throws std::out_of_range. The
    // returned offset lies just behind the value, so it can serve as the place for the next
    // insertion.
    text.insert(position, value);
    return position + value.size();
}

std::size_t CTemplateText::FindNextTag(std::string_view text, std::size_t start, std::string& tag, CError& status)
{
    // substr throws for a start beyond the end. A start equal to the size is fine and ends in the
    // not-found case.
    if (start <= text.size()) {
        const std::string_view rest = text.substr(start);
        const std::size_t open = rest.find('<');
        if (open != std::string_view::npos) {
            // A ">" before the "<" is an ordinary character.
            const std::size_t close = rest.find('>', open);
            if (close != std::string_view::npos) {
                tag.assign(rest.substr(open, close - open + 1));
                // open counts from start, so the sum is the position in the whole text: start 5
                // and open 2 give 7.
                return start + open;
            }
        }
    }
    // A caller that reuses the string in a loop must not see the previous tag after a failure.
    tag.clear();
    SetNotFound(status);
    return 0;
}

bool CTemplateText::ReplaceTemplateTag(std::string& text, std::string_view tag, std::string_view value)
{
    const std::size_t found = text.find(tag);
    // An empty tag would be found at 0, and the value would be inserted there.
    if (tag.empty() || found == std::string::npos)
        return false;
    text.replace(found, tag.size(), value);
    return true;
}

int CTemplateText::ReplaceAllTags(std::string& text, std::string_view tag, std::string_view value, int maxCount)
{
    CRuntimeScope scope(crGeneral2, "ReplaceAllTags()");
    // An empty tag matches at each position and would insert the value until maxCount is reached.
    if (tag.empty())
        return 0;
    int count = 0;
    std::size_t from = 0;
    while (count < maxCount) {
        const std::size_t found = text.find(tag, from);
        if (found == std::string::npos)
            break;
        text.replace(found, tag.size(), value);
        // The search resumes behind the inserted value, so a value that contains its own tag is
        // not expanded again.
        from = found + value.size();
        ++count;
    }
    return count;
}

int CTemplateText::ReplaceTags(std::string& text, const std::vector<TemplateTagValue>& tags)
{
    // The tags that may stand at a position, by their first byte.
    std::array<std::vector<std::size_t>, 256> byFirstByte;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // An empty tag has no first byte, and a match of length 0 would not move the scan forward.
        if (!tags[i].tag.empty())
            byFirstByte[static_cast<unsigned char>(tags[i].tag.front())].push_back(i);
    }
    std::vector<bool> used(tags.size(), false);
    std::string out;
    out.reserve(text.size());
    int count = 0;
    std::size_t at = 0;
    // This view points into text, so text must stay unchanged until the loop is done; the result
    // is built in out and moved in afterwards.
    const std::string_view source = text;
    while (at < source.size()) {
        bool replaced = false;
        // Candidates are tried in the order of tags and the first match wins. With "ab" listed
        // before "abc", the longer tag is not matched while the shorter is still usable, so longer
        // tags belong first.
        for (const std::size_t i : byFirstByte[static_cast<unsigned char>(source[at])]) {
            const TemplateTagValue& entry = tags[i];
            if (used[i] || source.compare(at, entry.tag.size(), entry.tag) != 0)
                continue;
            // Values go to out and are not scanned, so a tag inside a value stays plain text.
            // Calling ReplaceAllTags once per tag would expand it.
            out += entry.value;
            at += entry.tag.size();
            // A tag meant for one occurrence is spent here; later occurrences go to another
            // matching entry or are copied as they stand.
            used[i] = !entry.everyOccurrence;
            ++count;
            replaced = true;
            break;
        }
        if (!replaced)
            out += source[at++];
    }
    text = std::move(out);
    return count;
}

bool CTemplateText::ExtractSection(std::string& text, std::string& block, std::size_t& position,
                                   std::string_view openingTag, std::string_view closingTag)
{
    const std::size_t at = text.find(openingTag);
    if (openingTag.empty() || at == std::string::npos)
        return false;
    // The opening tag goes before the closing one is sought, so a false result can still leave
    // text without it.
    text.erase(at, openingTag.size());
    // The first closing tag of the whole text closes the block; one that stands before the
    // opening tag means the markers are out of order, and no block is cut.
    const std::size_t end = text.find(closingTag);
    if (closingTag.empty() || end == std::string::npos || end < at)
        return false;
    // The closing tag lies behind the block, so removing it first keeps at valid. With tags "A"
    // and "B", "xAhiB" followed by "y" gives at 1 and end 3; the block is "hi", text becomes "xy"
    // and position is 1.
    text.erase(end, closingTag.size());
    block = text.substr(at, end - at);
    text.erase(at, end - at);
    position = at;
    return true;
}

std::string CTemplateText::MakeBold(const TextOrResource& text) { return Wrapped("<strong>", text, "</strong>"); }

std::string CTemplateText::MakeGrey(const TextOrResource& text)
{
    return Wrapped("<font color=#808080>", text, "</font>");
}

std::string CTemplateText::MakeRed(const TextOrResource& text)
{
    return Wrapped("<font color=#FF0000>", text, "</font>");
}

std::size_t CTemplateText::CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += IsContinuationByte(c) ? 0 : 1;
    return count;
}

std::string CTemplateText::AddWordBreaks(std::string_view text)
{
    const std::size_t length = CTemplateText::CharacterCount(text);
    if (length <= kWordBreakWidth)
        return std::string(text);
    std::string out;
    std::size_t at = 0;
    // 45 characters give two breaks and pieces of 20, 20 and 5. With exactly 40 the second break
    // stands at the end of the text. Nothing here recognises markup, so a break could land inside
    // a tag.
    for (std::size_t piece = 0; piece < length / kWordBreakWidth; ++piece) {
        const std::size_t next = AdvanceCharacters(text, at, kWordBreakWidth);
        out.append(text.substr(at, next - at)).append("<wbr>");
        at = next;
    }
    out.append(text.substr(at));
    return out;
}

std::string CTemplateText::MakeHref(std::string_view target, std::string_view base)
{
    std::string href(target);
    // The cases run from complete addresses to relative ones; the first three return early, so
    // base is never put in front of them.
    if (HasKnownScheme(href)) {
        PercentEncodeCharStd(href, ' ', 1);
        return href;
    }
    if (StartsWithNoCase(href, "file:")) {
        UnescapeLinkTextStd(href);
        return href;
    }
    if (IsDriveOrUncPath(href)) {
        PrefixFileScheme(href);
        UnescapeLinkTextStd(href);
        return href;
    }
    // base is added to rooted paths only, and not when the target already begins with it. No slash
    // is added or removed at the joint, so a base ending in "/" gives a double one.
    if (!base.empty() && !StartsWith(href, base) && !href.empty() && (href.front() == '/' || href.front() == '\\'))
        href.insert(0, base);
    if (HasKnownScheme(href))
        PercentEncodeCharStd(href, ' ', 1);
    else
        UnescapeLinkTextStd(href);
    // In the same way a base that is a drive or "//" path has turned the target into a file path,
    // which needs the scheme.
    if (IsDriveOrUncPath(href))
        PrefixFileScheme(href);
    return href;
}

std::string CTemplateText::MakeLink(std::string_view target, std::string_view caption, std::string_view base)
{
    const std::string href = MakeHref(target, base);
    std::string link = "<a href = \"";
    // The finished href is tested, not the target, because base and decoding decide what the
    // browser gets.
    link += HasActiveScheme(href) ? std::string("#") : EncodeHrefTarget(href);
    link += "\">";
    // A given caption goes in unescaped and may hold markup, so its caller must escape plain text;
    // the target used in its place is escaped here.
    link += caption.empty() ? EscapeHtml(target) : std::string(caption);
    link += "</a>";
    return link;
}

std::string CTemplateText::MakeTooltipAttributes(std::string_view address, std::string_view siteString)
{
    std::string full;
    if (HasKnownScheme(address)) {
        full = address;
    } else {
        if (!siteString.empty() && siteString.back() == '/')
            siteString.remove_suffix(1);
        full.append(siteString).append(address);
    }
    // The leading blank lets the result follow another attribute directly. The page that receives
    // it has to define showtip and hidetip.
    std::string attributes = " onMouseOver=\"showtip(this, event, '";
    attributes += ScriptStringInAttribute(full);
    attributes += "')\" onMouseOut=\"hidetip()\" target=\"_blank\"";
    return attributes;
}

std::string CTemplateText::MakerWebAddress()
{
    return ProfileSection::ForReading("Settings").GetString("MakerWebAddress", kDefaultMakerWebAddress);
}

void CTemplateText::EscapeHtmlChars(std::string& text)
{
    text = WithReplacedCharacters(
        text, {{'&', "&#38;"}, {'"', "&#34;"}, {'\'', "&#39;"}, {'<', "&#60;"}, {'>', "&#62;"}});
}

std::vector<std::string_view> CTemplateText::LineBreakPieces(std::string_view text, std::size_t width)
{
    std::vector<std::string_view> pieces;
    // For such widths, width - 4 would be 0 or wrap around to a huge number, and a width of 0
    // would divide by zero below.
    if (width <= kLineBreak.size()) {
        pieces.push_back(text);
        return pieces;
    }
    // Each "<br>" counts in the growing text, so after the first piece the breaks come
    // every width - 4 characters of the text itself.
    const std::size_t breaks = CTemplateText::CharacterCount(text) / width;
    std::size_t at = 0;
    for (std::size_t j = 0; j < breaks; ++j) {
        // With width 20 and 50 characters there are two breaks, and the pieces hold 20, 16 and the
        // remaining 14 characters.
        const std::size_t next = AdvanceCharacters(text, at, j == 0 ? width : width - kLineBreak.size());
        pieces.push_back(text.substr(at, next - at));
        at = next;
    }
    // The rest is added even when empty, so there is always at least one piece. The pieces are
    // views into text and must not outlive it.
    pieces.push_back(text.substr(at));
    return pieces;
}

void CTemplateText::InsertLineBreaks(std::string& text, std::size_t width)
{
    // The pieces point into text, but the joined string is complete before the assignment
    // overwrites it.
    text = JoinedPieces(text, width, false);
}

std::string CTemplateText::EscapedWithLineBreaks(std::string_view text, std::size_t width)
{
    // A text of exactly width characters would otherwise get a break at its end, as
    // InsertLineBreaks gives it.
    if (CharacterCount(text) <= width) {
        std::string escaped(text);
        EscapeHtmlChars(escaped);
        return escaped;
    }
    return JoinedPieces(text, width, true);
}
