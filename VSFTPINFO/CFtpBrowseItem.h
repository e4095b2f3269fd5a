/*
 * Builds a tree in which each item owns its children and points back to its parent, with add
 * making both links at once.
 */
#pragma once

// One item of the folder browser's tree: its text, image and kind, its children in order.

#include <memory>
#include <string>
#include <vector>

struct CFtpBrowseItem {
    enum Kind { kFolder = 1, kFile = 2 };
    enum Image { kPlaceholderImage = 0, kClosedFolderImage = 1, kOpenFolderImage = 2, kFileImage = 3 };

    CFtpBrowseItem(std::string itemText, int itemImage, int itemKind, CFtpBrowseItem* itemParent)
        : text(std::move(itemText)), image(itemImage), kind(itemKind), parent(itemParent)
    {
    }

    CFtpBrowseItem* add(std::string childText, int childImage, int childKind)
    {
        children.push_back(std::make_unique<CFtpBrowseItem>(std::move(childText), childImage, childKind, this));
        // Stays valid as more children are added, because a growing vector moves the owning
        // pointers and not the items.
        return children.back().get();
    }

    std::string text;
    int image;
    int kind;
    CFtpBrowseItem* parent;
    std::vector<std::unique_ptr<CFtpBrowseItem>> children;
};
