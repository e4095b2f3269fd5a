// The site-map reader on arbitrary bytes: every input must load or be refused with an
// error, without crashing, leaking or allocating out of proportion to its size.

#include "SiteManager.h"
#include "SiteMapFile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SiteMapContents contents;
    std::string error;
    if (SUCCEEDED(LoadSiteMapBytes(std::span<const std::uint8_t>(data, size), nullptr, contents, error))) {
        // A map that loads also stores.
        std::vector<std::uint8_t> stored;
        StoreSiteMapBytes(*contents.manager, stored, error);
    }
    return 0;
}
