/*
 * Maps the numeric kind of a node to its picture and its words, and sorts file names into text
 * pages and images by their endings. The two kind tables are parallel, both indexed by kind - 1,
 * so a new kind needs an entry in each at the same place. Kinds outside the tables get a default
 * rather than an error.
 */
#include "NodeTypeTables.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    // The length test must come first, since the subtraction below would otherwise reach before
    // the start of the text.
    if (text.size() < end.size())
        return false;
    // std::tolower is undefined for negative values other than EOF, hence the casts to unsigned
    // char.
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Pictures of kinds 1 to 45 (index kind - 1); kind 44 has none of its own.
constexpr std::array<int, 45> kNodePictures {0,  11, 2,  3,  8,  6,  30, 4,  7,  16, 15, 9,  9,  12, 28,
                                             13, 14, 10, 18, 21, 23, 29, 24, 33, 9,  32, 31, 48, 12, 27,
                                             39, 37, 36, 38, 40, 41, 42, 43, 44, 45, 46, 47, 52, 5,  53};
// Kind 44 holds this same number in the table, so it looks like a kind out of range.
constexpr int kDefaultPicture = 5;

constexpr const char* kProduct = "VARLO Tessarine";

// Words for kinds 1 to 45 (index kind - 1); kind 44 has none of its own. Kinds 19 and 28
// name the product.
constexpr std::array<const char*, 45> kKindTexts {
    "HTML page",
    "Text file",
    "GIF image",
    "JPEG image",
    "Bitmap image",
    "PDF document",
    "Video file",
    "Audio file",
    "Mail address",
    "Script or query page",
    "Program file",
    "ZIP archive",
    "GZIP archive",
    "Java applet",
    "Cabinet archive",
    "FTP address",
    "Gopher address",
    "Image map",
    "Bookmark (a place inside a page that %s checks)",
    "Linked object",
    "News address",
    "Telnet address",
    "Address on another site",
    "PostScript document",
    "Compressed file",
    "Plug-in content",
    "Java class",
    "Site map of %s",
    "Script file",
    "PNG image",
    "Style sheet",
    "Notes database",
    "Notes document",
    "Notes view",
    "Notes form",
    "Notes navigator",
    "Notes search",
    "Notes agent",
    "Word document",
    "Excel workbook",
    "PowerPoint presentation",
    "WordPerfect document",
    "Flash movie",
    nullptr,
    "Web service",
};
constexpr const char* kUnknownKind = "Unknown item";

}  // namespace

// State 1 and state 0 have pictures of their own and any other value shares a third. Kind 16, an
// FTP address, has its own set of three, and kind 23, an address on another site, shows picture 35
// whatever the state.
int GetLinkStateImage(int kind, int state)
{
    if (kind == 16)
        return state == 1 ? 13 : (state == 0 ? 25 : 26);
    if (kind == 23)
        return 35;
    return state == 1 ? 17 : (state == 0 ? 20 : 19);
}

int GetNodeTypeImage(int kind)
{
    // The range is checked before the subtraction and the cast, because kind 0 would otherwise
    // turn into a huge index. Kind 45 gives 53, and kind 46 the default.
    if (kind < 1 || kind > static_cast<int>(kNodePictures.size()))
        return kDefaultPicture;
    return kNodePictures[static_cast<std::size_t>(kind - 1)];
}

std::string GetNodeTypeDescription(int kind)
{
    const char* text = kind >= 1 && kind <= static_cast<int>(kKindTexts.size())
                           ? kKindTexts[static_cast<std::size_t>(kind - 1)]
                           : nullptr;
    // Catches both a kind out of range and the empty entry of kind 44, from which no string may be
    // built.
    if (!text)
        return kUnknownKind;
    std::string words(text);
    // The words are filled in by plain replacement, not by a format call, and only at the first
    // "%s": kind 28 gives "Site map of VARLO Tessarine".
    if (const std::size_t at = words.find("%s"); at != std::string::npos)
        words.replace(at, 2, kProduct);
    return words;
}

std::string_view FileNameOfPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A last part without a dot counts as a folder or a page without a file name: "/docs/a.html"
    // gives "a.html", "/docs/" and "/docs/readme" give nothing. The result points into the
    // caller's text and must not outlive it.
    return last.find('.') == std::string_view::npos ? std::string_view() : last;
}

bool IsTextPageName(std::string_view fileName)
{
    // This literal name has no ending to test, so it is accepted before the list is searched.
    if (fileName == "<default>")
        return true;
    static constexpr std::array<std::string_view, 16> kText {".html", ".htm", ".shtml", ".css", ".xml", ".xsl",
                                                             ".jsp",  ".js",  ".asp",   ".aspx", ".cgi", ".cfm",
                                                             ".php",  ".php3", ".php4", ".pl"};
    // Only the end of the name counts, in either case: "INDEX.HTM" matches, while "notes.txt" does
    // not, as ".txt" is not listed.
    return std::any_of(kText.begin(), kText.end(), [&](std::string_view end) { return EndsWithNoCase(fileName, end); });
}

bool IsImageFileName(std::string_view fileName)
{
    static constexpr std::array<std::string_view, 8> kImages {".gif", ".jpeg", ".jpg", ".jfif",
                                                              ".jpe", ".png",  ".xbm", ".bmp"};
    return !IsTextPageName(fileName) &&
           std::any_of(kImages.begin(), kImages.end(), [&](std::string_view end) { return EndsWithNoCase(fileName, end); });
}
