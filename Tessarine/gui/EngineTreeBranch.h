#pragma once

// The children of one folder of the site map as the engine lists them for the File View
// (ICrandle::GetNumTreeBranchChildren, then ICrandle::GetTreeBranchChildren). No window code.

#include "com/HResult.h"

#include <string>
#include <vector>

class CCrandleClient;

struct TreeBranchChild {
    std::string rawText;   // the URI as written, the item's text
    std::string fullText;  // the normalised full URI, the path of a folder's own children
    std::string fragment;
    bool folder = false;
    int fileFlags = 0;     // 0, 1 or 2: which icon a file gets
};

// The children of the folder path ("" for the site's top); S_OK with none when it is empty.
HRESULT ReadTreeBranch(CCrandleClient& engine, const std::string& folderPath, std::vector<TreeBranchChild>& children);
