#pragma once

// The file side of an edit of a local site: moves, copies, deletions and rewritten pages,
// each checked to lie inside the site's root and journalled, so that a failure part-way
// undoes everything done before it and leaves the site's files as they were.
//
// Paths are resolved before use. The root must be an existing folder other than "/" and the
// user's home folder. An edited path must lie below the root once the symbolic links of its
// folder are resolved (a ".." or a link out of the root is refused); a moved or deleted entry
// is taken itself, never the target of a link, and a file written through a link must land
// inside the root too. A move or copy never replaces an existing entry. Every write goes to a
// temporary file in the target's folder, flushed and renamed over the target. A deleted entry
// is first renamed to a hidden name beside it and removed only by commit().

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CSiteEditFiles {
public:
    explicit CSiteEditFiles(const std::string& root);
    // Rolls back whatever was not committed.
    ~CSiteEditFiles();
    CSiteEditFiles(const CSiteEditFiles&) = delete;
    CSiteEditFiles& operator=(const CSiteEditFiles&) = delete;

    // False (with the reason) when the root is missing, not a folder, "/" or the home folder.
    bool usable(std::string& why) const;
    const std::filesystem::path& root() const { return m_root; }

    // The path below the root that a path text (absolute, or a file:// address with
    // percent escapes) names, its folder's links resolved; false with the reason otherwise.
    bool resolve(std::string_view text, std::filesystem::path& path, std::string& why) const;

    // Each is refused (false, why set, nothing changed) for a path outside the root. Missing
    // folders of the destination are made.
    // Renames a file or folder; an existing destination is refused.
    bool move(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why);
    // Writes a copy of a file; an existing destination is refused.
    bool copy(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why);
    // Takes a file or folder away (until commit it is kept under a hidden name beside it).
    bool remove(const std::filesystem::path& target, std::string& why);
    // Replaces or creates a file with bytes.
    bool write(const std::filesystem::path& target, std::string_view bytes, std::string& why);
    // Reads a whole file below the root.
    bool read(const std::filesystem::path& target, std::string& bytes, std::string& why) const;

    // Makes the changes final: the deleted entries go for good and the journal is emptied.
    void commit();
    // Undoes every change since the last commit, newest first.
    void rollback();

private:
    struct Step {
        enum Kind { Moved, MadeFolder, Hidden, Written } kind;
        std::filesystem::path path;    // the entry changed
        std::filesystem::path other;   // Moved: where it came from; Hidden: the hidden name
        std::optional<std::string> before;  // Written: the old bytes, none for a new file
    };
    bool inside(const std::filesystem::path& path) const;
    // The entry a write lands on: path itself, or the target of the link it is.
    bool write_target(const std::filesystem::path& path, std::filesystem::path& target, std::string& why) const;
    bool make_folders(const std::filesystem::path& folder, std::string& why);
    // Writes bytes to a temporary file beside target and renames it over target.
    static bool replace_file(const std::filesystem::path& target, std::string_view bytes, std::string& why);

    std::filesystem::path m_root;  // canonical; empty when unusable
    std::string m_whyUnusable;
    std::vector<Step> m_journal;
};
