#pragma once

// The source editor holds UTF-8; a page may be in any 8-bit encoding. A page that is not
// valid UTF-8 is shown as Latin-1 (one character a byte) and written back byte for byte;
// offsets into the page's bytes and positions in the editor convert both ways.

#include <cstddef>
#include <string>
#include <string_view>

// The page's bytes form valid UTF-8 (NUL bytes included).
bool IsUtf8Text(std::string_view bytes);
// Each byte as the character of the same number, in UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);
// Back to one byte a character; a character beyond Latin-1 (typed into the editor) becomes
// a numeric character reference ("&#8364;"), which every page reads as that character.
std::string Utf8ToLatin1(std::string_view text);
// The editor position of an offset into Latin-1 bytes, and the reverse (a position inside a
// character counts as that character's start).
std::size_t Latin1OffsetToUtf8(std::string_view bytes, std::size_t offset);
std::size_t Utf8PositionToLatin1(std::string_view text, std::size_t position);
