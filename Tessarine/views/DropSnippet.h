#pragma once

// What a file dropped on the source editor's text inserts: an HTML element that refers to
// the file by its link relative to the page, by the file's type (an image element, an
// applet, an object, a script, a style sheet link, or an anchor; nothing for types that
// have no element), and where: at the drop point, or for a style sheet just after the
// page's "<head>". The link is made safe for a double-quoted attribute and the anchor's text
// is escaped, so a file name with quotes or "<" stays inside its attribute.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct DropSnippet {
    std::string text;
    std::size_t offset = 0;  // byte offset in the page where it goes
};

// The link in a form a double-quoted attribute holds as it is: blanks, quotes, "<", ">",
// backquotes, control characters and a "%" that starts no escape percent-encoded, "&" as
// "&amp;".
std::string LinkForAttribute(std::string_view link);

// The snippet for a file of the type (the site map's file type code) dropped at dropOffset
// of the page; none for the types that insert nothing.
std::optional<DropSnippet> MakeDropSnippet(int fileType, std::string_view relativeLink, std::string_view page,
                                           std::size_t dropOffset);

// Where a style sheet link goes: after the first "<head>" from the drop point on (any letter
// case); when there is none and no "</head>" follows the drop point either, after the
// page's first "<head>"; else at the drop point.
std::size_t StyleSheetOffset(std::string_view page, std::size_t dropOffset);
