/*
 * Maps file extensions to element kinds. The constructor fills a hash table from a fixed list, the
 * scan's own page extensions can then be added as HTML, and lookups read the combined result. Keys
 * are lower case without a leading dot, and lookups match them exactly, so a caller must bring its
 * text into that form first. Built-in entries go in first and win over later additions.
 */
#include "ExtensionTable.h"

#include "ElementKinds.h"

#include <cctype>

namespace {

// One row of the fixed list; extension must be written in lower case without the dot, or no lookup
// will match it.
struct BuiltInExtension {
    const char* extension;
    int kind;
};

constexpr BuiltInExtension kBuiltIn[] = {
    {"htm", kElementHtml},        {"html", kElementHtml},       {"shtm", kElementHtml},
    {"shtml", kElementHtml},      {"htp", kElementHtml},        {"stm", kElementHtml},
    {"stml", kElementHtml},       {"sml", kElementHtml},        {"asp", kElementHtml},
    {"cfm", kElementHtml},        {"jsp", kElementHtml},        {"jspf", kElementHtml},
    {"jsf", kElementHtml},        {"txt", kElementText},        {"gif", kElementGif},
    {"jpeg", kElementJpeg},       {"jpg", kElementJpeg},        {"jfif", kElementJpeg},
    {"jpe", kElementJpeg},        {"xbm", kElementBitmap},      {"bmp", kElementBitmap},
    {"pdf", kElementPdf},         {"avi", kElementVideo},       {"mpg", kElementVideo},
    {"mpeg", kElementVideo},      {"mov", kElementVideo},       {"qt", kElementVideo},
    {"asf", kElementVideo},       {"ra", kElementAudio},        {"ram", kElementAudio},
    {"rm", kElementAudio},        {"wav", kElementAudio},       {"au", kElementAudio},
    {"snd", kElementAudio},       {"mid", kElementAudio},       {"mmm", kElementAudio},
    {"rmi", kElementAudio},       {"aif", kElementAudio},       {"aiff", kElementAudio},
    {"aifc", kElementAudio},      {"cgi", kElementQuery},       {"pl", kElementQuery},
    {"exe", kElementExecutable},  {"bin", kElementExecutable},  {"zip", kElementZip},
    {"gz", kElementGzip},         {"class", kElementApplet},    {"jar", kElementApplet},
    {"vb", kElementCabinet},      {"cab", kElementCabinet},     {"map", kElementImageMap},
    {"ps", kElementPostScript},   {"z", kElementCompressed},    {"vts", kElementSiteMap},
    {"js", kElementScript},       {"ls", kElementScript},       {"mocha", kElementScript},
    {"png", kElementPng},         {"css", kElementStyleSheet},  {"nsf", kElementNotesDatabase},
    {"doc", kElementWord},        {"xls", kElementExcel},       {"ppt", kElementPowerPoint},
    {"wpd", kElementWordPerfect}, {"swf", kElementFlash},       {"asmx", kElementWebService},
    // Word documents of the zip format: their hyperlinks are read without Word itself.
    {"docx", kElementWord},
};

// The table is small and fixed after a scan starts; 101 buckets keep its chains short.
constexpr std::size_t kBucketCount = 101;

}  // namespace

CExtensionTable::CExtensionTable()
{
    // Sizing the buckets before the inserts avoids regrouping the entries while the table fills.
    m_kinds.rehash(kBucketCount);
    for (const BuiltInExtension& entry : kBuiltIn)
        m_kinds.emplace(entry.extension, entry.kind);
}

// Normalizes each name before adding it: ".PHTML" is stored as "phtml". An empty name or a lone
// "." is skipped.
void CExtensionTable::add_html_extensions(const std::vector<std::string>& extensions)
{
    for (std::string extension : extensions) {
        if (!extension.empty() && extension.front() == '.')
            extension.erase(0, 1);
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // emplace does not overwrite, so adding "pdf" here leaves it a PDF and does not turn it
        // into a page.
        if (!extension.empty())
            m_kinds.emplace(std::move(extension), kElementHtml);
    }
}

// Returns 1 and sets kind when the extension is known. On a miss it returns 0 and leaves kind
// untouched, so callers must test the result or preset kind.
int CExtensionTable::lookup(std::string_view extension, int& kind) const
{
    const auto found = m_kinds.find(std::string(extension));
    if (found == m_kinds.end())
        return 0;
    kind = found->second;
    return 1;
}

// Searches the fixed list and not the table, so an extension that came in through
// add_html_extensions alone gives false. The comparison is case-sensitive: "htm" matches, "HTM"
// does not.
bool CExtensionTable::is_built_in(std::string_view extension)
{
    for (const BuiltInExtension& entry : kBuiltIn) {
        if (extension == entry.extension)
            return true;
    }
    return false;
}
