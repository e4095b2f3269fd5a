#pragma once

// The links inside a local page that a site edit changes: after files or folders moved, each
// link of the page's tags that named a local file is written so that it names the same file
// at its new place, from the page's own (possibly new) folder. Relative links stay relative,
// absolute ones absolute; the query and fragment of a link stay as they were, and every byte
// outside a changed link value is kept.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where a file or folder of the site went; none when it stays.
using MovedPathLookup = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;

// Rewrites page (the text of the page that was at oldPage and is now at newPage) for the
// moves moved reports; siteRoot resolves links that begin with "/" and name no file below it.
// True when the text changed.
bool RewriteMovedLinks(std::string& page, const std::filesystem::path& oldPage, const std::filesystem::path& newPage,
                       const MovedPathLookup& moved, const std::filesystem::path& siteRoot);

// One attribute of a tag with a value: its name and the offsets of its value (inside the
// quotes, when it has them) in the text of the page.
struct TagAttribute {
    std::string_view name;
    std::size_t valueStart;
    std::size_t valueEnd;
    char quote;  // '"', '\'' or 0 for an unquoted value
};

// Calls visit for each attribute with a value of the tag that starts at begin ("<") and ends
// at end (its ">") in page.
void ForEachTagAttribute(std::string_view page, std::size_t begin, std::size_t end,
                         const std::function<void(const TagAttribute&)>& visit);
