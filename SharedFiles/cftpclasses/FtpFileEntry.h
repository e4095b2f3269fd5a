#pragma once

// One entry of a remote folder listing as the remote folder browsing shows it.

#include <cstdint>
#include <string>

class CFtpFileEntry {
public:
    CFtpFileEntry() = default;
    CFtpFileEntry(std::string name, bool folder, bool link)
        : m_sName(std::move(name)), m_nFolder(folder ? 1 : 0), m_nLink(link ? 1 : 0)
    {
    }

    bool operator==(const CFtpFileEntry&) const = default;

    // For a link: the name, " -> " and, when the link leads to a folder, that folder.
    std::string m_sName;
    std::int32_t m_nFolder = 0;  // 1 for a folder or a link that leads to one
    std::int32_t m_nLink = 0;    // 1 for a link
};
