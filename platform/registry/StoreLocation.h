#pragma once

#include "Registry.h"

#include <filesystem>
#include <sys/types.h>

namespace platform::registry::detail {

struct StoreLocation {
    std::filesystem::path file;
    mode_t folderMode = 0700;  // for the folders created on the way to the file
};

// Where the root's store lives under the current environment (see Registry.h).
StoreLocation storeLocation(Root root);

// Creates the missing folders leading to the store's file; false when that fails.
bool createStoreFolder(const StoreLocation& location);

// True when the store must be opened read-only: VARLO_SETTINGS_READONLY is "1", or the file
// or its folder cannot be written (creating the folder when missing).
bool storeIsReadOnly(const StoreLocation& location);

}  // namespace platform::registry::detail
