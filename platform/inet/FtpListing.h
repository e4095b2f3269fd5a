#pragma once

// Entries of an FTP folder listing in the Unix "ls -l" form that servers send for LIST.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::inet {

enum class FtpEntryKind { File, Folder, Link };

struct FtpEntry {
    FtpEntryKind kind = FtpEntryKind::File;
    std::string name;
    std::string linkTarget;          // for a link: the text after " -> "
    std::uint64_t size = 0;
    std::int64_t modified = -1;      // seconds since 1970 UTC; -1 when unknown
};

// Parses one listing line. Lines that are no entry ("total 12", blank, truncated) answer
// false. A date without a year ("Mar 04 10:15") lies in the twelve months before now (one
// day of grace for clock skew); now is seconds since 1970 UTC.
bool parseListLine(std::string_view line, std::int64_t now, FtpEntry& entry);

// Every entry of a listing, in order, without "." and "..".
std::vector<FtpEntry> parseUnixListing(std::string_view text, std::int64_t now);

}  // namespace platform::inet
