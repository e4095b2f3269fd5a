#pragma once

// Text routines shared by the URI classes and the URI text functions: the five-part split
// over views, the key form of percent-coded texts, dot-segment removal and ASCII case.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace uri_text {

// The five parts of a URI text as views into it; found[i] tells whether the part was present.
struct Spans {
    std::string_view part[5];
    bool found[5] = {false, false, false, false, false};
    int count = 0;
};
enum : int { kScheme = 0, kAuthority = 1, kPath = 2, kQuery = 3, kFragment = 4 };

// Splits text as parseUri does; returns the number of parts found.
int split(std::string_view text, Spans& spans);

// Which decoded bytes a key keeps percent-encoded because they would change the structure
// of the key (a "/" inside a path segment, an "&" inside a parameter value, ...). The NUL
// byte is kept encoded everywhere.
enum class KeySet : unsigned char { Path, Param, UserInfo, Host, Scheme, File };

// Appends text in its key form: percent escapes decoded except for the bytes of the set,
// which are written as "%" and two upper-case hexadecimal digits (a lone "%" as "%25" when
// "%" belongs to the set); with lower, ASCII letters that stand for themselves are
// lower-cased. The key form of a key form is itself.
void appendKeyForm(std::string& out, std::string_view text, KeySet set, bool lower);

// Removes "." and ".." segments (also when spelled with %2e) in one pass, as RFC 3986
// section 5.2.4 describes; a ".." never climbs above the start of the path.
void removeDotSegments(std::string_view path, std::string& out);
// True when the path holds a segment that removeDotSegments would remove.
bool hasDotSegment(std::string_view path);

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
void lowerAsciiInPlace(std::string& text);
std::string lowerAsciiCopy(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
void replaceAll(std::string& text, char from, char to);
// Replaces every from, left to right; returns the count. A replacement no longer than
// from is made in place.
std::size_t replaceAll(std::string& text, std::string_view from, std::string_view to);

int hexValue(char c);

}  // namespace uri_text
