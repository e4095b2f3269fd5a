#include "UrlPath.h"

#include <vector>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> splitSegments(std::string_view text)
{
    std::vector<std::string> segments;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isSeparator(text[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !isSeparator(text[pos]))
            ++pos;
        if (pos > start)
            segments.emplace_back(text.substr(start, pos - start));
    }
    return segments;
}

std::string withoutParentMarks(std::string_view text)
{
    std::string result(text);
    for (std::size_t pos = 0; (pos = result.find("../", pos)) != std::string::npos;)
        result.erase(pos, 3);
    return result;
}

// Applies the trailing "." and ".." segments of the base. Only a base of two or more
// segments is examined, from its last segment backwards and never its first, except that
// removing a "." goes on with the first segment.
void applyTrailingDots(std::vector<std::string>& base, int& levels)
{
    if (base.empty())
        return;
    std::size_t i = base.size() - 1;
    bool atFirstAfterDot = false;
    while (base.size() >= 2 && (i > 0 || atFirstAfterDot)) {
        if (base[i] == "..") {
            if (i == 0)
                break;  // a leading ".." has nothing before it to remove
            base.erase(base.begin() + static_cast<std::ptrdiff_t>(i - 1), base.begin() + static_cast<std::ptrdiff_t>(i + 1));
            if (!base.empty())
                ++levels;
            if (i < 2)
                break;
            i -= 2;
            atFirstAfterDot = false;
        } else if (base[i] == ".") {
            base.erase(base.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
            atFirstAfterDot = true;
        } else {
            break;
        }
    }
}

void appendSegment(std::string& text, const std::string& segment)
{
    text += segment;
    text += '/';
    if (text == "http:/" || text == "https:/")
        text += '/';
}

}  // namespace

std::string MergeRelativePath(std::string_view base, std::string_view relative, int* levelsClimbed)
{
    int levels = 0;
    if (levelsClimbed)
        *levelsClimbed = 0;
    if (base.empty() || base == "/")
        return withoutParentMarks(relative);
    if (relative.empty())
        return withoutParentMarks(base);
    if (base == relative)
        return std::string(relative);

    std::vector<std::string> baseSegments = splitSegments(base);
    std::vector<std::string> relativeSegments = splitSegments(relative);

    applyTrailingDots(baseSegments, levels);

    // Leading "." and ".." of the relative path.
    std::size_t first = 0;
    for (; first < relativeSegments.size(); ++first) {
        if (relativeSegments[first] == ".")
            continue;
        if (relativeSegments[first] != "..")
            break;
        if (!baseSegments.empty())
            baseSegments.pop_back();
        ++levels;
    }
    relativeSegments.erase(relativeSegments.begin(), relativeSegments.begin() + static_cast<std::ptrdiff_t>(first));

    // A link that names the base's own folder again does not repeat it.
    if (!baseSegments.empty()) {
        for (auto it = relativeSegments.rbegin(); it != relativeSegments.rend(); ++it) {
            if (*it == baseSegments.back()) {
                baseSegments.pop_back();
                break;
            }
        }
    }

    std::string merged;
    for (const auto& segment : baseSegments)
        appendSegment(merged, segment);
    for (const auto& segment : relativeSegments)
        appendSegment(merged, segment);
    if (!merged.empty())
        merged.pop_back();
    if (levelsClimbed)
        *levelsClimbed = levels;
    return merged;
}

void CollapseDotSegments(std::string& path, bool forceLeadingSlash)
{
    struct Segment {
        char separator;  // the separator in front of the segment; 0 for the first one
        std::string name;
    };

    // A leading separator is the root; the rest splits into segments (empty ones included)
    // that keep the separator written in front of them.
    std::string root;
    std::size_t pos = 0;
    if (!path.empty() && isSeparator(path.front())) {
        root = path.substr(0, 1);
        pos = 1;
    }
    std::vector<Segment> segments;
    char separator = 0;
    for (;;) {
        std::size_t end = pos;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        segments.push_back({separator, path.substr(pos, end - pos)});
        if (end >= path.size())
            break;
        separator = path[end];
        pos = end + 1;
    }

    // "." segments go, except a final one.
    std::vector<Segment> kept;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].name == "." && i + 1 < segments.size())
            continue;
        kept.push_back(std::move(segments[i]));
    }

    // A ".." removes the named segment before it; at the root it is dropped.
    std::vector<Segment> result;
    for (auto& segment : kept) {
        if (segment.name == "..") {
            if (!result.empty() && !result.back().name.empty() && result.back().name != ".." &&
                result.back().name != ".") {
                result.pop_back();
                continue;
            }
            if (result.empty() && !root.empty())
                continue;
        }
        result.push_back(std::move(segment));
    }

    std::string collapsed = root;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (i > 0)
            collapsed += result[i].separator;
        collapsed += result[i].name;
    }

    if (forceLeadingSlash) {
        const auto start = collapsed.find_first_not_of("./\\");
        collapsed = "/" + (start == std::string::npos ? std::string() : collapsed.substr(start));
    }
    path = std::move(collapsed);
}

std::string ResolveLinkPath(const TextOrResource& baseArgument, std::string_view relative)
{
    std::string base = baseArgument.text();
    const auto schemeEnd = base.find("://");
    std::size_t hostEnd = 0;  // a base without "://" has no host part
    if (schemeEnd != std::string::npos) {
        hostEnd = base.find('/', schemeEnd + 3);
        if (hostEnd == std::string::npos)
            hostEnd = base.size();
    }
    const auto lastDot = base.rfind('.');
    const auto lastSlash = base.rfind('/');
    // A base that names a file is cut to its folder.
    if (lastDot != std::string::npos && lastDot > hostEnd &&
        (lastSlash == std::string::npos || lastDot > lastSlash))
        base.erase(lastSlash == std::string::npos ? 0 : lastSlash);
    if (!relative.empty() && relative.front() == '/' && schemeEnd != std::string::npos)
        base.erase(hostEnd);
    return MergeRelativePath(base, relative);
}
