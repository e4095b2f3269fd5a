#pragma once

// Free functions of the URI module that work on texts: the five-part split, clean-up of
// link texts taken from pages, resolution of relative links, percent coding and the
// relative link between two addresses.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "TextOrResource.h"

// Scheme (without ":"), authority (without "//"), path, query (without "?") and fragment
// (without "#"), in this order.
using UriPartList = std::array<std::string, 5>;
enum UriPartIndex : std::size_t { kUriScheme = 0, kUriAuthority = 1, kUriPath = 2, kUriQuery = 3, kUriFragment = 4 };

// Splits text into its five parts; returns how many were found (0 to 5), or -2 when an
// exception occurred. Parts not found keep what the list held.
int parseUri(std::string_view text, UriPartList& parts);
// The same for a text or the number of a string resource.
int parseUriText(const TextOrResource& text, UriPartList& parts);

// Cleans a link text in place: control characters and line breaks go, entities and
// character references are decoded once (decodeCharacterReferences for an address), runs of
// spaces, encoded backslashes ("%5C") and surrounding white space. True when characters were
// removed or encoded or a backslash was decoded; false for an empty text.
bool cleanupUri(std::string& text);
// False when text holds no byte cleanupUri acts on, which then leaves it as it is (so does
// it a text made of such parts); true when it may change it.
bool cleanupMayChange(std::string_view text);
// Decodes "&amp;", "&quot;", "&lt;", "&gt;" and decimal references of one to three digits
// once, left to right ("&amp;lt;" gives "&lt;"); other references stay. For an address,
// "<", ">" and a double quote written as references, and "<" and ">" written as they are,
// become "%3C", "%3E" and "%22", and a double quote written as it is goes. True when an
// address had characters removed or encoded.
bool decodeCharacterReferences(std::string& text, bool forAddress);
// Each returns the count removed, or -1 for an empty text.
int removeControlCharacters(std::string& text);
int removeTheseCharactersFromString(std::string_view characters, std::string& text);
// "&amp;", "&quot;", "&lt;" and "&gt;"; true when anything was replaced.
bool convertNamedEntities(std::string& text);
// Decimal references of one to three digits ("&#65;"); the character is written in UTF-8.
// Other references (hexadecimal, "&#0;", non-numbers) stay as they are.
bool convertEntityNumbersToChar(std::string& text);
// Removes every run of two or more spaces entirely; true when anything was removed.
bool removeSpaceRuns(std::string& text);
// "%5C" becomes "\"; returns the count replaced.
int decodeEncodedBackslashes(std::string& text);

// Flags returned by uriUtils::resolveRelativePath.
enum ResolveFlags : unsigned {
    kResolveFailed = 0x01,      // a text could not be parsed; nothing resolved
    kResolveTookBase = 0x04,    // the link was empty or a fragment only; the base was taken
    kResolveAbsolute = 0x08,    // the link had a scheme of its own
    kResolveNoScheme = 0x20,    // the result has no scheme
};

namespace uriUtils {
// Resolves relative against base as RFC 3986 section 5.2 does and leaves the absolute
// text in result (emptied first). root is the site's root folder for a local file site
// (empty otherwise): for "file" addresses, absolute paths and ".." segments stay inside it.
unsigned resolveRelativePath(std::string_view base, std::string_view relative, std::string& result,
                             std::string_view root);
}  // namespace uriUtils

// Every byte but "$", ".", digits and ASCII letters becomes "%" and two lower-case
// hexadecimal digits.
void percentEncode(std::string& text);
// "%" and two hexadecimal digits become the byte they give; other "%" stay. "%00" stays
// as it is: no decoded text holds a NUL byte.
void percentDecode(std::string& text);

// The relative link from the page base to target; root is the site root.
void makeRelativePath(std::string_view target, std::string_view base, std::string_view root, std::string& result);
// The next segment (up to and including its "/" or "\") from position; returns the
// position after it, or -1 at the end.
int nextPathSegment(std::string_view text, int position, std::string& segment);
// Removes the leading scheme, "://", host and "/" of text; true when it did.
bool stripSchemeAndHost(std::string& text);

// The "file://" repair: when no "/" follows position 7, one is inserted there
// ("file://C:\x" becomes "file:///C:\x").
void insertFileUriSlash(std::string& text);
