#pragma once

// Fixed mappings of the site map's items: an item's kind and link state to its picture in
// the item image strip, a kind to the words that describe it, and which file names count
// as text pages and as images.

#include <string>
#include <string_view>

// The picture of an external link of the kind in the given state (1 valid, 0 broken).
int GetLinkStateImage(int kind, int state);
// The picture of an internal item of the kind.
int GetNodeTypeImage(int kind);
// What an item of the kind is, in words.
std::string GetNodeTypeDescription(int kind);

// Pictures the page view uses by themselves.
inline constexpr int kPictureStartPage = 22;
inline constexpr int kPictureOrphan = 34;
inline constexpr int kPictureInbound = 49;
inline constexpr int kPictureOutbound = 50;
inline constexpr int kPictureAnchor = 51;

// A page whose file name ("<default>" for a web folder's page) ends, in any letter case, with
// one of the markup, style, script and server-page extensions.
bool IsTextPageName(std::string_view fileName);
// Not a text page, and the name ends with one of the image extensions.
bool IsImageFileName(std::string_view fileName);
// The file name of a path: the part after the last "/", empty when it has no dot.
std::string_view FileNameOfPath(std::string_view path);
