#pragma once

// XML texts declared ISO-8859-1 (the scan-plan files): the system holds its texts in UTF-8,
// the files hold one byte per character.

#include <string>
#include <string_view>

// The UTF-8 text as ISO-8859-1 bytes. A character beyond U+00FF becomes a character
// reference ("&#8364;"), which every XML reader turns back into the character; a byte that
// is not part of valid UTF-8 is kept as it is.
std::string Latin1XmlFromUtf8(std::string_view utf8);

// The ISO-8859-1 bytes as UTF-8.
std::string Utf8FromLatin1(std::string_view latin1);

// The text of an XML file as UTF-8. A file whose declaration names ISO-8859-1 (or Latin-1)
// is transcoded, unless its bytes are already valid UTF-8 with at least one multi-byte
// sequence: such a file was written in UTF-8 under the Latin-1 declaration, as this
// system's earlier versions wrote scan plans. Any other file is taken as it is.
std::string Utf8FromXmlFileText(std::string_view bytes);
