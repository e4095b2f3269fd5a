#pragma once

// A message a page's logic asks its window to show, and the field that takes the focus
// after it.

#include "framework/MessageBoxRouter.h"

#include <string>

struct SPageMessage {
    // The fields a message can send the focus to; each page maps them to its controls.
    enum Focus { kNoFocus, kNameField, kValueField, kPathField };

    std::string text;
    unsigned flags = platform::framework::MB_OK;
    Focus focus = kNoFocus;
    // The focused field's whole text is selected.
    bool selectAll = false;

    bool operator==(const SPageMessage&) const = default;
};
