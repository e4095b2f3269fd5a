#pragma once

// Small text helpers of link extraction: wildcard matching, pieces of "name=value" texts,
// classification of a link by its beginning and the extension of a URL's file name.

#include <string>
#include <string_view>

// The whole text matches the pattern, compared case-sensitively: "?" stands for exactly one
// character, "*" for a run of one or more characters (a final "*" also for none), every
// other character for itself.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// The text before its first "=" (the whole text when there is none).
void TextBeforeEquals(std::string& name, std::string_view text);
// The number of leading characters whose code, taken as a signed byte, is above 32.
int TokenLength(std::string_view text);
// The text after the first occurrence of marker up to the next delimiter or the end; empty
// when the marker does not occur.
void TextBetween(std::string& value, std::string_view text, std::string_view marker, char delimiter);
// Removes a leading double quote or apostrophe and, independently, a trailing one.
void StripQuotes(std::string& text);
// Removes every " ".
void RemoveSpaces(std::string& text);

// "#..." or "javascript:..." (ignoring case).
bool IsAnchorOrScriptLink(std::string_view link);
// "mailto:", "news:", "telnet:" or "gopher:" (ignoring case).
bool IsNonWebScheme(std::string_view link);
// A drive path ("c:...", the second character is ":") or a "//" path.
bool IsDriveOrUncPath(std::string_view link);
// "http:" or "https:" (ignoring case), or a drive or "//" path.
bool IsAbsoluteLink(std::string_view link);
bool StartsWithCommentOpen(std::string_view text);
bool HasCommentClose(std::string_view text);

// The extension of the URL's file name, from the part before the first "?" with
// backslashes read as slashes: the text after the last "." when no "/" follows it and the
// last "/" is not the second of "//" (a bare dotted host name has no extension). A URL that
// continues at that "?" with "?OpenElement&FieldElemFormat=" (ignoring case) has the rest
// after it as its extension.
std::string GetUrlExtension(std::string_view url);
