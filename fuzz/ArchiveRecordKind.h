#pragma once

// The stored records the archive fuzz target reads, numbered by the first byte of its input.
// The seed writer labels its seeds with the same numbers; new records go at the end, so that
// the seeds keep their meaning.

#include <cstdint>

enum class ArchiveRecordKind : std::uint8_t {
    Element,
    GraphNode,
    ImageData,
    Filter,
    AnchorTargetCollection,
    AnchoredLink,
    MetaData,
    MetaDataList,
    ImgAttrList,
    HTTPRequestData,
    StartupParms,
    Alias,
    AliasArray,
    Realm,
    RealmArray,
    StringSet,
    ActivePageNode,
    ActiveMap,
    Error,
    FtpInfo,
    AssertionNode,
    ExpressionOperator,
    AssertionNodeList,
    CompoundExpressionArray,
    RemoteDirectoryNode,
    RemoteDirectory,
    WebServiceAssertion,
    Count  // the number of records
};

// The site-map file version whose layout the writers write.
constexpr int kCurrentSiteMapFileVersion = 8;
