#pragma once

// Registry export files (.reg), as a user brings them from a Windows computer: the header
// "REGEDIT4" (8-bit text in the Windows-1252 code page) or "Windows Registry Editor Version
// 5.00" (UTF-16 with its byte-order mark, or UTF-8). Key lines "[ROOT\path]" and
// "[-ROOT\path]" (delete the key), value lines NAME=DATA where NAME is "@" (the default
// value) or a quoted name, and DATA one of
//   "text"          a string; \\ and \" are its escapes
//   dword:1f        a 32-bit number, up to eight hexadecimal digits
//   hex:01,ff,...   binary bytes
//   hex(N):...      bytes of type N: 0 none, 1 string, 2 expandable string, 3 binary,
//                   4 number, 7 multi-string (texts in UTF-16 in version 5 files)
//   -               delete the value
// A line that ends with a backslash goes on in the next one; ';' begins a comment line.
//
// An import checks the whole file before it writes anything: a malformed line, a root other
// than the current user's, a key outside the allowed ones, a deletion the rules do not allow
// or a value over the size limit refuses the file with the line's number, and the store stays
// as it was. The writes then land in one transaction.

#include "Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::registry {

struct RegFileRules {
    // Key paths below the current user's root that the file may change: the key itself
    // and everything below it ("Software\Varlo Software Inc.").
    std::vector<std::string> allowedKeys;
    std::size_t maxValueSize = 1024 * 1024;
    std::size_t maxFileSize = 64 * 1024 * 1024;
    // Whether the file may delete keys ("[-ROOT\path]") and values (NAME=-); refused unless set.
    bool deletions = false;
};

struct RegFileValue {
    std::string name;  // empty: the default value
    bool remove = false;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;  // in the store's form (texts in UTF-8)
    int line = 0;
};

struct RegFileKey {
    std::string path;  // below the current user's root
    bool remove = false;
    std::vector<RegFileValue> values;
    int line = 0;
};

// Parses and checks the file's bytes; false with "line N: why" (or why, for the whole file).
bool ParseRegFile(const std::vector<std::uint8_t>& bytes, const RegFileRules& rules, std::vector<RegFileKey>& keys,
                  std::string& problem);

// Reads the file and parses it as ParseRegFile does; false with the reason when the file
// cannot be read or is refused.
bool ReadRegFile(const std::string& path, const RegFileRules& rules, std::vector<RegFileKey>& keys,
                 std::string& problem);

// Reads the file and writes its keys and values into the current user's store; false with
// the reason (the store unchanged) when the file cannot be read, is refused or cannot be
// written. writtenValues: the number of values set.
bool ImportRegFile(const std::string& path, const RegFileRules& rules, std::string& problem,
                   std::size_t* writtenValues = nullptr);

}  // namespace platform::registry
