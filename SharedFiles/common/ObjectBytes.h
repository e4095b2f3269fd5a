#pragma once

// Objects cross the engine's bus interfaces as byte arrays holding the archive of the
// object (what Serialize writes, no class header), as they cross in-process interfaces as
// streams (ObjectStream.h). The bytes are always in the current site-map layout, whatever
// version the calling process last read a map in.

#include "framework/Object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace UTL {

// The archive of object. Raises the framework's exceptions.
std::vector<std::uint8_t> ObjectToBytes(CObject& object);

// Loads object from bytes; false when loading failed (traced), the object then possibly
// partly filled.
bool ObjectFromBytes(CObject& object, std::span<const std::uint8_t> bytes);

}  // namespace UTL
