/*
 * Converts view records to sdbus-c++ structs through overloads of ToBus, and page, file property
 * and URI structs back through FromBus. Only position ties a struct element to a record field.
 * Many neighbours share a type, so two swapped fields would still compile and silently exchange
 * their values. The struct alias, the ToBus arguments and the FromBus targets of a record must
 * therefore change together. Records that contain a URI convert it through its own overload, and
 * lists go through the single-record overloads.
 */
#pragma once

// The view records as the structs of the bus interfaces: every field in the record's order,
// "(sss)" for a tagUriInfo. The engine's bus object writes them, the desktop's document reads
// them back, and tests compare bus answers with the engine's own.

#include "ViewRecords.h"

#include <sdbus-c++/Types.h>

#include <tuple>
#include <vector>

namespace viewstructs {

using UriInfo = sdbus::Struct<std::string, std::string, std::string>;
using PageViewInfo = sdbus::Struct<UriInfo, std::uint8_t, std::string, std::string, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using ChildNodeInfo = sdbus::Struct<std::string, std::uint8_t>;
using FileViewInfo = sdbus::Struct<UriInfo, std::int32_t, std::int32_t>;
using FileProperties =
    sdbus::Struct<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                  std::string, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, double,
                  std::int16_t, std::int16_t, std::string, std::string, std::string, std::string, std::uint32_t,
                  std::uint32_t, std::uint32_t, std::uint32_t, std::string, std::string, std::int32_t, std::int32_t>;

inline UriInfo ToBus(const tagUriInfo& r)
{
    return UriInfo(r.m_URLOriginal, r.m_URLFullOriginal, r.m_Fragment);
}

inline PageViewInfo ToBus(const tagPageViewInfo& r)
{
    return PageViewInfo(ToBus(r.m_URI), r.m_Type, r.m_Title, r.m_VHKey, r.m_kind, r.m_status, r.m_Location,
                        r.m_ContentTypes, r.m_isrobotstxtexcluded, r.m_bHasOutBoundLinks, r.m_bHasInBoundLinks,
                        r.m_hasActiveContent);
}

inline ChildNodeInfo ToBus(const tagChildNodeInfo& r)
{
    return ChildNodeInfo(r.m_Name, r.m_Type);
}

inline FileViewInfo ToBus(const tagFileViewInfo& r)
{
    return FileViewInfo(ToBus(r.m_URI), r.m_nDirectory, r.m_nFileFlags);
}

// All 28 fields in the order of the alias; for example, the home directory is element 7 and the
// double is element 13, counted from 0.
inline FileProperties ToBus(const tagFileProperties& r)
{
    return FileProperties(r.m_bExists, r.m_bIsDirectory, r.m_lDateCreated, r.m_lDateModified, r.m_nAttributes,
                          r.m_lTotalSize, r.m_bIsExternal, r.m_strHomeDirectory, r.m_lOutboundLinks,
                          r.m_lInboundLinks, r.m_lExternalboundLinks, r.m_nFileType, r.m_bIsValid, r.m_d288Speed,
                          r.m_sNumSubFolders, r.m_sNumFilesInFolder, r.m_sAuthor, r.m_sGenerator, r.m_sGroup,
                          r.m_sReleaseDate, r.m_lDirSize, r.m_lLength, r.m_lReturnCode, r.m_lReasonUnableToConnect,
                          r.m_sMetaData, r.m_sRedirectionData, r.m_bHasActiveContent, r.m_nStatus);
}

inline tagUriInfo FromBus(const UriInfo& s)
{
    // Fills the members in the order tagUriInfo declares them, so reordering that struct would
    // change which text lands where.
    return tagUriInfo {std::get<0>(s), std::get<1>(s), std::get<2>(s)};
}

inline tagPageViewInfo FromBus(const PageViewInfo& s)
{
    tagPageViewInfo r;
    r.m_URI = FromBus(std::get<0>(s));
    // The first element is skipped because it is a UriInfo, not a tagUriInfo, and was converted
    // above. The other eleven are assigned through references to the record's fields.
    std::tie(std::ignore, r.m_Type, r.m_Title, r.m_VHKey, r.m_kind, r.m_status, r.m_Location, r.m_ContentTypes,
             r.m_isrobotstxtexcluded, r.m_bHasOutBoundLinks, r.m_bHasInBoundLinks, r.m_hasActiveContent) = s;
    return r;
}

inline tagFileProperties FromBus(const FileProperties& s)
{
    tagFileProperties r;
    // Works because sdbus::Struct derives from std::tuple. A differing number of elements fails to
    // compile, a differing order of equal types does not.
    std::tie(r.m_bExists, r.m_bIsDirectory, r.m_lDateCreated, r.m_lDateModified, r.m_nAttributes, r.m_lTotalSize,
             r.m_bIsExternal, r.m_strHomeDirectory, r.m_lOutboundLinks, r.m_lInboundLinks, r.m_lExternalboundLinks,
             r.m_nFileType, r.m_bIsValid, r.m_d288Speed, r.m_sNumSubFolders, r.m_sNumFilesInFolder, r.m_sAuthor,
             r.m_sGenerator, r.m_sGroup, r.m_sReleaseDate, r.m_lDirSize, r.m_lLength, r.m_lReturnCode,
             r.m_lReasonUnableToConnect, r.m_sMetaData, r.m_sRedirectionData, r.m_bHasActiveContent, r.m_nStatus) = s;
    return r;
}

// A list of records as one array of structs.
template <class Record>
auto ToBus(const std::vector<Record>& records)
{
    // decltype does not evaluate its operand, so front() is never called on an empty list; it only
    // selects the element type, such as PageViewInfo for tagPageViewInfo.
    std::vector<decltype(ToBus(records.front()))> structs;
    structs.reserve(records.size());
    for (const Record& record : records)
        structs.push_back(ToBus(record));
    return structs;
}

}  // namespace viewstructs
