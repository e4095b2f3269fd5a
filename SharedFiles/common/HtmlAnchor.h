#pragma once

// Href texts and HTML anchors of links for reports. Link texts and labels come from scanned
// pages: labels are written HTML-escaped and href values attribute-escaped, so no page can
// put markup or script into a report.

#include <optional>
#include <string>
#include <string_view>

// How a link that has no scheme of its own is placed: in mode 2 with a base URL, below the
// base URL in place of the root; otherwise below the root text.
struct LinkContext {
    int mode = 0;
    std::string root;
    std::string baseUrl;
};

// The href text of a link (not yet escaped): a link with a known scheme gets its spaces
// before the query percent-encoded, a "file:" link stays, a drive or "//" path gets
// "file://" or "file:" in front, and any other link is placed by the context (spaces
// encoded where it then has a scheme, or always without a context) and, when that gives a
// drive or "//" path, gets "file://" or "file:" in front as well.
std::string MakeHrefText(std::string_view link, const LinkContext* context = nullptr);

// <a href = "href">label</a> with the href text of MakeHrefText and the label, or the link
// itself without one.
std::string MakeAnchor(std::string_view link, std::optional<std::string_view> label = std::nullopt,
                       const LinkContext* context = nullptr);

// The label cut into pieces of at most 50 bytes (never inside a UTF-8 character), each an
// anchor of the same href in the form of string 9270, joined by " <br> &nbsp;&nbsp\r\n".
std::string MakeWrappedAnchor(std::string_view link, std::string_view label, const LinkContext* context = nullptr);
