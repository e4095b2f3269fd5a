#pragma once

// What the page parser says of one link it hands to the link graph: the kind of tag the
// link came from, which chooses the page's link list the link is filed in, and a text that
// goes with it (the alternative text of an image; empty otherwise).

#include <cstdint>
#include <string>

struct TLinkToken {
    // Token types as the parser numbers them (CParse::TokenKind).
    enum Type : std::int32_t {
        kApplet = 0,
        kActiveX = 1,
        kFormAction = 2,
        kFrame = 3,
        kLink = 4,
        kSource = 5,
        kDoubleSource = 6,
        kMetaData = 7,
        kFlash = 14,
        kImage = 15,
        kOption = 18,
    };

    std::int32_t type = kLink;
    std::string text;
};
