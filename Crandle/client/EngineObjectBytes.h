#pragma once

// Objects the engine hands out or takes (nodes, elements, page-rule lists, statistics, scan
// parameters) cross the bus as archive bytes in the current site-map layout. A client reads
// and writes them here in that layout, whatever site-map version its own process holds: the
// process-wide version starts at 0 and follows the last map a process read.
//
//     CGraphNode node;
//     if (!EngineObjectFromBytes(node, nodeBytes)) ...

#include "framework/Object.h"

#include <cstdint>
#include <span>
#include <vector>

// Loads object from the bytes of an engine answer; false when they hold no such object
// (traced), the object then possibly partly filled.
bool EngineObjectFromBytes(CObject& object, std::span<const std::uint8_t> bytes);

// The bytes to hand object to the engine. Raises the framework's exceptions.
std::vector<std::uint8_t> EngineObjectToBytes(CObject& object);
