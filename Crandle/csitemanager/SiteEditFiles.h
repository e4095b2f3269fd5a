#pragma once

// The file side of an edit of a local site: moves, copies, deletions and rewritten pages,
// each checked to lie inside the site's root and journalled, so that a failure part-way
// undoes everything done before it and leaves the site's files as they were.
//
// Paths are resolved before use. The root must be an existing folder other than "/" and the
// user's home folder. An edited path must lie below the root once the symbolic links of its
// folder are resolved (a ".." or a link out of the root is refused); a moved or deleted entry
// is taken itself, never the target of a link, and a file written through a link must land
// inside the root too. A move or copy never replaces an existing entry. A file without write
// permission is not rewritten. Every write goes to a temporary file in the target's folder,
// flushed and renamed over the target; the file it replaces keeps a second name beside it
// until commit(). A deleted entry is first renamed to a hidden name beside it and removed
// only by commit().
//
// Each step is entered in an on-disk journal (CSiteEditJournal) before it is taken, so that
// an edit whose process was killed is finished (when it had committed) or undone, with its
// temporary files, by RecoverInterrupted() at the next engine start.

#include "SiteEditJournal.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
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

    // Finishes or undoes the edits whose process ended before they were final or undone
    // (their journals left in the journal folder); an edit still running is left alone.
    static void RecoverInterrupted();

private:
    struct Step {
        enum Kind { Moved, MadeFolder, Hidden, Written } kind;
        std::filesystem::path path;    // the entry changed
        std::filesystem::path other;   // Moved: where it came from; Hidden: the hidden name;
                                       // Written: the temporary file
        std::filesystem::path backup;  // Written: the second name of the old file, empty for a new file
    };
    // Enters a step in the journal and the list before it is taken.
    bool begin_step(Step step, std::string& why);
    // Takes back the entry of the step just begun, which was not taken after all.
    void cancel_step();
    // Undoes a step that may have been taken only in part (the journal names it first).
    static bool undo(const Step& step, std::string& why);
    // Makes a taken step final: the hidden entry and the old file's second name go.
    static void finish(const Step& step);
    bool inside(const std::filesystem::path& path) const;
    // The entry a write lands on: path itself, or the target of the link it is.
    bool write_target(const std::filesystem::path& path, std::filesystem::path& target, std::string& why) const;
    bool make_folders(const std::filesystem::path& folder, std::string& why);
    // Writes bytes to a new file at temporary and renames it to target (without replacing an
    // existing entry when noReplace); the old file's second name is backup (unless empty).
    bool write_step(const std::filesystem::path& target, std::string_view bytes, mode_t mode, bool noReplace,
                    std::string& why);

    std::filesystem::path m_root;  // canonical; empty when unusable
    std::string m_whyUnusable;
    std::vector<Step> m_journal;
    CSiteEditJournal m_disk;
};
