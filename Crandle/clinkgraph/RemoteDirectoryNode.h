#pragma once

// One folder or file of the directory tree that site maps carried before the folder
// hierarchy existed: its path, its document attributes and the entries of a folder. Only
// read from old site maps, never written.

#include "framework/Object.h"

#include <cstdint>
#include <list>
#include <string>

class CRemoteDirectoryNode : public CObject {
    FW_DECLARE_SERIAL(CRemoteDirectoryNode)

public:
    // A child of a folder: the writer's identity of the child node as read, and the node once
    // the directory has resolved it (null when no node of that identity was loaded).
    struct Entry {
        std::int32_t id = 0;
        CRemoteDirectoryNode* node = nullptr;
        bool operator==(const Entry&) const = default;
    };

    CRemoteDirectoryNode() = default;
    // Copies every field; the copy lists the entries in reverse order.
    CRemoteDirectoryNode(const CRemoteDirectoryNode& other);
    CRemoteDirectoryNode& operator=(const CRemoteDirectoryNode& other);
    ~CRemoteDirectoryNode() override = default;

    // Loading reads the node record of the process-wide site-map file version: the entry
    // count and entries (the list ends in reverse stored order), identity, path, modified
    // time (followed by a skipped value up to version 5), created time, request time, read
    // time, attributes, size and text. Paths of versions below 4 get "/" for "\". An entry
    // count the bytes left cannot hold raises CArchiveException. Storing writes nothing.
    void Serialize(CArchive& ar) override;

    // The fewest bytes a node record takes in a file version.
    static std::uint64_t MinimumRecordBytes(int fileVersion);

    std::int32_t m_nId = 0;
    std::string m_sPath;
    std::int32_t m_lModified = -1;
    std::int32_t m_lCreated = -1;
    std::int32_t m_nAttributes = 1;
    std::int32_t m_lSize = 0;
    std::int32_t m_nRequestTime = 0;
    std::int32_t m_nReadTime = 0;
    std::string m_sText;
    std::int32_t m_nUnused = 0;  // never read from the file
    std::list<Entry> m_Entries;
};
