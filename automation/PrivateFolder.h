#pragma once

// The controller's working folder: one per user, mode 0700 and owned by that user, so the
// settings copies and reports of one user's runs are never seen or replaced by another.
// Working files in it are created with O_EXCL (mode 0600) under a unique name.

#include <filesystem>
#include <string>

class PrivateFolder {
public:
    // Creates the folder (and its parents) when missing; throws std::runtime_error when it
    // cannot be made, is a link, belongs to someone else or is open to others.
    explicit PrivateFolder(std::filesystem::path folder);

    const std::filesystem::path& path() const { return m_folder; }

    // A new file with a unique name "<stem>-XXXXXX<extension>" holding the text; throws
    // std::runtime_error when it cannot be created or written (nothing is left behind then).
    std::filesystem::path writeUniqueFile(const std::string& stem, const std::string& extension,
                                          const std::string& text) const;

    // The sub-folder of that name, made private like the folder itself.
    std::filesystem::path subFolder(const std::string& name) const;

private:
    std::filesystem::path m_folder;
};

// The folder the controller uses when none is configured: $XDG_STATE_HOME/varlo/automation,
// else ~/.local/state/varlo/automation.
std::filesystem::path DefaultAutomationFolder();

// Writes the text to a temporary file beside the target and renames it over the target, so a
// reader never sees a half-written file and a failure leaves the old file as it was. Creates
// missing folders first. False when any step fails.
bool ReplaceFileText(const std::filesystem::path& target, const std::string& text);

// Deletes the file when the object goes away (the settings copies of one run).
class RemoveOnExit {
public:
    RemoveOnExit() = default;
    explicit RemoveOnExit(std::filesystem::path file) : m_file(std::move(file)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void reset(std::filesystem::path file);

private:
    std::filesystem::path m_file;
};
