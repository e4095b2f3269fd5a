#pragma once

// The confirmation of a rename, move, copy or deletion that the engine has prepared: what
// the engine answered (the links and pages affected, its details) and the user's choices.
// The dialog shows it; the document reads the result bits.

#include <string>
#include <vector>

struct CMoveRenameDeleteModel {
    enum Mode : int { kRenameOrMove = 0, kDelete = 1, kCopy = 2 };
    enum Bits : int { kFixLinks = 1, kLeavePlaceholder = 4 };

    int mode = kRenameOrMove;
    int links = 0;                    // links pointing into the changed files
    std::vector<std::string> pages;   // the pages holding them
    std::string details;              // the engine's details text
    std::vector<std::string> files;   // the files changed, as the user named them
    bool placeholderAllowed = true;

    // Links can be fixed only when some exist and the files do not stay (a copy).
    bool CanFixLinks() const { return links > 0 && mode == kRenameOrMove; }
    // A copy leaves its sources where they are: no placeholder.
    bool CanLeavePlaceholder() const { return placeholderAllowed && mode != kCopy; }
    // The choices as the dialog starts: fix the links when there are any.
    bool fixLinks = true;
    bool leavePlaceholder = false;
    // The result of OK: bit 0 fix links, bit 2 leave placeholders, and bit 1 always, so that
    // OK never answers 0 (cancel).
    int Result() const
    {
        return 2 | (CanFixLinks() && fixLinks ? kFixLinks : 0) | (CanLeavePlaceholder() && leavePlaceholder ? kLeavePlaceholder : 0);
    }
};
