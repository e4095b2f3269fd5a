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
    // One pass in place. A leading separator is the root; the rest is read segment by
    // segment (empty ones included), and each kept segment is written back with the
    // separator that stood in front of it, the first kept one without. What is written
    // never passes what is still to be read.
    using Traits = std::string::traits_type;
    const std::size_t rootLength = !path.empty() && isSeparator(path.front()) ? 1 : 0;
    std::size_t write = rootLength;  // the collapsed text so far is path[0, write)
    std::size_t kept = 0;            // segments in it
    std::size_t read = rootLength;
    char separator = 0;
    for (;;) {
        std::size_t end = read;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const bool last = end >= path.size();
        const std::string_view name(path.data() + read, end - read);
        // The last kept segment starts after the last separator written (after the root).
        std::size_t lastStart = rootLength;
        if (kept > 1) {
            lastStart = write;
            while (!isSeparator(path[lastStart - 1]))
                --lastStart;
        }
        const std::string_view lastKept(path.data() + lastStart, write - lastStart);
        bool keep = true;
        if (name == "." && !last) {
            // "." segments go, except a final one.
            keep = false;
        } else if (name == "..") {
            // A ".." removes the named segment before it; at the root it is dropped.
            if (kept > 0 && !lastKept.empty() && lastKept != ".." && lastKept != ".") {
                write = kept > 1 ? lastStart - 1 : rootLength;
                --kept;
                keep = false;
            } else if (kept == 0 && rootLength > 0) {
                keep = false;
            }
        }
        if (keep) {
            if (kept > 0)
                path[write++] = separator;
            Traits::move(path.data() + write, name.data(), name.size());
            write += name.size();
            ++kept;
        }
        if (last)
            break;
        separator = path[end];
        read = end + 1;
    }
    path.resize(write);

    if (forceLeadingSlash) {
        const auto start = path.find_first_not_of("./\\");
        if (start == std::string::npos)
            path.assign("/");
        else
            path.replace(0, start, "/");
    }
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
