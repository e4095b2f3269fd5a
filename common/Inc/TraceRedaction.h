#pragma once

// Keeps secrets out of trace lines. The runtime cannot know what a message holds, so before
// a message is written anywhere it removes the secrets that have a recognisable form:
// - the user information of URLs ("http://user:password@host/" -> "http://host/");
// - the values of Cookie, Set-Cookie, Authorization and Proxy-Authorization header lines,
//   and of "password", "passwd" and "pwd" given as "name=value" or "name: value"; the
//   value (to the end of its line, or for "name=value" to the next '&', ';', quote or
//   space) becomes "*".
// The text only shrinks, so it is redacted in place. Text without ':' or '=' costs one scan.

#include <cstddef>
#include <string>

// Redacts text[0..length) in place; returns the new length (the text stays NUL-terminated
// when it was).
std::size_t RedactTraceText(char* text, std::size_t length);
std::string RedactTraceText(std::string text);
