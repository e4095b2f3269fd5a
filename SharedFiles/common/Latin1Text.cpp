/*
 * Converts XML text between UTF-8 and ISO-8859-1. Reading trusts the declared encoding only after
 * checking the bytes, since a file may name Latin-1 and yet hold UTF-8. Writing replaces what
 * Latin-1 cannot hold with character references, so its output is meant for XML and not for plain
 * text.
 */
#include "Latin1Text.h"

#include "Utf8Decode.h"
#include "framework/Utf8.h"

#include <algorithm>
#include <cctype>

namespace {

// True when the text is valid UTF-8 and holds at least one multi-byte sequence.
bool IsMultiByteUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    bool multiByte = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const int length = DecodeUtf8(bytes + i, text.size() - i, code);
        // One bad sequence settles the answer for the whole text, even after valid multi-byte
        // characters.
        if (length == 0)
            return false;
        multiByte = multiByte || length > 1;
        i += static_cast<std::size_t>(length);
    }
    return multiByte;
}

// The encoding named by the XML declaration at the start of the text, lower-cased; empty
// when there is none.
std::string DeclaredEncoding(std::string_view text)
{
    // A byte order mark would otherwise hide the declaration, which must stand at the very start.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!text.starts_with("<?xml"))
        return {};
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos)
        return {};
    // Searching from the word "encoding" passes over the quotes of the version before it.
    const std::size_t open = declaration.find_first_of("\"'", name);
    if (open == std::string_view::npos)
        return {};
    // The closing quote must be of the same kind as the opening one.
    const std::size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos)
        return {};
    std::string encoding(declaration.substr(open + 1, close - open - 1));
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return encoding;
}

bool IsLatin1Name(const std::string& encoding)
{
    return encoding == "iso8859-1" || encoding == "iso-8859-1" || encoding == "iso_8859-1" ||
           encoding == "latin1" || encoding == "latin-1" || encoding == "l1";
}

}  // namespace

std::string Latin1XmlFromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t code = 0;
        const int length = DecodeUtf8(bytes + i, utf8.size() - i, code);
        if (length == 0) {
            // Copying the byte and moving on by one keeps the loop going and lets decoding resume
            // at the next byte.
            out += utf8[i++];
            continue;
        }
        // Code points up to U+00FF equal their Latin-1 byte: U+00E9 is written as E9, whereas
        // U+20AC becomes "&#8364;".
        if (code <= 0xFF)
            out += static_cast<char>(code);
        else
            out += "&#" + std::to_string(static_cast<unsigned long>(code)) + ';';
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string Utf8FromLatin1(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    // The cast keeps bytes from 0x80 up from turning negative where char is signed; E9 comes out
    // as C3 A9.
    for (const char c : latin1)
        platform::framework::AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Utf8FromXmlFileText(std::string_view bytes)
{
    // A lone E9 before an ASCII letter is not valid UTF-8, so the text is transcoded; C3 A9 is
    // valid and stays, as converting it again would give two characters. Pure ASCII is transcoded
    // too, with no change.
    if (IsLatin1Name(DeclaredEncoding(bytes)) && !IsMultiByteUtf8(bytes))
        return Utf8FromLatin1(bytes);
    return std::string(bytes);
}
