/*
 * Turns links and labels into anchors for HTML reports. The href is worked out first, from the
 * link's own form or from the context, and is escaped only when it is put into the markup, so
 * MakeHrefText alone returns unescaped text. The wrapped form repeats the same href for each piece
 * of a long label and takes its markup from a registered string.
 */
#include "HtmlAnchor.h"

#include "LinkRewrite.h"
#include "LinkText.h"
#include "LinkTextCoding.h"
#include "PathHelpers.h"
#include "TextOrResource.h"
#include "UrlText.h"
#include "XTagElement.h"
#include "framework/StringTable.h"

#include <algorithm>

namespace {

constexpr unsigned kWrappedAnchorFormat = 9270;
const platform::framework::StringRow kStrings[] = {{kWrappedAnchorFormat, "<a href = \"%s\"> %s </a>"}};
// Initialising this constant registers the row, which MakeWrappedAnchor asks for by its number.
[[maybe_unused]] const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

constexpr std::size_t kPieceLength = 50;
constexpr std::string_view kPieceBreak = " <br> &nbsp;&nbsp\r\n";

void encodeSpaces(std::string& text)
{
    PercentEncodeChar(text, ' ', 0);
}

void addFilePrefix(std::string& href)
{
    href.insert(0, href.starts_with("//") ? "file:" : "file://");
}

// "&", double quote, "<" and ">" as entities: safe in element text and inside an attribute
// value in double quotes alike.
std::string escaped(std::string_view text)
{
    std::string out(text);
    CXTagElement::encodeReservedSymbols(out);
    return out;
}

// The format with its first two "%s" replaced by first and second; the inserted texts are
// not read as format.
std::string formatTwo(std::string_view format, std::string_view first, std::string_view second)
{
    std::string out;
    // Counts the places filled; a third "%s" in the format would be copied as it stands.
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (used < 2 && format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out.append(used++ == 0 ? first : second);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

std::string MakeHrefText(std::string_view link, const LinkContext* context)
{
    std::string href(link);
    if (HasKnownScheme(link)) {
        encodeSpaces(href);
        return href;
    }
    if (link.starts_with("file:")) {
        return href;
    }
    if (IsDriveOrUncPath(link)) {
        addFilePrefix(href);
        return href;
    }
    if (!context) {
        encodeSpaces(href);
    } else if (context->mode == 2 && !context->baseUrl.empty()) {
        // The separators are unified before the root is stripped and the rest is joined to the
        // base URL.
        std::replace(href.begin(), href.end(), '\\', '/');
        StripRootPrefix(context->root, href);
        std::string joined;
        AppendPathPart(context->baseUrl, href, joined);
        href = std::move(joined);
        encodeSpaces(href);
    } else {
        // A link that already begins with the root is not put below it a second time.
        if (!href.starts_with(context->root)) {
            std::string joined;
            AppendPathPart(context->root, href, joined);
            href = std::move(joined);
        }
        // A root without a scheme gives a local path, whose spaces stay as they are.
        if (HasKnownScheme(href)) {
            encodeSpaces(href);
        }
    }
    // Placing the link below the root may have made it a drive or "//" path, so the test is
    // repeated on the result.
    if (IsDriveOrUncPath(href)) {
        addFilePrefix(href);
    }
    return href;
}

std::string MakeAnchor(std::string_view link, std::optional<std::string_view> label, const LinkContext* context)
{
    std::string anchor = "<a href = \"";
    // Escaping the finished href also covers characters that came from the context's root or base
    // URL.
    anchor += escaped(MakeHrefText(link, context));
    anchor += "\">";
    anchor += escaped(label.value_or(link));
    anchor += "</a>";
    return anchor;
}

std::string MakeWrappedAnchor(std::string_view link, std::string_view label, const LinkContext* context)
{
    const std::string format = TextOrResource(kWrappedAnchorFormat).text();
    const std::string href = escaped(MakeHrefText(link, context));
    std::string out;
    std::size_t pos = 0;
    // The body runs at least once, so an empty label still gives one anchor.
    do {
        std::size_t length = std::min(kPieceLength, label.size() - pos);
        // Never end a piece inside a UTF-8 character (its continuation bytes are 10xxxxxx).
        while (length > 0 && pos + length < label.size() && (static_cast<unsigned char>(label[pos + length]) & 0xC0) == 0x80) {
            --length;
        }
        // A run of continuation bytes can bring the length down to 0; without the full cut, pos
        // would stop advancing and the loop would not end.
        if (length == 0) {
            length = std::min(kPieceLength, label.size() - pos);
        }
        if (pos > 0) {
            out += kPieceBreak;
        }
        // The piece is escaped after cutting, so no entity is split; its escaped text may be
        // longer than 50 bytes.
        out += formatTwo(format, href, escaped(label.substr(pos, length)));
        pos += length;
    } while (pos < label.size());
    return out;
}
