/*
 * Builds the object for a file address from link text and writes its text back out. The
 * constructor cuts off the fragment, recognises the form by its beginning, and passes the full
 * text and its parts to replaceText; rebuildKey follows only for a valid address. Drive paths are
 * stored with backslashes, while other paths keep their slashes. buildText later reassembles the
 * stored parts under the given flags, so its output can differ from the full text.
 */
#include "FileUri.h"

#include "UriText.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <algorithm>

using uri_text::KeySet;

namespace {

// "C:..." - a drive path of an old Windows site map, kept with its backslashes.
bool isDrivePath(std::string_view text)
{
    return text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

std::string drivePath(std::string_view text)
{
    std::string path(text);
    uri_text::replaceAll(path, '/', '\\');
    return path;
}

}  // namespace

void insertFileUriSlash(std::string& text)
{
    if (text.size() >= 7 && text.find('/', 7) == std::string::npos) {
        text.insert(7, "/");
    }
}

CFileUri::CFileUri(std::string_view text, std::string_view fullText, bool lowerCaseSite) : CUri(lowerCaseSite, kUriKindFile)
{
    m_keyFlags = kUriNoScheme | kUriNoAuthority;
    m_fileNameRule = kFileNameLast;

    std::string originalText(text);
    if (originalText.starts_with("file://")) {
        insertFileUriSlash(originalText);
        const std::size_t slash = originalText.find('/', 7);
        const std::string_view rest = std::string_view(originalText).substr(slash + 1);
        originalText = isDrivePath(rest) ? drivePath(rest) : originalText.substr(slash);
    }
    std::string work;
    if (!fullText.empty()) {
        work.assign(fullText);
        validity = 1;
    } else {
        work.assign(text);
        validity = 2;
    }
    originalText.resize(std::min(originalText.size(), originalText.find('#')));
    std::string fragmentText;
    const std::size_t hash = work.find('#');
    if (hash != std::string::npos) {
        fragmentText = work.substr(hash + 1);
        work.resize(hash);
    }

    std::string path;
    std::string_view authority;
    std::string full;
    // The forms are told by how the text begins; "file:" later in a path is no part of them.
    const bool invalid = work == "file:///" || work == "file://";
    if (invalid) {
        // An invalid address keeps its text as well, so that a stored one is made again alike.
        full = work;
        kind = kUriKindNone;
        validity = 0;
        RuntimeWarning(crGeneral2, "Invalid URI or parsing failure: %s", work.c_str());
    } else if (work.find(':') == 1) {
        authority = "localhost";
        path = drivePath(work);
        full = "file:///" + path;
    } else if (work.starts_with("file:///")) {
        authority = "localhost";
        const std::string_view rest = std::string_view(work).substr(8);
        if (isDrivePath(rest)) {
            path = drivePath(rest);
            full = "file:///" + path;
        } else {
            path = work.substr(7);
            full = "file://" + path;
        }
    } else if (work.starts_with("file://")) {
        insertFileUriSlash(work);
        const std::size_t slash = work.find('/', 7);
        authority = slash == 7 ? std::string_view("localhost") : std::string_view(work).substr(7, slash - 7);
        const std::string_view rest = std::string_view(work).substr(slash + 1);
        if (isDrivePath(rest)) {
            path = drivePath(rest);
            full = work.substr(0, slash + 1) + path;
        } else {
            path = work.substr(slash);
            full = work;
        }
    } else if (work.starts_with("file:\\") && isDrivePath(std::string_view(work).substr(6))) {
        authority = "localhost";
        path = drivePath(std::string_view(work).substr(6));
        full = "file:///" + path;
    } else {
        // Any other form keeps its text, so that the address can be made again from it.
        full = work;
    }
    replaceText(std::move(full), {originalText, "file", std::string(authority), path, std::string(), fragmentText});
    if (!invalid) {
        rebuildKey();
    }
}

CFileUri::~CFileUri() = default;

std::unique_ptr<CUri> CFileUri::clone() const
{
    return std::make_unique<CFileUri>(*this);
}

void CFileUri::applyAgentRules(int agent)
{
    // For these agents spaces are encoded and letters lowered, so "Top Part" becomes "top%20part";
    // for others the fragment stays unchanged.
    if ((agent == 1 || agent == 4 || agent == 6) && !fragment().empty()) {
        std::string text(fragment());
        uri_text::replaceAll(text, " ", "%20");
        uri_text::lowerAsciiInPlace(text);
        setFragment(text);
    }
}

std::string CFileUri::buildText(unsigned flags) const
{
    std::string out;
    const std::string_view path = this->path();
    if (!scheme().empty() && !(flags & kUriNoScheme)) {
        out += scheme();
        out += ':';
    }
    if (!(flags & kUriNoAuthority)) {
        out += "//";
        out += authority();
        if (path.empty() || path[0] != '/') {
            out += '/';
        }
    }
    uri_text::appendKeyForm(out, path, KeySet::File, (flags & kUriLowerPath) != 0);
    appendFragment(out, flags);
    return out;
}
