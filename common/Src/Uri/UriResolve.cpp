#include "UriUtils.h"

#include "UriText.h"
#include "VarloRunTime.h"

namespace {

using uri_text::Spans;

// Working texts of the resolver, one set per thread, so that resolving a link makes no
// new strings once they have grown to the longest path seen. A text that grew past
// kKeptCapacity (a page with a huge link) is given back after the call.
struct ResolveScratch {
    std::string relative;  // the relative path with forward slashes
    std::string base;      // the base path with forward slashes
    std::string merged;    // the base folder followed by the relative path
    std::string path;      // the path of the result
    // The last base address and its parts: the links of a page are resolved against the
    // same one, which is split once for all of them.
    std::string lastBase;
    Spans lastBaseSpans;
    bool lastBaseSplit = false;
};

constexpr std::size_t kKeptCapacity = 64 * 1024;

ResolveScratch& scratch()
{
    thread_local ResolveScratch texts;
    return texts;
}

void releaseLarge(ResolveScratch& texts)
{
    for (std::string* text : {&texts.relative, &texts.base, &texts.merged, &texts.path}) {
        if (text->capacity() > kKeptCapacity)
            std::string().swap(*text);
    }
    if (texts.lastBase.capacity() > kKeptCapacity) {
        std::string().swap(texts.lastBase);
        texts.lastBaseSplit = false;
    }
}

// The parts of base, as split gives them; they view the scratch's copy of base.
const Spans& splitBase(std::string_view base, ResolveScratch& texts)
{
    if (!texts.lastBaseSplit || texts.lastBase != base) {
        texts.lastBaseSplit = false;
        texts.lastBase.assign(base);
        uri_text::split(texts.lastBase, texts.lastBaseSpans);
        texts.lastBaseSplit = true;
    }
    return texts.lastBaseSpans;
}

// The folder a relative path is taken against: the base path up to its last "/" (RFC 3986
// section 5.2.3), "/" for an address without a path.
std::string_view baseFolder(std::string_view path)
{
    if (path.empty()) {
        return "/";
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view withForwardSlashes(std::string_view text, std::string& copy)
{
    copy.assign(text);
    uri_text::replaceAll(copy, '\\', '/');
    return copy;
}

void traceResult(const std::string& result)
{
    RuntimeTrace(crG27, "uriUtils::resolveRelativePath() - reconstructed path = %s", result.c_str());
}

// A link with a scheme or an authority of its own keeps its text; only its dot segments
// are removed, as a browser does before it requests the address.
void copyWithoutDotSegments(std::string_view relative, const Spans& spans, std::string& result, std::string& clean)
{
    const std::string_view path = spans.part[uri_text::kPath];
    if (!uri_text::hasDotSegment(path)) {
        result.assign(relative);
        return;
    }
    uri_text::removeDotSegments(path, clean);
    const std::size_t start = static_cast<std::size_t>(path.data() - relative.data());
    const std::string_view rest = relative.substr(start + path.size());
    result.reserve(start + clean.size() + rest.size());
    result.assign(relative.substr(0, start));
    result += clean;
    result.append(rest);
}

// The path of the resolved text: its folder prefix (the local site's root) and the rest.
struct ResolvedPath {
    std::string_view prefix;
    std::string_view rest;
};

ResolvedPath resolvePath(std::string_view relPath, std::string_view basePath, bool localSite, std::string_view root,
                         ResolveScratch& texts)
{
    if (relPath.find('\\') != std::string_view::npos) {
        relPath = withForwardSlashes(relPath, texts.relative);
        basePath = withForwardSlashes(basePath, texts.base);
    }
    if (!relPath.empty() && relPath[0] == '/') {
        uri_text::removeDotSegments(relPath, texts.path);
        // An absolute path of a local site starts at the site's root folder.
        return {localSite ? root : std::string_view(), texts.path};
    }
    if (relPath.empty()) {
        // A query alone keeps the base's whole path.
        return {{}, basePath};
    }
    // A relative path is taken against the page's folder on the disk as on a server: ".."
    // segments may climb above the site's root to the files there.
    const std::string_view folder = baseFolder(basePath);
    texts.merged.reserve(folder.size() + relPath.size());
    texts.merged.assign(folder);
    texts.merged.append(relPath);
    uri_text::removeDotSegments(texts.merged, texts.path);
    return {std::string_view(), texts.path};
}

}  // namespace

namespace uriUtils {

unsigned resolveRelativePath(std::string_view base, std::string_view relative, std::string& result, std::string_view root)
{
    result.clear();
    Spans rel;
    try {
        uri_text::split(relative, rel);
    } catch (...) {
        RuntimeWarning(crGeneral2, "resolveRelativePath() Failed to parse relative path: %s", std::string(relative).c_str());
        return kResolveFailed;
    }
    if (!root.empty() && (root.back() == '/' || root.back() == '\\')) {
        root.remove_suffix(1);
    }
    ResolveScratch& texts = scratch();
    Spans bas;
    try {
        bas = splitBase(base, texts);
    } catch (...) {
        RuntimeWarning(crGeneral2, "resolveRelativePath() Failed to parse base path: %s\nRelative = %s",
                       std::string(base).c_str(), std::string(relative).c_str());
        return kResolveFailed;
    }
    unsigned flags = 0;
    std::string_view scheme = rel.part[uri_text::kScheme];
    std::string_view authority = rel.part[uri_text::kAuthority];
    std::string_view query = rel.part[uri_text::kQuery];
    const std::string_view fragment = rel.part[uri_text::kFragment];
    ResolvedPath path;

    const bool onlyFragment = rel.part[uri_text::kPath].empty() && authority.empty() && query.empty();
    if (onlyFragment && scheme.empty()) {
        flags |= kResolveTookBase;
        scheme = bas.part[uri_text::kScheme];
        authority = bas.part[uri_text::kAuthority];
        path.rest = bas.part[uri_text::kPath];
        query = bas.part[uri_text::kQuery];
    } else if (!scheme.empty()) {
        flags |= kResolveAbsolute;
        copyWithoutDotSegments(relative, rel, result, texts.path);
        releaseLarge(texts);
        traceResult(result);
        return flags;
    } else if (rel.found[uri_text::kAuthority]) {
        scheme = bas.part[uri_text::kScheme];
        uri_text::removeDotSegments(rel.part[uri_text::kPath], texts.path);
        path.rest = texts.path;
    } else {
        scheme = bas.part[uri_text::kScheme];
        authority = bas.part[uri_text::kAuthority];
        const bool localSite = scheme == "file" && !root.empty();
        path = resolvePath(rel.part[uri_text::kPath], bas.part[uri_text::kPath], localSite, root, texts);
    }

    // The result is built once at its final size.
    const bool slashes = !authority.empty() || scheme == "file";
    result.reserve((scheme.empty() ? 0 : scheme.size() + 1) + (slashes ? 2 : 0) + authority.size() + path.prefix.size() +
                   path.rest.size() + (query.empty() ? 0 : query.size() + 1) + (fragment.empty() ? 0 : fragment.size() + 1));
    if (scheme.empty()) {
        flags |= kResolveNoScheme;
    } else {
        result.append(scheme);
        result += ':';
    }
    if (slashes) {
        result += "//";
        result.append(authority);
    }
    result.append(path.prefix);
    result.append(path.rest);
    if (!query.empty()) {
        result += '?';
        result.append(query);
    }
    if (!fragment.empty()) {
        result += '#';
        result.append(fragment);
    }
    releaseLarge(texts);
    traceResult(result);
    return flags;
}

}  // namespace uriUtils
