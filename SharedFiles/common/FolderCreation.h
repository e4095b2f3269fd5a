#pragma once

// Creating a folder path and asking whether to create a missing folder.

#include "TextOrResource.h"

namespace UTL {

// Creates every missing folder of an absolute path, from the root down. With dropLastPart
// the part after the last "/" (a file name) is left out. True when the folder exists at
// the end; false for a relative path, when the path cannot be examined, when a part of it
// is a file, or at the first folder that cannot be created (folders made before remain).
bool CreateFolderPath(const TextOrResource& path, bool dropLastPart);

}  // namespace UTL

// The same as UTL::CreateFolderPath.
bool CreateFolderPathEx(const TextOrResource& path, bool dropLastPart);

// 0 when the folder exists. When it does not, asks the user (through the message-box
// router) whether to create it: 1 for Yes, -1 otherwise. When the folder cannot be examined
// (or a file stands in its place) the error is shown and the result is -1. Creates nothing.
int AskCreateMissingFolder(const TextOrResource& path, bool dropLastPart);
