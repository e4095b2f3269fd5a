#pragma once

// Building new link texts for the link fixer, the fetch layer and the site manager: a
// relative link from a folder to a target, the removal of a root prefix, an absolute HTTP
// link from a host and a referring page, and the reshaping of Notes database URLs.
// Separators in the results are "/".

#include <string>
#include <string_view>

// The path segment that starts at position (up to and including the next "/" or "\", or
// the rest) and the position after it; "//" at the start of a longer text is one segment.
// -1 at or past the end; the text's length plus 1 after a last segment without separator.
int NextPathSegment(std::string_view text, int position, std::string& segment);

// When prefix is not empty and text begins with it (case-sensitive), removes it and puts a
// "/" in front of a remainder that does not begin with "/" or "\" (an empty one becomes
// "/"). Any other text is left alone.
void StripRootPrefix(std::string_view prefix, std::string& text);
inline void StripRootPrefixStd(std::string_view prefix, std::string& text)
{
    StripRootPrefix(prefix, text);
}

// The link from the base folder to target. The common leading segments of both (compared
// under the URL case switch) are dropped, a "../" climbs each remaining folder of the base,
// and the rest of the target follows. A target with a known scheme is returned unchanged
// unless the base lies on the same scheme and host, so a link never leaves its server; so
// is a target whose common part is spelt differently from the base's (when URL case is
// ignored).
void MakeRelativeLink(std::string_view target, std::string_view baseFolder, std::string& link);

// "https://" (for a scheme text that begins with "https") or "http://" and host, followed by
// the link text (backslashes as slashes): directly when it begins with "/", else after the
// folder of the referring page path (cut at its first "?"). Empty when the referring path
// has no "/".
void BuildAbsoluteLink(std::string& link, std::string_view linkText, std::string_view scheme, std::string_view host,
                       std::string_view referringPath);

// For a URL folder that holds ".nsf" (ignoring case) after a database name that does not
// follow "//": the database segment and everything after it move to the front of the file
// part. A file part holding ".nsf/?open" (ignoring case) then loses that "/", and one that
// ends with "open" (ignoring case) gets "Database" appended and is lower-cased unless URLs
// are case-sensitive.
void FixNotesDatabaseUrl(std::string& urlFolder, std::string& filePart);
