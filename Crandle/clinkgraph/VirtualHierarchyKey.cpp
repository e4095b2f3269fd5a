// Keys of the virtual folder hierarchy: from texts and URIs, normalised, and the parent key
// and folder name that a key implies.

#include "VirtualHierarchy.h"

#include "UrlPath.h"
#include "VarloRunTime.h"

namespace {

// The five parts of an address text; a part that is absent stays empty.
struct AddressParts {
    std::string_view scheme;
    std::string_view authority;
    std::string_view path;
    std::string_view query;
    std::string_view fragment;
};

AddressParts splitAddress(std::string_view text)
{
    AddressParts parts;
    std::size_t pos = 0;
    const std::size_t first = text.find_first_of(":/?#");
    if (first != std::string_view::npos && text[first] == ':') {
        parts.scheme = text.substr(0, first);
        pos = first + 1;
    }
    if (text.compare(pos, 2, "//") == 0) {
        const std::size_t start = pos + 2;
        const std::size_t end = std::min(text.find_first_of("/?#", start), text.size());
        parts.authority = text.substr(start, end - start);
        pos = end;
    }
    const std::size_t pathEnd = std::min(text.find_first_of("?#", pos), text.size());
    parts.path = text.substr(pos, pathEnd - pos);
    // A "?" starts a query only ahead of the "#": in "a.html#y?z=1" the search stops at "#" and
    // "y?z=1" is all fragment.
    if (pathEnd < text.size() && text[pathEnd] == '?') {
        const std::size_t hash = std::min(text.find('#', pathEnd + 1), text.size());
        parts.query = text.substr(pathEnd + 1, hash - pathEnd - 1);
        if (hash < text.size())
            parts.fragment = text.substr(hash + 1);
    } else if (pathEnd < text.size()) {
        parts.fragment = text.substr(pathEnd + 1);
    }
    return parts;
}

// Only A to Z change, so the bytes of UTF-8 characters outside ASCII stay intact.
void lowerAscii(std::string& text, std::size_t count)
{
    for (std::size_t i = 0; i < count && i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z')
            text[i] = static_cast<char>(c - 'A' + 'a');
    }
}

void toForwardSlashes(std::string& text)
{
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
}

}  // namespace

std::string CVirtualHierarchy::normalizeKey(std::string key) const
{
    // Must come first: the tests below look for "/" alone and would miss the drive in "\C:\site".
    toForwardSlashes(key);
    // Drive letters do not enter keys: "C:/site" and "/C:/site" both become "/site".
    if (key.size() >= 2 && key[1] == ':')
        key.erase(0, 2);
    else if (key.size() >= 3 && key[0] == '/' && key[2] == ':')
        key.erase(1, 3);
    if (key.empty() || key.front() != '/')
        key.insert(key.begin(), '/');
    // The size test keeps "/" itself, the key of the top folder.
    if (key.size() > 1 && key.back() == '/')
        key.pop_back();
    if (!m_bCaseSensitive) {
        // The query keeps its case.
        const std::size_t question = key.find('?');
        // "/Docs/A.HTML?Q=X" becomes "/docs/a.html?Q=X".
        lowerAscii(key, question == std::string::npos ? key.size() : question + 1);
    }
    CollapseDotSegments(key, false);
    // One pass: each "//" becomes "/" and the search goes on after it, so "///" gives "//".
    std::string single;
    single.reserve(key.size());
    for (std::size_t i = 0; i < key.size();) {
        if (key[i] == '/' && i + 1 < key.size() && key[i + 1] == '/') {
            single += '/';
            i += 2;
        } else {
            single += key[i++];
        }
    }
    return single;
}

std::string CVirtualHierarchy::getKey(std::string_view itemName, const HierarchyUri* uri) const
{
    if (itemName.empty() == (uri == nullptr)) {
        const std::string name(itemName);
        RuntimeError("CVirtualHierarchy::getKey() Bad input:\nszItemName = %s\npUri = %p", name.c_str(),
                     static_cast<const void*>(uri));
        return {};
    }
    std::string key;
    if (!itemName.empty()) {
        // A drive path is taken whole. splitAddress would read "C" as a scheme and cut
        // "C:/a#b.html" at the "#".
        if (itemName.size() >= 2 && itemName[1] == ':') {
            key.assign(itemName);
        } else {
            const AddressParts parts = splitAddress(itemName);
            if (parts.scheme.substr(0, 4) == "http") {
                key = "/";
                key += parts.authority;
            }
            key += parts.path;
            if (!parts.query.empty()) {
                key += '?';
                key += parts.query;
            }
        }
    } else {
        if (uri->isWeb) {
            key = "/";
            key += uri->authority;
        }
        key += uri->path;
        // A folder address as a URI keys its default page.
        if (uri->fileName == "<default>")
            key += "/<default>";
        if (!uri->query.empty()) {
            key += '?';
            key += uri->query;
        }
    }
    // "#top" alone has no path and ends here; normalizeKey would turn the empty key into "/", the
    // top folder.
    if (key.empty())
        return key;
    return normalizeKey(std::move(key));
}

void CVirtualHierarchy::set_root(const TextOrResource& startText)
{
    const std::string text = startText.text();
    const AddressParts parts = splitAddress(text);
    std::string root = "/";
    if (parts.scheme != "file")
        root += parts.authority;
    root += parts.path;
    toForwardSlashes(root);
    m_rootKey = normalizeKey(std::move(root));
}

std::string CVirtualHierarchy::parentKeyOf(std::string_view key) const
{
    // "/" is the top of every tree; without this, a root key of "/" would be its own parent.
    if (key == "/")
        return {};
    // Slashes in a query do not separate folders: "/h/a.html?next=/x" is cut to "/h/a.html", whose
    // parent is "/h".
    const std::size_t question = key.find('?');
    if (question != std::string_view::npos && question != 0)
        key = key.substr(0, question);
    // The site's root folder hangs directly below "/", whatever folders lie between.
    if (key == m_rootKey)
        return "/";
    const std::size_t slash = key.find_last_of("/\\");
    std::string parent;
    if (slash == std::string_view::npos || key == "/")
        return parent;
    if (slash > 0)
        parent.assign(key.substr(0, slash));
    else if (key.size() > 1)
        parent = "/";
    // normalizeKey can leave a "//" behind, so "/a//b" first gives "/a/" here and then "/a".
    if (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\'))
        parent.pop_back();
    return parent;
}

std::string CVirtualHierarchy::folderNameOf(std::string_view key) const
{
    if (key == "/")
        return "/";
    // The root hangs directly below "/", so its name carries the whole path, as in
    // "example.test/docs". The empty test matters while no root is set: both keys are then empty
    // and substr(1) would throw.
    if (key == m_rootKey && !key.empty())
        return std::string(key.substr(1));
    const std::size_t slash = key.rfind('/');
    return std::string(slash == std::string_view::npos ? key : key.substr(slash + 1));
}
