#pragma once

// The question before an undo: what is undone and the files that were changed after the
// operation, which the undo would overwrite or take away. The user keeps those as they are
// (the default) or has them undone too, losing their later changes.

#include <string>
#include <vector>

struct CUndoQuestion {
    std::string text;
    std::vector<std::string> changed;
    bool undoChanged = false;
};
