#pragma once

// The on-disk journal of one edit of a site's files (CSiteEditFiles): a text file in the
// user's state folder ($XDG_STATE_HOME/varlo/site-edits, ~/.local/state without it) that
// names the site's root and then each step before the step is taken, one line each. It is
// made at the first step, held under an exclusive lock while its edit runs, marked when
// the edit commits and removed once the edit is final or undone. A journal left behind by
// a process that died (its lock is free) tells the next engine start what to finish or undo.
//
// A line is a kind and its fields, separated by tabs; a tab, a line break and a backslash
// in a field are written as \t, \n and \\.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CSiteEditJournal {
public:
    using Fields = std::vector<std::string>;

    CSiteEditJournal() = default;
    // Closes the file; it stays when remove() was not called (the edit is not final).
    ~CSiteEditJournal();
    CSiteEditJournal(const CSiteEditJournal&) = delete;
    CSiteEditJournal& operator=(const CSiteEditJournal&) = delete;

    // The folder of the journals.
    static std::filesystem::path folder();

    // Appends a line (the file is made, locked and given the root line first when this is
    // the edit's first); false with the reason when it cannot be written.
    bool append(const std::filesystem::path& root, const Fields& fields, std::string& why);
    // Writes the commit line and flushes the file to the disk.
    bool mark_committed(std::string& why);
    // Deletes the file (the edit is final or undone).
    void remove();
    bool open() const { return m_fd >= 0; }

    // Each journal whose writer is gone, in the order of their names: root, its step lines
    // (without the root and commit lines) and whether the edit had committed. The journal
    // is removed when handle answers true.
    static void recover(const std::function<bool(const std::filesystem::path& root, const std::vector<Fields>& steps,
                                                 bool committed)>& handle);

private:
    bool write_line(const Fields& fields, std::string& why);

    int m_fd = -1;
    std::filesystem::path m_path;
};
