#pragma once

// Small helpers the crawl worker's files share.

#include "GraphNode.h"
#include "Uri.h"

#include <cstdint>
#include <string>

// Page-flag bits the worker sets on an element.
inline constexpr std::int32_t kPageFlagAuthorisation = 0x40;
inline constexpr std::int32_t kPageFlagForbidden = 0x80;

namespace expander {

// The node's URL text; empty without a node or URI.
inline std::string url_of(const CGraphNode* node)
{
    if (node == nullptr || node->element.uri() == nullptr)
        return {};
    return node->element.uri()->fullOriginal();
}

// The event-8 code of a page that was finished: 3 for JPEG, 4 for GIF, 8 for any other kind.
inline std::uint32_t finished_kind_code(std::int32_t kind)
{
    return kind == 4 ? 3u : kind == 3 ? 4u : 8u;
}

// The element kinds whose size is probed: GIF, JPEG, BMP, PNG.
inline bool is_probed_image_kind(std::int32_t kind)
{
    return kind == 3 || kind == 4 || kind == 5 || kind == 30;
}

// The file-system path of a local file's address: scheme and authority taken off and the
// percent escapes decoded.
std::string local_path_of(const CGraphNode* node);
// The same for the address of a URI (its full text).
std::string local_path_of(const CUri& uri);

}  // namespace expander
