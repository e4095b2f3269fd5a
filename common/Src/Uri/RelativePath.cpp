/*
 * Turns one path into a link relative to another. makeRelativePath evens out the separators, takes
 * the root off both paths and walks them together with nextPathSegment while their segments match;
 * then it writes "../" for what is left of the base and appends what is left of the target.
 * stripSchemeAndHost works on its own.
 */
#include "UriUtils.h"

#include "UriText.h"

// Puts the segment at position, with its separator, into segment and returns where the next one
// starts, or -1 at the end. A last segment without a separator returns size + 1, so that the next
// call gives -1.
int nextPathSegment(std::string_view text, int position, std::string& segment)
{
    segment.clear();
    if (position == 0 && text.size() > 2 && text.compare(0, 2, "//") == 0) {
        segment = "//";
        return 2;
    }
    if (position < 0 || static_cast<std::size_t>(position) >= text.size()) {
        return -1;
    }
    const std::size_t start = static_cast<std::size_t>(position);
    const std::size_t separator = text.find_first_of("/\\", start);
    if (separator == std::string_view::npos) {
        segment.assign(text.substr(start));
        return static_cast<int>(text.size()) + 1;
    }
    segment.assign(text.substr(start, separator + 1 - start));
    return static_cast<int>(separator) + 1;
}

void makeRelativePath(std::string_view targetText, std::string_view baseText, std::string_view rootText, std::string& result)
{
    std::string target(targetText);
    std::string base(baseText);
    std::string root(rootText);
    uri_text::replaceAll(target, '\\', '/');
    uri_text::replaceAll(base, '\\', '/');
    uri_text::replaceAll(root, '\\', '/');

    const std::size_t lastSlash = base.rfind('/');
    if (lastSlash != std::string::npos &&
        (base.find('.') != std::string::npos || base.find("<default>") != std::string::npos)) {
        // The base names a file here: "a/d/e.html" is cut to its folder "a/d/".
        base.resize(lastSlash + 1);
    }
    const std::size_t colon = root.find(':');
    if (colon != std::string::npos) {
        // Without its drive, the root "c:/site/" is found in paths with and without one.
        root.erase(0, colon + 1);
    }
    if (!root.empty()) {
        for (std::string* text : {&base, &target}) {
            const std::size_t at = text->find(root);
            if (at != std::string::npos) {
                text->erase(0, at + root.size());
            }
        }
    }

    result.clear();
    if (!base.empty() && base.back() != '/') {
        // Segments carry their separator, so a base "a/d" matches the target's "a/d/" only with
        // this slash.
        base += '/';
    }

    std::string targetSegment;
    std::string baseSegment;
    int targetPos = 0;
    int basePos = 0;
    for (;;) {
        const int nextTarget = nextPathSegment(target, targetPos, targetSegment);
        const int nextBase = nextPathSegment(base, basePos, baseSegment);
        if (nextTarget < 0 || nextBase < 0 || !uri_text::equalsNoCase(targetSegment, baseSegment)) {
            break;
        }
        targetPos = nextTarget;
        basePos = nextBase;
    }

    std::string segment;
    if (nextPathSegment(base, basePos, segment) >= 0) {
        const std::string rest = base.substr(static_cast<std::size_t>(basePos));
        int pos = 0;
        bool first = true;
        for (int next = nextPathSegment(rest, pos, segment); next >= 0; next = nextPathSegment(rest, pos, segment)) {
            if (!(first && segment == "/")) {
                result += "../";
            }
            first = false;
            pos = next;
        }
    }
    // Target "a/b/c.html" and base "a/d/" share "a/": one "../" leaves "d/", then "b/c.html"
    // follows.
    if (static_cast<std::size_t>(targetPos) < target.size()) {
        result += target.substr(static_cast<std::size_t>(targetPos));
    }
    if (!result.empty() && result[0] == '/') {
        result.erase(0, 1);
    }
}

bool stripSchemeAndHost(std::string& text)
{
    const std::size_t mark = text.find("://");
    if (mark == std::string::npos) {
        return false;
    }
    const std::size_t slash = text.find('/', mark + 3);
    if (slash == std::string::npos) {
        return false;
    }
    text.erase(0, slash + 1);
    return true;
}
