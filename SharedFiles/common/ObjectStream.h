#pragma once

// Objects cross component interfaces as a stream holding the archive of the object: the
// sender serialises it into a new memory stream, the receiver fills an object of the same
// class from the stream. The stream holds only what Serialize writes, no class header.

#include "com/ComPtr.h"
#include "com/Stream.h"
#include "framework/Object.h"

namespace UTL {

// A new memory stream holding the archive of object, positioned at its beginning; null on
// failure (traced).
ComPtr<IStream> CreateStream(CObject& object);

// Loads object from the stream's current position. True when loaded or when stream is null;
// false when loading failed (traced), the object then possibly partly filled. With release
// set, the caller's reference to a given stream is released, on success and failure alike.
bool ArchiveFromStream(CObject& object, IStream* stream, bool release);

// Stores value & 0xFF00 (the high byte in place) through high and value & 0xFF through
// low; either may be null. Returns value & 0xFF00, or value unchanged when high is null.
unsigned SplitWordBytes(unsigned value, unsigned* high, unsigned* low);

}  // namespace UTL
