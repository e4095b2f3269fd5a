#pragma once

// What the document keeps of the engine's node and property records (the fields its views
// use), read from the structs of the engine's bus interface.

#include <cstdint>
#include <string>

// One page of a node list.
struct PageViewRecord {
    std::string rawText;   // the URI as written
    std::string fullText;  // the absolute URI
    std::string fragment;
    std::uint8_t type = 0;
    std::string title;
    std::string key;
    std::int32_t kind = 0;
    std::int32_t status = 0;
    std::int32_t location = 0;
    std::int32_t contentTypes = 0;
    std::int32_t robotsExcluded = 0;
    std::int32_t hasOutboundLinks = 0;
    std::int32_t hasInboundLinks = 0;
    std::int32_t hasActiveContent = 0;
};

// The properties of one page or folder. read is false when the engine could not be asked
// or answered with a failure: the zeros then say nothing about the page.
struct PageProperties {
    bool read = false;
    std::int32_t exists = 0;
    std::int32_t isDirectory = 0;
    std::int32_t attributes = 0;  // bit value 2: the page may not be edited
    std::int32_t totalSize = 0;
    std::int32_t fileType = 0;
    std::uint32_t returnCode = 0;
    std::uint32_t reasonUnableToConnect = 0;  // not 0: the page could not be reached
    std::int32_t hasActiveContent = 0;
    std::int32_t status = 0;
};
