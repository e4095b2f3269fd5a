#pragma once

// The product's version as a display text. Version numbers are build constants
// (kProductVersion); a program reads them through one of its files.

#include <string>

struct ProductVersion {
    int major;
    int minor;
    int build;
    int revision;
};
inline constexpr ProductVersion kProductVersion{6, 0, 0, 0};

// When fileName names a readable file of the product, stores the version text
// ("major.minor", with ".build" when the build is not 0 and ".build.revision" when the
// revision is not 0) and returns true; otherwise leaves it as it was and returns false.
bool ReadFileVersionText(const std::string& fileName);
// The stored text (empty until read); in short form the text before its second ".".
std::string GetProductVersionText(bool shortForm);
// The text of a version in the form ReadFileVersionText stores.
std::string VersionTextOf(const ProductVersion& version);
