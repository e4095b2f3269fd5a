#pragma once

// The launch page without its window: the program path must name an existing regular file
// the user may execute (no pattern matching: the launch runs exactly that file, with the
// parameters as an argument vector, never through a shell).

#include "WizardMessage.h"

#include <string>

class CLaunchInfo;

class LaunchPageLogic {
public:
    // Both texts are stored as typed, the parameters also when empty.
    static WizardRefusal Save(CLaunchInfo& launch, const std::string& programPath, const std::string& parameters);
    static bool IsRunnableFile(const std::string& path);
};
