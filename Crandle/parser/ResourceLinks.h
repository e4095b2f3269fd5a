#pragma once

// The files a page or a style sheet uses besides its plain link attributes: the candidates
// of a srcset list and the url() and @import references of style-sheet text. Links to
// inline data ("data:") and to places in the same document ("#id") are left out.

#include <string>
#include <string_view>
#include <vector>

namespace resource_links {

// The URLs of "a.png 1x, b.png 2x, c.png 480w" in order: each candidate's URL is its first
// run of non-blank bytes; descriptors after it are skipped up to the next comma.
std::vector<std::string> FromSrcset(std::string_view srcset);

// The url(...) values (quoted or not) and the @import texts of style-sheet text, in order;
// comments are skipped, and quoted texts anywhere else are no links.
std::vector<std::string> FromStyleSheet(std::string_view css);

}  // namespace resource_links
