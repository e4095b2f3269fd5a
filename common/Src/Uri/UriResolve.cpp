#include "UriUtils.h"

#include "UriText.h"
#include "VarloRunTime.h"

namespace {

using uri_text::Spans;

// The folder a relative path is taken against: the base path up to its last "/" (RFC 3986
// section 5.2.3), "/" for an address without a path.
std::string baseFolder(std::string_view path)
{
    if (path.empty()) {
        return "/";
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

void traceResult(const std::string& result)
{
    RuntimeTrace(crG27, "uriUtils::resolveRelativePath() - reconstructed path = %s", result.c_str());
}

// A link with a scheme or an authority of its own keeps its text; only its dot segments
// are removed, as a browser does before it requests the address.
void copyWithoutDotSegments(std::string_view relative, const Spans& spans, std::string& result)
{
    const std::string_view path = spans.part[uri_text::kPath];
    if (!uri_text::hasDotSegment(path)) {
        result.assign(relative);
        return;
    }
    std::string clean;
    uri_text::removeDotSegments(path, clean);
    const std::size_t start = static_cast<std::size_t>(path.data() - relative.data());
    result.assign(relative.substr(0, start));
    result += clean;
    result.append(relative.substr(start + path.size()));
}

}  // namespace

namespace uriUtils {

unsigned resolveRelativePath(std::string_view base, std::string_view relative, std::string& result, std::string root)
{
    result.clear();
    Spans rel;
    Spans bas;
    try {
        uri_text::split(relative, rel);
    } catch (...) {
        RuntimeWarning(crGeneral2, "resolveRelativePath() Failed to parse relative path: %s", std::string(relative).c_str());
        return kResolveFailed;
    }
    if (!root.empty() && (root.back() == '/' || root.back() == '\\')) {
        root.pop_back();
    }
    try {
        uri_text::split(base, bas);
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
    std::string path;

    const bool onlyFragment = rel.part[uri_text::kPath].empty() && authority.empty() && query.empty();
    if (onlyFragment && scheme.empty()) {
        flags |= kResolveTookBase;
        scheme = bas.part[uri_text::kScheme];
        authority = bas.part[uri_text::kAuthority];
        path.assign(bas.part[uri_text::kPath]);
        query = bas.part[uri_text::kQuery];
    } else if (!scheme.empty()) {
        flags |= kResolveAbsolute;
        copyWithoutDotSegments(relative, rel, result);
        traceResult(result);
        return flags;
    } else if (rel.found[uri_text::kAuthority]) {
        scheme = bas.part[uri_text::kScheme];
        uri_text::removeDotSegments(rel.part[uri_text::kPath], path);
    } else {
        scheme = bas.part[uri_text::kScheme];
        authority = bas.part[uri_text::kAuthority];
        std::string relPath(rel.part[uri_text::kPath]);
        std::string basePath(bas.part[uri_text::kPath]);
        if (relPath.find('\\') != std::string::npos) {
            uri_text::replaceAll(relPath, '\\', '/');
            uri_text::replaceAll(basePath, '\\', '/');
        }
        const bool localSite = scheme == "file" && !root.empty();
        if (!relPath.empty() && relPath[0] == '/') {
            uri_text::removeDotSegments(relPath, path);
            if (localSite) {
                // An absolute path of a local site starts at the site's root folder.
                path.insert(0, root);
            }
        } else if (relPath.empty()) {
            // A query alone keeps the base's whole path.
            path = std::move(basePath);
        } else {
            std::string merged = baseFolder(basePath);
            const bool insideRoot = localSite && merged.size() > root.size() && merged.compare(0, root.size(), root) == 0 &&
                                    merged[root.size()] == '/';
            if (insideRoot) {
                merged.erase(0, root.size());
            }
            merged += relPath;
            uri_text::removeDotSegments(merged, path);
            if (insideRoot) {
                // The ".." segments were taken relative to the root, so none climbs above it.
                path.insert(0, root);
            }
        }
    }

    if (scheme.empty()) {
        flags |= kResolveNoScheme;
    } else {
        result.append(scheme);
        result += ':';
    }
    if (!authority.empty()) {
        result += "//";
        result.append(authority);
    } else if (scheme == "file") {
        result += "//";
    }
    result += path;
    if (!query.empty()) {
        result += '?';
        result.append(query);
    }
    if (!fragment.empty()) {
        result += '#';
        result.append(fragment);
    }
    traceResult(result);
    return flags;
}

}  // namespace uriUtils
