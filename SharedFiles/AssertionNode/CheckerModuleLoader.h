#pragma once

// Loads the checker modules that custom page rules name. A rule's target travels in rule
// files and site maps from anywhere, so it may only name a module by its bare file name:
// the module is then loaded from the checker folder that the machine's settings configure,
// and from nowhere else.

#include "CheckerModule.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class CCheckerModuleLoader {
public:
    // Machine setting that names the checker folder.
    static constexpr const char* kSettingsKey = "Software\\Varlo Software Inc.\\Settings";
    static constexpr const char* kFolderValueName = "CheckerModuleFolder";

    // The folder from the machine setting when it is present and not empty, else
    // $XDG_DATA_HOME/varlo/checkers (XDG_DATA_HOME defaulting to ~/.local/share).
    static std::filesystem::path ConfiguredFolder();

    // A loader for the configured folder.
    CCheckerModuleLoader();
    explicit CCheckerModuleLoader(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return m_folder; }

    // Why name cannot name a checker module (empty, a path, "..", a URL or drive prefix, a
    // NUL character), or empty when it can.
    static std::string RefusalReason(std::string_view name);

    // Loads the module of that name from the folder (dlopen with RTLD_NOW | RTLD_LOCAL) and
    // finds its "Verify". On refusal or failure: traces the reason as an error, puts it in
    // *error when given, and returns null.
    std::unique_ptr<CCheckerModule> Load(std::string_view name, std::string* error = nullptr) const;

private:
    std::filesystem::path m_folder;
};
