#pragma once

// Rewriting the URL of one attribute inside the raw text of a tag, as the link fixer does
// when it writes corrected links back into a site's files. Only the characters of the
// rewritten URL change; every other byte of the tag (other attributes, inline scripts,
// backslashes, entities) stays as it was.

#include <string>
#include <string_view>

// Replaces the part of oldUrl before its "?" by the part of newUrl before its "?" (spaces
// percent-encoded, backslashes as slashes). The old URL is looked up in the tag text as
// UnescapeLinkText decodes it, and the raw characters that gave it are replaced; whatever
// followed them (an old query) stays. When an "alt" stands before the first occurrence, the
// next occurrence is taken; without one, the first is taken unless it lies inside the
// value of that alt attribute. Nothing changes when the old URL is empty or not found.
void ReplaceUrlInTag(std::string& tagText, std::string_view oldUrl, std::string_view newUrl);

// For an applet or object tag whose code moved: with a "codebase" attribute (names found
// without regard to case), a non-empty codebase value becomes newCodebase and the value of
// the "code" attribute becomes newCode; without one, the value of the first "code"
// attribute becomes newCodebase and newCode joined by AppendPathPart. A missing or
// malformed attribute is left alone.
void FixCodebaseLinks(std::string& tagText, std::string_view newCodebase, std::string_view newCode);
