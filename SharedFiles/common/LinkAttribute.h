#pragma once

// Taking the value of a tag attribute or of an image-map line from the raw text of a page.
// A blank or control character is a byte of value 32 or less, or 127; bytes from 128 on are
// word characters. An attribute-value character is a byte of 33 or more other than ">".

#include <cstddef>
#include <string>
#include <string_view>

class CError;

// The position of the first "=" of text, provided the text before it holds at most one word
// (a run of characters that are not blank or control characters); otherwise npos. Callers
// pass the tag text from the attribute name on.
std::size_t FindAttributeEquals(std::string_view text);

// The value of the attribute at the start of text: quoted by a double quote or an
// apostrophe up to the matching one (or the end), else up to the first character that is no
// attribute-value character; trimmed of blanks. Control characters inside the value are
// deleted from text. Reports HTML_SYNTAX_ERROR (31) as "CParse" with
// "parse_primary_link(no equal sign)" (value untouched) or "parse_primary_link(no opening
// char)" (value empty).
void parse_primary_link(std::string& value, std::string& text, CError& error);

// The same search and reports (the value is empty after either), but text is not changed,
// control characters are left out, any value runs up to the next double quote or apostrophe
// or the end, and the trimmed value goes through UnescapeLinkText.
void ParsePrimaryLinkDecoded(std::string& value, std::string_view text, CError& error);

// Offsets relative to the "=" that FindAttributeEquals finds: *openingOffset (when given)
// receives that of the value's first attribute-value character; the result is that of the
// closing quote of a quoted value (the text's last character when it is not closed), or of
// the last character of an unquoted value (before the first blank or control character).
// 0 when the text has no such "=" or no value follows it.
int AttributeValueSpan(std::string_view text, int* openingOffset = nullptr);

// The link of an image-map line: after the first word, digits, blanks, control characters,
// "(", ")" and "," are skipped; the next character starts the link when a blank stands
// before it, and the link runs to the next blank or control character. The link is trimmed
// and passed through UnescapeLinkText; the result is its offset in the line. Without a link
// the output is emptied and the result is 0. The error record is not used.
int parse_map_link(std::string& link, std::string_view line, CError& error);
