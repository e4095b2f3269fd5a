#pragma once

// Merging and cleaning the paths of URLs; "/" and "\" both separate segments.

#include <string>
#include <string_view>

#include "TextOrResource.h"

// Merges a relative path into a base path and returns the result with "/" separators:
// trailing "." and ".." segments of the base and leading ones of the relative path are
// applied, a folder that the relative path repeats is not doubled, the base's leading
// separator is dropped and "http:" or "https:" as the first segment keeps its "//".
// levelsClimbed, when given, receives the number of ".." segments that climbed.
std::string MergeRelativePath(std::string_view base, std::string_view relative, int* levelsClimbed = nullptr);

// Removes "." segments (all but a final one) and pairs of a segment and a following "..".
// Names that merely begin with a dot are ordinary segments. A ".." never climbs above the
// root of an absolute path (it is dropped there); a relative path keeps the ".." segments
// that have nothing left to remove. With forceLeadingSlash every leading ".", "/" and "\"
// is removed and one "/" is put in front.
void CollapseDotSegments(std::string& path, bool forceLeadingSlash);

// Combines a base URL or path with a relative link: a base that names a file is cut to its
// folder, a link that begins with "/" keeps only the base's scheme and host, then the two
// are merged with MergeRelativePath.
std::string ResolveLinkPath(const TextOrResource& base, std::string_view relative);
