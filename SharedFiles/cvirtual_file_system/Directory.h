#pragma once

// Walks the entries of one local folder that match a name pattern, one entry at a time:
// start a search, read the current entry, then next_file until it reports the end.
//
// A pattern is a folder path and a name pattern after the last "/" ("/site/docs/*.htm"); a
// pattern without "/" searches the current folder. Names match as fnmatch(3) matches them,
// with "*" also covering a leading dot, so "*" yields the entries "." and ".." as well; "*.*"
// stands for every entry, as "*" does. Entries come in the order the folder lists them.

#include "Error.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include <dirent.h>

class CDirectory {
public:
    // File attribute bits of the current entry (attributes()).
    static constexpr std::uint32_t kReadOnly = 0x01;  // the owner may not write it
    static constexpr std::uint32_t kHidden = 0x02;    // its name begins with "."
    static constexpr std::uint32_t kSystem = 0x04;
    static constexpr std::uint32_t kFolder = 0x10;
    static constexpr std::uint32_t kArchive = 0x20;

    // No search.
    CDirectory() = default;
    // Starts a search on the pattern as given; see initialize for the failures, which carry
    // the operation text "constructor".
    CDirectory(const std::string& pattern, CError& error);
    ~CDirectory();
    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;

    // Ends an open search, turns backslashes into "/" and starts a new search; the first
    // matching entry becomes current. When none can be found the error is set ("CDirectory",
    // "initialize", the pattern): FILE_NOT_FOUND when the folder holds no match,
    // PATH_NOT_FOUND when the folder does not exist, or the condition that kept the folder
    // from being read; no search is then open.
    void initialize(const std::string& pattern, CError& error);
    // Moves to the next matching entry; at the end (or without a search) sets
    // ITERATOR_OUT_OF_BOUNDS ("CDirectory", "next_file", "UNKNOWN").
    void next_file(CError& error);
    // Ends the search: 0 when it was closed, -1 when there was none.
    int close();

    bool is_open() const { return m_search != nullptr; }

    // The current entry; meaningless without a search.
    std::string name_of() const { return m_name; }
    std::uint64_t size_of() const { return m_size; }
    // Birth time where the file system records it, else the last write time.
    std::time_t time_created() const { return m_timeCreated; }
    std::time_t time_accessed() const { return m_timeAccessed; }
    std::time_t time_written() const { return m_timeWritten; }
    std::uint32_t attributes() const { return m_attributes; }
    int is_directory() const { return (m_attributes & kFolder) != 0 ? 1 : 0; }
    // True when the entry is a symbolic link to nothing (described by the link itself).
    bool is_dangling_link() const { return m_danglingLink; }
    // The attribute bits the site map keeps for a file: 1, or 3 when read-only; plus 4 for
    // archive, 8 for hidden and 16 for system.
    int attributes_of() const;

private:
    void start(const std::string& pattern, std::string_view operation, CError& error);
    // Reads on to the next entry that matches and fills the entry fields; false at the end.
    bool advance();
    void readEntry(const std::string& name);

    std::uint32_t m_attributes = 0;
    bool m_danglingLink = false;
    std::time_t m_timeCreated = 0;
    std::time_t m_timeAccessed = 0;
    std::time_t m_timeWritten = 0;
    std::uint64_t m_size = 0;
    std::string m_name;

    DIR* m_search = nullptr;  // the open search; closed by close()
    std::string m_folder;
    std::string m_namePattern;
};
