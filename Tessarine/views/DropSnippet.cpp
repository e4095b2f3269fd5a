/*
 * Turns a dropped file into the HTML element to insert and the byte offset where it goes.
 * MakeDropSnippet prepares the link in two forms, encoded for attributes that refer to the file
 * and escaped as readable text, then picks a pattern by file type and fills it in. The offset is
 * the drop point limited to the page, and only the style sheet case moves it. No state is kept
 * between calls, and the page is only read.
 */
#include "DropSnippet.h"

#include "TemplateText.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The offset of the first case-blind occurrence of word from the offset on; npos if none.
std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from)
{
    // The casts matter because tolower is undefined for negative values, which bytes above 127 are
    // where char is signed.
    const auto equal = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // An iterator past the end must not be formed; from equal to the size is still a valid, empty
    // range.
    if (from > text.size())
        return std::string_view::npos;
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), word.begin(),
                                   word.end(), equal);
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// The pattern with "%1" and "%2" replaced in one pass (a value may hold "%2" itself).
std::string Replaced(std::string_view pattern, const std::string& first, const std::string& second = {})
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            // The increment steps onto the digit and the loop's own one past it; a "%" before
            // anything else is copied as it is.
            out += pattern[++i] == '1' ? first : second;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace

std::string LinkForAttribute(std::string_view link)
{
    std::string prepared;
    for (std::size_t i = 0; i < link.size(); ++i) {
        const char c = link[i];
        // Existing escapes are kept, so "100% a%20b" becomes "100%25%20a%20b". An escape cut off
        // by the end, as in "a%4", counts as a bare "%" and gives "a%254".
        if (c == ' ')
            prepared += "%20";
        else if (c == '%' && !(i + 2 < link.size() && IsHexDigit(link[i + 1]) && IsHexDigit(link[i + 2])))
            prepared += "%25";
        else
            prepared += c;
    }
    return EncodeHrefTarget(prepared);
}

std::size_t StyleSheetOffset(std::string_view page, std::size_t dropOffset)
{
    constexpr std::string_view kHead = "<head>";
    if (const std::size_t head = FindNoCase(page, kHead, dropOffset); head != std::string_view::npos)
        return head + kHead.size();
    // A "</head>" ahead with no "<head>" before the end means the drop is already inside the head,
    // so its own position stands.
    if (FindNoCase(page, "</head>", dropOffset) == std::string_view::npos)
        if (const std::size_t head = FindNoCase(page, kHead, 0); head != std::string_view::npos)
            return head + kHead.size();
    return dropOffset;
}

std::optional<DropSnippet> MakeDropSnippet(int fileType, std::string_view relativeLink, std::string_view page,
                                           std::size_t dropOffset)
{
    const std::string link = LinkForAttribute(relativeLink);
    const std::string text = EscapeHtml(relativeLink);
    DropSnippet snippet;
    // Limited first, so an offset past the end means the end of the page for every type.
    snippet.offset = std::min(dropOffset, page.size());
    switch (fileType) {
    case 3: case 4: case 5: case 30:  // GIF, JPEG, XBM, PNG
        snippet.text = Replaced("<img src=\"%1\" alt=\"%2\">", link, text);
        break;
    case 14: {  // applet: a code base and the class file when the link names a file in a folder
        // "applets/Clock.class" gives the code base "applets/" and the code "Clock.class". The dot
        // must follow the last slash, so "v1.2/Clock" stays whole.
        const std::size_t slash = relativeLink.rfind('/');
        const bool split = slash != std::string_view::npos && relativeLink.find('.', slash) != std::string_view::npos;
        if (split)
            snippet.text = Replaced("<applet codebase=\"%1\" code=\"%2\" width=\"100\" height=\"100\"></applet>",
                                    LinkForAttribute(relativeLink.substr(0, slash + 1)),
                                    LinkForAttribute(relativeLink.substr(slash + 1)));
        else
            snippet.text = Replaced("<applet code=\"%1\" width=\"100\" height=\"100\"></applet>", link);
        break;
    }
    case 15:  // ActiveX
        snippet.text = Replaced("<object data=\"%1\" width=\"100\" height=\"100\"></object>", link);
        break;
    case 29:
        snippet.text = Replaced("<script type=\"text/javascript\" src=\"%1\"></script>", link);
        break;
    case 31:
        snippet.text = Replaced("\n<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">", link);
        snippet.offset = StyleSheetOffset(page, snippet.offset);
        break;
    case 7: case 9: case 16: case 17: case 18: case 20: case 21: case 22: case 23: case 26: case 28:
        return std::nullopt;
    default:
        // Codes up to 42 without a case of their own become anchors; from 43 on nothing is
        // inserted.
        if (fileType > 42)
            return std::nullopt;
        snippet.text = Replaced("<a href=\"%1\">%2</a>", link, text);
        break;
    }
    return snippet;
}
