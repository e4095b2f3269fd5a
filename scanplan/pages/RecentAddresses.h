#pragma once

// The recent start addresses of one scheme, kept in the editor's profile (section
// "Settings") as one text: each address preceded by "|", newest first, at most 11; empty
// entries are left out.

#include <string>
#include <vector>

class CRecentAddresses {
public:
    static constexpr std::size_t kMost = 11;

    // The profile value of a scheme (0 HTTP, 1 HTTPS, 2 Local): "URI http", "URI https", "URI file".
    static const char* ValueName(int scheme);

    static std::vector<std::string> Parse(const std::string& text);
    static std::string Join(const std::vector<std::string>& addresses);

    // The stored list of a scheme.
    static std::vector<std::string> Read(int scheme);
    // Puts the address first (removing an entry equal to it without regard to letter case),
    // and stores the first 11 entries; the list as it now stands.
    static std::vector<std::string> Remember(int scheme, const std::string& address);
};
