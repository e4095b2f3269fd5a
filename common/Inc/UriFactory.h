#pragma once

// Makes URI objects of the class that matches a text's scheme.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "TextOrResource.h"
#include "Uri.h"

// text is the link as written (or the number of a string resource); fullText the absolute text when the link was relative
// (empty otherwise). lowerCase is true for a case-insensitive site; cleanUp applies
// cleanupUri to both texts first; cookieState is the cookie state of an HTTP address.
// Returns null when the text has no ":", its scheme is not known, or construction failed;
// an unparsable address still gives an object, of kind 0 or validity 0.
std::unique_ptr<CUri> createURIObject(const TextOrResource& text, std::string_view fullText = {}, bool lowerCase = false,
                                      bool cleanUp = false, std::uint32_t cookieState = 0);

// For a link whose scheme createURIObject does not know: an object of kind kUriKindOther
// when the text begins with a scheme ("irc:", "ttps:"), so that the link can be reported;
// null otherwise. The texts are taken as createURIObject takes them.
std::unique_ptr<CUri> createOtherSchemeURIObject(std::string_view text, std::string_view fullText = {});

// The scheme of an address written as a near miss of http or https ("ttps", "htp",
// "htps", "hhttp": one letter added, left out, changed or swapped); empty for any other.
std::string_view misspeltWebScheme(std::string_view address);

// The key of the object the factory makes from text alone; empty when none is made.
std::string normalizeUriText(std::string_view text, bool lowerCase);

// True when the factory makes from the absolute text an HTTP address whose key is the text
// itself (a plain lower-case host without user, a port other than the scheme's own, a path
// of letters, digits and "-._~/" without empty or dot segments, no query or fragment; with
// lowerCase no upper-case letter). False says nothing: the object may still key as its text.
bool isOwnHttpKey(std::string_view text, bool lowerCase);
