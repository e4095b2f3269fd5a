#pragma once

// The records of the engine's node, tree, file and property views. They leave the engine as
// field lists (the bus object turns each into a struct of the interface), never as memory.
// A field the engine does not fill keeps its initial value.

#include <cstdint>
#include <string>

struct tagUriInfo {
    std::string m_URLOriginal;
    std::string m_URLFullOriginal;
    std::string m_Fragment;
};

// One page of a node list, or one anchored link shown in its place.
struct tagPageViewInfo {
    tagUriInfo m_URI;
    std::uint8_t m_Type = 0;
    std::string m_Title;
    std::string m_VHKey;
    std::int32_t m_kind = 0;
    std::int32_t m_status = 0;
    std::int32_t m_Location = 0;
    std::int32_t m_ContentTypes = 0;
    std::int32_t m_isrobotstxtexcluded = 0;
    std::int32_t m_bHasOutBoundLinks = 0;
    std::int32_t m_bHasInBoundLinks = 0;
    std::int32_t m_hasActiveContent = 0;
};

// One internal page a page links to.
struct tagChildNodeInfo {
    std::string m_Name;
    std::uint8_t m_Type = 0;
};

// One child of a folder of the site's folder tree.
struct tagFileViewInfo {
    tagUriInfo m_URI;
    std::int32_t m_nDirectory = 0;
    std::int32_t m_nFileFlags = 0;
};

// Every property of one page or folder.
struct tagFileProperties {
    std::int32_t m_bExists = 0;
    std::int32_t m_bIsDirectory = 0;
    std::int32_t m_lDateCreated = 0;
    std::int32_t m_lDateModified = 0;
    std::int32_t m_nAttributes = 0;
    std::int32_t m_lTotalSize = 0;
    std::int32_t m_bIsExternal = 0;
    std::string m_strHomeDirectory;
    std::int32_t m_lOutboundLinks = 0;
    std::int32_t m_lInboundLinks = 0;
    std::int32_t m_lExternalboundLinks = 0;
    std::int32_t m_nFileType = 0;
    std::int32_t m_bIsValid = 0;
    double m_d288Speed = 0;
    std::int16_t m_sNumSubFolders = 0;
    std::int16_t m_sNumFilesInFolder = 0;
    std::string m_sAuthor;
    std::string m_sGenerator;
    std::string m_sGroup;
    std::string m_sReleaseDate;
    std::uint32_t m_lDirSize = 0;
    std::uint32_t m_lLength = 0;
    std::uint32_t m_lReturnCode = 0;
    std::uint32_t m_lReasonUnableToConnect = 0;
    std::string m_sMetaData;
    std::string m_sRedirectionData;
    std::int32_t m_bHasActiveContent = 0;
    std::int32_t m_nStatus = 0;
};
