#include "FileUri.h"

#include "UriText.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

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
    scheme = "file";
    m_keyFlags = kUriNoScheme | kUriNoAuthority;

    original.assign(text);
    if (original.starts_with("file://")) {
        insertFileUriSlash(original);
        const std::size_t slash = original.find('/', 7);
        const std::string_view rest = std::string_view(original).substr(slash + 1);
        original = isDrivePath(rest) ? drivePath(rest) : original.substr(slash);
    }
    std::string work;
    if (!fullText.empty()) {
        work.assign(fullText);
        validity = 1;
    } else {
        work.assign(text);
        validity = 2;
    }
    original = original.substr(0, original.find('#'));
    const std::size_t hash = work.find('#');
    if (hash != std::string::npos) {
        fragment = work.substr(hash + 1);
        work.resize(hash);
    }

    // An invalid address keeps its text as well, so that a stored one is made again alike.
    const auto markInvalid = [this, &work] {
        fullOriginal = work;
        kind = kUriKindNone;
        validity = 0;
        RuntimeWarning(crGeneral2, "Invalid URI or parsing failure: %s", work.c_str());
    };
    // The forms are told by how the text begins; "file:" later in a path is no part of them.
    const auto prefix = [&work](std::string_view form) { return work.starts_with(form) ? 0 : std::string::npos; };
    const std::size_t tripleSlash = prefix("file:///");
    const std::size_t doubleSlash = prefix("file://");
    const std::size_t oneBackslash = prefix("file:\\");
    if (work.find(':') == 1) {
        authority = "localhost";
        path = drivePath(work);
        fullOriginal = "file:///" + path;
    } else if (tripleSlash != std::string::npos) {
        if (work == "file:///") {
            markInvalid();
            return;
        }
        authority = "localhost";
        const std::string_view rest = std::string_view(work).substr(tripleSlash + 8);
        if (isDrivePath(rest)) {
            path = drivePath(rest);
            fullOriginal = "file:///" + path;
        } else {
            path = work.substr(tripleSlash + 7);
            fullOriginal = "file://" + path;
        }
    } else if (doubleSlash != std::string::npos) {
        if (work == "file://") {
            markInvalid();
            return;
        }
        insertFileUriSlash(work);
        const std::size_t slash = work.find('/', 7);
        authority = slash == 7 ? std::string("localhost") : work.substr(7, slash - 7);
        const std::string_view rest = std::string_view(work).substr(slash + 1);
        if (isDrivePath(rest)) {
            path = drivePath(rest);
            fullOriginal = work.substr(0, slash + 1) + path;
        } else {
            path = work.substr(slash);
            fullOriginal = work;
        }
    } else if (oneBackslash != std::string::npos && isDrivePath(std::string_view(work).substr(6))) {
        authority = "localhost";
        path = drivePath(std::string_view(work).substr(6));
        fullOriginal = "file:///" + path;
    } else {
        // Any other form keeps its text, so that the address can be made again from it.
        fullOriginal = work;
    }
    rebuildKey();
    if (!path.empty()) {
        const std::size_t separator = path.rfind(path[0] == '/' ? '/' : '\\');
        fileName = separator == std::string::npos ? path : path.substr(separator + 1);
    }
}

CFileUri::~CFileUri() = default;

std::unique_ptr<CUri> CFileUri::clone() const
{
    return std::make_unique<CFileUri>(*this);
}

void CFileUri::applyAgentRules(int agent)
{
    if (agent == 1 || agent == 4 || agent == 6) {
        uri_text::replaceAll(fragment, " ", "%20");
        uri_text::lowerAsciiInPlace(fragment);
    }
}

std::string CFileUri::buildText(unsigned flags) const
{
    std::string out;
    if (!scheme.empty() && !(flags & kUriNoScheme)) {
        out += scheme;
        out += ':';
    }
    if (!(flags & kUriNoAuthority)) {
        out += "//";
        out += authority;
        if (path.empty() || path[0] != '/') {
            out += '/';
        }
    }
    uri_text::appendKeyForm(out, path, KeySet::File, (flags & kUriLowerPath) != 0);
    appendFragment(out, flags);
    return out;
}
