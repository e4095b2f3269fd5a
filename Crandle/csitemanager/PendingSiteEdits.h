#pragma once

// The moves, renames and deletions of a site edit that are recorded until the caller commits
// or aborts them (CSiteManager::setMoveRename, CSiteManager::commitAbortMoveRenameDelete).

#include "Uri.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One affected item: a node (old URI, with the new URI of a move or the delete flag), or an
// item of the folder hierarchy without a node (source and destination path).
struct TPendingEdit {
    std::string m_sSourcePath;
    std::string m_sDestinationPath;
    std::unique_ptr<CUri> m_pOldUri;
    std::unique_ptr<CUri> m_pNewUri;
    std::int32_t m_bDelete = 0;
};

// One source item of the user's action as the files of a local site see it: the path moved,
// renamed or (with an empty destination) deleted.
struct TPendingFileEdit {
    std::string source;
    std::string destination;
};

struct CPendingSiteEdits {
    std::vector<TPendingEdit> edits;
    std::vector<TPendingFileEdit> files;

    void clear()
    {
        edits.clear();
        files.clear();
    }
};
