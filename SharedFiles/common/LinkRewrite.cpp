/*
 * Builds links by working on whole path segments. MakeRelativeLink walks target and base side by
 * side with NextPathSegment, cuts the shared part off both with StripRootPrefix and joins a climb
 * to what is left of the target. BuildAbsoluteLink goes the other way, from a server and a
 * referring page to a full URL. FixNotesDatabaseUrl edits a folder and file pair in place. No
 * state is kept between calls.
 */
#include "LinkRewrite.h"

#include "PathHelpers.h"
#include "TextMatch.h"
#include "UriUtils.h"
#include "UrlText.h"

#include <algorithm>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// True when base begins with the scheme and host of target ("scheme://host"), compared as
// the segment walk of MakeRelativeLink compares.
bool onSameServer(std::string_view target, std::string_view base)
{
    const std::size_t mark = target.find("://");
    if (mark == std::string_view::npos) {
        return false;
    }
    // Without a path after the host, find gives npos and the whole target is the server text.
    const std::string_view server = target.substr(0, target.find('/', mark + 3));
    if (base.size() < server.size() || CompareUrlTexts(server, base.substr(0, server.size())) != 0) {
        return false;
    }
    return base.size() == server.size() || isSeparator(base[server.size()]);
}

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

int NextPathSegment(std::string_view text, int position, std::string& segment)
{
    return nextPathSegment(text, position, segment);
}

void StripRootPrefix(std::string_view prefix, std::string& text)
{
    if (prefix.empty() || !std::string_view(text).starts_with(prefix)) {
        return;
    }
    text.erase(0, prefix.size());
    if (text.empty() || !isSeparator(text.front())) {
        text.insert(0, 1, '/');
    }
}

void MakeRelativeLink(std::string_view target, std::string_view baseFolder, std::string& link)
{
    if (HasKnownScheme(target) && !onSameServer(target, baseFolder)) {
        link.assign(target);
        return;
    }
    std::string base(baseFolder);
    // With the closing separator the last folder is a segment like "d/", which can equal a "d/" in
    // the target; a bare "d" would be a different segment.
    if (!base.empty() && !isSeparator(base.back())) {
        base += '/';
    }

    // The leading segments both share, in the base's spelling.
    std::string common;
    std::string targetSegment;
    std::string baseSegment;
    int targetPos = 0;
    int basePos = 0;
    for (;;) {
        const int targetNext = NextPathSegment(target, targetPos, targetSegment);
        const int baseNext = NextPathSegment(base, basePos, baseSegment);
        if (targetNext < 0 || baseNext < 0 || CompareUrlTexts(targetSegment, baseSegment) != 0) {
            break;
        }
        // The positions advance only after a match, so on leaving the loop basePos stands at the
        // first folder of the base that is not shared.
        common += baseSegment;
        targetPos = targetNext;
        basePos = baseNext;
    }

    // Matched without regard to case but spelt differently: the common part, spelt as in the
    // base, is no prefix of the target, which then stays whole (climbing above it would
    // produce a path that leads elsewhere).
    if (!common.empty() && !target.starts_with(common)) {
        link.assign(target);
        return;
    }

    // One "../" for every folder of the base below the common part.
    std::string climb;
    std::string segment;
    if (NextPathSegment(base, basePos, segment) >= 0) {
        // For target "/a/b/c.htm" and base "/a/d/e/" the common part is "/a/". The base becomes
        // "/d/e/", whose two folders give "../../", and the rest of the target becomes "/b/c.htm".
        StripRootPrefix(common, base);
        bool first = true;
        for (int pos = 0, next = 0; (next = NextPathSegment(base, pos, segment)) >= 0; pos = next) {
            // A leading "/" is the root or the slash that StripRootPrefix put in, not a folder to
            // climb out of.
            if (!(first && segment == "/")) {
                climb += "../";
            }
            first = false;
        }
    }

    std::string rest(target);
    StripRootPrefix(common, rest);
    AppendPathPart(climb, rest, link);
    // With an empty climb the rest's own "/" can come first, and it would make the link start at
    // the server root instead of the base folder.
    if (!link.empty() && isSeparator(link.front())) {
        link.erase(0, 1);
    }
}

void BuildAbsoluteLink(std::string& link, std::string_view linkText, std::string_view scheme, std::string_view host,
                       std::string_view referringPath)
{
    std::string base(scheme.starts_with("https") ? "https://" : "http://");
    base.append(host);
    std::string text(linkText);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.starts_with('/')) {
        AppendPathPart(base, text, link);
        return;
    }
    // The query goes first, because a "/" inside it would be taken for the end of the folder:
    // "/a/b.htm?x=/1" has to give "/a/".
    const std::string_view page = referringPath.substr(0, referringPath.find('?'));
    const std::size_t lastSlash = page.rfind('/');
    if (lastSlash == std::string_view::npos) {
        link.clear();
        return;
    }
    std::string folder;
    AppendPathPart(base, page.substr(0, lastSlash + 1), folder);
    AppendPathPart(folder, text, link);
}

void FixNotesDatabaseUrl(std::string& urlFolder, std::string& filePart)
{
    const int nsf = UTL::FindNoCase(".nsf", urlFolder);
    if (nsf < 0) {
        return;
    }
    const std::size_t slash = urlFolder.rfind('/', static_cast<std::size_t>(nsf));
    if (slash == std::string::npos || (slash > 0 && urlFolder[slash - 1] == '/')) {
        return;
    }
    // The copy has to precede the resize, which discards the moved text. "/dir/db.nsf/" with the
    // file part "?Open" becomes "/dir" and "/db.nsf/?Open".
    filePart.insert(0, urlFolder, slash, std::string::npos);
    urlFolder.resize(slash);

    const int open = UTL::FindNoCase(".nsf/?open", filePart);
    if (open < 0) {
        return;
    }
    // The offset 4 skips ".nsf" and lands on the "/". "/db.nsf/?Open" turns into "/db.nsf?Open"
    // and then, with the suffix, "/db.nsf?OpenDatabase" before any lower-casing.
    filePart.erase(static_cast<std::size_t>(open) + 4, 1);
    if (endsWithNoCase(filePart, "open")) {
        filePart += "Database";
        LowerIfCaseInsensitive(filePart);
    }
}
